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
  // A symbolic link (on Windows, any reparse point); set only by
  // entryStatusOf on POSIX, where statusOf follows links.
  bool link = false;
  std::uint64_t size = 0;
  mode_t mode = 0;  // permission bits only (07777)
  uid_t owner = 0;
  gid_t group = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // open(2); O_CLOEXEC is always added.
  virtual Outcome<int> open(const std::string& path, int flags, mode_t mode = 0) = 0;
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
  virtual Outcome<FileStatus> statusOf(const std::string& path) = 0;
  // lstat(2): the entry itself; a symbolic link at the end of `path` is not
  // followed, and nothing is opened.
  virtual Outcome<FileStatus> entryStatusOf(const std::string& path) = 0;
  virtual int changeMode(int fd, mode_t mode) = 0;
  virtual int changeOwner(int fd, uid_t owner, gid_t group) = 0;
  // rename(2); with `replace` false an existing `to` gives EEXIST.
  virtual int rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int link(const std::string& existing, const std::string& newPath) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int makeDirectory(const std::string& path, mode_t mode) = 0;
  virtual int removeDirectory(const std::string& path) = 0;
  // The entry names of a directory, "." and ".." left out, in no set order.
  virtual Outcome<std::vector<std::string>> listDirectory(const std::string& path) = 0;
  // flock(LOCK_EX | LOCK_NB): EWOULDBLOCK when another open file holds it.
  virtual int lockExclusive(int fd) = 0;
};

// The operating system's own calls.
class PosixFileSystem final : public FileSystem {
 public:
  Outcome<int> open(const std::string& path, int flags, mode_t mode) override;
  int close(int fd) override;
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override;
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override;
  int sync(int fd) override;
  Outcome<FileStatus> status(int fd) override;
  Outcome<FileStatus> statusOf(const std::string& path) override;
  Outcome<FileStatus> entryStatusOf(const std::string& path) override;
  int changeMode(int fd, mode_t mode) override;
  int changeOwner(int fd, uid_t owner, gid_t group) override;
  int rename(const std::string& from, const std::string& to, bool replace) override;
  int link(const std::string& existing, const std::string& newPath) override;
  int unlink(const std::string& path) override;
  int makeDirectory(const std::string& path, mode_t mode) override;
  int removeDirectory(const std::string& path) override;
  Outcome<std::vector<std::string>> listDirectory(const std::string& path) override;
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

  Outcome<int> open(const std::string& path, int flags, mode_t mode) override;
  int close(int fd) override;
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override;
  Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                               std::uint64_t offset) override;
  int sync(int fd) override;
  Outcome<FileStatus> status(int fd) override;
  Outcome<FileStatus> statusOf(const std::string& path) override;
  Outcome<FileStatus> entryStatusOf(const std::string& path) override;
  int changeMode(int fd, mode_t mode) override;
  int changeOwner(int fd, uid_t owner, gid_t group) override;
  int rename(const std::string& from, const std::string& to, bool replace) override;
  int link(const std::string& existing, const std::string& newPath) override;
  int unlink(const std::string& path) override;
  int makeDirectory(const std::string& path, mode_t mode) override;
  int removeDirectory(const std::string& path) override;
  Outcome<std::vector<std::string>> listDirectory(const std::string& path) override;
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
// Ends this process at once, as SIGKILL does: nothing is flushed or closed.
[[noreturn]] void killThisProcess();

// The file system of this process, given to each program at link time: the
// operating system's (storage/process_file_system.cpp), or, in the test
// program treskavine-faults, the operating system's behind the fault plan
// of the environment (storage/fault_plan_file_system.cpp).
FileSystem& processFileSystem();

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_FILE_SYSTEM_H_
