/*
 * Turns raw descriptor numbers and partial transfers into owned descriptors and complete reads and
 * writes. The open functions put a successful open into a Descriptor at once, so that an early
 * return in the caller cannot leak it; a failed open gives an empty one beside the errno value.
 * readAll and writeAll borrow a bare number and leave closing it to its owner.
 */
#include "storage/file_operations.h"

#include <cerrno>

#include "text/text.h"

namespace treskavine {

// The descriptor held before is closed first and its error dropped; a caller who needs that error
// calls close() beforehand.
Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fileSystem_ = other.fileSystem_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

Descriptor::~Descriptor() { close(); }

int Descriptor::close() {
  if (fd_ < 0) return 0;
  const int fd = fd_;
  // Cleared before the call, because FileSystem::close releases the number even on an error: the
  // destructor must not close it again once another file may have it.
  fd_ = -1;
  return fileSystem_->close(fd);
}

OpenedFile openFile(FileSystem& fileSystem, int directory, const std::string& name, int flags,
                    mode_t mode) {
  const Outcome<int> opened = fileSystem.openAt(directory, name, flags, mode);
  if (!opened.ok()) return {Descriptor(), opened.error};
  return {Descriptor(fileSystem, opened.value), 0};
}

OpenedFile openDirectoryPath(FileSystem& fileSystem, const std::string& path) {
  const Outcome<int> opened = fileSystem.openDirectory(path);
  if (!opened.ok()) return {Descriptor(), opened.error};
  return {Descriptor(fileSystem, opened.value), 0};
}

Outcome<std::vector<std::string>> listPath(FileSystem& fileSystem, const std::string& path) {
  OpenedFile directory = openDirectoryPath(fileSystem, path);
  if (directory.error != 0) return {{}, directory.error};
  return fileSystem.listDirectory(directory.descriptor.get());
}

int readAll(FileSystem& fileSystem, int fd, std::uint64_t size, std::vector<std::uint8_t>& out) {
  out.assign(static_cast<std::size_t>(size), 0);
  std::uint64_t done = 0;
  while (done < size) {
    // A size of 2500000 is asked for as 1048576, 1048576 and 402848 bytes; a short read moves
    // `done` by less and the loop goes on from there.
    const std::size_t chunk = static_cast<std::size_t>(
        size - done < kTransferChunk ? size - done : std::uint64_t{kTransferChunk});
    const Outcome<std::size_t> read =
        fileSystem.readAt(fd, std::span<std::uint8_t>(out.data() + done, chunk), done);
    if (!read.ok()) return read.error;
    if (read.value == 0) return -1;
    done += read.value;
  }
  return 0;
}

int writeAll(FileSystem& fileSystem, int fd, std::span<const std::uint8_t> data,
             std::uint64_t offset) {
  std::size_t done = 0;
  while (done < data.size()) {
    const std::size_t chunk =
        data.size() - done < kTransferChunk ? data.size() - done : kTransferChunk;
    // After 4 of 10 bytes at offset 100, the next call writes the other 6 at 104.
    const Outcome<std::size_t> written =
        fileSystem.writeAt(fd, data.subspan(done, chunk), offset + done);
    if (!written.ok()) return written.error;
    if (written.value == 0) return ENOSPC;
    done += written.value;
  }
  return 0;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCaseChar(a[i]) != upperCaseChar(b[i])) return false;
  }
  return true;
}

}  // namespace treskavine
