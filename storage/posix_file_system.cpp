#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "storage/file_system.h"

namespace treskavine {

namespace {

int errorOf(int result) { return result == 0 ? 0 : errno; }

FileStatus statusFrom(const struct stat& s) {
  FileStatus status;
  status.directory = S_ISDIR(s.st_mode);
  status.regular = S_ISREG(s.st_mode);
  status.link = S_ISLNK(s.st_mode);
  status.size = static_cast<std::uint64_t>(s.st_size);
  status.mode = s.st_mode & 07777;
  status.owner = s.st_uid;
  status.group = s.st_gid;
  return status;
}

}  // namespace

Outcome<int> PosixFileSystem::open(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

int PosixFileSystem::close(int fd) { return errorOf(::close(fd)); }

Outcome<std::size_t> PosixFileSystem::readAt(int fd, std::span<std::uint8_t> buffer,
                                             std::uint64_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

Outcome<std::size_t> PosixFileSystem::writeAt(int fd, std::span<const std::uint8_t> data,
                                              std::uint64_t offset) {
  ssize_t n;
  do {
    n = ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return {0, errno};
  return {static_cast<std::size_t>(n), 0};
}

int PosixFileSystem::sync(int fd) { return errorOf(::fsync(fd)); }

Outcome<FileStatus> PosixFileSystem::status(int fd) {
  struct stat s;
  if (::fstat(fd, &s) != 0) return {{}, errno};
  return {statusFrom(s), 0};
}

Outcome<FileStatus> PosixFileSystem::statusOf(const std::string& path) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0) return {{}, errno};
  return {statusFrom(s), 0};
}

Outcome<FileStatus> PosixFileSystem::entryStatusOf(const std::string& path) {
  struct stat s;
  if (::lstat(path.c_str(), &s) != 0) return {{}, errno};
  return {statusFrom(s), 0};
}

int PosixFileSystem::changeMode(int fd, mode_t mode) { return errorOf(::fchmod(fd, mode)); }

int PosixFileSystem::changeOwner(int fd, uid_t owner, gid_t group) {
  return errorOf(::fchown(fd, owner, group));
}

int PosixFileSystem::rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return errorOf(::rename(from.c_str(), to.c_str()));
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: test, then rename. The data
  // directory's lock keeps other runs away in between.
  struct stat s;
  if (::lstat(to.c_str(), &s) == 0) return EEXIST;
  return errorOf(::rename(from.c_str(), to.c_str()));
}

int PosixFileSystem::link(const std::string& existing, const std::string& newPath) {
  return errorOf(::link(existing.c_str(), newPath.c_str()));
}

int PosixFileSystem::unlink(const std::string& path) { return errorOf(::unlink(path.c_str())); }

int PosixFileSystem::makeDirectory(const std::string& path, mode_t mode) {
  return errorOf(::mkdir(path.c_str(), mode));
}

int PosixFileSystem::removeDirectory(const std::string& path) {
  return errorOf(::rmdir(path.c_str()));
}

Outcome<std::vector<std::string>> PosixFileSystem::listDirectory(const std::string& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return {{}, errno};
  Outcome<std::vector<std::string>> result;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      result.error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") result.value.push_back(name);
  }
  ::closedir(dir);
  return result;
}

int PosixFileSystem::lockExclusive(int fd) {
  int result;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return errorOf(result);
}

std::string directoryPrefix(const std::string& directory) {
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + '/';
}

bool processIsSuperuser() { return ::geteuid() == 0; }

std::uint64_t physicalMemorySize() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

void killThisProcess() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

}  // namespace treskavine
