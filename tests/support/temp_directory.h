// A temporary directory for a test, removed with everything in it at the end,
// and small helpers to write and read whole files in it.
#ifndef TRESKAVINE_TESTS_SUPPORT_TEMP_DIRECTORY_H_
#define TRESKAVINE_TESTS_SUPPORT_TEMP_DIRECTORY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "paf/data_files.h"

namespace treskavine::testing {

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The directory's path, ending in '/'.
  const std::string& path() const { return path_; }
  // Without the trailing '/'.
  std::string root() const { return path_.substr(0, path_.size() - 1); }
  // Removes everything in the directory, permissions given back first.
  void clear() const;

  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of the entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// NAME2.DAT, INDIV2.DAT and MARR2.DAT of `files` in `dir`; with
// `lowerCaseNames`, as name2.dat, indiv2.dat and marr2.dat.
void writeDataFiles(const TempDirectory& dir, const DataFiles& files, bool lowerCaseNames = false);

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_TEMP_DIRECTORY_H_
