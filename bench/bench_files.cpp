/*
 * Reads, writes and flushes single files through POSIX descriptors, and leaves work on whole trees
 * to std::filesystem. FileHandle owns each descriptor, so a throw halfway through a read or write
 * still closes it. A folder copy is flushed from the inside out: each file, then the folder that
 * lists them, then the file system they are on.
 */
#include "bench/bench_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace treskavine::bench {

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}

void syncFileSystemOf(const std::string& path) {
  const FileHandle handle(path, O_RDONLY | O_DIRECTORY);
  if (::syncfs(handle.get()) != 0) fail("syncfs", path);
}

}  // namespace

FileHandle::FileHandle(const std::string& path, int flags, int mode)
    : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, mode)) {
  // A throw from the constructor keeps the destructor from running, so close never gets a negative
  // descriptor.
  if (fd_ < 0) fail("open", path);
}

FileHandle::~FileHandle() { ::close(fd_); }

void FileHandle::sync() const {
  if (::fsync(fd_) != 0) fail("fsync", path_);
}

std::vector<std::uint8_t> readWholeFile(const std::string& path) {
  const FileHandle handle(path, O_RDONLY);
  struct stat status {};
  if (::fstat(handle.get(), &status) != 0) fail("fstat", path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A read may deliver less than asked: with 10 bytes wanted and 4 received, the next pass asks
    // for 6 at offset 4.
    const ssize_t n = ::read(handle.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("read", path);
    done += static_cast<std::size_t>(n);
  }
  return bytes;
}

void writeSyncedFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const FileHandle handle(path, O_WRONLY | O_CREAT | O_EXCL);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(handle.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("write", path);
    done += static_cast<std::size_t>(n);
  }
  handle.sync();
}

void syncFolder(const std::string& path) { FileHandle(path, O_RDONLY | O_DIRECTORY).sync(); }

void copyFolderSynced(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  // copy_file without options fails on an existing target, so leftovers have to go first.
  fs::remove_all(to);
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    const fs::path target = fs::path(to) / entry.path().filename();
    fs::copy_file(entry.path(), target);
    // fsync flushes the file's data whichever descriptor wrote it, so a read-only one is enough
    // here.
    FileHandle(target.string(), O_RDONLY).sync();
  }
  syncFolder(to);
  syncFileSystemOf(to);
}

void removeTreeSynced(const std::string& path) {
  namespace fs = std::filesystem;
  if (!fs::exists(path)) return;
  // Once removed, the path can no longer be opened, so its parent stands in for the file system.
  const std::string parent = fs::path(path).parent_path().string();
  fs::remove_all(path);
  syncFileSystemOf(parent.empty() ? "." : parent);
}

std::uint64_t fileSize(const std::string& path) { return std::filesystem::file_size(path); }

}  // namespace treskavine::bench
