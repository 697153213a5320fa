/*
 * Lists the backup folders of a data directory and, on request, removes the older ones. Both
 * commands start in findBackups, which opens the directory and sorts its backup folders newest
 * first, and both use describeFolder to split a folder's bytes by who else links to them. Pruning
 * also takes the lock, passes over the folders a pending journal names, and asks before
 * removeFolder unlinks anything. Failures travel upward as a Refusal or an IoError, which
 * listBackups turns into a line of text and an exit status.
 */
#include "run/backup_folders.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "failure/error_locations.h"
#include "run/change_report.h"
#include "run/console_command.h"
#include "storage/commit.h"
#include "storage/file_operations.h"
#include "storage/journal.h"

namespace treskavine {

// The header repeats the value from console_command.h; the build stops here if the two drift
// apart.
static_assert(kBackupsBreak == kCommandBreak);

namespace {

// A change report is a few kilobytes; a larger changes.txt is not read.
constexpr std::uint64_t kLargestReport = 4 << 20;
constexpr const char* kDataFileNames[] = {"name2.dat", "indiv2.dat", "marr2.dat", "alpha.dat"};

// Throws the IoError of a failed step. Unlinking, removing a directory and syncing count as
// writing when the error number is chosen; opening, listing, asking for a status and closing do
// not.
[[noreturn]] void fail(int error, LocationSubject subject, LocationOperation operation) {
  const bool writing = operation == LocationOperation::kUnlink ||
                       operation == LocationOperation::kRemoveDirectory ||
                       operation == LocationOperation::kSync;
  throw IoError{errorNumberOf(error, writing),
                errorLocation(LocationUnit::kBackups, subject, operation)};
}

// Device and file index together name one file on disk, so entries with equal identities are hard
// links to the same bytes. The ordering serves std::set.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t fileId;
  friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return std::tie(a.device, a.fileId) < std::tie(b.device, b.fileId);
  }
};

// The status of an entry of `folder` through a descriptor of its own: the
// file index is had only so on Windows. Nothing for an entry that is not a
// regular file or cannot be opened.
std::optional<FileStatus> regularFileStatus(FileSystem& fileSystem, int folder,
                                            const std::string& name) {
  // The check by name comes first so that other kinds of entry are not opened: opening a FIFO for
  // reading, say, could block.
  const Outcome<FileStatus> entry = fileSystem.statusAt(folder, name);
  if (!entry.ok() || !entry.value.regular) return std::nullopt;
  OpenedFile file = openFile(fileSystem, folder, name, O_RDONLY);
  if (file.error != 0) return std::nullopt;
  // Asked again through the descriptor, since the entry may have been replaced after the first
  // check; this answer belongs to the file really held.
  const Outcome<FileStatus> status = fileSystem.status(file.descriptor.get());
  if (!status.ok() || !status.value.regular) return std::nullopt;
  return status.value;
}

// The files of the data directory, as the backup folders may share them.
std::set<FileIdentity> dataFileIdentities(FileSystem& fileSystem, int directory,
                                          const std::vector<std::string>& entries) {
  std::set<FileIdentity> identities;
  for (const std::string& entry : entries) {
    const bool dataFile = std::any_of(std::begin(kDataFileNames), std::end(kDataFileNames),
                                      [&](const char* n) { return equalsIgnoringCase(entry, n); });
    if (!dataFile) continue;
    // A data file that is missing or cannot be opened adds no identity and does not stop the
    // command; backup files linked to it then count as shared elsewhere.
    if (const std::optional<FileStatus> status = regularFileStatus(fileSystem, directory, entry)) {
      identities.insert({status->device, status->fileId});
    }
  }
  return identities;
}

// Reads a small file whole, a change report or the journal. A file over the limit and a failed
// open or read give an empty string, which choicesOfReport turns into "?".
std::string readReport(FileSystem& fileSystem, int folder, const std::string& name,
                       const FileStatus& status) {
  if (status.size > kLargestReport) return "";
  OpenedFile file = openFile(fileSystem, folder, name, O_RDONLY);
  if (file.error != 0) return "";
  std::vector<std::uint8_t> bytes;
  if (readAll(fileSystem, file.descriptor.get(), status.size, bytes) != 0) return "";
  return std::string(bytes.begin(), bytes.end());
}

// One backup folder of `directory`, opened, with the names of its entries.
struct OpenedFolder {
  OpenedFile handle;
  std::vector<std::string> entries;
};
// Opens the folder and lists it through the same descriptor, so that the names belong to the very
// folder on which later calls are made, even if its name passes to another folder meanwhile.
OpenedFolder openFolder(FileSystem& fileSystem, int directory, const std::string& name) {
  OpenedFile opened = openFile(fileSystem, directory, name, O_RDONLY | O_DIRECTORY);
  if (opened.error != 0)
    fail(opened.error, LocationSubject::kBackupFolder, LocationOperation::kOpen);
  Outcome<std::vector<std::string>> entries = fileSystem.listDirectory(opened.descriptor.get());
  if (!entries.ok()) fail(entries.error, LocationSubject::kBackupFolder, LocationOperation::kList);
  return {std::move(opened), std::move(entries.value)};
}

// Looks into one backup folder: its choices and its sizes.
BackupFolder describeFolder(FileSystem& fileSystem, int directory, const std::string& name,
                            const std::set<FileIdentity>& dataFiles) {
  // The "?" stays when the folder has no change report.
  BackupFolder folder{name, "?"};
  OpenedFolder opened = openFolder(fileSystem, directory, name);
  const int held = opened.handle.descriptor.get();
  for (const std::string& entry : opened.entries) {
    const std::optional<FileStatus> status = regularFileStatus(fileSystem, held, entry);
    if (!status) continue;
    // This test has to come before the link count: a file shared with a data file has more than
    // one link too. A file of 1000 bytes that is also the present name2.dat adds 1000 to
    // sharedWithDataFiles; with two links but no such match it adds them to sharedElsewhere, and
    // with one link to ownBytes.
    if (dataFiles.count({status->device, status->fileId}) != 0) {
      folder.sharedWithDataFiles += status->size;
    } else if (status->linkCount > 1) {
      folder.sharedElsewhere += status->size;
    } else {
      folder.ownBytes += status->size;
    }
    if (entry == kChangeReportName) {
      folder.choices = choicesOfReport(readReport(fileSystem, held, entry, *status));
    }
  }
  return folder;
}

// Two lines, each short enough for a row of 80 columns: the name and the
// choices, then the sizes.
std::pair<std::string, std::string> describeLines(const BackupFolder& folder) {
  std::string sizes = "      " + std::to_string(folder.ownBytes) + " bytes only here, " +
                      std::to_string(folder.sharedWithDataFiles) + " shared with the data files";
  if (folder.sharedElsewhere != 0) {
    sizes += ", " + std::to_string(folder.sharedElsewhere) + " elsewhere";
  }
  return {"  " + folder.name + "  " + folder.choices, sizes};
}

// The data directory, opened; its entries; its backup folders newest first.
struct Backups {
  Descriptor directory;
  std::vector<std::string> entries;
  std::vector<std::string> folders;
};

Backups findBackups(FileSystem& fileSystem, const std::string& dataPath) {
  OpenedFile opened = openDirectoryPath(fileSystem, dataPath);
  // A directory that cannot be opened is a refusal with one line; one that opens but cannot be
  // listed is an IoError.
  if (opened.error != 0) throw Refusal{"There is no data directory " + dataPath + "."};
  Backups backups;
  backups.directory = std::move(opened.descriptor);
  // Taken after the move, from the member that now owns the descriptor. The number is good only as
  // long as that member lives.
  const int held = backups.directory.get();
  Outcome<std::vector<std::string>> entries = fileSystem.listDirectory(held);
  if (!entries.ok()) fail(entries.error, LocationSubject::kDirectory, LocationOperation::kList);
  backups.entries = std::move(entries.value);
  for (const std::string& entry : backups.entries) {
    if (!isBackupFolderName(entry)) continue;
    // An entry whose status cannot be had, because it vanished after the listing for instance, is
    // left out and does not fail the command.
    const Outcome<FileStatus> status = fileSystem.statusAt(held, entry);
    if (status.ok() && status.value.directory) backups.folders.push_back(entry);
  }
  std::sort(backups.folders.begin(), backups.folders.end(), newerBackup);
  return backups;
}

// The folders that a pending journal names: its run's backup folder under
// both its names. Empty when there is no journal or it names nothing it can
// be trusted for.
std::set<std::string> namedByJournal(FileSystem& fileSystem, int directory) {
  std::set<std::string> named;
  const std::string journalName(kJournalName);
  const std::optional<FileStatus> status = regularFileStatus(fileSystem, directory, journalName);
  if (!status || status->size > kLargestReport) return named;
  const std::string text = readReport(fileSystem, directory, journalName, *status);
  if (const std::optional<DecodedJournal> decoded = decodeJournal(text)) {
    named.insert(decoded->journal.backup);
    named.insert(decoded->journal.staging);
  }
  return named;
}

// Removes one backup folder: its files (or links), then the folder. A
// folder that holds anything else, a folder of its own say, is left as it
// is: the program made no such thing. Returns the bytes removed, or nothing
// when the folder was left.
std::optional<std::uint64_t> removeFolder(FileSystem& fileSystem, int directory,
                                          const std::string& name) {
  OpenedFolder opened = openFolder(fileSystem, directory, name);
  const int held = opened.handle.descriptor.get();
  std::uint64_t bytes = 0;
  // All entries are checked before the first one is unlinked, so a folder that is to be left stays
  // whole.
  for (const std::string& entry : opened.entries) {
    const Outcome<FileStatus> status = fileSystem.statusAt(held, entry);
    if (!status.ok()) fail(status.error, LocationSubject::kBackupFile, LocationOperation::kStatus);
    if (!status.value.regular && !status.value.link) return std::nullopt;
    // A link adds nothing, since its target stays. A hard-linked file counts in full, so the total
    // can be more than the space set free.
    bytes += status.value.regular ? status.value.size : 0;
  }
  for (const std::string& entry : opened.entries) {
    if (const int error = fileSystem.unlinkAt(held, entry); error != 0) {
      fail(error, LocationSubject::kBackupFile, LocationOperation::kUnlink);
    }
  }
  // Syncs the unlinks before the folder itself goes; that last removal is synced by prune, through
  // the data directory.
  if (const int error = fileSystem.sync(held); error != 0) {
    fail(error, LocationSubject::kBackupFolder, LocationOperation::kSync);
  }
  // Closed by hand so that an error is reported, and so that the folder is no longer held open
  // here when it is removed.
  if (const int error = opened.handle.descriptor.close(); error != 0) {
    fail(error, LocationSubject::kBackupFolder, LocationOperation::kClose);
  }
  if (const int error = fileSystem.removeDirectoryAt(directory, name); error != 0) {
    fail(error, LocationSubject::kBackupFolder, LocationOperation::kRemoveDirectory);
  }
  return bytes;
}

int prune(Console& console, FileSystem& fileSystem, const std::string& dataPath, std::size_t keep) {
  Backups backups = findBackups(fileSystem, dataPath);
  const int held = backups.directory.get();
  if (fileSystem.lockExclusive(held) == EWOULDBLOCK) {
    throw Refusal{"The data directory " + dataPath + " is in use by another run."};
  }
  // Comes after the lock attempt, since a run still at work could be changing its journal.
  const std::set<std::string> named = namedByJournal(fileSystem, held);
  const std::set<FileIdentity> dataFiles = dataFileIdentities(fileSystem, held, backups.entries);
  std::vector<BackupFolder> going;
  // The folders are newest first, so index `keep` is the first that may go: with keep 2 and five
  // folders, indexes 2, 3 and 4 are looked at. When `keep` reaches the number of folders, the loop
  // does not run.
  for (std::size_t i = keep; i < backups.folders.size(); ++i) {
    // A folder passed over here stays in addition to the newest `keep`; it does not take the place
    // of one of them.
    if (named.count(backups.folders[i]) != 0) continue;
    going.push_back(describeFolder(fileSystem, held, backups.folders[i], dataFiles));
  }
  // Also reached when the journal names every folder past the newest `keep`, so the number shown,
  // which counts all backup folders, can be larger than `keep`.
  if (going.empty()) {
    writeLine(console, "Nothing to remove: " + dataPath + " holds " +
                           std::to_string(backups.folders.size()) +
                           (backups.folders.size() == 1 ? " backup folder." : " backup folders."));
    return kBackupsDone;
  }
  writeLine(console, "Backup folders of " + dataPath + " to remove, keeping the newest " +
                         std::to_string(keep) + ":");
  for (const BackupFolder& folder : going) {
    const auto [first, second] = describeLines(folder);
    writeLine(console, first);
    writeLine(console, second);
  }
  console.write("Remove " + std::string(going.size() == 1 ? "it" : "them") +
                "? Y removes, any other key keeps everything: ");
  if (!answeredYes(console)) {
    writeLine(console, "Cancelled. Nothing was changed.");
    return kBackupsNotDone;
  }
  std::size_t removed = 0;
  for (const BackupFolder& folder : going) {
    // The folder is opened and listed afresh, so the check applies to what it holds now, not to
    // what it held before the question was answered.
    const std::optional<std::uint64_t> bytes = removeFolder(fileSystem, held, folder.name);
    if (!bytes) {
      writeLine(console, "Left " + folder.name + ": it holds more than the program put there.");
      // A folder that is left is no failure: the others still go, and the status is still
      // kBackupsDone. An IoError, in contrast, ends the loop with the earlier folders already
      // removed.
      continue;
    }
    writeLine(console, "Removed " + folder.name + " (" + std::to_string(*bytes) + " bytes).");
    ++removed;
  }
  // One sync of the data directory covers the removal of all the folders above.
  if (const int error = fileSystem.sync(held); error != 0) {
    fail(error, LocationSubject::kDirectory, LocationOperation::kSync);
  }
  writeLine(console, "Removed " + std::to_string(removed) +
                         (removed == 1 ? " backup folder" : " backup folders") + " of " + dataPath +
                         ".");
  return kBackupsDone;
}

}  // namespace

// Gathers the digits that stand before '>' on the "Edits chosen:" line and on the lines right
// below it that are indented by four blanks or more. "Edits chosen: 1> ..." followed by "    3>
// ..." gives "edits 1, 3".
std::string choicesOfReport(const std::string& report) {
  if (report.starts_with("Files put back by treskavine --restore")) return "restore";
  std::istringstream in(report);
  std::string line;
  std::string edits;
  bool inEdits = false;
  while (std::getline(in, line)) {
    std::string_view rest(line);
    if (rest.starts_with("Edits chosen:")) {
      inEdits = true;
      rest.remove_prefix(std::string_view("Edits chosen:").size());
    } else if (!inEdits || !rest.starts_with("    ")) {
      // The first line that is not indented ends the list, so that digits further down in the
      // report are not taken for edits.
      if (inEdits) break;
      continue;
    }
    const std::size_t start = rest.find_first_not_of(' ');
    // Nothing but blanks after the heading or on an indented line: the list may still go on below.
    if (start == std::string_view::npos) continue;
    rest.remove_prefix(start);
    if (rest.starts_with("none")) return "no edits";
    // Just one digit from 1 to 9 with '>' right after it counts; other indented text adds nothing
    // and does not end the list.
    if (rest.size() >= 2 && rest[0] >= '1' && rest[0] <= '9' && rest[1] == '>') {
      edits += (edits.empty() ? "edits " : ", ") + std::string(1, rest[0]);
    }
  }
  return edits.empty() ? "?" : edits;
}

bool newerBackup(const std::string& a, const std::string& b) { return newerBackupFolder(a, b); }

// Takes no lock, so a run at work may change the folders while they are being listed.
int listBackups(FileSystem& fileSystem, const std::string& dataPath, std::ostream& out) {
  try {
    const Backups backups = findBackups(fileSystem, dataPath);
    const int held = backups.directory.get();
    if (backups.folders.empty()) {
      out << "No backup folders in " << dataPath << ".\n";
    } else {
      out << "Backup folders in " << dataPath << ", newest first:\n";
      const std::set<FileIdentity> dataFiles =
          dataFileIdentities(fileSystem, held, backups.entries);
      for (const std::string& name : backups.folders) {
        const auto [first, second] =
            describeLines(describeFolder(fileSystem, held, name, dataFiles));
        out << first << '\n' << second << '\n';
      }
    }
    // Asked even when there are no backup folders, since a run can be pending without one.
    if (interruptedRunPending(fileSystem, held)) {
      out << "An interrupted run in " << dataPath
          << " is pending: start treskavine on it to finish it first.\n";
    }
    return kBackupsDone;
  } catch (const Refusal& refusal) {
    out << refusal.line << '\n';
    return kBackupsNotDone;
  } catch (const IoError& error) {
    // Folders already written to `out` stay there when a later one fails; the report follows them.
    out << runtimeErrorReport(error) << '\n';
    return error.number;
  }
}

int pruneBackups(Console& console, FileSystem& fileSystem, const std::string& dataPath,
                 std::size_t keep) {
  return runConsoleCommand(console, kBackupsNotDone,
                           [&] { return prune(console, fileSystem, dataPath, keep); });
}

}  // namespace treskavine
