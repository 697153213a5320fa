// Writing a data set into a directory.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "text/text.h"
#include "tools/paf_data_maker.h"

namespace treskavine::datamaker {

// Clears out earlier files of the same names before writing, and reports each failed step as
// std::runtime_error. A failure midway leaves the directory with the old files gone and the new
// ones incomplete.
void writePafDataSet(const std::string& dir, const PafDataSet& set) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot make " + dir + ": " + error.message());

  const std::array<std::string, 4> lower = {"name2.dat", "indiv2.dat", "marr2.dat", "alpha.dat"};
  // Paths are gathered first and removed afterwards, because changing a directory during iteration
  // leaves it unspecified what the iterator sees.
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // Compared without regard to case, so that "NAME2.DAT" from an earlier run does not remain
    // beside a new "name2.dat".
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (std::find(lower.begin(), lower.end(), name) != lower.end()) stale.push_back(entry.path());
  }
  for (const fs::path& path : stale) {
    // A successful remove clears `error`, so without this test a later success would hide an
    // earlier failure.
    if (!error) fs::remove(path, error);
  }
  if (error) throw std::runtime_error("cannot clear " + dir + ": " + error.message());

  const auto write = [&](std::string name, const std::vector<std::uint8_t>& bytes) {
    if (!set.lowerCaseFileNames) {
      name = upperCased(name);
    }
    const std::string path = (fs::path(dir) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Failures to open, write or close all leave the stream in a failed state, so one test after
    // close() covers them.
    if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  };
  write(lower[0], set.names);
  write(lower[1], set.individuals);
  write(lower[2], set.marriages);
  if (set.alpha) write(lower[3], *set.alpha);
}

void writePafDataSet(const std::string& dir, const DataSetOptions& options) {
  writePafDataSet(dir, makePafDataSet(options));
}

}  // namespace treskavine::datamaker
