// A PAF data directory: finding its files, holding it for one run, reading it.
//
// The program forms the fixed lower-case names "name2.dat", "indiv2.dat",
// "marr2.dat", "alpha.dat" and matches them against the directory without
// regard to case, since files copied from DOS are in capitals. A replaced file
// keeps the name it had.
#ifndef TRESKAVINE_STORAGE_DATA_DIRECTORY_H_
#define TRESKAVINE_STORAGE_DATA_DIRECTORY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure/io_error.h"
#include "paf/data_files.h"
#include "storage/file_system.h"

namespace treskavine {

// The entry names of one data directory as they stand on disk, or the
// fixed lower-case name where there is no such entry.
struct DataFileNames {
  std::string name2 = "name2.dat";
  std::string indiv2 = "indiv2.dat";
  std::string marr2 = "marr2.dat";
  std::string alpha = "alpha.dat";
  bool alphaPresent = false;
};

// What the look for an interrupted run's journal did (storage/commit.h).
enum class RecoveryOutcome { kNothingToDo, kCompleted, kUndone };
struct RecoveryResult {
  RecoveryOutcome outcome = RecoveryOutcome::kNothingToDo;
  // For kCompleted, the name of the backup folder that holds the old files.
  std::string backupFolder = "";
};

// Outcome of the opening dialogue's test for INDIV2.DAT.
enum class ProbeResult {
  kFound,           // INDIV2.DAT opens for reading and writing; the lock is held
  kNotFound,        // missing, or the directory does not exist or cannot be read
  kReadOnly,        // a data file exists but may not be written
  kAccessDenied,    // a data file exists but cannot be opened at all
  kFolderReadOnly,  // no entry may be made in the directory
  kDuplicateName,   // two entries differ only in letter case
  kInUse,           // another run holds the directory
  kUnusableFile,    // a data file is a link, or no regular file
  // A journal that recovery refused and kept (RecoveryRefused in
  // storage/commit.h), the reason in `reason`: its run cannot be finished
  // without losing a change. One not ours gives kUnusableFile.
  kRunCannotBeFinished,
};

// How a run holds its data directory: to replace its files, or, for a dry
// run, only to read them (which read-only files allow).
enum class DirectoryAccess { kReplace, kReadOnly };

struct ProbeOutcome;

// Holds a data directory for one run: the directory opened once, at the
// path prompt, and a kernel lock (flock) on that descriptor that dies with
// the process, so nothing is left behind. Every file operation on it goes
// through its FileSystem and names an entry relative to descriptor(), so a
// path re-pointed during the run cannot redirect it.
class DataDirectory {
 public:
  ~DataDirectory();
  DataDirectory(const DataDirectory&) = delete;
  DataDirectory& operator=(const DataDirectory&) = delete;

  // `path` ends in '/'.
  const std::string& path() const { return path_; }
  const DataFileNames& names() const { return names_; }
  int descriptor() const { return fd_; }
  FileSystem& fileSystem() const { return *fileSystem_; }
  DirectoryAccess access() const { return access_; }

 private:
  friend ProbeOutcome probeDataDirectory(FileSystem& fileSystem, const std::string& path,
                                         DirectoryAccess access);
  DataDirectory(FileSystem& fileSystem, std::string path, DataFileNames names, int fd,
                DirectoryAccess access)
      : fileSystem_(&fileSystem),
        path_(std::move(path)),
        names_(std::move(names)),
        fd_(fd),
        access_(access) {}

  FileSystem* fileSystem_;
  std::string path_;
  DataFileNames names_;
  int fd_;
  DirectoryAccess access_;
};

struct ProbeOutcome {
  ProbeResult result;
  std::unique_ptr<DataDirectory> directory;  // set only for kFound
  // For kDuplicateName, the two entries that differ only in letter case.
  std::string firstName, secondName;
  // For kUnusableFile, the reason as unusableDataFile gives it, or that of
  // a journal that recovery refused; for kRunCannotBeFinished, the reason.
  std::string reason;
  // What became of an interrupted run's journal in the directory.
  RecoveryOutcome recovery = RecoveryOutcome::kNothingToDo;
  // For a completed recovery, the backup folder of the run it completed.
  std::string recoveredBackup = "";
  // For kReadOnly and kAccessDenied, the file in capitals ("NAME2.DAT").
  std::string refusedFile = "";
};

// A data file is a regular file that stands in the data directory itself.
// Looks at each of NAME2.DAT, INDIV2.DAT and MARR2.DAT of the directory held
// open as `directory` that exists, under its name in `names`, without
// opening it and
// without following a link, and gives the reason the first that breaks the
// rule cannot be used: "INDIV2.DAT is a link" (on Windows, any reparse
// point), "NAME2.DAT is not a regular file" (a directory, a FIFO, a device,
// a socket). Empty when every one that exists is a regular file; a missing
// file is left to whoever reads it.
std::string unusableDataFile(FileSystem& fileSystem, int directory, const DataFileNames& names);

// Opens the directory `path` (which ends in '/') once and takes its lock on
// that descriptor, finishes or undoes an interrupted run whose journal it
// finds there (recoverInterruptedRun), then looks for INDIV2.DAT in it,
// opens it for reading and writing and closes it again. On success the
// DataDirectory holds the descriptor, and every later file operation of the
// run names its entries relative to it.
// The entries "name2.dat", "indiv2.dat", "marr2.dat" and "alpha.dat" are
// matched without regard to case; two entries that match one of them give
// kDuplicateName. A directory that cannot be listed gives kNotFound. An
// INDIV2.DAT, and then a NAME2.DAT or MARR2.DAT where there is one, that is
// refused for writing (EACCES, EPERM, EROFS) gives kReadOnly when it still
// opens for reading, kAccessDenied when it does not; a directory in which no
// entry may be made then gives kFolderReadOnly.
// A lock held by another open file, of this process or another, gives kInUse
// (and no recovery is tried). A journal that recovery refuses gives
// kUnusableFile (not ours) or kRunCannotBeFinished, and nothing is changed.
// Throws IoError when the recovery fails.
// Once INDIV2.DAT is found, a data file that unusableDataFile refuses gives
// kUnusableFile before anything is opened.
// With kReadOnly no recovery is made (a dry run changes nothing), INDIV2.DAT
// is opened for reading only, and write permission is asked of no file and
// not of the directory. The first form works through
// processFileSystem().
ProbeOutcome probeDataDirectory(const std::string& path,
                                DirectoryAccess access = DirectoryAccess::kReplace);
ProbeOutcome probeDataDirectory(FileSystem& fileSystem, const std::string& path,
                                DirectoryAccess access = DirectoryAccess::kReplace);

// The three data files, read whole; each is opened for reading and writing,
// as the run will replace it (for reading only when the directory is held
// kReadOnly). Throws IoError: a missing file is error 2, one
// that may not be written 5 (150 on a read-only file system), a directory in
// the place of a file, or any other entry that is not a regular file, 5 (so
// that nothing waits on a FIFO or a device), a file that is not a whole number of records error
// 100, any other failure its errno's number (errorNumberOf). The errors 2, 5
// and 100 carry a detail line that names the file and the fault.
// A file too large to hold in memory throws FileTooLarge before anything is
// changed.
DataFiles readDataFiles(const DataDirectory& directory);

// A file that the memory of this process cannot hold whole.
struct FileTooLarge {
  std::string name;  // the entry name, as it stands in its directory
  std::uint64_t size = 0;
};
// "INDIV2.DAT holds 98784247808 bytes, too many to hold in memory."
std::string fileTooLargeLine(const FileTooLarge& file);

// The detail line of a file that does not hold whole records:
// "NAME2.DAT ends in a partial record (13 bytes)."
std::string partialRecordDetail(const std::string& fileName, std::size_t partialBytes);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_DATA_DIRECTORY_H_
