/*
 * Finds the data files in a directory, settles whether a run may use them, and reads them into
 * memory. The probe opens the directory, locks it, finishes or undoes an interrupted run, and only
 * then lists and tests the entries. On success the open descriptor passes to a DataDirectory,
 * through which readDataFiles opens each file. Probe, recovery and reading thus work on one and
 * the same directory, even if its path is renamed meanwhile. The probe's own findings come back as
 * a ProbeResult, while reading throws IoError or FileTooLarge.
 */
#include "storage/data_directory.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <new>
#include <stdexcept>

#include "failure/error_locations.h"
#include "paf/records.h"
#include "storage/commit.h"
#include "storage/file_operations.h"

namespace treskavine {

namespace {

// The seam's opens never wait on a FIFO or a device that takes the place of
// a data file between the probe and the read.
int dataFileOpenFlags(DirectoryAccess access) {
  // Nothing here writes through these descriptors; asking for O_RDWR makes a file that may not be
  // written fail at the open, before any work is done on it.
  return access == DirectoryAccess::kReadOnly ? O_RDONLY : O_RDWR;
}

bool refusedForWriting(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Opening a directory as a file is access denied, as DOS has it.
int errorNumberOfOpen(int error) {
  return error == EISDIR ? kErrorAccessDenied : errorNumberOf(error, false);
}

// A failure to open a data file, with the line that says which file and why
// where the number alone does not.
IoError openFailure(int error, const std::string& fileName, ErrorLocation location) {
  const int number = errorNumberOfOpen(error);
  // Tested on the raw error: errorNumberOfOpen has already turned EISDIR into kErrorAccessDenied,
  // so further down a folder would get the access denied line.
  if (error == EISDIR) return {number, location, fileName + " is a folder, not a file."};
  if (number == kErrorFileNotFound) return {number, location, fileName + " is missing."};
  if (number == kErrorAccessDenied) {
    return {number, location, fileName + " cannot be opened: access denied."};
  }
  return {number, location};
}

// `name` is the entry as the directory spells it and is what gets opened; `shownName` is the fixed
// upper-case name for the error lines. The checks after the open ask the descriptor, not the name,
// so they hold for the very file that is then read.
std::vector<std::uint8_t> readRecordFile(FileSystem& fileSystem, int directory,
                                         const std::string& name, std::size_t recordSize,
                                         LocationSubject subject, const std::string& shownName,
                                         DirectoryAccess access) {
  auto at = [subject](LocationOperation operation) {
    return errorLocation(LocationUnit::kReadDataFiles, subject, operation);
  };
  OpenedFile file = openFile(fileSystem, directory, name, dataFileOpenFlags(access));
  if (file.error != 0) throw openFailure(file.error, shownName, at(LocationOperation::kOpen));
  const Outcome<FileStatus> status = fileSystem.status(file.descriptor.get());
  if (!status.ok()) {
    throw IoError{errorNumberOf(status.error, false), at(LocationOperation::kStatus)};
  }
  // With O_RDONLY a folder opens without error, where O_RDWR fails with EISDIR; raising the same
  // failure here gives both kinds of access the same message.
  if (status.value.directory) throw openFailure(EISDIR, shownName, at(LocationOperation::kOpen));
  if (!status.value.regular) {
    throw IoError{kErrorAccessDenied, at(LocationOperation::kOpen),
                  shownName + " is not a regular file."};
  }
  if (const std::uint64_t partial = partialRecordBytes(status.value.size, recordSize);
      partial != 0) {
    throw IoError{kErrorReadPastEnd, at(LocationOperation::kBadContents),
                  partialRecordDetail(shownName, static_cast<std::size_t>(partial))};
  }
  // A file larger than the machine's memory is never tried: the process
  // would be killed for it, or the machine brought to a halt.
  const std::uint64_t memory = physicalMemorySize();
  // A memory size of 0 skips this test, and a failed allocation below is then what reports the
  // file.
  if (memory != 0 && status.value.size > memory) throw FileTooLarge{name, status.value.size};
  std::vector<std::uint8_t> bytes;
  int read = 0;
  // bad_alloc means the memory was not to be had, length_error that the size is beyond what a
  // vector can hold; the caller sees FileTooLarge for both.
  try {
    read = readAll(fileSystem, file.descriptor.get(), status.value.size, bytes);
  } catch (const std::bad_alloc&) {
    throw FileTooLarge{name, status.value.size};
  } catch (const std::length_error&) {
    throw FileTooLarge{name, status.value.size};
  }
  // A negative result is reported as a read past the end; a positive one is an errno value and is
  // translated.
  if (read < 0) throw IoError{kErrorReadPastEnd, at(LocationOperation::kRead)};
  if (read > 0) throw IoError{errorNumberOf(read, false), at(LocationOperation::kRead)};
  // Closed by hand so that an error from the close reaches the caller instead of being lost.
  if (const int closed = file.descriptor.close(); closed != 0) {
    throw IoError{errorNumberOf(closed, false), at(LocationOperation::kClose)};
  }
  return bytes;
}

}  // namespace

// Closing the descriptor also lets go of the lock that the probe took on it. The FileSystem must
// outlive this object, since it is used here.
DataDirectory::~DataDirectory() {
  if (fd_ >= 0) fileSystem_->close(fd_);
}

// Gives the reason for the first file that fails, in the order INDIV2, NAME2, MARR2, or an empty
// string when there is no objection. ALPHA.DAT is not looked at.
std::string unusableDataFile(FileSystem& fileSystem, int directory, const DataFileNames& names) {
  const std::pair<const std::string*, const char*> files[] = {
      {&names.indiv2, "INDIV2.DAT"}, {&names.name2, "NAME2.DAT"}, {&names.marr2, "MARR2.DAT"}};
  for (const auto& [entry, shown] : files) {
    const Outcome<FileStatus> status = fileSystem.statusAt(directory, *entry);
    // A file that cannot be looked at is left to the open that follows.
    if (!status.ok()) continue;
    if (status.value.link) return std::string(shown) + " is a link";
    if (!status.value.regular) return std::string(shown) + " is not a regular file";
  }
  return "";
}

ProbeOutcome probeDataDirectory(const std::string& path, DirectoryAccess access) {
  return probeDataDirectory(processFileSystem(), path, access);
}

// The order of steps matters: recovery needs the lock held, and it may rename or remove entries,
// so the listing has to come after it.
ProbeOutcome probeDataDirectory(FileSystem& fileSystem, const std::string& givenPath,
                                DirectoryAccess access) {
  const std::string path = directoryPrefix(givenPath);
  OpenedFile directory = openDirectoryPath(fileSystem, path);
  if (directory.error != 0) return {ProbeResult::kNotFound, nullptr, "", "", ""};
  const int held = directory.descriptor.get();
  const int locked = fileSystem.lockExclusive(held);
  if (locked == EWOULDBLOCK) return {ProbeResult::kInUse, nullptr, "", "", ""};
  // Any other failure means the file system has no such locks (some network
  // and FUSE file systems): the run goes on without one.
  RecoveryResult recovery;
  // A read-only probe must leave the directory as it is, so a journal stays where it is and
  // `recovery` keeps its initial value.
  if (access != DirectoryAccess::kReadOnly) {
    // Only a refusal becomes a ProbeResult; an IoError from the recovery goes on to the caller.
    try {
      recovery = finishOrUndoInterruptedRun(fileSystem, held);
    } catch (const RecoveryRefused& refused) {
      return {refused.kind == RecoveryRefused::Kind::kNotOurs ? ProbeResult::kUnusableFile
                                                              : ProbeResult::kRunCannotBeFinished,
              nullptr, "", "", refused.reason};
    }
  }
  // From here on even a failing result carries what the recovery did, because the directory may
  // already have been changed by it.
  auto outcome = [&recovery](ProbeResult result, std::string reason = "") {
    ProbeOutcome probe{result, nullptr, "", "", std::move(reason)};
    probe.recovery = recovery.outcome;
    probe.recoveredBackup = recovery.backupFolder;
    return probe;
  };

  const Outcome<std::vector<std::string>> listing = fileSystem.listDirectory(held);
  if (!listing.ok()) return outcome(ProbeResult::kNotFound);

  DataFileNames names;
  struct Wanted {
    const char* fixedName;
    std::string* entry;
    bool found = false;
  };
  // The order counts: the code below picks INDIV2.DAT as wanted[1], ALPHA.DAT as wanted[3], and
  // the other two as wanted[0] and wanted[2].
  std::array<Wanted, 4> wanted = {{{"name2.dat", &names.name2},
                                   {"indiv2.dat", &names.indiv2},
                                   {"marr2.dat", &names.marr2},
                                   {"alpha.dat", &names.alpha}}};
  for (const std::string& entry : listing.value) {
    for (Wanted& w : wanted) {
      if (!equalsIgnoringCase(entry, w.fixedName)) continue;
      // Where letter case counts, NAME2.DAT and name2.dat can stand side by side. Neither can be
      // preferred, so the probe stops and names both, in listing order.
      if (w.found) {
        ProbeOutcome probe = outcome(ProbeResult::kDuplicateName);
        probe.firstName = *w.entry;
        probe.secondName = entry;
        return probe;
      }
      *w.entry = entry;
      w.found = true;
    }
  }
  names.alphaPresent = wanted[3].found;
  // Only INDIV2.DAT decides whether this is a data directory. A missing NAME2.DAT or MARR2.DAT
  // passes the probe and comes up when readDataFiles opens it.
  if (!wanted[1].found) return outcome(ProbeResult::kNotFound);

  if (std::string reason = unusableDataFile(fileSystem, held, names); !reason.empty()) {
    return outcome(ProbeResult::kUnusableFile, std::move(reason));
  }

  // A data file that exists but may not be written: kReadOnly when it still
  // opens for reading, kAccessDenied when it does not.
  auto refusal = [&](const std::string& entry, const char* shownName) {
    // For an ordinary user, a file with mode 0444 refuses O_RDWR but opens here, giving kReadOnly;
    // one with mode 0000 fails both times, giving kAccessDenied.
    OpenedFile readable = openFile(fileSystem, held, entry, O_RDONLY);
    ProbeOutcome probe =
        outcome(readable.error == 0 ? ProbeResult::kReadOnly : ProbeResult::kAccessDenied);
    probe.refusedFile = shownName;
    return probe;
  };
  // A trial open only, closed again at once; readRecordFile opens the file anew.
  OpenedFile file = openFile(fileSystem, held, names.indiv2, dataFileOpenFlags(access));
  if (file.error != 0) {
    if (!refusedForWriting(file.error)) return outcome(ProbeResult::kNotFound);
    return refusal(names.indiv2, "INDIV2.DAT");
  }
  file.descriptor.close();

  if (access == DirectoryAccess::kReplace) {
    // The run replaces all three files and makes its backup folder beside
    // them: say so now rather than after the menu.
    const struct {
      const Wanted& wanted;
      const char* shownName;
    } others[] = {{wanted[0], "NAME2.DAT"}, {wanted[2], "MARR2.DAT"}};
    for (const auto& other : others) {
      if (!other.wanted.found) continue;
      OpenedFile opened =
          openFile(fileSystem, held, *other.wanted.entry, dataFileOpenFlags(access));
      // Other errors are passed over here and left to the open in readRecordFile.
      if (opened.error != 0 && refusedForWriting(opened.error)) {
        return refusal(*other.wanted.entry, other.shownName);
      }
    }
    if (!mayCreateEntriesIn(held)) return outcome(ProbeResult::kFolderReadOnly);
  }

  ProbeOutcome probe = outcome(ProbeResult::kFound);
  // release() gives up the descriptor without closing it, so the lock stays held for as long as
  // the DataDirectory lives.
  probe.directory.reset(
      new DataDirectory(fileSystem, path, names, directory.descriptor.release(), access));
  return probe;
}

// The first failure ends the reading: if both NAME2.DAT and MARR2.DAT are damaged, the error is
// about NAME2.DAT, and no partly filled result is returned.
DataFiles readDataFiles(const DataDirectory& directory) {
  FileSystem& fileSystem = directory.fileSystem();
  const DataFileNames& names = directory.names();
  const int held = directory.descriptor();
  DataFiles files;
  files.names = readRecordFile(fileSystem, held, names.name2, kNameRecordSize,
                               LocationSubject::kNameFile, "NAME2.DAT", directory.access());
  files.individuals =
      readRecordFile(fileSystem, held, names.indiv2, kIndividualRecordSize,
                     LocationSubject::kIndividuals, "INDIV2.DAT", directory.access());
  files.marriages = readRecordFile(fileSystem, held, names.marr2, kMarriageRecordSize,
                                   LocationSubject::kMarriages, "MARR2.DAT", directory.access());
  return files;
}

// For INDIV2.DAT, 1 gives "INDIV2.DAT ends in a partial record (1 byte)." and 3 gives "(3 bytes)."
// at the end.
std::string partialRecordDetail(const std::string& fileName, std::size_t partialBytes) {
  return fileName + " ends in a partial record (" + std::to_string(partialBytes) +
         (partialBytes == 1 ? " byte)." : " bytes).");
}

// The name shown is the directory's own spelling, such as marr2.dat, because readRecordFile puts
// the entry name into FileTooLarge.
std::string fileTooLargeLine(const FileTooLarge& file) {
  return file.name + " holds " + std::to_string(file.size) + " bytes, too many to hold in memory.";
}

}  // namespace treskavine
