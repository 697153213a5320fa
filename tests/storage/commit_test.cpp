/*
 * Runs whole commits and recoveries in temporary directories and compares the tree left behind
 * with the scenario's `before` or `after`. Faults come from small file systems that forward to the
 * real one and interfere with chosen calls, so the code under test takes its normal path up to
 * that call. A commit may end in success, in CommitUndone with the old files in place, or in an
 * error that leaves a journal. In the last case recovery is run through the plain file system, as
 * the next start would do. Other tests write journals by hand to reach states that a commit does
 * not readily produce.
 */
#include "storage/commit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "storage/commit_scenario.h"
#include "storage/crc32.h"
#include "storage/journal.h"
#include "storage/storage_test_support.h"

namespace treskavine {
namespace {

using testing::CommitScenario;
using testing::describeDifference;
using testing::ForwardingFileSystem;
using testing::NoHardLinksFileSystem;
using testing::snapshotTree;
using testing::TempDirectory;
using testing::Tree;
using testing::TreeEntry;
using testing::writeFile;

// Two names with the same inode are one file, which is how a test tells a hard link from a copy
// with equal bytes and mode.
ino_t inodeOf(const std::string& path) {
  struct stat s;
  EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
  return s.st_ino;
}

TEST(BackupFolderName, IsTheLocalDateAndTime) {
  const CommitScenario scenario;
  EXPECT_EQ(backupFolderName(scenario.now), "treskavine-backup-20240305-060708");
}

TEST(CommitDataFiles, ReplacesTheFilesAndKeepsTheOldOnesInTheBackupFolder) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  // Taken before the commit, because afterwards this name leads to the new file and the old inode
  // is found only in the backup folder.
  const ino_t oldNameInode = inodeOf(scratch.path() + "NAME2.DAT");
  PosixFileSystem posix;
  ProbeOutcome probe = probeDataDirectory(posix, scratch.path());
  ASSERT_EQ(probe.result, ProbeResult::kFound);
  // The fingerprints passed to the commit come from what was read through the probed directory,
  // not from the scenario, so this test goes through reading as well as writing.
  const DataFiles oldFiles = readDataFiles(*probe.directory);

  const std::string backup =
      commitDataFiles(*probe.directory, fingerprintsOf(oldFiles), scenario.newFiles,
                      scenario.backupFiles(), scenario.now);

  EXPECT_EQ(backup, scenario.backup);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree, scenario.after) << describeDifference(scenario.after, tree);
  // Hard links: the backup is the old file itself, not a copy.
  EXPECT_EQ(inodeOf(scratch.path() + backup + "/NAME2.DAT"), oldNameInode);
}

TEST(CommitDataFiles, CopiesTheOldFilesWhereTheFileSystemHasNoHardLinks) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  PosixFileSystem posix;
  NoHardLinksFileSystem fs(posix);
  EXPECT_EQ(scenario.commit(fs, scratch.path()), scenario.backup);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree, scenario.after) << describeDifference(scenario.after, tree);
}

// Another program writes to INDIV2.DAT while the commit works: just before
// the commit opens it to read (for the copy into the backup folder, or for
// the check before the commit point), and it puts the old bytes back as
// soon as the commit creates a file of that name (the copy). A copy of the
// changed bytes must not become the backup of a file the commit then
// replaces; with or without hard links the commit is undone, naming the
// file, and the other program's change is kept.
TEST(CommitDataFiles, AnOldFileChangedWhileTheCommitWorksUndoesIt) {
  class WrittenMeanwhile final : public ForwardingFileSystem {
   public:
    WrittenMeanwhile(FileSystem& base, std::string path, std::vector<std::uint8_t> old)
        : ForwardingFileSystem(base), path_(std::move(path)), old_(std::move(old)) {}
    Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
      // O_RDONLY is zero on Linux and cannot be tested as a bit, so the access mode is masked out
      // and compared. The flag limits the change to the first such open.
      if (name == "INDIV2.DAT" && (flags & O_ACCMODE) == O_RDONLY && !written_) {
        std::vector<std::uint8_t> changed = old_;
        // Flipping one bit of the last byte keeps the file's size, so a check of the size alone
        // would miss the change.
        changed.back() ^= 0x20;
        writeFile(path_, changed, 0600);
        written_ = true;
      }
      // The real open comes before the old bytes are put back, so the copy already exists when its
      // source looks unchanged again.
      const Outcome<int> opened = ForwardingFileSystem::openAt(directory, name, flags, mode);
      if (name == "INDIV2.DAT" && (flags & O_CREAT) != 0 && written_) writeFile(path_, old_, 0600);
      return opened;
    }

   private:
    std::string path_;
    std::vector<std::uint8_t> old_;
    bool written_ = false;
  };
  for (const bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "hard links" : "no hard links");
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    PosixFileSystem posix;
    NoHardLinksFileSystem noLinks(posix);
    // The two objects have different types, so one branch is cast to the common base to give the
    // conditional a single reference type.
    WrittenMeanwhile writer(hardLinks ? static_cast<FileSystem&>(posix) : noLinks,
                            scratch.path() + "INDIV2.DAT", scenario.oldFiles.individuals);
    try {
      scenario.commit(writer, scratch.path());
      ADD_FAILURE() << "the commit went on";
    } catch (const CommitUndone& undone) {
      EXPECT_EQ(undone.changedFile, "INDIV2.DAT");
    }
    const Tree tree = snapshotTree(scratch.path());
    Tree expected = scenario.before;
    // The changed byte is expected in both passes. Creating a file named INDIV2.DAT after the
    // change would put the old bytes back, so this comparison also requires the commit to notice
    // the change before it starts the copy.
    expected["INDIV2.DAT"].bytes.back() ^= 0x20;
    EXPECT_EQ(tree, expected) << describeDifference(expected, tree);
  }
}

TEST(CommitDataFiles, NamesTheBackupFolderWithTheNextFreeSuffix) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  ASSERT_EQ(::mkdir((scratch.path() + scenario.backup).c_str(), 0755), 0);
  // Here only the staging name with suffix -2 is taken, not the final name. It must still rule out
  // -2, or the commit would run into a folder it did not make. The plain name is taken too, which
  // leaves -3.
  ASSERT_EQ(::mkdir((scratch.path() + scenario.backup + "-2.partial").c_str(), 0755), 0);
  PosixFileSystem posix;
  EXPECT_EQ(scenario.commit(posix, scratch.path()), scenario.backup + "-3");
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree.count(scenario.backup + "-3/ALPHA.DAT"), 1u);
  // The leftover staging folder must not have been renamed into a finished backup.
  EXPECT_EQ(tree.count(scenario.backup + "-2"), 0u);
}

TEST(CommitDataFiles, KeepsTheOwnerOfTheOldFilesWhenRunningAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  // Both passes are needed: with hard links the backup keeps its owner because it is the old file,
  // while a copied backup, like the newly installed file in either pass, must be given the owner
  // explicitly.
  for (const bool hardLinks : {true, false}) {
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    ASSERT_EQ(::chown((scratch.path() + "INDIV2.DAT").c_str(), 1234, 5678), 0);
    PosixFileSystem posix;
    NoHardLinksFileSystem noLinks(posix);
    FileSystem& fs = hardLinks ? static_cast<FileSystem&>(posix) : noLinks;
    const std::string backup = scenario.commit(fs, scratch.path());
    for (const std::string& path :
         {scratch.path() + "INDIV2.DAT", scratch.path() + backup + "/INDIV2.DAT"}) {
      struct stat s;
      ASSERT_EQ(::stat(path.c_str(), &s), 0);
      EXPECT_EQ(s.st_uid, 1234u) << path;
      EXPECT_EQ(s.st_gid, 5678u) << path;
      // The mask drops the file type bits from st_mode and keeps the permission, set-id and sticky
      // bits.
      EXPECT_EQ(s.st_mode & 07777, 0600u) << path;
    }
  }
}

// What the run makes anew, as root, belongs to the data directory's owner:
// the backup folder, the change report (never writable by others) and a
// file put in the place of none (a restored ALPHA.DAT).
TEST(CommitDataFiles, GivesWhatItMakesToTheOwnerOfTheDataDirectoryWhenRunningAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  ASSERT_EQ(::chown(scratch.path().c_str(), 1234, 5678), 0);
  // The change report takes its permission bits from NAME2.DAT, so 0666 here puts the removal of
  // write permission to the test: the report is expected with 0644.
  ASSERT_EQ(::chmod((scratch.path() + "NAME2.DAT").c_str(), 0666), 0);
  // An owner other than the directory's shows that a replaced file keeps its own owner and does
  // not take the directory's.
  ASSERT_EQ(::chown((scratch.path() + "INDIV2.DAT").c_str(), 4321, 8765), 0);
  CommitRequest request = scenario.request();
  const std::vector<std::uint8_t> index = {'i', 'n', 'd', 'e', 'x'};
  // With no old file recorded, the installed file has no owner or mode to inherit. It must take
  // the directory's owner and the 0640 given here, even though the scenario's own ALPHA.DAT is
  // moved aside in the same commit.
  request.installs.push_back({"ALPHA.DAT", index, std::nullopt, 0640});
  PosixFileSystem posix;
  const std::string backup = commitFiles(posix, scratch.path(), request, scenario.now);
  static const struct {
    const char* entry;
    uid_t owner;
    gid_t group;
    mode_t mode;  // 0: not compared
  } expected[] = {
      {"", 1234, 5678, 0},
      {"INDIV2.DAT", 4321, 8765, 0600},
      {"NAME2.DAT", 0, 0, 0666},
      {"ALPHA.DAT", 1234, 5678, 0640},
  };
  for (const auto& e : expected) {
    struct stat s;
    ASSERT_EQ(::stat((scratch.path() + e.entry).c_str(), &s), 0) << e.entry;
    EXPECT_EQ(s.st_uid, e.owner) << e.entry;
    EXPECT_EQ(s.st_gid, e.group) << e.entry;
    if (e.mode != 0) {
      EXPECT_EQ(s.st_mode & 07777, e.mode) << e.entry;
    }
  }
  for (const char* entry : {"", "/changes.txt"}) {
    struct stat s;
    ASSERT_EQ(::stat((scratch.path() + backup + entry).c_str(), &s), 0) << entry;
    EXPECT_EQ(s.st_uid, 1234u) << entry;
    EXPECT_EQ(s.st_gid, 5678u) << entry;
    // The folder's mode depends on the umask of the process, so only the report's mode is
    // compared.
    if (*entry != '\0') {
      EXPECT_EQ(s.st_mode & 07777, 0644u) << entry;
    }
  }
}

// EIO is a read fault (161) where the file layer only reads, the open of a
// file for reading included, and a write fault (160) where it writes.
TEST(CommitDataFiles, AnInputOutputErrorIsAReadOrAWriteFaultAsTheOperationIs) {
  class FailingOnce final : public ForwardingFileSystem {
   public:
    FailingOnce(FileSystem& base, bool readOnlyOpen)
        : ForwardingFileSystem(base), readOnlyOpen_(readOnlyOpen) {}
    Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
      // The fault does not wear off: each read-only open of ALPHA.DAT fails, during the undo too.
      // The old tree can therefore come back only if the undo needs no such open.
      if (readOnlyOpen_ && name == "ALPHA.DAT" && (flags & O_ACCMODE) == O_RDONLY) {
        return {-1, EIO};
      }
      return ForwardingFileSystem::openAt(directory, name, flags, mode);
    }
    Outcome<std::size_t> writeAt(int fd, std::span<const std::uint8_t> data,
                                 std::uint64_t offset) override {
      // In the other pass each write fails, so the undo has to get by without writing any file
      // contents.
      if (!readOnlyOpen_) return {0, EIO};
      return ForwardingFileSystem::writeAt(fd, data, offset);
    }

   private:
    bool readOnlyOpen_;
  };
  for (const bool readOnlyOpen : {true, false}) {
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    PosixFileSystem posix;
    FailingOnce failing(posix, readOnlyOpen);
    try {
      scenario.commit(failing, scratch.path());
      ADD_FAILURE() << "the commit went on";
    } catch (const CommitUndone& undone) {
      // Both passes inject the same EIO, so the differing numbers can come only from the kind of
      // operation that failed.
      EXPECT_EQ(undone.cause.number, readOnlyOpen ? kErrorReadFault : kErrorWriteFault);
    }
    EXPECT_EQ(snapshotTree(scratch.path()), scenario.before);
  }
}

// A link planted under the staging folder's name between the plan and the
// mkdir (to another family's folder): the mkdir fails, and the undo touches
// nothing of what the link leads to, nor the link itself.
TEST(CommitDataFiles, AFailedUndoTouchesOnlyWhatTheCommitMade) {
  class PlantingLink final : public ForwardingFileSystem {
   public:
    PlantingLink(FileSystem& base, std::string target)
        : ForwardingFileSystem(base), target_(std::move(target)) {}
    int makeDirectoryAt(int directory, const std::string& name, mode_t mode) override {
      // On Linux this path leads to the directory open under that descriptor, so the link lands
      // exactly where the mkdir will look, without the class knowing the directory's path.
      const std::string link = "/proc/self/fd/" + std::to_string(directory) + "/" + name;
      if (::symlink(target_.c_str(), link.c_str()) != 0) return errno;
      // mkdir does not follow a link in the last part of its path. It fails with EEXIST, even
      // though the link leads to a real directory.
      return ForwardingFileSystem::makeDirectoryAt(directory, name, mode);
    }

   private:
    std::string target_;
  };
  TempDirectory scratch;
  const std::string dir = scratch.path() + "paf/";
  const std::string other = scratch.path() + "other/";
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  const CommitScenario scenario;
  scenario.lay(dir);
  scenario.lay(other);
  // The other folder holds what an undo would remove from the staging
  // folder: links of the data files, ALPHA.DAT, a change report.
  writeFile(other + "changes.txt", scenario.report);
  const Tree otherBefore = snapshotTree(other);
  PosixFileSystem posix;
  PlantingLink planting(posix, other);
  EXPECT_THROW(scenario.commit(planting, dir), CommitUndone);
  EXPECT_EQ(snapshotTree(other), otherBefore)
      << describeDifference(otherBefore, snapshotTree(other));
  Tree expected = scenario.before;
  const Tree after = snapshotTree(dir);
  // The link's entry is taken from the result itself, so the way a snapshot records a link does
  // not matter. If the link is gone, the default entry adds a name that `after` lacks, and the
  // comparison fails.
  expected[scenario.backup + ".partial"] = after.count(scenario.backup + ".partial")
                                               ? after.at(scenario.backup + ".partial")
                                               : TreeEntry{};
  EXPECT_EQ(after, expected) << describeDifference(expected, after);
}

TEST(CommitDataFiles, WritesFilesLargerThanOneTransferWhole) {
  TempDirectory scratch;
  const CommitScenario scenario(150'000);  // 3 MiB of names
  scenario.lay(scratch.path());
  PosixFileSystem posix;
  // Without hard links the large old files must be copied as well, so long transfers are tested
  // for the backup and for the new files.
  NoHardLinksFileSystem fs(posix);
  scenario.commit(fs, scratch.path());
  const Tree tree = snapshotTree(scratch.path());
  // EXPECT_TRUE is used in place of EXPECT_EQ because the latter would print both trees, megabytes
  // of bytes, on a failure.
  EXPECT_TRUE(tree == scenario.after) << describeDifference(scenario.after, tree);
}

TEST(CommitFiles, RefusesBackupFileNamesThatMeetOthersBeforeDoingAnything) {
  static const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"NAME2.DAT", "an installed file's, which the folder receives"},
      {"Indiv2.Dat", "an installed file's in another letter case"},
      {"alpha.dat", "the entry moved aside into the folder"},
      {"CHANGES.TXT", "another added file's"},
      {"my changes.txt", "a blank would break the journal's line"},
      {"../changes.txt", "outside the folder"},
      {"", "empty"},
  };
  for (const auto& c : cases) {
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    CommitRequest request = scenario.request();
    // The request already holds changes.txt, so each name here is a second added file. This is
    // what makes CHANGES.TXT a clash that differs only in letter case.
    request.backupFiles.push_back({c.name, scenario.report});
    PosixFileSystem posix;
    EXPECT_THROW(commitFiles(posix, scratch.path(), request, scenario.now), std::invalid_argument)
        << c.name << ": " << c.why;
    // The refusal must come before the first change on disk, so no journal or staging folder may
    // be left either.
    EXPECT_EQ(snapshotTree(scratch.path()), scenario.before) << c.name;
  }
}

// Fails to create the file whose name ends in `suffix` with `error`.
class RefusingFileSystem final : public ForwardingFileSystem {
 public:
  RefusingFileSystem(FileSystem& base, std::string suffix, int error, bool alsoUnlink = false)
      : ForwardingFileSystem(base),
        suffix_(std::move(suffix)),
        error_(error),
        alsoUnlink_(alsoUnlink) {}
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    // The suffix can tell a new file under its temporary name from a backup copy: new-INDIV2.DAT
    // matches treskavine-new-INDIV2.DAT but not plain INDIV2.DAT. Opens that do not create are let
    // through.
    if ((flags & O_CREAT) != 0 && name.ends_with(suffix_)) return {-1, error_};
    return ForwardingFileSystem::openAt(directory, name, flags, mode);
  }
  int unlinkAt(int directory, const std::string& name) override {
    // With this flag each unlink fails, whatever the name, so an undo cannot take back the files
    // it has to remove.
    if (alsoUnlink_) return error_;
    return ForwardingFileSystem::unlinkAt(directory, name);
  }

 private:
  std::string suffix_;
  int error_;
  bool alsoUnlink_;
};

TEST(CommitDataFiles, AFailureIsUndoneAndReportedWithItsCause) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  PosixFileSystem posix;
  // Unlinking still works here, so the undo can finish and the commit may report the failure as
  // undone.
  RefusingFileSystem fs(posix, "new-INDIV2.DAT", ENOSPC);
  try {
    scenario.commit(fs, scratch.path());
    FAIL() << "the commit succeeded";
  } catch (const CommitUndone& undone) {
    EXPECT_EQ(undone.cause.number, kErrorWriteFailed);
    EXPECT_EQ(undone.cause.location, 0x0003'0202u);
  }
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree, scenario.before) << describeDifference(scenario.before, tree);
}

TEST(CommitDataFiles, AFailedUndoLeavesTheJournalForTheNextStart) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  PosixFileSystem posix;
  RefusingFileSystem fs(posix, "new-marr2.dat", EIO, true);
  try {
    scenario.commit(fs, scratch.path());
    FAIL() << "the commit succeeded";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number, kErrorWriteFault);
    EXPECT_EQ(error.location, 0x0003'0302u);
  }
  // The journal is the only record of what remains to be undone, so it must outlast the failed
  // undo.
  EXPECT_EQ(snapshotTree(scratch.path()).count(std::string(kJournalName)), 1u);
  // The plain file system is used here, as if the fault had passed by the next start.
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kUndone);
  const Tree tree = snapshotTree(scratch.path());
  EXPECT_EQ(tree, scenario.before) << describeDifference(scenario.before, tree);
}

// Throws std::bad_alloc, as an allocation that the memory cannot serve, at
// the first creation (or, with `atRename`, the first rename) of the file
// whose name ends in `suffix`.
class MemoryExhaustingFileSystem final : public ForwardingFileSystem {
 public:
  MemoryExhaustingFileSystem(FileSystem& base, std::string suffix, bool atRename)
      : ForwardingFileSystem(base), suffix_(std::move(suffix)), atRename_(atRename) {}
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    if (!atRename_ && (flags & O_CREAT) != 0 && name.ends_with(suffix_)) exhaust();
    return ForwardingFileSystem::openAt(directory, name, flags, mode);
  }
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override {
    // The name being renamed from is tested, because the temporary name with its prefix exists
    // only on that side.
    if (atRename_ && from.ends_with(suffix_)) exhaust();
    return ForwardingFileSystem::renameAt(fromDirectory, from, toDirectory, to, replace);
  }

 private:
  void exhaust() {
    // The exception is thrown once only, and the flag is set before the throw, so an undo that
    // meets the same name again is not disturbed.
    if (exhausted_) return;
    exhausted_ = true;
    throw std::bad_alloc();
  }

  std::string suffix_;
  bool atRename_;
  bool exhausted_ = false;
};

// Memory that runs out in the commit is a failure as any other: before the
// commit point the old files stay, after it the next start finishes.
TEST(CommitDataFiles, MemoryThatRunsOutIsUndoneBeforeTheCommitPointAndLeftToFinishAfterIt) {
  {
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    PosixFileSystem posix;
    // The new files are created before the commit point, so running out of memory here must bring
    // the old set back.
    MemoryExhaustingFileSystem fs(posix, "new-INDIV2.DAT", false);
    try {
      scenario.commit(fs, scratch.path());
      FAIL() << "the commit succeeded";
    } catch (const CommitUndone& undone) {
      EXPECT_EQ(undone.cause.number, kErrorGeneralFailure);
      EXPECT_EQ(undone.cause.location, 0x0003'0011u);
    }
    const Tree tree = snapshotTree(scratch.path());
    EXPECT_EQ(tree, scenario.before) << describeDifference(scenario.before, tree);
  }
  {
    TempDirectory scratch;
    const CommitScenario scenario;
    scenario.lay(scratch.path());
    PosixFileSystem posix;
    // Renaming a new file into place happens only after the commit point. The old set is then no
    // longer an acceptable result, and the error must say that the commit stands.
    MemoryExhaustingFileSystem fs(posix, "new-marr2.dat", true);
    try {
      scenario.commit(fs, scratch.path());
      FAIL() << "the commit succeeded";
    } catch (const CommitUnfinished& unfinished) {
      EXPECT_TRUE(unfinished.committed);
      EXPECT_EQ(unfinished.number, kErrorGeneralFailure);
    }
    // Recovery must go forward here: kCompleted and the new set, where a failure before the commit
    // point would give the old set.
    EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kCompleted);
    const Tree tree = snapshotTree(scratch.path());
    EXPECT_EQ(tree, scenario.after) << describeDifference(scenario.after, tree);
  }
}

TEST(RecoverInterruptedRun, DoesNothingWithoutAJournalWhateverElseLiesThere) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  // The name is one that a run gives its own temporary file, yet without a journal nothing shows
  // that a run left it, so it must stay.
  writeFile(scratch.path() + "treskavine-new-NAME2.DAT", scenario.newFiles.names);
  const Tree before = snapshotTree(scratch.path());
  PosixFileSystem posix;
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kNothingToDo);
  EXPECT_EQ(snapshotTree(scratch.path()), before);
  // A directory that does not exist counts as nothing to recover. An exception here would fail the
  // test.
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path() + "absent/"),
            RecoveryOutcome::kNothingToDo);
}

TEST(RecoverInterruptedRun, RemovesATornJournal) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  Journal journal;
  journal.staging = scenario.backup + ".partial";
  journal.backup = scenario.backup;
  const std::string text = encodeJournal(journal);
  // Leaving out the last three bytes stands for a journal whose writing was cut off. The
  // scenario's files are untouched at that point, so removing the journal is all the undo has to
  // do.
  writeFile(scratch.path() + std::string(kJournalName),
            std::vector<std::uint8_t>(text.begin(), text.end() - 3));
  PosixFileSystem posix;
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kUndone);
  EXPECT_EQ(snapshotTree(scratch.path()), scenario.before);
}

// A committed journal for the scenario whose temporary files the test lays.
std::string committedJournal(const CommitScenario& scenario) {
  Journal journal;
  journal.staging = scenario.backup + ".partial";
  journal.backup = scenario.backup;
  // Only two of the three data files are listed. That is enough for a state in which one is
  // installed and the other is not, and marr2.dat stays outside the run.
  const std::pair<std::string, const std::vector<std::uint8_t>*> files[] = {
      {"NAME2.DAT", &scenario.newFiles.names}, {"INDIV2.DAT", &scenario.newFiles.individuals}};
  for (const auto& [name, bytes] : files) {
    // The size and checksum of the old file are recorded beside those of the new one, so recovery
    // can tell which of the two stands under the final name.
    const std::vector<std::uint8_t>& old = scenario.before.at(name).bytes;
    journal.installs.push_back({name, "treskavine-new-" + name, bytes->size(), crc32(*bytes),
                                JournalFile{name, old.size(), crc32(old)}});
  }
  // The appended record is what makes the journal a committed one; without it the same entries
  // would describe a run still before its commit point.
  return encodeJournal(journal) + std::string(kCommitRecord);
}

TEST(RecoverInterruptedRun, NeverInstallsAFileThatFailsItsChecksum) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  const std::string journal = committedJournal(scenario);
  writeFile(scratch.path() + std::string(kJournalName), {journal.begin(), journal.end()});
  std::vector<std::uint8_t> garbled = scenario.newFiles.names;
  // One flipped bit leaves the size as recorded, so only the checksum can reveal it. CRC-32
  // detects every single-bit error.
  garbled[30] ^= 1;
  writeFile(scratch.path() + "treskavine-new-NAME2.DAT", garbled);
  writeFile(scratch.path() + "treskavine-new-INDIV2.DAT", scenario.newFiles.individuals);
  PosixFileSystem posix;
  // No file has been installed yet: the run is undone, the old files stay.
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kUndone);
  // Equality with `before` also requires that the journal and both temporary files are gone,
  // including the intact one for INDIV2.DAT.
  EXPECT_EQ(snapshotTree(scratch.path()), scenario.before);
}

TEST(RecoverInterruptedRun, RefusesAMixtureItCannotFinish) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  const std::string journal = committedJournal(scenario);
  writeFile(scratch.path() + std::string(kJournalName), {journal.begin(), journal.end()});
  // NAME2.DAT already installed, the new INDIV2.DAT garbled.
  writeFile(scratch.path() + "NAME2.DAT", scenario.newFiles.names, 0640);
  std::vector<std::uint8_t> garbled = scenario.newFiles.individuals;
  garbled[5] ^= 1;
  writeFile(scratch.path() + "treskavine-new-INDIV2.DAT", garbled);
  // Taken after the mixture is laid, because the refusal must leave everything as it was, the
  // journal and the garbled file included.
  const Tree before = snapshotTree(scratch.path());
  PosixFileSystem posix;
  try {
    recoverInterruptedRun(posix, scratch.path());
    FAIL() << "recovery went on";
  } catch (const IoError& error) {
    // Neither direction is open: the new INDIV2.DAT cannot be installed, and NAME2.DAT has already
    // been replaced with no backup folder to restore it from. Recovery must therefore report an
    // error and not return an outcome.
    EXPECT_EQ(error.number, kErrorReadPastEnd);
    EXPECT_EQ(error.location, 0x0006'1010u);
  }
  EXPECT_EQ(snapshotTree(scratch.path()), before);
}

TEST(RecoverInterruptedRun, LeavesADirectoryThatALiveRunHoldsAlone) {
  TempDirectory scratch;
  const CommitScenario scenario;
  scenario.lay(scratch.path());
  Journal journal;
  journal.staging = scenario.backup + ".partial";
  journal.backup = scenario.backup;
  const std::string text = encodeJournal(journal);
  PosixFileSystem posix;
  {
    // The directory stays held for as long as this object lives, so the block sets how long the
    // other run is alive.
    const ProbeOutcome held = probeDataDirectory(posix, scratch.path());
    ASSERT_EQ(held.result, ProbeResult::kFound);
    // The journal of the live run that holds the directory.
    writeFile(scratch.path() + std::string(kJournalName), {text.begin(), text.end()});
    const Tree before = snapshotTree(scratch.path());
    EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kNothingToDo);
    EXPECT_EQ(snapshotTree(scratch.path()), before);
  }
  // The journal is the same as before and only the hold has ended, so the different outcome shows
  // that the hold alone kept recovery away.
  EXPECT_EQ(recoverInterruptedRun(posix, scratch.path()), RecoveryOutcome::kUndone);
  EXPECT_EQ(snapshotTree(scratch.path()), scenario.before);
}

}  // namespace
}  // namespace treskavine
