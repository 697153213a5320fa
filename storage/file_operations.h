// Small helpers over the FileSystem seam shared by the data directory and the
// commit: a descriptor that closes itself, whole-file reads and writes, and
// the matching of entry names without regard to letter case.
#ifndef TRESKAVINE_STORAGE_FILE_OPERATIONS_H_
#define TRESKAVINE_STORAGE_FILE_OPERATIONS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/file_system.h"

namespace treskavine {

// At most this many bytes go to one readAt or writeAt call, so that a run
// makes the same number of operations every time.
inline constexpr std::size_t kTransferChunk = 1 << 20;

// An open descriptor of `fileSystem`; closed, errors ignored, when it goes
// out of scope without close() having been called.
class Descriptor {
 public:
  Descriptor() = default;
  Descriptor(FileSystem& fileSystem, int fd) : fileSystem_(&fileSystem), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fileSystem_(other.fileSystem_), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  // Closes now; returns the error of close(2), 0 when it succeeded.
  int close();
  // Gives up ownership: the caller closes the descriptor returned.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  FileSystem* fileSystem_ = nullptr;
  int fd_ = -1;
};

// Opens the entry `name` of `directory` (FileSystem::openAt); the error, if
// any, is in `error` and the descriptor is closed.
struct OpenedFile {
  Descriptor descriptor;
  int error = 0;
};
OpenedFile openFile(FileSystem& fileSystem, int directory, const std::string& name, int flags,
                    mode_t mode = 0);
// Opens the directory `path` (FileSystem::openDirectory).
OpenedFile openDirectoryPath(FileSystem& fileSystem, const std::string& path);

// The entry names of the directory `path`: opened, listed and closed.
Outcome<std::vector<std::string>> listPath(FileSystem& fileSystem, const std::string& path);

// Reads all of an open file whose size is `size` bytes. Returns 0, an errno
// value, or -1 when the file ended before `size` bytes.
int readAll(FileSystem& fileSystem, int fd, std::uint64_t size, std::vector<std::uint8_t>& out);

// Writes all of `data` from offset 0. Returns 0, an errno value, or ENOSPC
// when a write made no progress.
int writeAll(FileSystem& fileSystem, int fd, std::span<const std::uint8_t> data,
             std::uint64_t offset = 0);

// Upper-cases a to z only, as DOS file names are matched.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_FILE_OPERATIONS_H_
