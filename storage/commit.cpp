// The commit, and recovery after a commit that did not end.
//
// D is the data directory, J the journal (storage/journal.h), S the backup
// folder under its temporary name, B its final name, T the new files under
// temporary names. The caller holds D's lock, so no other run works here.
// A commit runs in this order:
//
//   1. Plan: list D; choose B, S and every T so that none exists; take the
//      size and CRC-32 of every file to install, to keep and to discard.
//   2. Write J naming all of it (created with O_EXCL), fsync J, fsync D.
//      Nothing else exists yet, so a torn J is simply removed.
//   3. mkdir S, fsync D. Hard-link each old file into S (or copy it and
//      fsync the copy, where the file system has no hard links). Write each
//      file that the request adds to S (the change report) and fsync it.
//      Write each T with the old file's permission bits (and owner when
//      root), fsync it. Rename ALPHA.DAT from D into S. fsync S, fsync D:
//      all of this is durable now, and the old files have not been touched.
//   4. Commit point: append "committed" to J and fsync J.
//   5. Rename each T over its old name; rename S to B; unlink the old
//      NAME2.TMP; fsync D; unlink J; fsync D (J's removal need not be
//      durable: a J that comes back finds its work done and goes again).
//
// A failure in steps 1 to 4 is undone at once: remove every T, move
// ALPHA.DAT back, remove the links or copies and the added files in S, fsync
// S and D, remove S, fsync D, and remove J last. So the change report in B
// exists exactly when the run it describes has happened. A failure in step 5 leaves J, and the next
// start finishes the work. After a kill or a power cut, recovery reads J:
// without a valid commit record it undoes as above; with one, it checks
// every T (or, once renamed, the installed file) against the size and CRC
// that J gives and finishes step 5; when a T is missing while its old file
// is still in place (an undo, after a failed commit record, that was itself
// cut short), it completes the undo. Every step of recovery can be
// repeated, so a cut during recovery is harmless too. Recovery acts only on
// what J names, so a stray NAME2.TMP is never taken for a new name file.
#include "storage/commit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <stdexcept>

#include "failure/error_locations.h"
#include "storage/crc32.h"
#include "storage/file_operations.h"
#include "storage/journal.h"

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

struct Fingerprint {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

bool operator==(const Fingerprint& a, const Fingerprint& b) {
  return a.size == b.size && a.crc == b.crc;
}

Fingerprint fingerprintOf(std::span<const std::uint8_t> bytes) {
  return {bytes.size(), crc32(bytes)};
}

// Does the file layer's work in one directory for one unit, turning every
// failure into an IoError at a location of that unit.
class DirectoryWork {
 public:
  DirectoryWork(FileSystem& fileSystem, std::string path, LocationUnit unit)
      : fileSystem_(fileSystem), path_(std::move(path)), unit_(unit) {}

  FileSystem& fileSystem() { return fileSystem_; }
  std::string pathOf(const std::string& name) const { return path_ + name; }
  std::string pathOf(const std::string& folder, const std::string& name) const {
    return path_ + folder + "/" + name;
  }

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

  std::set<std::string> list(const std::string& path, LocationSubject subject) {
    Outcome<std::vector<std::string>> listing = fileSystem_.listDirectory(path);
    check(listing.error, subject, LocationOperation::kList);
    return {listing.value.begin(), listing.value.end()};
  }

  Descriptor open(const std::string& path, int flags, mode_t mode, LocationSubject subject) {
    OpenedFile file = openFile(fileSystem_, path, flags, mode);
    check(file.error, subject, LocationOperation::kOpen);
    return std::move(file.descriptor);
  }

  void close(Descriptor& descriptor, LocationSubject subject) {
    check(descriptor.close(), subject, LocationOperation::kClose);
  }

  // The directory's own descriptor, opened on first use, for fsync.
  void syncDirectory() {
    if (!directory_.isOpen()) {
      directory_ = open(path_, O_RDONLY | O_DIRECTORY, 0, LocationSubject::kDirectory);
    }
    check(fileSystem_.sync(directory_.get()), LocationSubject::kDirectory,
          LocationOperation::kSync);
  }

  // Removes J last, its removal synced as far as the file system lets: a J
  // that a power cut brings back finds its work done, verified by its
  // checksums, and is removed again, so a failure here changes nothing.
  void removeJournal() {
    check(fileSystem_.unlink(pathOf(std::string(kJournalName))), LocationSubject::kJournal,
          LocationOperation::kUnlink);
    if (directory_.isOpen()) fileSystem_.sync(directory_.get());
  }

  void syncFolder(const std::string& folder) {
    Descriptor descriptor =
        open(pathOf(folder), O_RDONLY | O_DIRECTORY, 0, LocationSubject::kBackupFolder);
    check(fileSystem_.sync(descriptor.get()), LocationSubject::kBackupFolder,
          LocationOperation::kSync);
    close(descriptor, LocationSubject::kBackupFolder);
  }

  // Size and CRC-32 of a file, read in chunks; nullopt when it does not exist.
  std::optional<Fingerprint> fingerprint(const std::string& path, LocationSubject subject) {
    OpenedFile file = openFile(fileSystem_, path, O_RDONLY);
    if (file.error == ENOENT) return std::nullopt;
    check(file.error, subject, LocationOperation::kOpen);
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

  std::vector<std::uint8_t> readWhole(const std::string& path, LocationSubject subject) {
    Descriptor descriptor = open(path, O_RDONLY, 0, subject);
    const Outcome<FileStatus> status = fileSystem_.status(descriptor.get());
    check(status.error, subject, LocationOperation::kStatus);
    std::vector<std::uint8_t> bytes;
    check(readAll(fileSystem_, descriptor.get(), status.value.size, bytes), subject,
          LocationOperation::kRead);
    close(descriptor, subject);
    return bytes;
  }

  // Creates `path` (it must not exist), writes `bytes`, gives it `mode` (and
  // `owner` when set), fsyncs and closes it.
  void writeNewFile(const std::string& path, std::span<const std::uint8_t> bytes, mode_t mode,
                    const std::optional<FileStatus>& owner, LocationSubject subject) {
    Descriptor descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL, 0600, subject);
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
  std::string path_;
  LocationUnit unit_;
  Descriptor directory_;
};

bool contains(const std::set<std::string>& entries, const std::string& name) {
  return entries.count(name) != 0;
}

bool takenIgnoringCase(const std::set<std::string>& entries, const std::string& name) {
  return std::any_of(entries.begin(), entries.end(),
                     [&](const std::string& entry) { return equalsIgnoringCase(entry, name); });
}

bool matchesAny(const std::string& entry, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return equalsIgnoringCase(entry, p); });
}

// --- Undo: steps 3 and 2 backwards; also recovery's way back. ---

void undoRun(FileSystem& fileSystem, const std::string& path, const Journal& journal) {
  DirectoryWork work(fileSystem, path, LocationUnit::kCommitUndo);
  const std::set<std::string> entries = work.list(path, LocationSubject::kDirectory);
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    if (contains(entries, install.temporary)) {
      work.check(fileSystem.unlink(work.pathOf(install.temporary)), installedFileSubject(i),
                 LocationOperation::kUnlink);
    }
  }
  if (contains(entries, journal.staging)) {
    const std::set<std::string> kept =
        work.list(work.pathOf(journal.staging), LocationSubject::kBackupFolder);
    for (const JournalFile& aside : journal.aside) {
      if (!contains(kept, aside.name)) continue;
      work.check(fileSystem.rename(work.pathOf(journal.staging, aside.name),
                                   work.pathOf(aside.name), false),
                 LocationSubject::kMovedAside, LocationOperation::kRename);
    }
    for (std::size_t i = 0; i < journal.installs.size(); ++i) {
      const JournalInstall& install = journal.installs[i];
      if (!install.old || !contains(kept, install.name)) continue;
      work.check(fileSystem.unlink(work.pathOf(journal.staging, install.name)),
                 installedFileSubject(i), LocationOperation::kUnlink);
    }
    for (const JournalFile& added : journal.added) {
      if (!contains(kept, added.name)) continue;
      work.check(fileSystem.unlink(work.pathOf(journal.staging, added.name)),
                 LocationSubject::kBackupFile, LocationOperation::kUnlink);
    }
    // Both directories are synced before S goes, so that the moves back out
    // of it are durable before its removal can be.
    work.syncFolder(journal.staging);
    work.syncDirectory();
    work.check(fileSystem.removeDirectory(work.pathOf(journal.staging)),
               LocationSubject::kBackupFolder, LocationOperation::kRemoveDirectory);
  }
  work.syncDirectory();
  if (contains(entries, std::string(kJournalName))) work.removeJournal();
}

// --- Finish: step 5; also recovery's way forward. Returns B's name. ---

std::string finishRun(FileSystem& fileSystem, const std::string& path, const Journal& journal) {
  DirectoryWork work(fileSystem, path, LocationUnit::kCommitFinish);
  const std::set<std::string> entries = work.list(path, LocationSubject::kDirectory);
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    if (!contains(entries, install.temporary)) continue;
    work.check(fileSystem.rename(work.pathOf(install.temporary), work.pathOf(install.name), true),
               installedFileSubject(i), LocationOperation::kRename);
  }
  std::string backup = journal.backup;
  if (contains(entries, journal.staging)) {
    // B was free when the commit began and the lock keeps other runs away;
    // should someone have made a folder of that name since, the next free
    // suffix serves.
    int error = fileSystem.rename(work.pathOf(journal.staging), work.pathOf(backup), false);
    for (int suffix = 2; (error == EEXIST || error == ENOTEMPTY) && suffix < 100; ++suffix) {
      backup = journal.backup + "-" + std::to_string(suffix);
      error = fileSystem.rename(work.pathOf(journal.staging), work.pathOf(backup), false);
    }
    work.check(error, LocationSubject::kBackupFolder, LocationOperation::kRename);
  }
  for (const JournalFile& discarded : journal.discarded) {
    if (!contains(entries, discarded.name)) continue;
    work.check(fileSystem.unlink(work.pathOf(discarded.name)), LocationSubject::kDiscarded,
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
  Commit(FileSystem& fileSystem, const std::string& path, const CommitRequest& request,
         std::time_t now)
      : fileSystem_(fileSystem),
        path_(path),
        request_(request),
        now_(now),
        work_(fileSystem, path, LocationUnit::kCommitPrepare) {}

  std::string run() {
    try {
      plan();
      writeJournal();
      prepare();
      commitPoint();
    } catch (const IoError& cause) {
      if (!journalCreated_) throw CommitUndone{cause};
      try {
        undoRun(fileSystem_, path_, journal_);
      } catch (const IoError&) {
        throw cause;
      }
      throw CommitUndone{cause};
    }
    return finishRun(fileSystem_, path_, journal_);
  }

 private:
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
    const std::set<std::string> entries = work_.list(path_, LocationSubject::kDirectory);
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
        const Outcome<FileStatus> status = fileSystem_.statusOf(path_ + install.name);
        work_.check(status.error, installedFileSubject(i), LocationOperation::kStatus);
        if (!status.value.regular) work_.badContents(installedFileSubject(i));
        planned.old = status.value;
        const std::optional<Fingerprint> old =
            install.currentContents
                ? fingerprintOf(*install.currentContents)
                : work_.fingerprint(path_ + install.name, installedFileSubject(i));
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
      const Outcome<FileStatus> status = fileSystem_.statusOf(path_ + entry);
      work_.check(status.error, subject, LocationOperation::kStatus);
      if (!status.value.regular) continue;
      const std::optional<Fingerprint> print = work_.fingerprint(path_ + entry, subject);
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
    journalFile_ = work_.open(path_ + std::string(kJournalName), O_RDWR | O_CREAT | O_EXCL, 0600,
                              LocationSubject::kJournal);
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
    const std::string& staging = journal_.staging;
    work_.check(fileSystem_.makeDirectory(path_ + staging, kFolderMode),
                LocationSubject::kBackupFolder, LocationOperation::kMakeDirectory);
    // S's own entry is made durable before anything is put into it.
    work_.syncDirectory();
    const bool root = processIsSuperuser();
    bool copying = false;
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      const PlannedInstall& planned = planned_[i];
      if (!planned.old) continue;
      const std::string& name = planned.request->name;
      const LocationSubject subject = installedFileSubject(i);
      if (!copying) {
        const int linked = fileSystem_.link(path_ + name, work_.pathOf(staging, name));
        if (linked == 0) continue;
        if (!hardLinksUnsupported(linked)) work_.check(linked, subject, LocationOperation::kLink);
        copying = true;
      }
      std::vector<std::uint8_t> read;
      std::span<const std::uint8_t> old;
      if (planned.request->currentContents) {
        old = *planned.request->currentContents;
      } else {
        read = work_.readWhole(path_ + name, subject);
        old = read;
      }
      work_.writeNewFile(work_.pathOf(staging, name), old, planned.old->mode,
                         root ? planned.old : std::nullopt, subject);
    }
    writeBackupFiles(root);
    for (std::size_t i = 0; i < planned_.size(); ++i) {
      const PlannedInstall& planned = planned_[i];
      const mode_t mode = planned.old ? planned.old->mode : planned.request->modeWhenNew;
      work_.writeNewFile(path_ + journal_.installs[i].temporary, planned.request->contents, mode,
                         root ? planned.old : std::nullopt, installedFileSubject(i));
    }
    for (const JournalFile& aside : journal_.aside) {
      work_.check(fileSystem_.rename(path_ + aside.name, work_.pathOf(staging, aside.name), false),
                  LocationSubject::kMovedAside, LocationOperation::kRename);
    }
    work_.syncFolder(staging);
    work_.syncDirectory();
  }

  // The added files take after the first file backed up, so a report of
  // the names is no more open to others than the names themselves.
  void writeBackupFiles(bool root) {
    std::optional<FileStatus> like;
    for (const PlannedInstall& planned : planned_) {
      if (planned.old) {
        like = planned.old;
        break;
      }
    }
    const mode_t mode = like ? static_cast<mode_t>(like->mode & 0666) : 0644;
    for (const BackupFile& file : request_.backupFiles) {
      work_.writeNewFile(work_.pathOf(journal_.staging, file.name), file.contents, mode,
                         root ? like : std::nullopt, LocationSubject::kBackupFile);
    }
  }

  void commitPoint() {
    const std::span<const std::uint8_t> record(
        reinterpret_cast<const std::uint8_t*>(kCommitRecord.data()), kCommitRecord.size());
    work_.check(writeAll(fileSystem_, journalFile_.get(), record, journalBody_),
                LocationSubject::kJournal, LocationOperation::kWrite);
    work_.check(fileSystem_.sync(journalFile_.get()), LocationSubject::kJournal,
                LocationOperation::kSync);
    work_.close(journalFile_, LocationSubject::kJournal);
  }

  FileSystem& fileSystem_;
  const std::string& path_;
  const CommitRequest& request_;
  std::time_t now_;
  DirectoryWork work_;
  Journal journal_;
  std::vector<PlannedInstall> planned_;
  Descriptor journalFile_;
  std::size_t journalBody_ = 0;
  bool journalCreated_ = false;
};

// Size and CRC of what an install's temporary file (or, once renamed, the
// installed file) must hold.
Fingerprint newFingerprint(const JournalInstall& install) {
  return {install.newSize, install.newCrc};
}

}  // namespace

std::string backupFolderName(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string(kBackupPrefix) + stamp;
}

std::string commitFiles(FileSystem& fileSystem, const std::string& path,
                        const CommitRequest& request, std::time_t now) {
  return Commit(fileSystem, path, request, now).run();
}

CommitRequest dataFilesRequest(const DataFileNames& names, const DataFiles& oldFiles,
                               const DataFiles& newFiles,
                               const std::vector<BackupFile>& backupFiles) {
  CommitRequest request;
  request.installs = {
      {names.name2, newFiles.names, std::span<const std::uint8_t>(oldFiles.names)},
      {names.indiv2, newFiles.individuals, std::span<const std::uint8_t>(oldFiles.individuals)},
      {names.marr2, newFiles.marriages, std::span<const std::uint8_t>(oldFiles.marriages)},
  };
  request.moveAside = {"alpha.dat"};
  request.discard = {"name2.tmp"};
  request.backupFiles = backupFiles;
  return request;
}

std::string commitDataFiles(const DataDirectory& directory, const DataFiles& oldFiles,
                            const DataFiles& newFiles, const std::vector<BackupFile>& backupFiles,
                            std::time_t now) {
  if (directory.access() == DirectoryAccess::kReadOnly) {
    throw std::logic_error("a directory held for reading only is never changed");
  }
  return commitFiles(directory.fileSystem(), directory.path(),
                     dataFilesRequest(directory.names(), oldFiles, newFiles, backupFiles), now);
}

bool interruptedRunPending(FileSystem& fileSystem, const std::string& path) {
  const Outcome<FileStatus> journal =
      fileSystem.statusOf(directoryPrefix(path) + std::string(kJournalName));
  return journal.error != ENOENT && journal.error != ENOTDIR;
}

RecoveryOutcome recoverInterruptedRun(const std::string& path) {
  return recoverInterruptedRun(processFileSystem(), path);
}

RecoveryOutcome recoverInterruptedRun(FileSystem& fileSystem, const std::string& givenPath) {
  const std::string path = directoryPrefix(givenPath);
  DirectoryWork work(fileSystem, path, LocationUnit::kRecovery);
  OpenedFile directory = openFile(fileSystem, path, O_RDONLY | O_DIRECTORY);
  if (directory.error != 0) return RecoveryOutcome::kNothingToDo;
  if (fileSystem.lockExclusive(directory.descriptor.get()) == EWOULDBLOCK) {
    return RecoveryOutcome::kNothingToDo;
  }

  OpenedFile journalFile = openFile(fileSystem, work.pathOf(std::string(kJournalName)), O_RDONLY);
  if (journalFile.error == ENOENT) return RecoveryOutcome::kNothingToDo;
  work.check(journalFile.error, LocationSubject::kJournal, LocationOperation::kOpen);
  const Outcome<FileStatus> status = fileSystem.status(journalFile.descriptor.get());
  work.check(status.error, LocationSubject::kJournal, LocationOperation::kStatus);
  std::vector<std::uint8_t> bytes;
  work.check(readAll(fileSystem, journalFile.descriptor.get(), status.value.size, bytes),
             LocationSubject::kJournal, LocationOperation::kRead);
  work.close(journalFile.descriptor, LocationSubject::kJournal);

  const std::optional<DecodedJournal> decoded =
      decodeJournal(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!decoded) {
    // Torn while it was written: the commit had done nothing else yet.
    work.syncDirectory();
    work.removeJournal();
    return RecoveryOutcome::kUndone;
  }
  const Journal& journal = decoded->journal;
  if (!decoded->committed) {
    undoRun(fileSystem, path, journal);
    return RecoveryOutcome::kUndone;
  }

  // Committed: every new file must be there, under its temporary name or
  // already under its own, with the contents the journal names.
  const std::set<std::string> entries = work.list(path, LocationSubject::kDirectory);
  bool complete = true;
  bool anyInstalled = false;
  for (std::size_t i = 0; i < journal.installs.size(); ++i) {
    const JournalInstall& install = journal.installs[i];
    const LocationSubject subject = installedFileSubject(i);
    if (contains(entries, install.temporary)) {
      const std::optional<Fingerprint> print =
          work.fingerprint(work.pathOf(install.temporary), subject);
      if (!print || !(*print == newFingerprint(install))) complete = false;
    } else {
      const std::optional<Fingerprint> print = work.fingerprint(work.pathOf(install.name), subject);
      if (!print || !(*print == newFingerprint(install))) {
        complete = false;
      } else if (!install.old ||
                 !(Fingerprint{install.old->size, install.old->crc} == newFingerprint(install))) {
        // A file whose new contents equal its old ones proves nothing.
        anyInstalled = true;
      }
    }
  }
  if (complete) {
    finishRun(fileSystem, path, journal);
    return RecoveryOutcome::kCompleted;
  }
  if (!anyInstalled) {
    // An undo after a failed commit record was cut short: the old files
    // never left their places.
    undoRun(fileSystem, path, journal);
    return RecoveryOutcome::kUndone;
  }
  work.badContents(LocationSubject::kJournal);
}

}  // namespace treskavine
