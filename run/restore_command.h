// The restore command, treskavine --restore DIR/treskavine-backup-...: puts
// the data files of a backup folder back into the data directory that holds
// the folder, as one all-or-nothing commit, once the user has seen what it
// will do and said yes.
//
// A backup folder is complete when it holds NAME2.DAT, INDIV2.DAT and
// MARR2.DAT (matched without regard to case), each a regular file of whole
// records. Nothing more is asked of them: the name file that PAF itself
// kept need not keep the tree rules of the file check, and the change
// report is not needed. The files are copied back, never linked, so that
// whatever PAF later writes into them leaves the backup folder as it was.
// The ALPHA.DAT of the directory, an index of the current names, goes; the
// backup folder's ALPHA.DAT, when it has one, comes back. The files that
// the restore replaces are saved first in a new backup folder of their own,
// with a note of what was put back (changes.txt), so that a restore from
// that folder undoes this one.
//
// It takes only a folder whose name has the form a run gives it,
// treskavine-backup-YYYYMMDD-HHMMSS or treskavine-backup-YYYYMMDD-HHMMSS-N
// (isBackupFolderName), that is a real folder, not a link to one, directly
// in the data directory; no file it reads or replaces may be a link, and
// each data file must be a regular file (unusableDataFile). It refuses, with
// one line and nothing changed, any other folder, a folder that is not a
// complete backup, and a data directory that another run holds.
#ifndef TRESKAVINE_RUN_RESTORE_COMMAND_H_
#define TRESKAVINE_RUN_RESTORE_COMMAND_H_

#include <ctime>
#include <string>

#include "console/console.h"
#include "storage/file_system.h"

namespace treskavine {

// Exit statuses of the restore command besides the error number of a
// run-time error report.
inline constexpr int kRestoreDone = 0;
inline constexpr int kRestoreNotDone = 1;  // refused, cancelled, or the input ended
inline constexpr int kRestoreBreak = 255;  // Ctrl-C

// The backup folder named by the argument and the data directory that
// holds it. `valid` is false for an argument that names no folder inside
// another ("", "/", "x/.", "x/..").
struct RestorePaths {
  bool valid = false;
  std::string dataPath;  // ends in '/'; "./" when the argument has no '/'
  std::string folder;    // the backup folder's name, without any '/'
};
RestorePaths restorePathsOf(const std::string& argument);

// Runs the command on `argument` through `fileSystem`: reads and checks the
// backup folder, finishes or undoes an interrupted run in the data
// directory (and says so), takes the directory's lock, shows what it will
// put back and asks for "y" or "Y" on `console` (any other key cancels),
// then commits. `now` names the new backup folder. Returns the exit status;
// writes the run-time error report for an input or output failure.
int restoreBackup(Console& console, FileSystem& fileSystem, const std::string& argument,
                  std::time_t now);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_RESTORE_COMMAND_H_
