/*
 * Puts the files of a backup folder back into the data directory that the folder stands in. The
 * argument is split into the two paths, the data directory is opened and locked, and the backup is
 * read whole into memory before an interrupted run is recovered and the present files are looked
 * up. The user then sees the plan, and a yes leads to one commit built from the bytes in memory.
 * The arrays passed between these steps share the index of kRestoredFiles. What the user can put
 * right is thrown as Refusal, a failed file operation as IoError, and both leave
 * restoreWithConsole uncaught for runConsoleCommand.
 */
#include "run/restore_command.h"

#include <fcntl.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "console/break_hold.h"
#include "failure/error_locations.h"
#include "failure/io_error.h"
#include "paf/records.h"
#include "run/change_report.h"
#include "run/console_command.h"
#include "run/program_flow.h"
#include "storage/commit.h"
#include "storage/data_directory.h"
#include "storage/file_operations.h"
#include "text/local_time.h"

namespace treskavine {

// restoreBackup returns what runConsoleCommand returns, so the two names for the break status must
// have one value.
static_assert(kRestoreBreak == kCommandBreak);

namespace {

// The files a restore puts back, in the order the commit installs them:
// the three data files, then ALPHA.DAT.
struct RestoredFile {
  const char* fixedName;  // matched without regard to case
  const char* shownName;
  // Where it is not 0, the size of a backup file must be a multiple of it.
  std::size_t recordSize;  // 0: any size
  LocationSubject subject;
};
// The index of ALPHA.DAT in the table below, the one file a backup may lack. It must move with its
// row.
constexpr std::size_t kAlpha = 3;
// currentFilesOf takes rows 0, 1 and 2 by position as the name, individual and marriage file, so a
// new order here needs a change there too.
constexpr RestoredFile kRestoredFiles[] = {
    {"name2.dat", "NAME2.DAT", kNameRecordSize, LocationSubject::kNameFile},
    {"indiv2.dat", "INDIV2.DAT", kIndividualRecordSize, LocationSubject::kIndividuals},
    {"marr2.dat", "MARR2.DAT", kMarriageRecordSize, LocationSubject::kMarriages},
    {"alpha.dat", "ALPHA.DAT", 0, LocationSubject::kMovedAside},
};
constexpr std::size_t kRestoredFileCount = std::size(kRestoredFiles);

// A negative error is not an errno value and is reported as kErrorReadPastEnd; other values go
// through errorNumberOf. The subject and the operation become part of the location, so that each
// failing step can be told apart.
[[noreturn]] void fail(int error, LocationSubject subject, LocationOperation operation) {
  throw IoError{error < 0 ? kErrorReadPastEnd : errorNumberOf(error, false),
                errorLocation(LocationUnit::kRestore, subject, operation)};
}

// The entries of a listing that match the four fixed names, by the index
// of kRestoredFiles. Two entries of one name are refused.
using MatchedNames = std::array<std::optional<std::string>, kRestoredFileCount>;

// A fixed name that the listing lacks leaves its element empty, and the caller decides whether
// that matters. `where` opens the sentence of a refusal, so it begins with a capital.
MatchedNames matchNames(const std::vector<std::string>& listing, const std::string& where) {
  MatchedNames matched;
  for (const std::string& entry : listing) {
    for (std::size_t i = 0; i < kRestoredFileCount; ++i) {
      if (!equalsIgnoringCase(entry, kRestoredFiles[i].fixedName)) continue;
      if (matched[i]) {
        // Where case counts, NAME2.DAT and name2.dat can stand side by side, and nothing tells
        // which of them is meant.
        throw Refusal{where + " holds both " + *matched[i] + " and " + entry +
                      "; one of them must go first."};
      }
      matched[i] = entry;
    }
  }
  return matched;
}

// One file of the backup folder, read whole.
struct BackupEntry {
  // Shown in the plan, and used for the installed file when the data directory has none of that
  // name.
  std::string name;  // as it stands in the folder
  std::vector<std::uint8_t> bytes;
  mode_t mode = 0644;
};
using BackupContents = std::array<std::optional<BackupEntry>, kRestoredFileCount>;

BackupEntry readBackupFile(FileSystem& fileSystem, int folder, const std::string& name,
                           const RestoredFile& file) {
  // Looked at before it is opened, no link followed: some systems refuse to
  // open a folder.
  const Outcome<FileStatus> found = fileSystem.statusAt(folder, name);
  if (!found.ok()) fail(found.error, file.subject, LocationOperation::kStatus);
  if (found.value.link) {
    // A link could lead to a file outside the backup folder.
    throw Refusal{"The backup folder cannot be used: its " + name + " is a link."};
  }
  if (!found.value.regular) {
    throw Refusal{"The backup folder is not complete: its " + name + " is not a file."};
  }
  OpenedFile opened = openFile(fileSystem, folder, name, O_RDONLY);
  if (opened.error != 0) fail(opened.error, file.subject, LocationOperation::kOpen);
  // The entry may have been replaced since the first look. This status is that of the file now
  // open, and the size and mode used below come from it.
  const Outcome<FileStatus> status = fileSystem.status(opened.descriptor.get());
  if (!status.ok()) fail(status.error, file.subject, LocationOperation::kStatus);
  if (!status.value.regular) {
    throw Refusal{"The backup folder is not complete: its " + name + " is not a file."};
  }
  // With records of 100 bytes, a file of 250 bytes would leave 50 over and be refused. ALPHA.DAT
  // has record size 0 and passes at any size.
  if (file.recordSize != 0 && partialRecordBytes(status.value.size, file.recordSize) != 0) {
    throw Refusal{"The backup folder is not complete: its " + name + " of " +
                  std::to_string(status.value.size) + " bytes does not hold whole records of " +
                  std::to_string(file.recordSize) + " bytes."};
  }
  BackupEntry entry{name, {}, status.value.mode};
  // A file the memory cannot hold is refused before it is read.
  const auto tooLarge = [&] {
    return Refusal{"The backup folder cannot be used: " +
                   fileTooLargeLine(FileTooLarge{name, status.value.size})};
  };
  // A memory size of 0 means that it is not known. The comparison is then skipped, and the two
  // handlers below still turn a failed allocation into the same refusal.
  const std::uint64_t memory = physicalMemorySize();
  if (memory != 0 && status.value.size > memory) throw tooLarge();
  int read = 0;
  try {
    read = readAll(fileSystem, opened.descriptor.get(), status.value.size, entry.bytes);
  } catch (const std::bad_alloc&) {
    throw tooLarge();
  } catch (const std::length_error&) {
    throw tooLarge();
  }
  if (read != 0) fail(read, file.subject, LocationOperation::kRead);
  // Closed by hand so that an error of the close is reported; the bytes are used only when this
  // succeeds too.
  if (const int closed = opened.descriptor.close(); closed != 0) {
    fail(closed, file.subject, LocationOperation::kClose);
  }
  return entry;
}

// Checks the folder itself, then matches its entries and reads each file whole. Nothing is written
// here, so a refusal at this point leaves the data directory as it was.
BackupContents readBackup(FileSystem& fileSystem, int dataDirectory, const RestorePaths& paths) {
  const Outcome<FileStatus> status = fileSystem.statusAt(dataDirectory, paths.folder);
  // Tested ahead of the folder test, so that a link gets its own message and not the one for a
  // missing folder.
  if (status.ok() && status.value.link) {
    throw Refusal{paths.dataPath + paths.folder +
                  " is a link: a restore takes only the backup folder itself."};
  }
  // A missing entry, a path that runs through a file and an entry that is no folder are the same
  // to the user: there is no such folder. Other errors go to fail below.
  if (status.error == ENOENT || status.error == ENOTDIR ||
      (status.ok() && !status.value.directory)) {
    throw Refusal{"There is no folder " + paths.dataPath + paths.folder + "."};
  }
  if (!status.ok()) fail(status.error, LocationSubject::kBackupFolder, LocationOperation::kStatus);
  OpenedFile folder = openFile(fileSystem, dataDirectory, paths.folder, O_RDONLY | O_DIRECTORY);
  if (folder.error != 0)
    fail(folder.error, LocationSubject::kBackupFolder, LocationOperation::kOpen);
  const Outcome<std::vector<std::string>> listing =
      fileSystem.listDirectory(folder.descriptor.get());
  if (!listing.ok()) fail(listing.error, LocationSubject::kBackupFolder, LocationOperation::kList);
  const MatchedNames names = matchNames(listing.value, "The backup folder");
  BackupContents contents;
  for (std::size_t i = 0; i < kRestoredFileCount; ++i) {
    if (!names[i]) {
      // PAF can build ALPHA.DAT again, so a backup without it is still complete.
      if (i == kAlpha) continue;
      throw Refusal{"The backup folder is not complete: it has no " +
                    std::string(kRestoredFiles[i].shownName) + "."};
    }
    contents[i] = readBackupFile(fileSystem, folder.descriptor.get(), *names[i], kRestoredFiles[i]);
  }
  return contents;
}

// The lock that every run takes on its data directory, held while the
// descriptor is open. A file system without such locks is worked on
// without one, as a run does.
Descriptor holdDataDirectory(FileSystem& fileSystem, const RestorePaths& paths) {
  const std::string& dataPath = paths.dataPath;
  OpenedFile directory = openDirectoryPath(fileSystem, dataPath);
  if (directory.error == ENOENT || directory.error == ENOTDIR) {
    // Without the data directory there can be no backup folder in it, so the message names the
    // path the user gave.
    throw Refusal{"There is no folder " + paths.dataPath + paths.folder + "."};
  }
  if (directory.error != 0) {
    fail(directory.error, LocationSubject::kDirectory, LocationOperation::kOpen);
  }
  // Just EWOULDBLOCK means that another run holds the lock. Any other result lets the restore go
  // on.
  if (fileSystem.lockExclusive(directory.descriptor.get()) == EWOULDBLOCK) {
    throw Refusal{"The data directory " + dataPath + " is in use by another run."};
  }
  // The descriptor is a member of a local object, so it is not moved without being asked. The
  // caller must keep it open until the commit has ended, since the lock goes with it.
  return std::move(directory.descriptor);
}

// A file of the data directory that a restore replaces or removes.
struct CurrentFile {
  std::string name;
  std::uint64_t size = 0;
};
using CurrentFiles = std::array<std::optional<CurrentFile>, kRestoredFileCount>;

// Finds what the restore will replace or remove. A file that is absent is no error: its element
// stays empty, and the backup's file goes in as new.
CurrentFiles currentFilesOf(FileSystem& fileSystem, int dataDirectory,
                            const std::string& dataPath) {
  const Outcome<std::vector<std::string>> listing = fileSystem.listDirectory(dataDirectory);
  if (!listing.ok()) fail(listing.error, LocationSubject::kDirectory, LocationOperation::kList);
  const MatchedNames names = matchNames(listing.value, "The data directory");
  // A name that the listing lacks keeps the default of DataFileNames.
  DataFileNames dataFiles;
  if (names[0]) dataFiles.name2 = *names[0];
  if (names[1]) dataFiles.indiv2 = *names[1];
  if (names[2]) dataFiles.marr2 = *names[2];
  if (const std::string reason = unusableDataFile(fileSystem, dataDirectory, dataFiles);
      !reason.empty()) {
    throw Refusal{"The data directory " + dataPath + " cannot be used: " + reason + "."};
  }
  CurrentFiles files;
  // Covers ALPHA.DAT as well, which was not among the names given to unusableDataFile, and takes
  // the sizes that the plan shows.
  for (std::size_t i = 0; i < kRestoredFileCount; ++i) {
    if (!names[i]) continue;
    const Outcome<FileStatus> status = fileSystem.statusAt(dataDirectory, *names[i]);
    if (!status.ok()) fail(status.error, kRestoredFiles[i].subject, LocationOperation::kStatus);
    if (!status.value.regular) {
      throw Refusal{"The data directory's " + *names[i] + " is not a file."};
    }
    files[i] = CurrentFile{*names[i], status.value.size};
  }
  return files;
}

// 1234 at width 9 gets five spaces in front. A number longer than the width is kept whole and
// pushes the rest of the line along.
std::string rightAlignedNumber(std::uint64_t n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// MARR2.DAT at width 10 gets one space behind; a longer name is not cut.
std::string paddedName(const std::string& name, std::size_t width) {
  std::string text = name;
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// What the restore will do, as the user sees it before saying yes.
void showPlan(Console& console, const RestorePaths& paths, const BackupContents& backup,
              const CurrentFiles& current) {
  writeLine(console, "Restore from the backup folder " + paths.folder);
  writeLine(console, "into the data directory " + paths.dataPath + ":");
  console.lineEnd();
  for (std::size_t i = 0; i < kRestoredFileCount; ++i) {
    if (!backup[i]) continue;
    const std::string replaces = current[i] ? "in place of " + current[i]->name + " of " +
                                                  std::to_string(current[i]->size) + " bytes"
                                            : std::string("new in the data directory");
    writeLine(console, "  " + paddedName(backup[i]->name, 10) + " " +
                           rightAlignedNumber(backup[i]->bytes.size(), 9) + " bytes, " + replaces);
  }
  console.lineEnd();
  // Shown even if the backup brings its own ALPHA.DAT, because the current one goes in both cases.
  if (current[kAlpha]) {
    writeLine(console, current[kAlpha]->name +
                           " of the data directory, an index of the current names, goes.");
  }
  writeLine(console, backup[kAlpha] ? "The backup's " + backup[kAlpha]->name + " comes back."
                                    : std::string("The backup holds no ALPHA.DAT; PAF builds it "
                                                  "again."));
  writeLine(console, "The files replaced are first saved in a new backup folder.");
  console.lineEnd();
  console.write("Put these files back? Press Y to restore, any other key to cancel. ");
  // The question ends without a line end, so it is flushed to be on the screen before the answer
  // is awaited.
  console.flush();
}

// The note in the restore's own backup folder: what was put back from
// where, so that the folder tells what it holds.
std::string restoreNote(std::time_t now, const RestorePaths& paths, const CurrentFiles& current) {
  std::string note = "Files put back by treskavine --restore\n\n";
  note += "Run:            " + localTimeText(now) + "\n";
  note += "Data directory: " + paths.dataPath + "\n";
  note += "Put back from:  " + paths.folder + "\n\n";
  note += "This folder holds the files that the restore replaced:";
  // Picks the separator: the first name follows the colon after a space, later ones after a comma,
  // as in "replaced: NAME2.DAT, INDIV2.DAT." With no file at all the sentence ends in "none."
  bool any = false;
  for (const std::optional<CurrentFile>& file : current) {
    if (!file) continue;
    note += (any ? ", " : " ") + file->name;
    any = true;
  }
  note += any ? ".\n" : " none.\n";
  note += "A restore from this folder undoes that restore.\n";
  return note;
}

// Turns the backup in memory into one commit: the installs in table order, the index to move aside
// and the note for the new backup folder. The note is passed as a span over its characters, so the
// string must outlive the commit; restoreWithConsole holds it until then.
CommitRequest restoreRequest(const BackupContents& backup, const CurrentFiles& current,
                             const std::string& note) {
  CommitRequest request;
  for (std::size_t i = 0; i < kRestoredFileCount; ++i) {
    if (!backup[i]) continue;
    // With name2.dat in the data directory and NAME2.DAT in the backup, the file goes in as
    // name2.dat. Two spellings side by side would make matchNames refuse the next restore.
    FileInstall install;
    // A replaced file keeps the name it had.
    install.name = current[i] ? current[i]->name : backup[i]->name;
    install.contents = backup[i]->bytes;
    install.modeWhenNew = backup[i]->mode;
    request.installs.push_back(install);
  }
  // Listed whether or not the backup holds an ALPHA.DAT: the present index belongs to the names
  // that are being replaced.
  request.moveAside = {kRestoredFiles[kAlpha].fixedName};
  request.backupFiles = {
      {kChangeReportName, std::span<const std::uint8_t>(
                              reinterpret_cast<const std::uint8_t*>(note.data()), note.size())}};
  return request;
}

int commitRestore(Console& console, FileSystem& fileSystem, int dataDirectory,
                  const RestorePaths& paths, const BackupContents& backup,
                  const CurrentFiles& current, const std::string& note, std::time_t now);

// The order of the steps matters. The lock comes before any file is looked at, and the backup is
// read before the recovery, so that an unusable backup is refused while the data directory is
// still untouched. The return value is the exit status.
int restoreWithConsole(Console& console, FileSystem& fileSystem, const std::string& argument,
                       std::time_t now) {
  const RestorePaths paths = restorePathsOf(argument);
  if (!paths.valid) throw Refusal{"'" + argument + "' names no backup folder."};
  if (!isBackupFolderName(paths.folder)) {
    throw Refusal{"'" + paths.folder +
                  "' is not the name of a backup folder: a restore takes a folder "
                  "treskavine-backup-YYYYMMDD-HHMMSS (or -HHMMSS-N) that a run made in its data "
                  "directory."};
  }
  // The data directory is opened once and held: every later step names
  // its entries relative to it.
  const Descriptor held = holdDataDirectory(fileSystem, paths);
  const BackupContents backup = readBackup(fileSystem, held.get(), paths);

  RecoveryOutcome recovery = RecoveryOutcome::kNothingToDo;
  try {
    // An interrupted run must be completed or undone first, or the restore would save and replace
    // files that are half old and half new.
    recovery = recoverInterruptedRun(fileSystem, held.get());
  } catch (const RecoveryRefused& refused) {
    throw Refusal{(refused.kind == RecoveryRefused::Kind::kNotOurs
                       ? "Data Files in " + paths.dataPath + " cannot be used: "
                       : "An interrupted run in " + paths.dataPath + " cannot be finished: ") +
                  refused.reason + "."};
  }
  if (recovery != RecoveryOutcome::kNothingToDo) {
    writeLine(console, "An interrupted run in " + paths.dataPath +
                           (recovery == RecoveryOutcome::kCompleted
                                ? " was completed."
                                : " was undone; your files are as they were."));
  }
  // Looked up after the recovery, which may have changed which files stand here and how large they
  // are.
  const CurrentFiles current = currentFilesOf(fileSystem, held.get(), paths.dataPath);

  showPlan(console, paths, backup, current);
  if (!answeredYes(console)) {
    writeLine(console, "Cancelled. Nothing was changed.");
    return kRestoreNotDone;
  }

  const std::string note = restoreNote(now, paths, current);
  // Ctrl-C, SIGTERM and SIGHUP wait until the restore has ended and says
  // what it did.
  return runHoldingBreak(console, [&] {
    return commitRestore(console, fileSystem, held.get(), paths, backup, current, note, now);
  });
}

// The restore's commit and the lines that say what it did; returns the
// exit status.
int commitRestore(Console& console, FileSystem& fileSystem, int dataDirectory,
                  const RestorePaths& paths, const BackupContents& backup,
                  const CurrentFiles& current, const std::string& note, std::time_t now) {
  std::string saved;
  try {
    saved = commitFiles(fileSystem, dataDirectory, restoreRequest(backup, current, note), now);
  } catch (const CommitUndone& undone) {
    // A file changed by another program is no run-time error, so the exit status is
    // kRestoreNotDone. In the other case of an undone commit it is the number of the error that
    // stopped it.
    if (!undone.changedFile.empty()) {
      writeLine(console,
                undone.changedFile + " was changed by another program during the restore.");
      writeLine(console, "The restore was undone; your files are as they were.");
      return kRestoreNotDone;
    }
    writeLine(console, runtimeErrorReport(undone.cause));
    writeLine(console, "The restore was undone; your files are as they were.");
    return undone.cause.number;
  } catch (const CommitUnfinished& unfinished) {
    // Here the files may be neither as before nor all restored, so the lines from
    // unfinishedCommitLines take the place of the promise that they are as they were.
    writeLine(console, runtimeErrorReport(unfinished));
    for (const std::string& line : unfinishedCommitLines(unfinished, "restore")) {
      writeLine(console, line);
    }
    return unfinished.number;
  }
  writeLine(console, "The files of " + paths.folder + " are back in " + paths.dataPath + ".");
  writeLine(console, "The files they replaced are saved in " + saved + ".");
  return kRestoreDone;
}

}  // namespace

// "/data/treskavine-backup-20200101-120000/" loses its last slash and gives that folder name and
// the data path "/data/". A bare folder name gives "./". The data path keeps its separator,
// because messages join it straight to the folder name.
RestorePaths restorePathsOf(const std::string& argument) {
#ifdef _WIN32
  constexpr const char* kSeparators = "/\\";
#else
  // Here a backslash is an ordinary character of a file name and must not split the path.
  constexpr const char* kSeparators = "/";
#endif
  // Separators at the end go first, or the folder name would come out empty. The size test keeps a
  // lone "/", which then leaves an empty folder name and is not valid.
  std::string path = argument;
  while (path.size() > 1 && std::strchr(kSeparators, path.back()) != nullptr) path.pop_back();
  const std::size_t slash = path.find_last_of(kSeparators);
  RestorePaths paths;
  paths.folder = slash == std::string::npos ? path : path.substr(slash + 1);
  paths.dataPath = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  // "." and ".." say where a folder is but not what it is called, so no backup folder name can be
  // read from them.
  paths.valid =
      !paths.folder.empty() && paths.folder != "." && paths.folder != ".." && paths.folder != "/";
  return paths;
}

int restoreBackup(Console& console, FileSystem& fileSystem, const std::string& argument,
                  std::time_t now) {
  return runConsoleCommand(console, kRestoreNotDone,
                           [&] { return restoreWithConsole(console, fileSystem, argument, now); });
}

}  // namespace treskavine
