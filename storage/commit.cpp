// The commit, and recovery after a commit that did not end.
//
// D is the data directory, J the journal (storage/journal.h), S the backup
// folder under its temporary name, B its final name, T the new files under
// temporary names. The caller holds D open and holds its lock, so no other
// run works here; every entry is named relative to D's descriptor (or S's),
// and no link is ever followed. A commit runs in this order:
//
//   1. Plan: list D; choose B, S and every T so that none exists; take the
//      size and CRC-32 of every file to install, to keep and to discard
//      (of an old file the caller read, the one it took as it read it).
//   2. Write J naming all of it (created with O_EXCL), fsync J, fsync D.
//      Nothing else exists yet, so a torn J is simply removed.
//   3. mkdir S, fsync D. Hard-link each old file into S (or, where the
//      file system has no hard links, read it, undo the commit when it no
//      longer has the size and CRC of step 1, copy it and fsync the copy).
//      Write each file that the request adds to S (the change report) and
//      fsync it. Write each T with the old file's permission bits (and
//      owner when root), fsync it. Rename ALPHA.DAT from D into S. fsync S,
//      fsync D: all of this is durable now, and the old files have not been
//      touched.
//   4. Read each old file again: one that no longer has the size and CRC
//      it had (another program wrote to it) undoes the commit. Commit
//      point: append "committed" to J and fsync J.
//   5. Rename each T over its old name; rename S to B; unlink the old
//      NAME2.TMP; fsync D; unlink J; fsync D (J's removal need not be
//      durable: a J that comes back finds its work done and goes again).
//
// A failure in steps 1 to 4 is undone at once, as far as this run got:
// remove every T it created, move ALPHA.DAT back, remove the links or
// copies and the added files it put in S, fsync S and D, remove S (only if
// this run made it), fsync D, and remove J last. So the change report in B
// exists exactly when the run it describes has happened. A failure in step
// 5 leaves J, and the next start finishes the work. After a kill or a power
// cut, recovery reads J and first checks it against D, changing nothing
// when anything is not as J says (see recoverInterruptedRun): without a
// valid commit record it undoes as above; with one, it checks every T (or,
// once renamed, the installed file) against the size and CRC that J gives
// and finishes step 5; when a T is missing while its old file is still in
// place (an undo, after a failed commit record, that was itself cut short),
// it completes the undo. Every step of recovery can be repeated, so a cut
// during recovery is harmless too. Recovery acts only on what J names, so
// a stray NAME2.TMP is never taken for a new name file.
#include "storage/commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <set>
#include <stdexcept>

#include "failure/error_locations.h"
#include "storage/crc32.h"
#include "storage/file_operations.h"
#include "storage/journal.h"
#include "text/local_time.h"
#include "text/text.h"

namespace treskavine {

namespace {

constexpr std::string_view kTemporaryPrefix = "treskavine-new-";
constexpr std::string_view kStagingSuffix = ".partial";
constexpr std::string_view kBackupPrefix = "treskavine-backup-";
constexpr mode_t kFolderMode = 0777;  // less the umask, as mkdir(1) makes it

// link(2) refusals that mean the file system has no hard links (FAT, some
// network file systems) rather than that something went wrong.
bool hardLinksUnsupported(int error) {
  return error == EPERM || error == EXDEV || error == EMLINK || error == ENOTSUP ||
         error == EOPNOTSUPP || error == ENOSYS;
}

bool writingOperation(LocationOperation operation) {
  switch (operation) {
    case LocationOperation::kList:
    case LocationOperation::kStatus:
    case LocationOperation::kRead:
    case LocationOperation::kLock:
    case LocationOperation::kBadContents:
      return false;
    default:
      return true;
  }
}

Fingerprint journalFingerprint(const JournalFile& file) { return {file.size, file.crc}; }

// Does the file layer's work in the data directory, held open as
// `directory`, for one unit, turning every failure into an IoError at a
// location of that unit. Every entry is named relative to the data
// directory or to a folder opened from it.
class DirectoryWork {
 public:
  DirectoryWork(FileSystem& fileSystem, int directory, LocationUnit unit)
      : fileSystem_(fileSystem), directory_(directory), unit_(unit) {}

  FileSystem& fileSystem() { return fileSystem_; }
  int directory() const { return directory_; }

  void check(int error, LocationSubject subject, LocationOperation operation) const {
    if (error == 0) return;
    const int number =
        error < 0 ? kErrorReadPastEnd : errorNumberOf(error, writingOperation(operation));
    throw IoError{number, errorLocation(unit_, subject, operation)};
  }
  [[noreturn]] void badContents(LocationSubject subject) const {
    throw IoError{kErrorReadPastEnd,
                  errorLocation(unit_, subject, LocationOperation::kBadContents)};
  }

  std::set<std::string> list(int folder, LocationSubject subject) {
    Outcome<std::vector<std::string>> listing = fileSystem_.listDirectory(folder);
    check(listing.error, subject, LocationOperation::kList);
    return {listing.value.begin(), listing.value.end()};
  }

  // An open that failed: for reading only (a file or a folder), a read
  // failure (EIO is 161); else a write failure (160).
  void checkOpen(int error, int flags, LocationSubject subject) const {
    if (error == 0) return;
    const bool writing = (flags & O_ACCMODE) != O_RDONLY || (flags & O_CREAT) != 0;
    throw IoError{errorNumberOf(error, writing),
                  errorLocation(unit_, subject, LocationOperation::kOpen)};
  }

  Descriptor open(int folder, const std::string& name, int flags, mode_t mode,
                  LocationSubject subject) {
    OpenedFile file = openFile(fileSystem_, folder, name, flags, mode);
    checkOpen(file.error, flags, subject);
    return std::move(file.descriptor);
  }

  // A folder of the data directory, never through a link.
  Descriptor openFolder(const std::string& name, LocationSubject subject) {
    return open(directory_, name, O_RDONLY | O_DIRECTORY, 0, subject);
  }

  void close(Descriptor& descriptor, LocationSubject subject) {
    check(descriptor.close(), subject, LocationOperation::kClose);
  }

  void syncDirectory() {
    check(fileSystem_.sync(directory_), LocationSubject::kDirectory, LocationOperation::kSync);
  }

  // Removes J last, its removal synced as far as the file system lets: a J
  // that a power cut brings back finds its work done, verified by its
  // checksums, and is removed again, so a failure here changes nothing.
  void removeJournal() {
    check(fileSystem_.unlinkAt(directory_, std::string(kJournalName)), LocationSubject::kJournal,
          LocationOperation::kUnlink);
    fileSystem_.sync(directory_);
  }

  void syncFolder(int folder) {
    check(fileSystem_.sync(folder), LocationSubject::kBackupFolder, LocationOperation::kSync);
  }

  // Size and CRC-32 of a regular file, read in chunks; nullopt when it does
  // not exist.
  std::optional<Fingerprint> fingerprint(int folder, const std::string& name,
                                         LocationSubject subject) {
    OpenedFile file = openFile(fileSystem_, folder, name, O_RDONLY);
    if (file.error == ENOENT) return std::nullopt;
    checkOpen(file.error, O_RDONLY, subject);
    const Outcome<FileStatus> status = fileSystem_.status(file.descriptor.get());
    check(status.error, subject, LocationOperation::kStatus);
    if (!status.value.regular) badContents(subject);
    Fingerprint result{status.value.size, 0};
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(status.value.size, kTransferChunk)));
    std::uint64_t done = 0;
    while (done < status.value.size) {
      const std::size_t chunk = static_cast<std::size_t>(
          std::min<std::uint64_t>(status.value.size - done, kTransferChunk));
      const Outcome<std::size_t> read = fileSystem_.readAt(
          file.descriptor.get(), std::span<std::uint8_t>(buffer.data(), chunk), done);
      check(read.error, subject, LocationOperation::kRead);
      if (read.value == 0) badContents(subject);
      result.crc = crc32(std::span<const std::uint8_t>(buffer.data(), read.value), result.crc);
      done += read.value;
    }
    close(file.descriptor, subject);
    return result;
  }

  std::vector<std::uint8_t> readWhole(int folder, const std::string& name,
                                      LocationSubject subject) {
    Descriptor descriptor = open(folder, name, O_RDONLY, 0, subject);
    const Outcome<FileStatus> status = fileSystem_.status(descriptor.get());
    check(status.error, subject, LocationOperation::kStatus);
    if (!status.value.regular) badContents(subject);
    std::vector<std::uint8_t> bytes;
    check(readAll(fileSystem_, descriptor.get(), status.value.size, bytes), subject,
          LocationOperation::kRead);
    close(descriptor, subject);
    return bytes;
  }

  // Creates the entry `name` of `folder` (it must not exist), writes
  // `bytes`, gives it `mode` (and `owner` when set), fsyncs and closes it.
  // `created` is set once the entry exists, so that an undo removes only
  // what this run made.
  void writeNewFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes,
                    mode_t mode, const std::optional<FileStatus>& owner, LocationSubject subject,
                    std::vector<bool>::reference created) {
    Descriptor descriptor = open(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0600, subject);
    created = true;
    check(writeAll(fileSystem_, descriptor.get(), bytes), subject, LocationOperation::kWrite);
    if (owner) {
      check(fileSystem_.changeOwner(descriptor.get(), owner->owner, owner->group), subject,
            LocationOperation::kChangeOwner);
    }
    // After the owner: chown(2) may clear the set-user-ID bits.
    check(fileSystem_.changeMode(descriptor.get(), mode), subject, LocationOperation::kChangeMode);
    check(fileSystem_.sync(descriptor.get()), subject, LocationOperation::kSync);
    close(descriptor, subject);
  }

 private:
  FileSystem& fileSystem_;
  int directory_;
  LocationUnit unit_;
};

bool contains(const std::set<std::string>& entries, const std::string& name) {
  return entries.count(name) != 0;
}

bool takenIgnoringCase(const std::set<std::string>& entries, const std::string& name) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return equalsIgnoringCase(entry, name); });
}

// Whether `entry` is one of `names`, letter case aside.
template <typename Names>
bool matchesAny(std::string_view entry, const Names& names) {
  return std::any_of(std::begin(names), std::end(names),
                     [&](std::string_view name) { return equalsIgnoringCase(entry, name); });
}

// What an undo removes or moves back: a live commit that failed undoes only
// the steps it finished itself (a temporary name or a staging folder that
// was already taken is never touched); recovery undoes everything its
// journal names, once it has checked it against the folder.
struct MadeByRun {
  std::vector<bool> temporary;  // per install: T was created
  std::vector<bool> backup;     // per install: the old file's link or copy in S
  std::vector<bool> added;      // per added file: written into S
  std::vector<bool> aside;      // per file moved aside: moved into S
  bool staging = false;         // S was made

  // Every step marked done (`made`) or not yet done.
  static MadeByRun all(const Journal& journal, bool made) {
    MadeByRun steps;
    steps.temporary.assign(journal.installs.size(), made);
    steps.backup.assign(journal.installs.size(), made);
    steps.added.assign(journal.added.size(), made);
    steps.aside.assign(journal.aside.size(), made);
    steps.staging = made;
    return steps;
  }
};

// --- Undo: steps 3 and 2 backwards; also recovery's way back. ---

void undoRun(FileSystem& fileSystem, int directory, const Journal& journal, const MadeByRun& made) {
  DirectoryWork work(fileSystem, directory, LocationUnit::kCommitUndo);
  const std::set<std::string> entries = work.list(directory, LocationSubject::kDirectory);
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    if (made.temporary[i] && contains(entries, install.temporary)) {
      work.check(fileSystem.unlinkAt(directory, install.temporary), installedFileSubject(i),
                 LocationOperation::kUnlink);
    }
  }
  if (made.staging && contains(entries, journal.staging)) {
    Descriptor staging = work.openFolder(journal.staging, LocationSubject::kBackupFolder);
    const std::set<std::string> kept = work.list(staging.get(), LocationSubject::kBackupFolder);
    for (std::size_t i = 0; i < journal.aside.size(); ++i) {
      const JournalFile& aside = journal.aside[i];
      if (!made.aside[i] || !contains(kept, aside.name)) continue;
      work.check(fileSystem.renameAt(staging.get(), aside.name, directory, aside.name, false),
                 LocationSubject::kMovedAside, LocationOperation::kRename);
    }
    for (std::size_t i = 0; i < journal.installs.size(); ++i) {
      const JournalInstall& install = journal.installs[i];
      if (!install.old || !made.backup[i] || !contains(kept, install.name)) continue;
      work.check(fileSystem.unlinkAt(staging.get(), install.name), installedFileSubject(i),
                 LocationOperation::kUnlink);
    }
    for (std::size_t i = 0; i < journal.added.size(); ++i) {
      const JournalFile& added = journal.added[i];
      if (!made.added[i] || !contains(kept, added.name)) continue;
      work.check(fileSystem.unlinkAt(staging.get(), added.name), LocationSubject::kBackupFile,
                 LocationOperation::kUnlink);
    }
    // Both directories are synced before S goes, so that the moves back out
    // of it are durable before its removal can be.
    work.syncFolder(staging.get());
    work.close(staging, LocationSubject::kBackupFolder);
    work.syncDirectory();
    work.check(fileSystem.removeDirectoryAt(directory, journal.staging),
               LocationSubject::kBackupFolder, LocationOperation::kRemoveDirectory);
  }
  work.syncDirectory();
  if (contains(entries, std::string(kJournalName))) work.removeJournal();
}

// --- Finish: step 5; also recovery's way forward. Returns B's name. ---

std::string finishRun(FileSystem& fileSystem, int directory, const Journal& journal) {
  DirectoryWork work(fileSystem, directory, LocationUnit::kCommitFinish);
  const std::set<std::string> entries = work.list(directory, LocationSubject::kDirectory);
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    if (!contains(entries, install.temporary)) continue;
    work.check(fileSystem.renameAt(directory, install.temporary, directory, install.name, true),
               installedFileSubject(i), LocationOperation::kRename);
  }
  std::string backup = journal.backup;
  if (contains(entries, journal.staging)) {
    // B was free when the commit began and the lock keeps other runs away;
    // should someone have made a folder of that name since, the next free
    // suffix serves.
    int error = fileSystem.renameAt(directory, journal.staging, directory, backup, false);
    for (int suffix = 2; (error == EEXIST || error == ENOTEMPTY) && suffix < 100; ++suffix) {
      backup = journal.backup + "-" + std::to_string(suffix);
      error = fileSystem.renameAt(directory, journal.staging, directory, backup, false);
    }
    work.check(error, LocationSubject::kBackupFolder, LocationOperation::kRename);
  }
  for (const JournalFile& discarded : journal.discarded) {
    if (!contains(entries, discarded.name)) continue;
    work.check(fileSystem.unlinkAt(directory, discarded.name), LocationSubject::kDiscarded,
               LocationOperation::kUnlink);
  }
  work.syncDirectory();
  work.removeJournal();
  return backup;
}

// --- Steps 1 to 4. ---

std::string freeName(const std::set<std::string>& entries, const std::string& wanted) {
  if (!takenIgnoringCase(entries, wanted)) return wanted;
  for (int n = 2;; ++n) {
    const std::string candidate = std::string(kTemporaryPrefix) + std::to_string(n) + "-" +
                                  wanted.substr(kTemporaryPrefix.size());
    if (!takenIgnoringCase(entries, candidate)) return candidate;
  }
}

struct PlannedInstall {
  const FileInstall* request;
  std::optional<FileStatus> old;  // the file it replaces, when backed up
};

class Commit {
 public:
  Commit(FileSystem& fileSystem, int directory, const CommitRequest& request, std::time_t now)
      : fileSystem_(fileSystem),
        directory_(directory),
        request_(request),
        now_(now),
        work_(fileSystem, directory, LocationUnit::kCommitPrepare) {}

  std::string run() {
    try {
      plan();
      made_ = MadeByRun::all(journal_, false);
      writeJournal();
      prepare();
      commitPoint();
    } catch (const IoError& cause) {
      undo(cause);
      throw CommitUndone{cause, ""};
    } catch (const ChangedBehind& changed) {
      const IoError cause{kErrorReadPastEnd,
                          errorLocation(LocationUnit::kCommitPrepare, LocationSubject::kDirectory,
                                        LocationOperation::kBadContents)};
      undo(cause);
      throw CommitUndone{cause, changed.name};
    } catch (const std::bad_alloc&) {
      // Memory that ran out is a failure as any other: undone.
      const IoError cause{kErrorGeneralFailure,
                          errorLocation(LocationUnit::kCommitPrepare, LocationSubject::kDirectory,
                                        LocationOperation::kMemory)};
      undo(cause);
      throw CommitUndone{cause, ""};
    }
    try {
      return finishRun(fileSystem_, directory_, journal_);
    } catch (const IoError& cause) {
      throw CommitUnfinished{cause, true};
    } catch (const std::bad_alloc&) {
      throw CommitUnfinished{{kErrorGeneralFailure, errorLocation(LocationUnit::kCommitFinish,
                                                                  LocationSubject::kDirectory,
                                                                  LocationOperation::kMemory)},
                             true};
    }
  }

 private:
  struct ChangedBehind {
    std::string name;
  };

  // Undoes what this run made; an undo that fails too leaves the journal
  // for the next start and reports the first failure.
  void undo(const IoError& cause) {
    staging_.close();
    journalFile_.close();
    if (!journalCreated_) return;
    try {
      undoRun(fileSystem_, directory_, journal_, made_);
    } catch (const IoError&) {
      throw CommitUnfinished{cause, false};
    } catch (const std::bad_alloc&) {
      throw CommitUnfinished{cause, false};
    }
  }

  // The names of the files added to S must not meet those of the files
  // that S receives, nor each other, nor break the journal's lines.
  void checkBackupFileNames() const {
    for (std::size_t i = 0; i < request_.backupFiles.size(); ++i) {
      const std::string& name = request_.backupFiles[i].name;
      const bool unusable = name.empty() || name == "." || name == ".." ||
                            std::any_of(name.begin(), name.end(), [](char c) {
                              return c == '/' || static_cast<unsigned char>(c) <= ' ';
                            });
      bool clash = matchesAny(name, request_.moveAside);
      for (const FileInstall& install : request_.installs) {
        clash = clash || equalsIgnoringCase(name, install.name);
      }
      for (std::size_t j = 0; j < i; ++j) {
        clash = clash || equalsIgnoringCase(name, request_.backupFiles[j].name);
      }
      if (unusable || clash) {
        throw std::invalid_argument("a file added to the backup folder cannot be named '" + name +
                                    "'");
      }
    }
  }

  void plan() {
    checkBackupFileNames();
    const std::set<std::string> entries = work_.list(directory_, LocationSubject::kDirectory);
    for (std::size_t i = 0; i < request_.installs.size(); ++i) {
      const FileInstall& install = request_.installs[i];
      PlannedInstall planned{&install, std::nullopt};
      JournalInstall entry;
      entry.name = install.name;
      entry.temporary = freeName(entries, std::string(kTemporaryPrefix) + install.name);
      const Fingerprint fresh = fingerprintOf(install.contents);
      entry.newSize = fresh.size;
      entry.newCrc = fresh.crc;
      if (contains(entries, install.name) && !matchesAny(install.name, request_.moveAside)) {
        const Outcome<FileStatus> status = fileSystem_.statusAt(directory_, install.name);
        work_.check(status.error, installedFileSubject(i), LocationOperation::kStatus);
        if (!status.value.regular) work_.badContents(installedFileSubject(i));
        planned.old = status.value;
        const std::optional<Fingerprint> old =
            install.currentFingerprint
                ? install.currentFingerprint
                : work_.fingerprint(directory_, install.name, installedFileSubject(i));
        if (!old) work_.check(ENOENT, installedFileSubject(i), LocationOperation::kOpen);
        entry.old = JournalFile{install.name, old->size, old->crc};
      }
      planned_.push_back(planned);
      journal_.installs.push_back(entry);
    }
    for (const std::string& entry : entries) {
      const bool aside = matchesAny(entry, request_.moveAside);
      const bool discard = matchesAny(entry, request_.discard);
      if (!aside && !discard) continue;
      const LocationSubject subject =
          aside ? LocationSubject::kMovedAside : LocationSubject::kDiscarded;
      const Outcome<FileStatus> status = fileSystem_.statusAt(directory_, entry);
      work_.check(status.error, subject, LocationOperation::kStatus);
      if (!status.value.regular) continue;
      const std::optional<Fingerprint> print = work_.fingerprint(directory_, entry, subject);
      if (!print) continue;
      (aside ? journal_.aside : journal_.discarded)
          .push_back(JournalFile{entry, print->size, print->crc});
    }
    for (const BackupFile& file : request_.backupFiles) {
      const Fingerprint print = fingerprintOf(file.contents);
      journal_.added.push_back(JournalFile{file.name, print.size, print.crc});
    }
    const std::string base = backupFolderName(now_);
    for (int n = 1;; ++n) {
      const std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
      const std::string staging = candidate + std::string(kStagingSuffix);
      if (!takenIgnoringCase(entries, candidate) && !takenIgnoringCase(entries, staging)) {
        journal_.backup = candidate;
        journal_.staging = staging;
        break;
      }
    }
  }

  void writeJournal() {
    const std::string text = encodeJournal(journal_);
    journalBody_ = text.size();
    journalFile_ = work_.open(directory_, std::string(kJournalName), O_RDWR | O_CREAT | O_EXCL,
                              0600, LocationSubject::kJournal);
    journalCreated_ = true;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    work_.check(writeAll(fileSystem_, journalFile_.get(), bytes), LocationSubject::kJournal,
                LocationOperation::kWrite);
    work_.check(fileSystem_.sync(journalFile_.get()), LocationSubject::kJournal,
                LocationOperation::kSync);
    work_.syncDirectory();
  }

  void prepare() {
    work_.check(fileSystem_.makeDirectoryAt(directory_, journal_.staging, kFolderMode),
                LocationSubject::kBackupFolder, LocationOperation::kMakeDirectory);
    made_.staging = true;
    // S's own entry is made durable before anything is put into it.
    work_.syncDirectory();
    staging_ = work_.openFolder(journal_.staging, LocationSubject::kBackupFolder);
    const bool root = processIsSuperuser();
    if (root) {
      // What the run makes anew belongs to whoever owns the data directory,
      // not to root.
      const Outcome<FileStatus> folder = fileSystem_.status(directory_);
      work_.check(folder.error, LocationSubject::kDirectory, LocationOperation::kStatus);
      directoryOwner_ = folder.value;
      work_.check(fileSystem_.changeOwner(staging_.get(), folder.value.owner, folder.value.group),
                  LocationSubject::kBackupFolder, LocationOperation::kChangeOwner);
    }
    bool copying = false;
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      const PlannedInstall& planned = planned_[i];
      if (!planned.old) continue;
      const std::string& name = planned.request->name;
      const LocationSubject subject = installedFileSubject(i);
      if (!copying) {
        const int linked = fileSystem_.linkAt(directory_, name, staging_.get(), name);
        if (linked == 0) {
          made_.backup[i] = true;
          continue;
        }
        if (!hardLinksUnsupported(linked)) work_.check(linked, subject, LocationOperation::kLink);
        copying = true;
      }
      // The copy is of the file as it stands, which must still be what the
      // new files were built from.
      const std::vector<std::uint8_t> old = work_.readWhole(directory_, name, subject);
      if (fingerprintOf(old) != journalFingerprint(*journal_.installs[i].old)) {
        throw ChangedBehind{upperCased(name)};
      }
      work_.writeNewFile(staging_.get(), name, old, planned.old->mode,
                         root ? planned.old : std::nullopt, subject, made_.backup[i]);
    }
    writeBackupFiles(root);
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      const PlannedInstall& planned = planned_[i];
      const mode_t mode = planned.old ? planned.old->mode : planned.request->modeWhenNew;
      const std::optional<FileStatus>& owner = planned.old ? planned.old : directoryOwner_;
      work_.writeNewFile(directory_, journal_.installs[i].temporary, planned.request->contents,
                         mode, root ? owner : std::nullopt, installedFileSubject(i),
                         made_.temporary[i]);
    }
    for (std::size_t i = 0; i < journal_.aside.size(); ++i) {
      const std::string& name = journal_.aside[i].name;
      work_.check(fileSystem_.renameAt(directory_, name, staging_.get(), name, false),
                  LocationSubject::kMovedAside, LocationOperation::kRename);
      made_.aside[i] = true;
    }
    work_.syncFolder(staging_.get());
    work_.close(staging_, LocationSubject::kBackupFolder);
    work_.syncDirectory();
  }

  // The added files take the permission bits of the first file backed up,
  // so that a report of the names is no more open to others than the names
  // themselves, less every execute bit and the write bits of group and
  // others; their owner is the data directory's.
  void writeBackupFiles(bool root) {
    std::optional<FileStatus> like;
    for (const PlannedInstall& planned : planned_) {
      if (planned.old) {
        like = planned.old;
        break;
      }
    }
    const mode_t mode = like ? static_cast<mode_t>(like->mode & 0644) : 0644;
    for (std::size_t i = 0; i < request_.backupFiles.size(); ++i) {
      const BackupFile& file = request_.backupFiles[i];
      work_.writeNewFile(staging_.get(), file.name, file.contents, mode,
                         root ? directoryOwner_ : std::nullopt, LocationSubject::kBackupFile,
                         made_.added[i]);
    }
  }

  // Another program (PAF) may have written to an old file since it was
  // read: the new files were built from what was read, so the commit would
  // lose that change. Each old file is read again; its change time cannot
  // serve, as the link into S changes it.
  void checkOldFilesUnchanged() {
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      const std::optional<JournalFile>& old = journal_.installs[i].old;
      if (!old) continue;
      const Outcome<FileStatus> status = fileSystem_.statusAt(directory_, old->name);
      if (status.error == ENOENT || (status.ok() && !status.value.regular)) {
        throw ChangedBehind{upperCased(old->name)};
      }
      work_.check(status.error, installedFileSubject(i), LocationOperation::kStatus);
      const std::optional<Fingerprint> now =
          work_.fingerprint(directory_, old->name, installedFileSubject(i));
      if (!now || !(*now == journalFingerprint(*old))) throw ChangedBehind{upperCased(old->name)};
    }
  }

  void commitPoint() {
    checkOldFilesUnchanged();
    const std::span<const std::uint8_t> record(
        reinterpret_cast<const std::uint8_t*>(kCommitRecord.data()), kCommitRecord.size());
    work_.check(writeAll(fileSystem_, journalFile_.get(), record, journalBody_),
                LocationSubject::kJournal, LocationOperation::kWrite);
    work_.check(fileSystem_.sync(journalFile_.get()), LocationSubject::kJournal,
                LocationOperation::kSync);
    work_.close(journalFile_, LocationSubject::kJournal);
  }

  FileSystem& fileSystem_;
  int directory_;
  const CommitRequest& request_;
  std::time_t now_;
  DirectoryWork work_;
  Journal journal_;
  MadeByRun made_;
  std::vector<PlannedInstall> planned_;
  Descriptor journalFile_;
  Descriptor staging_;
  std::optional<FileStatus> directoryOwner_;  // the data directory's, when root
  std::size_t journalBody_ = 0;
  bool journalCreated_ = false;
};

// Size and CRC of what an install's temporary file (or, once renamed, the
// installed file) must hold.
Fingerprint newFingerprint(const JournalInstall& install) {
  return {install.newSize, install.newCrc};
}

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "-N" with N from 2, as the commit counts on when a name is taken.
bool isCountSuffix(std::string_view text) {
  return text.size() >= 2 && text[0] == '-' && allDigits(text.substr(1)) && text[1] != '0' &&
         text.size() <= 10 && !(text.size() == 2 && text[1] == '1');
}

}  // namespace

std::string backupFolderName(std::time_t now) {
  return std::string(kBackupPrefix) + localTimeStamp(now);
}

// treskavine-backup-YYYYMMDD-HHMMSS, perhaps with -N.
bool isBackupFolderName(std::string_view name) {
  if (!name.starts_with(kBackupPrefix)) return false;
  name.remove_prefix(kBackupPrefix.size());
  if (name.size() < 15 || !allDigits(name.substr(0, 8)) || name[8] != '-' ||
      !allDigits(name.substr(9, 6))) {
    return false;
  }
  name.remove_prefix(15);
  return name.empty() || isCountSuffix(name);
}

bool newerBackupFolder(std::string_view a, std::string_view b) {
  // "YYYYMMDD-HHMMSS" after the prefix, then perhaps "-N".
  constexpr std::size_t kStampLength = 8 + 1 + 6;
  const std::string_view stampA = a.substr(kBackupPrefix.size(), kStampLength);
  const std::string_view stampB = b.substr(kBackupPrefix.size(), kStampLength);
  if (stampA != stampB) return stampA > stampB;
  // The count, 1 when there is none; a longer count is the larger.
  const std::string_view countA = a.substr(kBackupPrefix.size() + kStampLength);
  const std::string_view countB = b.substr(kBackupPrefix.size() + kStampLength);
  if (countA.size() != countB.size()) return countA.size() > countB.size();
  return countA > countB;
}

std::string commitFiles(FileSystem& fileSystem, int directory, const CommitRequest& request,
                        std::time_t now) {
  return Commit(fileSystem, directory, request, now).run();
}

std::string commitFiles(FileSystem& fileSystem, const std::string& path,
                        const CommitRequest& request, std::time_t now) {
  OpenedFile directory = openDirectoryPath(fileSystem, path);
  if (directory.error != 0) {
    throw CommitUndone{
        IoError{errorNumberOf(directory.error, false),
                errorLocation(LocationUnit::kCommitPrepare, LocationSubject::kDirectory,
                              LocationOperation::kOpen)},
        ""};
  }
  return commitFiles(fileSystem, directory.descriptor.get(), request, now);
}

Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes) {
  return {bytes.size(), crc32(bytes)};
}

DataFilePrints fingerprintsOf(const DataFiles& files) {
  return {fingerprintOf(files.names), fingerprintOf(files.individuals),
          fingerprintOf(files.marriages)};
}

CommitRequest dataFilesRequest(const DataFileNames& names, const DataFilePrints& oldFiles,
                               const DataFiles& newFiles,
                               const std::vector<BackupFile>& backupFiles) {
  CommitRequest request;
  request.installs = {
      {names.name2, newFiles.names, oldFiles.names},
      {names.indiv2, newFiles.individuals, oldFiles.individuals},
      {names.marr2, newFiles.marriages, oldFiles.marriages},
  };
  request.moveAside = {"alpha.dat"};
  request.discard = {"name2.tmp"};
  request.backupFiles = backupFiles;
  return request;
}

std::string commitDataFiles(const DataDirectory& directory, const DataFilePrints& oldFiles,
                            const DataFiles& newFiles, const std::vector<BackupFile>& backupFiles,
                            std::time_t now) {
  if (directory.access() == DirectoryAccess::kReadOnly) {
    throw std::logic_error("a directory held for reading only is never changed");
  }
  return commitFiles(directory.fileSystem(), directory.descriptor(),
                     dataFilesRequest(directory.names(), oldFiles, newFiles, backupFiles), now);
}

bool interruptedRunPending(FileSystem& fileSystem, int directory) {
  const Outcome<FileStatus> journal = fileSystem.statusAt(directory, std::string(kJournalName));
  return journal.error != ENOENT && journal.error != ENOTDIR;
}

RecoveryOutcome recoverInterruptedRun(const std::string& path) {
  return recoverInterruptedRun(processFileSystem(), path);
}

RecoveryOutcome recoverInterruptedRun(FileSystem& fileSystem, const std::string& path) {
  OpenedFile directory = openDirectoryPath(fileSystem, path);
  if (directory.error != 0) return RecoveryOutcome::kNothingToDo;
  if (fileSystem.lockExclusive(directory.descriptor.get()) == EWOULDBLOCK) {
    return RecoveryOutcome::kNothingToDo;
  }
  return recoverInterruptedRun(fileSystem, directory.descriptor.get());
}

namespace {

// --- What a journal of this program may name. ---

constexpr std::size_t kLargestJournal = 64 * 1024;
constexpr std::string_view kInstalledNames[] = {"name2.dat", "indiv2.dat", "marr2.dat",
                                                "alpha.dat"};
constexpr std::string_view kAsideName = "alpha.dat";
constexpr std::string_view kDiscardedName = "name2.tmp";
constexpr std::string_view kAddedName = "changes.txt";

// treskavine-new-NAME or treskavine-new-N-NAME.
bool isTemporaryName(std::string_view temporary, std::string_view name) {
  if (!temporary.starts_with(kTemporaryPrefix)) return false;
  temporary.remove_prefix(kTemporaryPrefix.size());
  if (equalsIgnoringCase(temporary, name)) return true;
  const std::size_t dash = temporary.find('-');
  return dash != std::string_view::npos &&
         isCountSuffix(std::string("-").append(temporary.substr(0, dash))) &&
         equalsIgnoringCase(temporary.substr(dash + 1), name);
}

// Whether the journal installs a file of this name, letter case aside.
bool installsName(const Journal& journal, std::string_view name) {
  return std::any_of(journal.installs.begin(), journal.installs.end(),
                     [&](const JournalInstall& i) { return equalsIgnoringCase(i.name, name); });
}

// Every entry has the name its role allows, and none appears twice: the
// journal is one that this program wrote, naming only what it made or the
// data files it replaces.
bool namesAreOurs(const Journal& journal) {
  if (!isBackupFolderName(journal.backup) ||
      journal.staging != journal.backup + std::string(kStagingSuffix)) {
    return false;
  }
  std::vector<std::string> seen = {journal.staging, journal.backup};
  const auto fresh = [&seen](const std::string& name) {
    for (const std::string& other : seen) {
      if (equalsIgnoringCase(other, name)) return false;
    }
    seen.push_back(name);
    return true;
  };
  for (const JournalInstall& install : journal.installs) {
    if (!matchesAny(install.name, kInstalledNames) ||
        !isTemporaryName(install.temporary, install.name) || !fresh(install.name) ||
        !fresh(install.temporary)) {
      return false;
    }
  }
  for (const JournalFile& file : journal.aside) {
    // ALPHA.DAT may be both set aside and installed (a restore brings one
    // back): the same entry, so it is not counted twice.
    const bool installed = installsName(journal, file.name);
    if (!equalsIgnoringCase(file.name, kAsideName) || (!installed && !fresh(file.name))) {
      return false;
    }
  }
  if (journal.aside.size() > 1) return false;
  for (const JournalFile& file : journal.discarded) {
    if (!equalsIgnoringCase(file.name, kDiscardedName) || !fresh(file.name)) return false;
  }
  for (const JournalFile& file : journal.added) {
    if (!equalsIgnoringCase(file.name, kAddedName) || !fresh(file.name)) return false;
  }
  return true;
}

[[noreturn]] void refuseNotOurs(const std::string& reason) {
  throw RecoveryRefused{RecoveryRefused::Kind::kNotOurs, std::string(kJournalName) + " " + reason};
}

[[noreturn]] void refuseChanged(const std::string& name) {
  throw RecoveryRefused{RecoveryRefused::Kind::kUserChanged,
                        upperCased(name) + " was changed after it; see treskavine(1), RECOVERY"};
}

[[noreturn]] void refuseUntouchable() { refuseNotOurs("names a file it may not touch"); }

// Looks at an entry without following a link; nullopt when there is none.
std::optional<FileStatus> entryStatus(DirectoryWork& work, int folder, const std::string& name,
                                      LocationSubject subject) {
  const Outcome<FileStatus> status = work.fileSystem().statusAt(folder, name);
  if (status.error == ENOENT) return std::nullopt;
  work.check(status.error, subject, LocationOperation::kStatus);
  return status.value;
}

// A regular file, or nothing; anything else is refused before anything is
// done.
bool regularOrAbsent(DirectoryWork& work, int folder, const std::string& name,
                     LocationSubject subject) {
  const std::optional<FileStatus> status = entryStatus(work, folder, name, subject);
  if (status && !status->regular) refuseUntouchable();
  return status.has_value();
}

// Reads the journal, refusing one that is no regular file or larger than
// any this program writes, without ever waiting on its open.
std::optional<std::vector<std::uint8_t>> readJournal(DirectoryWork& work, int directory) {
  FileSystem& fileSystem = work.fileSystem();
  const std::string name(kJournalName);
  const std::optional<FileStatus> found =
      entryStatus(work, directory, name, LocationSubject::kJournal);
  if (!found) return std::nullopt;
  if (found->link) refuseNotOurs("is a link");
  if (!found->regular) refuseNotOurs("is not a regular file");
  if (found->size > kLargestJournal) refuseNotOurs("was not written by this version");
  OpenedFile journalFile = openFile(fileSystem, directory, name, O_RDONLY);
  if (journalFile.error == ENOENT) return std::nullopt;
  if (journalFile.error == ELOOP) refuseNotOurs("is a link");
  work.checkOpen(journalFile.error, O_RDONLY, LocationSubject::kJournal);
  const Outcome<FileStatus> status = fileSystem.status(journalFile.descriptor.get());
  work.check(status.error, LocationSubject::kJournal, LocationOperation::kStatus);
  if (!status.value.regular) refuseNotOurs("is not a regular file");
  if (status.value.size > kLargestJournal) refuseNotOurs("was not written by this version");
  std::vector<std::uint8_t> bytes;
  work.check(readAll(fileSystem, journalFile.descriptor.get(), status.value.size, bytes),
             LocationSubject::kJournal, LocationOperation::kRead);
  work.close(journalFile.descriptor, LocationSubject::kJournal);
  return bytes;
}

// The staging folder and what recovery will move out of it or remove from
// it: a real folder, regular files, ALPHA.DAT as the journal has it and no
// other ALPHA.DAT made in its place since.
void checkStaging(DirectoryWork& work, int directory, const Journal& journal,
                  const std::set<std::string>& entries) {
  const std::optional<FileStatus> staging =
      entryStatus(work, directory, journal.staging, LocationSubject::kBackupFolder);
  if (!staging) return;
  if (!staging->directory) refuseUntouchable();
  Descriptor folder = work.openFolder(journal.staging, LocationSubject::kBackupFolder);
  const std::set<std::string> kept = work.list(folder.get(), LocationSubject::kBackupFolder);
  for (const JournalFile& aside : journal.aside) {
    if (!contains(kept, aside.name)) continue;
    regularOrAbsent(work, folder.get(), aside.name, LocationSubject::kMovedAside);
    const std::optional<Fingerprint> print =
        work.fingerprint(folder.get(), aside.name, LocationSubject::kMovedAside);
    if (!print || !(*print == journalFingerprint(aside))) refuseChanged(aside.name);
    // One made in its place since (PAF builds its index again) would be
    // lost; one that the run installs is looked at with the installs.
    const bool installed = installsName(journal, aside.name);
    if (!installed && takenIgnoringCase(entries, aside.name)) refuseChanged(aside.name);
  }
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    if (install.old && contains(kept, install.name)) {
      regularOrAbsent(work, folder.get(), install.name, installedFileSubject(i));
    }
  }
  for (const JournalFile& added : journal.added) {
    if (contains(kept, added.name)) {
      regularOrAbsent(work, folder.get(), added.name, LocationSubject::kBackupFile);
    }
  }
  work.close(folder, LocationSubject::kBackupFolder);
}

}  // namespace

RecoveryOutcome recoverInterruptedRun(FileSystem& fileSystem, int directory) {
  return finishOrUndoInterruptedRun(fileSystem, directory).outcome;
}

RecoveryResult finishOrUndoInterruptedRun(FileSystem& fileSystem, int directory) {
  DirectoryWork work(fileSystem, directory, LocationUnit::kRecovery);
  const std::optional<std::vector<std::uint8_t>> bytes = readJournal(work, directory);
  if (!bytes) return {RecoveryOutcome::kNothingToDo};
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::optional<DecodedJournal> decoded = decodeJournal(text);
  if (!decoded) {
    // Whole, yet not understood: another version's, or no journal of ours.
    if (journalIsWhole(text)) refuseNotOurs("was not written by this version");
    // Torn while it was written: the commit had done nothing else yet.
    work.syncDirectory();
    work.removeJournal();
    return {RecoveryOutcome::kUndone};
  }
  const Journal& journal = decoded->journal;
  if (!namesAreOurs(journal)) refuseUntouchable();

  // Everything is looked at first; nothing is changed until all of it is
  // as the journal says.
  const std::set<std::string> entries = work.list(directory, LocationSubject::kDirectory);
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    regularOrAbsent(work, directory, journal.installs[i].temporary, installedFileSubject(i));
  }
  checkStaging(work, directory, journal, entries);
  if (!decoded->committed) {
    undoRun(fileSystem, directory, journal, MadeByRun::all(journal, true));
    return {RecoveryOutcome::kUndone};
  }

  // Committed: every new file must be there, under its temporary name or
  // already under its own, with the contents the journal names; a file
  // that is still to be replaced must be the old one the journal names.
  bool complete = true;
  bool anyInstalled = false;
  std::optional<std::string> wouldOverwrite;
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    const LocationSubject subject = installedFileSubject(i);
    const bool present = regularOrAbsent(work, directory, install.name, subject);
    const std::optional<Fingerprint> current =
        present ? work.fingerprint(directory, install.name, subject) : std::nullopt;
    const bool isOld = install.old ? current && *current == journalFingerprint(*install.old)
                                   : !current.has_value();
    const bool isNew = current && *current == newFingerprint(install);
    if (contains(entries, install.temporary)) {
      const std::optional<Fingerprint> print =
          work.fingerprint(directory, install.temporary, subject);
      if (!print || !(*print == newFingerprint(install))) complete = false;
      if (!isOld && !wouldOverwrite) wouldOverwrite = install.name;
    } else if (isNew) {
      // A file whose new contents equal its old ones proves nothing.
      if (!isOld) anyInstalled = true;
    } else if (isOld) {
      complete = false;
    } else {
      // Neither the old file nor the new one: changed after its install.
      refuseChanged(install.name);
    }
  }
  if (complete) {
    if (wouldOverwrite) refuseChanged(*wouldOverwrite);
    for (const JournalFile& discarded : journal.discarded) {
      if (!contains(entries, discarded.name)) continue;
      regularOrAbsent(work, directory, discarded.name, LocationSubject::kDiscarded);
      const std::optional<Fingerprint> print =
          work.fingerprint(directory, discarded.name, LocationSubject::kDiscarded);
      if (print && !(*print == journalFingerprint(discarded))) refuseChanged(discarded.name);
    }
    return {RecoveryOutcome::kCompleted, finishRun(fileSystem, directory, journal)};
  }
  if (!anyInstalled) {
    // An undo after a failed commit record was cut short: the old files
    // never left their places.
    undoRun(fileSystem, directory, journal, MadeByRun::all(journal, true));
    return {RecoveryOutcome::kUndone};
  }
  work.badContents(LocationSubject::kJournal);
}

}  // namespace treskavine
