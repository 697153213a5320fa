#include "storage/data_directory.h"

#include <fcntl.h>

#include <array>
#include <cerrno>

#include "paf/records.h"
#include "storage/error_locations.h"
#include "storage/file_operations.h"

namespace treskavine {

namespace {

bool refusedForWriting(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opening a directory as a file is access denied, as DOS has it.
int errorNumberOfOpen(int error) {
  return error == EISDIR ? kErrorAccessDenied : errorNumberOf(error, false);
}

std::vector<std::uint8_t> readRecordFile(FileSystem& fileSystem, const std::string& path,
                                         std::size_t recordSize, LocationSubject subject,
                                         DirectoryAccess access) {
  auto at = [subject](LocationOperation operation) {
    return errorLocation(LocationUnit::kReadDataFiles, subject, operation);
  };
  OpenedFile file =
      openFile(fileSystem, path, access == DirectoryAccess::kReadOnly ? O_RDONLY : O_RDWR);
  if (file.error != 0) {
    throw IoError{errorNumberOfOpen(file.error), at(LocationOperation::kOpen)};
  }
  const Outcome<FileStatus> status = fileSystem.status(file.descriptor.get());
  if (!status.ok()) {
    throw IoError{errorNumberOf(status.error, false), at(LocationOperation::kStatus)};
  }
  if (status.value.directory) throw IoError{kErrorAccessDenied, at(LocationOperation::kOpen)};
  if (status.value.size % recordSize != 0) {
    throw IoError{kErrorReadPastEnd, at(LocationOperation::kBadContents)};
  }
  std::vector<std::uint8_t> bytes;
  const int read = readAll(fileSystem, file.descriptor.get(), status.value.size, bytes);
  if (read < 0) throw IoError{kErrorReadPastEnd, at(LocationOperation::kRead)};
  if (read > 0) throw IoError{errorNumberOf(read, false), at(LocationOperation::kRead)};
  if (const int closed = file.descriptor.close(); closed != 0) {
    throw IoError{errorNumberOf(closed, false), at(LocationOperation::kClose)};
  }
  return bytes;
}

}  // namespace

DataDirectory::~DataDirectory() {
  if (fd_ >= 0) fileSystem_->close(fd_);
}

ProbeOutcome probeDataDirectory(const std::string& path, DirectoryAccess access) {
  return probeDataDirectory(processFileSystem(), path, access);
}

ProbeOutcome probeDataDirectory(FileSystem& fileSystem, const std::string& givenPath,
                                DirectoryAccess access) {
  const std::string path = directoryPrefix(givenPath);
  const Outcome<std::vector<std::string>> listing = fileSystem.listDirectory(path);
  if (!listing.ok()) return {ProbeResult::kNotFound, nullptr, "", ""};

  DataFileNames names;
  struct Wanted {
    const char* fixedName;
    std::string* entry;
    bool found = false;
  };
  std::array<Wanted, 4> wanted = {{{"name2.dat", &names.name2},
                                   {"indiv2.dat", &names.indiv2},
                                   {"marr2.dat", &names.marr2},
                                   {"alpha.dat", &names.alpha}}};
  for (const std::string& entry : listing.value) {
    for (Wanted& w : wanted) {
      if (!equalsIgnoringCase(entry, w.fixedName)) continue;
      if (w.found) return {ProbeResult::kDuplicateName, nullptr, *w.entry, entry};
      *w.entry = entry;
      w.found = true;
    }
  }
  names.alphaPresent = wanted[3].found;
  if (!wanted[1].found) return {ProbeResult::kNotFound, nullptr, "", ""};

  const std::string indiv2 = path + names.indiv2;
  OpenedFile file =
      openFile(fileSystem, indiv2, access == DirectoryAccess::kReadOnly ? O_RDONLY : O_RDWR);
  if (file.error != 0) {
    if (!refusedForWriting(file.error)) return {ProbeResult::kNotFound, nullptr, "", ""};
    OpenedFile readable = openFile(fileSystem, indiv2, O_RDONLY);
    return {readable.error == 0 ? ProbeResult::kReadOnly : ProbeResult::kAccessDenied, nullptr, "",
            ""};
  }
  file.descriptor.close();

  OpenedFile directory = openFile(fileSystem, path, O_RDONLY | O_DIRECTORY);
  if (directory.error != 0) return {ProbeResult::kNotFound, nullptr, "", ""};
  const int locked = fileSystem.lockExclusive(directory.descriptor.get());
  if (locked == EWOULDBLOCK) return {ProbeResult::kInUse, nullptr, "", ""};
  // Any other failure means the file system has no such locks (some network
  // and FUSE file systems): the run goes on without one.
  std::unique_ptr<DataDirectory> held(
      new DataDirectory(fileSystem, path, names, directory.descriptor.release(), access));
  return {ProbeResult::kFound, std::move(held), "", ""};
}

DataFiles readDataFiles(const DataDirectory& directory) {
  FileSystem& fileSystem = directory.fileSystem();
  const DataFileNames& names = directory.names();
  DataFiles files;
  files.names = readRecordFile(fileSystem, directory.path() + names.name2, kNameRecordSize,
                               LocationSubject::kNameFile, directory.access());
  files.individuals =
      readRecordFile(fileSystem, directory.path() + names.indiv2, kIndividualRecordSize,
                     LocationSubject::kIndividuals, directory.access());
  files.marriages = readRecordFile(fileSystem, directory.path() + names.marr2, kMarriageRecordSize,
                                   LocationSubject::kMarriages, directory.access());
  return files;
}

}  // namespace treskavine
