// Plain POSIX file work for the benchmarks: whole-file reads and synced
// writes, folder copies and clean-ups. Every failure throws
// std::system_error naming the path, since a benchmark that cannot set up
// its files has nothing to measure.
#ifndef TRESKAVINE_BENCH_BENCH_FILES_H_
#define TRESKAVINE_BENCH_BENCH_FILES_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace treskavine::bench {

// An open file descriptor, closed when it goes.
class FileHandle {
 public:
  FileHandle(const std::string& path, int flags, int mode = 0644);
  ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  void sync() const;

 private:
  std::string path_;
  int fd_;
};

std::vector<std::uint8_t> readWholeFile(const std::string& path);

// Creates `path` (it must not exist), writes `bytes` and fsyncs it.
void writeSyncedFile(const std::string& path, std::span<const std::uint8_t> bytes);

// fsync of a folder's own entry list.
void syncFolder(const std::string& path);

// Copies the regular files of `from` into `to`, made empty first, fsyncs
// every copy and `to` itself, then syncs the whole file system, so that no
// write of the set-up is left for a measured fsync to pay for.
void copyFolderSynced(const std::string& from, const std::string& to);

// Removes `path` with everything in it, when it exists, and syncs the file
// system it was on.
void removeTreeSynced(const std::string& path);

std::uint64_t fileSize(const std::string& path);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_BENCH_FILES_H_
