// The backup folders that runs and restores leave in a data directory:
// treskavine --list DIR shows them, treskavine --prune DIR KEEP removes all
// but the newest KEEP.
//
// A backup folder is an entry of the data directory whose name has the form
// a run gives it (isBackupFolderName) and that is a folder, not a link to
// one. Folders are ordered newest first by the date and time in their names
// (and by the -2, -3 ... that a second run within the same second adds).
// Nothing else is ever listed or removed: not a folder of an unfinished run
// ("....partial"), not one that a pending journal names, not any other
// entry. Every entry is reached through the directory held open, and no
// link is followed.
#ifndef TRESKAVINE_RUN_BACKUP_FOLDERS_H_
#define TRESKAVINE_RUN_BACKUP_FOLDERS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "storage/file_system.h"

namespace treskavine {

// Exit statuses of --list and --prune besides the error number of a
// run-time error report.
inline constexpr int kBackupsDone = 0;
inline constexpr int kBackupsNotDone = 1;  // refused, cancelled, or the input ended
inline constexpr int kBackupsBreak = 255;  // Ctrl-C

struct BackupFolder {
  std::string name;
  // The edits of its run from its changes.txt ("edits 1, 3, 5", "no edits"),
  // "restore" for a restore's note, "?" when there is no report to read.
  std::string choices;
  // Bytes of the files that only this folder holds, of those that share
  // their file with a data file of the directory (hard links), and of those
  // linked with some other entry.
  std::uint64_t ownBytes = 0;
  std::uint64_t sharedWithDataFiles = 0;
  std::uint64_t sharedElsewhere = 0;
};

// The words for a run's choices, read from the text of its changes.txt.
std::string choicesOfReport(const std::string& report);

// The order of two backup folder names: true when `a` is newer than `b`.
bool newerBackup(const std::string& a, const std::string& b);

// treskavine --list DIR: one line for each backup folder, newest first.
// Returns kBackupsDone, kBackupsNotDone when DIR cannot be read (with one
// line), or the error number of a run-time error report.
int listBackups(FileSystem& fileSystem, const std::string& dataPath, std::ostream& out);

// treskavine --prune DIR KEEP: takes the lock of DIR, shows which folders
// would go, asks for y or Y, removes them and says what it removed.
// REQUIRES: keep >= 1.
int pruneBackups(Console& console, FileSystem& fileSystem, const std::string& dataPath,
                 std::size_t keep);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_BACKUP_FOLDERS_H_
