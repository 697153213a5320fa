// Replacing the three data files by the new ones as one step, and finishing
// or undoing a replacement that a killed run left unfinished.
#ifndef TRESKAVINE_STORAGE_COMMIT_H_
#define TRESKAVINE_STORAGE_COMMIT_H_

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/data_directory.h"
#include "storage/file_system.h"

namespace treskavine {

// Thrown by commitDataFiles when the replacement failed and was undone: the
// data directory holds the old files, as they were. When an old file no
// longer held what was read from it just before the commit point (another
// program wrote to it during the run), `changedFile` is its name and
// `cause` a bad-contents error of the prepare unit.
struct CommitUndone {
  IoError cause;
  std::string changedFile;
};

// Thrown by commitDataFiles when the replacement failed and the journal is
// left for the next start on the directory: past the commit point
// (`committed`: the new files are partly in place, and the next start
// finishes the run), or before it with the undo failing too (the next start
// undoes the run). The error is that which stopped the replacement; it is
// an IoError, and is caught as one by whoever does not tell the two apart.
struct CommitUnfinished : IoError {
  bool committed = false;
};

// A file written into the new backup folder beside the old files, such as
// the change report.
struct BackupFile {
  std::string name;
  std::span<const std::uint8_t> contents;
};

// What a file holds, as the journal names it: its size and CRC-32.
struct Fingerprint {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
  friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes);

// The three data files as they were read, by fingerprint: taken before the
// passes rewrite the record files in the buffers they were read into, so
// that the commit knows what it replaces without the old bytes.
struct DataFilePrints {
  Fingerprint names;        // NAME2.DAT
  Fingerprint individuals;  // INDIV2.DAT
  Fingerprint marriages;    // MARR2.DAT
};
DataFilePrints fingerprintsOf(const DataFiles& files);

// Puts `newFiles` in the place of the files `oldFiles` describes in
// `directory`, keeps the old files (and ALPHA.DAT when present) in a new folder
// treskavine-backup-YYYYMMDD-HHMMSS (local time of `now`; -2, -3 ... when the
// name exists), writes `backupFiles` into that folder and removes ALPHA.DAT
// and any NAME2.TMP. Returns the backup folder's name (not its path). Throws
// CommitUndone when it failed and was undone, CommitUnfinished when it
// failed and could not be undone either (the journal then lets the next
// start finish the work).
// REQUIRES: `oldFiles` are the fingerprints of what readDataFiles(directory)
// read; no name of `backupFiles` is that of a data file or of ALPHA.DAT.
std::string commitDataFiles(const DataDirectory& directory, const DataFilePrints& oldFiles,
                            const DataFiles& newFiles, const std::vector<BackupFile>& backupFiles,
                            std::time_t now);

// The general commit that commitDataFiles makes, for any set of files.
struct FileInstall {
  std::string name;                        // the entry it takes, exactly as named
  std::span<const std::uint8_t> contents;  // what it will hold
  // What the entry holds now, when the caller took its fingerprint as it
  // read it; otherwise the commit reads the entry to take it. Unused when
  // there is no such entry. A copy of the entry into the backup folder
  // (where there are no hard links) reads it again, and one that no longer
  // has this fingerprint was changed by another program: the commit is
  // undone.
  std::optional<Fingerprint> currentFingerprint;
  // The permission bits of a file that replaces none (its owner, when
  // running as root, is the data directory's); one that replaces a file
  // takes that file's bits (and owner, when running as root).
  mode_t modeWhenNew = 0644;
};
struct CommitRequest {
  // Each entry that exists now goes into the backup folder (as a hard link
  // where the file system has them, else as a synced copy), then the new
  // file takes its place.
  std::vector<FileInstall> installs;
  // Entries matched without regard to case that leave the directory for the
  // backup folder before any new file appears, and come back if the commit
  // is undone ("alpha.dat"). An install of the same name then takes its
  // place without a second copy in the backup folder.
  std::vector<std::string> moveAside;
  // Entries matched without regard to case that are removed once the commit
  // is done ("name2.tmp"); regular files only.
  std::vector<std::string> discard;
  // Written into the backup folder, synced and named in the journal before
  // the commit point, so that they are there exactly when the commit is:
  // an undo removes them with the folder. Each takes the permission bits of
  // the first file backed up less every execute bit and the write bits of
  // group and others, or 0644 when no file is backed up; when running as
  // root, its owner and group are the data directory's, as are the backup
  // folder's.
  std::vector<BackupFile> backupFiles;
};
// Commits in the directory held open as `directory`, whose lock the caller
// holds; every entry is named relative to it. Returns the backup folder's
// name; throws as commitDataFiles, and std::invalid_argument, before
// anything is done, when a name of `backupFiles` is that of an install or
// of an entry moved aside (without regard to case), or appears twice.
std::string commitFiles(FileSystem& fileSystem, int directory, const CommitRequest& request,
                        std::time_t now);
// The same in the directory `path`, opened for the commit (for tests).
std::string commitFiles(FileSystem& fileSystem, const std::string& path,
                        const CommitRequest& request, std::time_t now);

// The request that commitDataFiles makes: the three files installed under
// the names they have, ALPHA.DAT moved aside, NAME2.TMP discarded,
// `backupFiles` written into the backup folder; each old file is known by
// its fingerprint in `oldFiles`. The request refers to the bytes of
// `newFiles` and `backupFiles`.
CommitRequest dataFilesRequest(const DataFileNames& names, const DataFilePrints& oldFiles,
                               const DataFiles& newFiles,
                               const std::vector<BackupFile>& backupFiles = {});

// Thrown by recovery when it changes nothing and keeps the journal: one that
// this program did not write, or does not understand (kNotOurs), or one whose
// run cannot be finished or undone without losing a change that was made
// after it (kUserChanged). `reason` is the line that says why:
// "treskavine.journal was not written by this version", "treskavine.journal
// names a file it may not touch", "treskavine.journal is a link",
// "treskavine.journal is not a regular file", "INDIV2.DAT was changed after
// it; see treskavine(1), RECOVERY".
struct RecoveryRefused {
  enum class Kind { kNotOurs, kUserChanged } kind;
  std::string reason;
};

// Looks in the directory held open as `directory`, whose lock the caller
// holds, for the journal of an unfinished run and finishes or undoes that
// run. Before it changes anything it checks the whole journal against the
// folder: the names by their roles, every entry it will rename or remove a
// regular file or a real folder (never a link), the files of the user
// (ALPHA.DAT set aside, a NAME2.TMP, an old data file about to be replaced)
// with the size and CRC that the journal holds for them, and, to finish the
// run, every new file complete. Throws RecoveryRefused, having changed
// nothing, when any of it fails; IoError.
RecoveryOutcome recoverInterruptedRun(FileSystem& fileSystem, int directory);
// The same, with the name of the backup folder when the run was completed.
RecoveryResult finishOrUndoInterruptedRun(FileSystem& fileSystem, int directory);
// The same in the directory `path`, opened and locked for the call. Does
// nothing when the directory cannot be opened or another open file holds
// its lock (a live run). The first form works through processFileSystem().
RecoveryOutcome recoverInterruptedRun(const std::string& path);
RecoveryOutcome recoverInterruptedRun(FileSystem& fileSystem, const std::string& path);

// Whether the directory held open as `directory` holds the journal of an
// unfinished run, one that recoverInterruptedRun would act on. Changes
// nothing.
bool interruptedRunPending(FileSystem& fileSystem, int directory);

// The backup folder's name for `now` before any -2, -3 is appended:
// "treskavine-backup-YYYYMMDD-HHMMSS" in local time.
std::string backupFolderName(std::time_t now);

// Whether `name` has the form of a backup folder's name:
// "treskavine-backup-" + 8 digits + "-" + 6 digits, and perhaps "-" and a
// number that does not begin with 0. Letter case counts.
bool isBackupFolderName(std::string_view name);

// Whether backup folder `a` is newer than `b`: by the date and time in the
// names, then by the -2, -3 ... that a later run in the same second adds.
// REQUIRES: isBackupFolderName(a) and isBackupFolderName(b).
bool newerBackupFolder(std::string_view a, std::string_view b);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_COMMIT_H_
