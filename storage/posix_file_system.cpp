/*
 * Carries out the file operations with POSIX and Linux system calls and turns their failures into
 * errno values. Opens, reads, writes and locks are repeated when a signal interrupts them; the
 * other calls report the interruption like any error. Directory descriptors go straight to the
 * kernel, which resolves each name against the open directory. The free functions at the end ask
 * about the process and the machine, or end the process.
 */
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

// kCurrentDirectory is passed to the kernel unchanged as a directory descriptor, so it must equal
// the system's own value.
static_assert(kCurrentDirectory == AT_FDCWD);

namespace {

// `result` must come straight from the system call, with nothing in between that could change
// errno.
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
  status.device = static_cast<std::uint64_t>(s.st_dev);
  status.fileId = static_cast<std::uint64_t>(s.st_ino);
  status.linkCount = static_cast<std::uint64_t>(s.st_nlink);
  return status;
}

// Adds only O_CLOEXEC: openDirectory comes here without O_NOFOLLOW, so that links in the path it
// is given are followed.
Outcome<int> openRetrying(int directory, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(directory, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, errno};
  return {fd, 0};
}

}  // namespace

Outcome<int> PosixFileSystem::openDirectory(const std::string& path) {
  return openRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY, 0);
}

Outcome<int> PosixFileSystem::openAt(int directory, const std::string& name, int flags,
                                     mode_t mode) {
  const Outcome<int> opened =
      openRetrying(directory, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, mode);
  if (!opened.ok() || (flags & O_DIRECTORY) != 0) return opened;
  // The O_NONBLOCK that kept a FIFO's open from waiting is taken back, so
  // that a file's reads and writes behave as ever.
  const int statusFlags = ::fcntl(opened.value, F_GETFL);
  if (statusFlags < 0 || ::fcntl(opened.value, F_SETFL, statusFlags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(opened.value);
    return {-1, error};
  }
  return opened;
}

// Not repeated on EINTR: Linux has released the descriptor by then, and a second close could hit
// one that another thread has just opened.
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

Outcome<FileStatus> PosixFileSystem::statusAt(int directory, const std::string& name) {
  struct stat s;
  if (::fstatat(directory, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return {{}, errno};
  return {statusFrom(s), 0};
}

// fchmod sets the bits as given, while a mode passed to openat or mkdirat is cut by the umask:
// 0666 under umask 022 gives 0644.
int PosixFileSystem::changeMode(int fd, mode_t mode) { return errorOf(::fchmod(fd, mode)); }

int PosixFileSystem::changeOwner(int fd, uid_t owner, gid_t group) {
  return errorOf(::fchown(fd, owner, group));
}

int PosixFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                              const std::string& to, bool replace) {
  if (replace) {
    return errorOf(::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()));
  }
  if (::renameat2(fromDirectory, from.c_str(), toDirectory, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // EEXIST for an existing `to` returns here; only the two errors that can mean a missing feature
  // go on to the fallback.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without RENAME_NOREPLACE: test, then rename. The data
  // directory's lock keeps other runs away in between.
  struct stat s;
  if (::fstatat(toDirectory, to.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return errorOf(::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()));
}

int PosixFileSystem::linkAt(int fromDirectory, const std::string& existing, int toDirectory,
                            const std::string& newName) {
  return errorOf(::linkat(fromDirectory, existing.c_str(), toDirectory, newName.c_str(), 0));
}

int PosixFileSystem::unlinkAt(int directory, const std::string& name) {
  return errorOf(::unlinkat(directory, name.c_str(), 0));
}

int PosixFileSystem::makeDirectoryAt(int directory, const std::string& name, mode_t mode) {
  return errorOf(::mkdirat(directory, name.c_str(), mode));
}

int PosixFileSystem::removeDirectoryAt(int directory, const std::string& name) {
  return errorOf(::unlinkat(directory, name.c_str(), AT_REMOVEDIR));
}

Outcome<std::vector<std::string>> PosixFileSystem::listDirectory(int directory) {
  // A descriptor of its own, so that the listing starts at the first entry
  // and closing it leaves `directory` open.
  const Outcome<int> own = openRetrying(directory, ".", O_RDONLY | O_DIRECTORY, 0);
  if (!own.ok()) return {{}, own.error};
  // On success `dir` owns the descriptor and closedir closes it; only when fdopendir fails is it
  // closed by hand.
  DIR* dir = ::fdopendir(own.value);
  if (dir == nullptr) {
    const int error = errno;
    ::close(own.value);
    return {{}, error};
  }
  Outcome<std::vector<std::string>> result;
  for (;;) {
    // readdir returns null both at the end and on an error, and leaves errno alone at the end, so
    // clearing it first tells the two apart. After an error the names read so far stay in the
    // result beside it.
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
    // The lock belongs to the open file description and goes when its last descriptor is closed,
    // so the caller keeps `fd` open for as long as it needs the lock.
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return errorOf(result);
}

std::string directoryPrefix(const std::string& directory) {
  // An empty path stays empty: a '/' alone would put the names appended to it under the root.
  if (directory.empty() || directory.back() == '/') return directory;
  return directory + '/';
}

bool processIsSuperuser() { return ::geteuid() == 0; }

std::uint64_t physicalMemorySize() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for what it cannot tell. Otherwise 2097152 pages of 4096 bytes give
  // 8589934592, a product that needs the 64-bit casts where long has 32 bits.
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

bool mayCreateEntriesIn(const std::string& directory) {
  return ::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool mayCreateEntriesIn(int directory) {
  return ::faccessat(directory, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

void killThisProcess() {
  ::kill(::getpid(), SIGKILL);
  // Keeps the function from returning, as [[noreturn]] demands, should the thread still run after
  // kill.
  for (;;) ::pause();
}

}  // namespace treskavine
