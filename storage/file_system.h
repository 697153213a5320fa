// The one seam through which the file layer reaches the operating system.
//
// Every call is one file operation: fault injection (storage/fault_injection.h)
// counts them, so the same run always makes the same operations in the same
// order, and can fail, kill the process or cut the power at any one of them.
// Each call returns 0 (or a value) on success and a positive errno value on
// failure; nothing here throws.
#ifndef TRESKAVINE_STORAGE_FILE_SYSTEM_H_
#define TRESKAVINE_STORAGE_FILE_SYSTEM_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#ifdef _WIN32
// Windows has no owners of this kind and no O_DIRECTORY; the Windows file
// system takes this flag, unused by its C library, to open a directory.
using uid_t = unsigned int;
using gid_t = unsigned int;
inline constexpr int O_DIRECTORY = 0x0100'0000;
#endif

namespace treskavine {

// A value, or the errno value that kept it from being had.
template <typename T>
struct Outcome {
  T value{};
  int error = 0;
  bool ok() const { return error == 0; }
};

struct FileStatus {
  bool directory = false;
  bool regular = false;
  // A symbolic link (on Windows, any reparse point): never followed, and
  // neither a directory nor a regular file here.
  bool link = false;
  std::uint64_t size = 0;
  mode_t mode = 0;  // permission bits only (07777)
  uid_t owner = 0;
  gid_t group = 0;
  // Which file this is (st_dev and st_ino; on Windows the volume serial
  // number and the file index, given by status() only), and how many names
  // it has, so that hard links can be told apart.
  std::uint64_t device = 0;
  std::uint64_t fileId = 0;
  std::uint64_t linkCount = 1;
};

// The directory argument that makes a name a path of its own, relative to
// the current directory or absolute: for the test harness and the power-cut
// model, which look at whole trees by path. The program itself names every
// entry relative to a directory it holds open.
inline constexpr int kCurrentDirectory = -100;

// Every entry is named relative to an open directory, so that a path
// re-pointed while a run works (a folder renamed, a link planted in its
// place) cannot redirect a single read or write: the data directory is
// opened once and every later call names an entry of it, or of a folder
// opened from it. A name is one entry, without '/', except with
// kCurrentDirectory. No call follows a symbolic link in the entry it names.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the directory `path` names, following links as the user typed it
  // (open(2) with O_DIRECTORY). On Windows the directory cannot be renamed
  // or removed while it is open.
  virtual Outcome<int> openDirectory(const std::string& path) = 0;
  // openat(2) of the entry `name` of `directory`; O_CLOEXEC, O_NOFOLLOW and
  // O_NONBLOCK are always added, so that a link is refused (ELOOP) and a FIFO
  // or a device never blocks the open. O_DIRECTORY opens a folder.
  virtual Outcome<int> openAt(int directory, const std::string& name, int flags,
                              mode_t mode = 0) = 0;
  // The descriptor is released even when an error is returned, as with close(2).
  virtual int close(int fd) = 0;
  // pread(2) and pwrite(2): may transfer fewer bytes than asked.
  virtual Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                                      std::uint64_t offset) = 0;
  virtual Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                                       std::uint64_t offset) = 0;
  // fsync(2), of a file or of a directory opened with O_DIRECTORY.
  virtual int sync(int fd) = 0;
  virtual Outcome<FileStatus> status(int fd) = 0;
  // fstatat(2) with AT_SYMLINK_NOFOLLOW: a link is reported as a link.
  virtual Outcome<FileStatus> statusAt(int directory, const std::string& name) = 0;
  virtual int changeMode(int fd, mode_t mode) = 0;
  virtual int changeOwner(int fd, uid_t owner, gid_t group) = 0;
  // renameat(2); with `replace` false an existing `to` gives EEXIST.
  virtual int renameAt(int fromDirectory, const std::string& from, int toDirectory,
                       const std::string& to, bool replace) = 0;
  // linkat(2), without following a link in `existing`.
  virtual int linkAt(int fromDirectory, const std::string& existing, int toDirectory,
                     const std::string& newName) = 0;
  virtual int unlinkAt(int directory, const std::string& name) = 0;
  virtual int makeDirectoryAt(int directory, const std::string& name, mode_t mode) = 0;
  virtual int removeDirectoryAt(int directory, const std::string& name) = 0;
  // The entry names of an open directory, "." and ".." left out, in no set
  // order.
  virtual Outcome<std::vector<std::string>> listDirectory(int directory) = 0;
  // flock(LOCK_EX | LOCK_NB): EWOULDBLOCK when another open file holds it.
  virtual int lockExclusive(int fd) = 0;
};

// The operating system's own calls.
class PosixFileSystem final : public FileSystem {
 public:
  Outcome<int> openDirectory(const std::string& path) override;
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override;
  int close(int fd) override;
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override;
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override;
  int sync(int fd) override;
  Outcome<FileStatus> status(int fd) override;
  Outcome<FileStatus> statusAt(int directory, const std::string& name) override;
  int changeMode(int fd, mode_t mode) override;
  int changeOwner(int fd, uid_t owner, gid_t group) override;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override;
  int linkAt(int fromDirectory, const std::string& existing, int toDirectory,
             const std::string& newName) override;
  int unlinkAt(int directory, const std::string& name) override;
  int makeDirectoryAt(int directory, const std::string& name, mode_t mode) override;
  int removeDirectoryAt(int directory, const std::string& name) override;
  Outcome<std::vector<std::string>> listDirectory(int directory) override;
  int lockExclusive(int fd) override;
};

#ifdef _WIN32
// The Windows API's calls (storage/windows_file_system.cpp). Paths are UTF-8;
// a path that does not name a directory, as the DOS forms "AB" or "D:PAF"
// may not, stands for the directory that the names appended to it land in.
// Errors are errno values where the callers tell them apart, otherwise
// kWindowsErrorBase plus the system error code (failure/io_error.h).
class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem();
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  Outcome<int> openDirectory(const std::string& path) override;
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override;
  int close(int fd) override;
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override;
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override;
  int sync(int fd) override;
  Outcome<FileStatus> status(int fd) override;
  Outcome<FileStatus> statusAt(int directory, const std::string& name) override;
  int changeMode(int fd, mode_t mode) override;
  int changeOwner(int fd, uid_t owner, gid_t group) override;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override;
  int linkAt(int fromDirectory, const std::string& existing, int toDirectory,
             const std::string& newName) override;
  int unlinkAt(int directory, const std::string& name) override;
  int makeDirectoryAt(int directory, const std::string& name, mode_t mode) override;
  int removeDirectoryAt(int directory, const std::string& name) override;
  Outcome<std::vector<std::string>> listDirectory(int directory) override;
  int lockExclusive(int fd) override;

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};
using NativeFileSystem = WindowsFileSystem;
#else
using NativeFileSystem = PosixFileSystem;
#endif

// A directory's path as the prefix that entry names are appended to. On
// POSIX a '/' is appended when it is missing. On Windows a longer path gets a
// '\' when it ends in none, and one of one or two characters stays as it is,
// as DOS took it: "D:" is the current directory of drive D, and "AB" puts AB
// before each name.
std::string directoryPrefix(const std::string& directory);

// Whether this process may give files to other owners (root; never on
// Windows).
bool processIsSuperuser();
// The size of the machine's physical memory in bytes; 0 when it cannot be
// told. No file larger than it is ever read whole.
std::uint64_t physicalMemorySize();
// Whether this process may make and remove entries in `directory`
// (faccessat with W_OK | X_OK for the effective user); it asks and changes
// nothing else. Always true on Windows, where a folder's read-only
// attribute does not keep entries out and a refusal shows when it happens.
// The second form asks of a directory held open by the process file system
// (its descriptors are the operating system's on POSIX).
bool mayCreateEntriesIn(const std::string& directory);
bool mayCreateEntriesIn(int directory);
// Ends this process at once, as SIGKILL does: nothing is flushed or closed.
[[noreturn]] void killThisProcess();

// The file system of this process, given to each program at link time: the
// operating system's (storage/process_file_system.cpp), or, in the test
// program treskavine-faults, the operating system's behind the fault plan
// of the environment (storage/fault_plan_file_system.cpp).
FileSystem& processFileSystem();

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_FILE_SYSTEM_H_
