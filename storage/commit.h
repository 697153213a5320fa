// Replacing the three data files by the new ones as one step, and finishing
// or undoing a replacement that a killed run left unfinished.
#ifndef TRESKAVINE_STORAGE_COMMIT_H_
#define TRESKAVINE_STORAGE_COMMIT_H_

#include <ctime>
#include <string>

#include "storage/data_directory.h"

namespace treskavine {

// Thrown by commitDataFiles when the replacement failed and was undone: the
// data directory holds the old files, as they were.
struct CommitUndone {
  IoError cause;
};

// Puts `newFiles` in the place of `oldFiles` in `directory`, keeps the old
// files (and ALPHA.DAT when present) in a new folder
// treskavine-backup-YYYYMMDD-HHMMSS (local time of `now`; -2, -3 ... when the
// name exists) and removes ALPHA.DAT. Returns the backup folder's name (not
// its path). Throws CommitUndone when it failed and was undone, IoError when
// it failed and could not be undone either (the journal then lets the next
// start finish the work).
std::string commitDataFiles(const DataDirectory& directory, const DataFiles& oldFiles,
                            const DataFiles& newFiles, std::time_t now);

enum class RecoveryOutcome { kNothingToDo, kCompleted, kUndone };

// Looks in `path` (ending in '/') for the journal of an unfinished run and
// finishes or undoes that run. Throws IoError.
RecoveryOutcome recoverInterruptedRun(const std::string& path);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_COMMIT_H_
