/*
 * Probes real scratch directories for the data files, then reads them, checking the result, names
 * and errors that each condition gives. probeDataDirectory matches the names, takes a lock and
 * tries the files for writing; when it succeeds it hands back a directory object, which keeps the
 * lock and is what readDataFiles reads from. The probe therefore comes first, and some tests
 * change the files or switch on failures between the two calls. Refusals by the system come from
 * wrappers round PosixFileSystem that return an error number in place of chosen calls, while the
 * permission and lock tests use real mode bits and forked children.
 */
#include "storage/data_directory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>

#include "storage/fault_injection.h"
#include "storage/storage_test_support.h"

namespace treskavine {
namespace {

using testing::ForwardingFileSystem;
using testing::TempDirectory;
using testing::writeFile;

// The bytes count upwards from fill and wrap after 255, so a misplaced or shifted read shows up in
// a comparison. records(2, 92, 1) gives 184 bytes, 1 to 184; records(3, 92, 20) gives 276, and
// byte 236 is 0 again.
std::vector<std::uint8_t> records(std::size_t count, std::size_t size, std::uint8_t fill) {
  std::vector<std::uint8_t> bytes(count * size);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(fill + i);
  return bytes;
}

// The name is appended as it stands, so path must end in a slash. Every file gets 184 bytes
// whatever its name; that is no whole number of 21-byte name records, yet the probe still
// succeeds, because record sizes matter only when the files are read.
void layFiles(const std::string& path, std::initializer_list<const char*> names) {
  for (const char* name : names) writeFile(path + name, records(2, 92, 1));
}

// Only INDIV2.DAT has to exist. A file that is present is reported as the directory spells it, an
// absent one by its lower-case name. The last row has the other two files but only near misses for
// INDIV2.DAT, so it is not found.
TEST(ProbeDataDirectory, MatchesTheFileNamesWithoutRegardToCase) {
  static const struct {
    std::initializer_list<const char*> entries;
    ProbeResult result;
    const char* name2;
    const char* indiv2;
    const char* marr2;
    const char* alpha;
    bool alphaPresent;
  } cases[] = {
      {{"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"},
       ProbeResult::kFound,
       "NAME2.DAT",
       "INDIV2.DAT",
       "MARR2.DAT",
       "alpha.dat",
       false},
      {{"Name2.Dat", "indiv2.dat", "mArR2.dAt", "ALPHA.DAT", "NAME2.TMP"},
       ProbeResult::kFound,
       "Name2.Dat",
       "indiv2.dat",
       "mArR2.dAt",
       "ALPHA.DAT",
       true},
      {{"INDIV2.DAT"},
       ProbeResult::kFound,
       "name2.dat",
       "INDIV2.DAT",
       "marr2.dat",
       "alpha.dat",
       false},
      {{"NAME2.DAT", "MARR2.DAT", "INDIV2.DAT.BAK", "INDIV2.DA"},
       ProbeResult::kNotFound,
       "",
       "",
       "",
       "",
       false},
  };
  for (const auto& c : cases) {
    TempDirectory scratch;
    layFiles(scratch.path(), c.entries);
    PosixFileSystem posix;
    const ProbeOutcome probe = probeDataDirectory(posix, scratch.path());
    ASSERT_EQ(probe.result, c.result) << *c.entries.begin();
    // Without a find there is no directory object to ask for names, so the empty strings in such a
    // row are never compared.
    if (c.result != ProbeResult::kFound) {
      EXPECT_EQ(probe.directory, nullptr);
      continue;
    }
    ASSERT_NE(probe.directory, nullptr);
    const DataFileNames& names = probe.directory->names();
    EXPECT_EQ(probe.directory->path(), scratch.path());
    EXPECT_EQ(names.name2, c.name2);
    EXPECT_EQ(names.indiv2, c.indiv2);
    EXPECT_EQ(names.marr2, c.marr2);
    EXPECT_EQ(names.alpha, c.alpha);
    EXPECT_EQ(names.alphaPresent, c.alphaPresent);
  }
}

// A clash in any of the four names is refused, the optional ALPHA.DAT included. The last row has
// no INDIV2.DAT at all, so a duplicate is reported ahead of a missing file.
TEST(ProbeDataDirectory, RefusesTwoEntriesThatDifferOnlyInCase) {
  static const struct {
    std::initializer_list<const char*> entries;
    const char* first;
    const char* second;
  } cases[] = {
      {{"INDIV2.DAT", "indiv2.dat", "NAME2.DAT"}, "INDIV2.DAT", "indiv2.dat"},
      {{"INDIV2.DAT", "NAME2.DAT", "name2.DAT"}, "NAME2.DAT", "name2.DAT"},
      {{"INDIV2.DAT", "ALPHA.DAT", "Alpha.dat"}, "ALPHA.DAT", "Alpha.dat"},
      {{"MARR2.DAT", "marr2.dat"}, "MARR2.DAT", "marr2.dat"},
  };
  for (const auto& c : cases) {
    TempDirectory scratch;
    layFiles(scratch.path(), c.entries);
    PosixFileSystem posix;
    const ProbeOutcome probe = probeDataDirectory(posix, scratch.path());
    ASSERT_EQ(probe.result, ProbeResult::kDuplicateName) << c.first;
    EXPECT_EQ(probe.directory, nullptr);
    // Compared as a set because the order in which a directory lists its entries is not fixed, so
    // either spelling may be the first.
    EXPECT_EQ((std::set<std::string>{probe.firstName, probe.secondName}),
              (std::set<std::string>{c.first, c.second}));
  }
}

TEST(ProbeDataDirectory, AMissingDirectoryOrADirectoryThatIsNoFolderIsNotFound) {
  TempDirectory scratch;
  PosixFileSystem posix;
  EXPECT_EQ(probeDataDirectory(posix, scratch.path() + "absent/").result, ProbeResult::kNotFound);
  writeFile(scratch.path() + "plain", records(1, 92, 0));
  EXPECT_EQ(probeDataDirectory(posix, scratch.path() + "plain/").result, ProbeResult::kNotFound);
}

// Each data file that exists is looked at, not opened and no link followed;
// the first that is no regular file gives the reason.
TEST(ProbeDataDirectory, ADataFileThatIsNoRegularFileMakesTheDirectoryUnusable) {
  // The reason names the file in capitals even where the entry is indiv2.dat. Rows that spoil
  // another file also lay a good INDIV2.DAT, so that the planted entry alone decides the result.
  static const struct {
    const char* label;
    std::function<void(const std::string&)> plant;  // given the directory's path
    const char* reason;
  } cases[] = {
      {"INDIV2.DAT a directory",
       [](const std::string& d) { ASSERT_EQ(::mkdir((d + "INDIV2.DAT").c_str(), 0755), 0); },
       "INDIV2.DAT is not a regular file"},
      {"indiv2.dat a link to a file",
       [](const std::string& d) {
         writeFile(d + "real", records(2, 92, 1));
         // The target is a good regular file, so a probe that followed the link would accept it
         // and this row would fail.
         ASSERT_EQ(::symlink((d + "real").c_str(), (d + "indiv2.dat").c_str()), 0);
       },
       "INDIV2.DAT is a link"},
      {"NAME2.DAT a FIFO",
       [](const std::string& d) {
         writeFile(d + "INDIV2.DAT", records(2, 92, 1));
         ASSERT_EQ(::mkfifo((d + "NAME2.DAT").c_str(), 0644), 0);
       },
       "NAME2.DAT is not a regular file"},
      {"MARR2.DAT a dangling link",
       [](const std::string& d) {
         writeFile(d + "INDIV2.DAT", records(2, 92, 1));
         ASSERT_EQ(::symlink("/nonexistent/MARR2.DAT", (d + "MARR2.DAT").c_str()), 0);
       },
       "MARR2.DAT is a link"},
      {"MARR2.DAT a link to a device",
       [](const std::string& d) {
         writeFile(d + "INDIV2.DAT", records(2, 92, 1));
         ASSERT_EQ(::symlink("/dev/zero", (d + "MARR2.DAT").c_str()), 0);
       },
       "MARR2.DAT is a link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDirectory scratch;
    c.plant(scratch.path());
    PosixFileSystem posix;
    const ProbeOutcome probe = probeDataDirectory(posix, scratch.path());
    EXPECT_EQ(probe.result, ProbeResult::kUnusableFile);
    EXPECT_EQ(probe.reason, c.reason);
    EXPECT_EQ(probe.directory, nullptr);
  }
}

// The probe's eighth operation is the open of INDIV2.DAT for writing, after
// the open of the directory, its lock, the look for a journal, the listing
// and a look at each data file.
TEST(ProbeDataDirectory, TellsAReadOnlyFileFromOneThatCannotBeOpened) {
  // A plan with fail strikes the eighth operation alone, so a later open for reading still
  // succeeds and the file counts as read-only. With failfrom the later operations fail too, and
  // the same EACCES becomes access denied. ENOENT means the file vanished after the listing.
  static const struct {
    const char* plan;
    ProbeResult result;
  } cases[] = {
      {"fail:8:EACCES", ProbeResult::kReadOnly}, {"fail:8:EROFS", ProbeResult::kReadOnly},
      {"fail:8:EPERM", ProbeResult::kReadOnly},  {"failfrom:8:EACCES", ProbeResult::kAccessDenied},
      {"fail:8:ENOENT", ProbeResult::kNotFound},
  };
  TempDirectory scratch;
  layFiles(scratch.path(), {"INDIV2.DAT"});
  PosixFileSystem posix;
  for (const auto& c : cases) {
    // Built anew for each row, so that the count of operations starts again and the fault can
    // strike again.
    FaultInjectingFileSystem fs(posix, *parseFaultPlan(c.plan));
    const ProbeOutcome probe = probeDataDirectory(fs, scratch.path());
    EXPECT_EQ(probe.result, c.result) << c.plan;
    // Shows that the probe got as far as the planned operation; otherwise a result could match
    // without the fault having played a part.
    EXPECT_TRUE(fs.struck()) << c.plan;
  }
}

// The permission bits as an ordinary user meets them: run as nobody when the
// tests run as root, whom no permission bit stops.
ProbeResult probeAsOrdinaryUser(const std::string& path,
                                DirectoryAccess access = DirectoryAccess::kReplace) {
  // An ordinary user already meets the permission bits, so the probe runs in this process.
  if (::geteuid() != 0) {
    PosixFileSystem posix;
    return probeDataDirectory(posix, path, access).result;
  }
  // Giving up root cannot be undone, so a child does it and the tests that follow keep their
  // rights. The result comes back as the exit status, which holds only 0 to 255; 100 is reserved
  // for a failed change of user, so no ProbeResult may have that value.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused. The child
    // leaves by _exit on both paths, so it never returns into the test it was forked from.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    PosixFileSystem posix;
    ::_exit(static_cast<int>(probeDataDirectory(posix, path, access).result));
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal has no exit status, and the value returned below would mean
  // nothing.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 100) << "could not become nobody";
  return static_cast<ProbeResult>(WEXITSTATUS(status));
}

TEST(ProbeDataDirectory, ReportsTheFilePermissionsThatAUserMeets) {
  TempDirectory scratch;
  // The other user must be able to pass through the root to reach the data directory, and at first
  // may write in that directory, so that only the file's own mode decides the results.
  ASSERT_EQ(::chmod(scratch.root().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0777), 0);
  writeFile(scratch.path() + "INDIV2.DAT", records(2, 92, 0), 0444);
  EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kReadOnly);
  // With no bits left the open for reading fails as well, which turns read-only into access
  // denied.
  ASSERT_EQ(::chmod((scratch.path() + "INDIV2.DAT").c_str(), 0000), 0);
  EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kAccessDenied);
  ASSERT_EQ(::chmod((scratch.path() + "INDIV2.DAT").c_str(), 0666), 0);
  EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kFound);

  // NAME2.DAT and MARR2.DAT, where they exist, and the folder itself must
  // take the new files too.
  for (const char* name : {"NAME2.DAT", "MARR2.DAT"}) {
    SCOPED_TRACE(name);
    // The mode is 0444 from the start. Each turn ends with the file at 0666, so the next name is
    // tested with all the other files writable.
    writeFile(scratch.path() + name, records(2, 21, 0), 0444);
    EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kReadOnly);
    ASSERT_EQ(::chmod((scratch.path() + name).c_str(), 0000), 0);
    EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kAccessDenied);
    ASSERT_EQ(::chmod((scratch.path() + name).c_str(), 0666), 0);
    EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kFound);
  }
  // All three files are writable by now, so the folder's missing write bit is the only obstacle
  // left, and it has its own result.
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0555), 0);
  EXPECT_EQ(probeAsOrdinaryUser(scratch.path()), ProbeResult::kFolderReadOnly);
  // A dry run asks no file and not the folder for write permission.
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
    ASSERT_EQ(::chmod((scratch.path() + name).c_str(), 0444), 0);
  }
  EXPECT_EQ(probeAsOrdinaryUser(scratch.path(), DirectoryAccess::kReadOnly), ProbeResult::kFound);
  // Gives the owner back the right to remove entries; in a folder of mode 0555 a user other than
  // root could not delete the files.
  ASSERT_EQ(::chmod(scratch.path().c_str(), 0755), 0);
}

// Refuses opens of one data file: for writing only, or every open.
class RefusingOpens final : public ForwardingFileSystem {
 public:
  // The file name is compared exactly, case included, so it must be spelled as on disk. The error
  // is an errno value, handed back without calling the base file system.
  RefusingOpens(FileSystem& base, std::string file, int error, bool alsoReading)
      : ForwardingFileSystem(base),
        file_(std::move(file)),
        error_(error),
        alsoReading_(alsoReading) {}
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    // O_RDONLY is zero on Linux and cannot be tested as a bit, so the access mode is masked out
    // first. O_RDWR and O_WRONLY both count as writing.
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    if (name == file_ && (writing || alsoReading_)) return {-1, error_};
    return ForwardingFileSystem::openAt(directory, name, flags, mode);
  }

 private:
  std::string file_;
  int error_;
  bool alsoReading_;
};

// All three files exist and just one refuses, so refusedFile must be that one and not simply the
// first file tried.
TEST(ProbeDataDirectory, NamesTheFileThatCannotBeChanged) {
  static const struct {
    const char* file;
    int error;
    bool alsoReading;
    ProbeResult result;
  } cases[] = {
      {"INDIV2.DAT", EACCES, false, ProbeResult::kReadOnly},
      {"NAME2.DAT", EROFS, false, ProbeResult::kReadOnly},
      {"MARR2.DAT", EPERM, false, ProbeResult::kReadOnly},
      {"MARR2.DAT", EACCES, true, ProbeResult::kAccessDenied},
  };
  TempDirectory scratch;
  layFiles(scratch.path(), {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"});
  PosixFileSystem posix;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RefusingOpens fs(posix, c.file, c.error, c.alsoReading);
    const ProbeOutcome probe = probeDataDirectory(fs, scratch.path());
    EXPECT_EQ(probe.result, c.result);
    EXPECT_EQ(probe.refusedFile, c.file);
    // A dry run asks no file for write permission.
    if (!c.alsoReading) {
      // Rows that refuse reading too are left out, since even a dry run has to open the files for
      // reading.
      EXPECT_EQ(probeDataDirectory(fs, scratch.path(), DirectoryAccess::kReadOnly).result,
                ProbeResult::kFound);
    }
  }
}

// The directory object owns the lock: while first.directory lives, a second probe is turned away,
// and destroying it is enough to let the next one in.
TEST(ProbeDataDirectory, ASecondHolderOfTheDirectoryFindsItInUse) {
  TempDirectory scratch;
  layFiles(scratch.path(), {"INDIV2.DAT"});
  PosixFileSystem posix;
  ProbeOutcome first = probeDataDirectory(posix, scratch.path());
  ASSERT_EQ(first.result, ProbeResult::kFound);
  // Same process, another open file description: flock locks conflict.
  EXPECT_EQ(probeDataDirectory(posix, scratch.path()).result, ProbeResult::kInUse);
  first.directory.reset();
  EXPECT_EQ(probeDataDirectory(posix, scratch.path()).result, ProbeResult::kFound);
}

// The child takes the lock, reports one byte through the pipe and then sleeps. The parent's read
// blocks until that byte arrives, so its own probe cannot run before the lock is held.
TEST(ProbeDataDirectory, TheLockDiesWithItsProcess) {
  TempDirectory scratch;
  layFiles(scratch.path(), {"INDIV2.DAT"});
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    PosixFileSystem posix;
    const ProbeOutcome held = probeDataDirectory(posix, scratch.path());
    const char result = held.result == ProbeResult::kFound ? 'y' : 'n';
    (void)!::write(ready[1], &result, 1);
    // The child must stay alive with its lock and must never return into the test runner; only the
    // parent's SIGKILL ends it.
    for (;;) ::pause();
  }
  char result = 0;
  ASSERT_EQ(::read(ready[0], &result, 1), 1);
  ASSERT_EQ(result, 'y');
  PosixFileSystem posix;
  EXPECT_EQ(probeDataDirectory(posix, scratch.path()).result, ProbeResult::kInUse);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL runs no destructors, so the lock is released only by the kernel closing the child's
  // descriptors. Waiting for the child first makes sure that this has happened.
  EXPECT_EQ(probeDataDirectory(posix, scratch.path()).result, ProbeResult::kFound);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Lays three good files before each test, under names of mixed case, so that reading has to use
// the spellings the probe found. The expected bytes stay in the members for comparison and for
// putting a spoiled file back.
class ReadDataFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFile(scratch_.path() + "NAME2.DAT", names_);
    writeFile(scratch_.path() + "indiv2.dat", individuals_);
    writeFile(scratch_.path() + "Marr2.Dat", marriages_);
  }
  // Probes through `fs`, runs `between` (the world changing while the menu
  // waits) and reads; returns the error, or {0, 0}.
  IoError readError(FileSystem& fs, const std::function<void()>& between = {}) {
    ProbeOutcome probe = probeDataDirectory(fs, scratch_.path());
    EXPECT_EQ(probe.result, ProbeResult::kFound);
    // Without a directory there is nothing to read. The -1 keeps a failed probe apart from the 0
    // that stands for a successful read.
    if (probe.directory == nullptr) return {-1, 0};
    // Runs while the directory object is alive, so the reading meets a change that the probe could
    // not have seen.
    if (between) between();
    try {
      readDataFiles(*probe.directory);
    } catch (const IoError& error) {
      return error;
    }
    return {0, 0};
  }

  TempDirectory scratch_;
  // The lengths (105, 276 and 56 bytes) and the first bytes (10, 20 and 30) all differ, so
  // contents that landed in the wrong member would not compare equal.
  std::vector<std::uint8_t> names_ = records(5, 21, 10);
  std::vector<std::uint8_t> individuals_ = records(3, 92, 20);
  std::vector<std::uint8_t> marriages_ = records(2, 28, 30);
};

TEST_F(ReadDataFiles, ReadsTheThreeFilesWhole) {
  PosixFileSystem posix;
  ProbeOutcome probe = probeDataDirectory(posix, scratch_.path());
  ASSERT_EQ(probe.result, ProbeResult::kFound);
  const DataFiles files = readDataFiles(*probe.directory);
  EXPECT_EQ(files.names, names_);
  EXPECT_EQ(files.individuals, individuals_);
  EXPECT_EQ(files.marriages, marriages_);
}

// The steps share one directory, so each spoiled file is put back before the next is spoiled;
// otherwise the earlier fault could be the one reported.
TEST_F(ReadDataFiles, FailsWithTheMappedErrorNumberAndItsPlace) {
  PosixFileSystem posix;
  // A missing file.
  ::unlink((scratch_.path() + "Marr2.Dat").c_str());
  // The probe still succeeds here, since only INDIV2.DAT is required to find a directory. Reading
  // needs all three files, and its message uses capitals although the entry was Marr2.Dat.
  IoError error = readError(posix);
  EXPECT_EQ(error.number, kErrorFileNotFound);
  EXPECT_EQ(error.location, 0x0002'0302u);
  EXPECT_EQ(error.detail, "MARR2.DAT is missing.");
  // A directory or a FIFO that takes the place of a file after the probe:
  // refused, and nothing waits on the FIFO.
  writeFile(scratch_.path() + "Marr2.Dat", marriages_);
  const std::string marriages = scratch_.path() + "Marr2.Dat";
  // The swap has to wait until after the probe, which would itself report a folder here as an
  // unusable file, and readError would never reach the reading.
  error = readError(posix, [&] {
    ::unlink(marriages.c_str());
    ASSERT_EQ(::mkdir(marriages.c_str(), 0755), 0);
  });
  EXPECT_EQ(error.number, kErrorAccessDenied);
  EXPECT_EQ(error.location, 0x0002'0302u);
  EXPECT_EQ(error.detail, "MARR2.DAT is a folder, not a file.");
  ::rmdir(marriages.c_str());
  writeFile(marriages, marriages_);
  error = readError(posix, [&] {
    ::unlink(marriages.c_str());
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here, so
    // such an open would hang the test.
    ASSERT_EQ(::mkfifo(marriages.c_str(), 0644), 0);
  });
  EXPECT_EQ(error.number, kErrorAccessDenied);
  EXPECT_EQ(error.location, 0x0002'0302u);
  EXPECT_EQ(error.detail, "MARR2.DAT is not a regular file.");
  ::unlink(marriages.c_str());
  writeFile(marriages, marriages_);
  // Not a whole number of records.
  std::vector<std::uint8_t> torn = names_;
  // Five records of 21 bytes and one more make 106, which leaves a remainder of 1.
  torn.push_back(0);
  writeFile(scratch_.path() + "NAME2.DAT", torn);
  error = readError(posix);
  EXPECT_EQ(error.number, kErrorReadPastEnd);
  EXPECT_EQ(error.location, 0x0002'0110u);
  EXPECT_EQ(error.detail, "NAME2.DAT ends in a partial record (1 byte).");
  writeFile(scratch_.path() + "NAME2.DAT", names_);
  // One byte short of a single 92-byte record, so there is no whole record and all 91 bytes are
  // the remainder. NAME2.DAT was restored just above so that it does not fail instead.
  writeFile(scratch_.path() + "indiv2.dat", records(1, 91, 0));
  error = readError(posix);
  EXPECT_EQ(error.number, kErrorReadPastEnd);
  EXPECT_EQ(error.detail, "INDIV2.DAT ends in a partial record (91 bytes).");
}

// Fails the operations of one kind on files whose name ends in `suffix`.
class FailingFileSystem final : public ForwardingFileSystem {
 public:
  // An error of 0 means that this kind of operation does not fail.
  FailingFileSystem(FileSystem& base, int openError, int readError)
      : ForwardingFileSystem(base), openError_(openError), readError_(readError) {}
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    if (armed && openError_ != 0 && name.ends_with("NAME2.DAT")) return {-1, openError_};
    return ForwardingFileSystem::openAt(directory, name, flags, mode);
  }
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override {
    // A read is given only a descriptor, so no name is checked: while armed, every read fails,
    // whichever file it is for.
    if (armed && readError_ != 0) return {0, readError_};
    return ForwardingFileSystem::readAt(fd, buffer, offset);
  }

  // Fails nothing before it is set (the probe opens NAME2.DAT too).
  bool armed = false;

 private:
  int openError_;
  int readError_;
};

// Each row sets one error, for the open of NAME2.DAT or for reading, and leaves the other 0.
// EACCES and EPERM share a number, while EMFILE gives the general failure. The location tells a
// failed open from a failed read.
TEST_F(ReadDataFiles, MapsTheOperatingSystemsRefusals) {
  static const struct {
    int openError;
    int readError;
    int number;
    ErrorLocation location;
  } cases[] = {
      {EACCES, 0, kErrorAccessDenied, 0x0002'0102},   {EPERM, 0, kErrorAccessDenied, 0x0002'0102},
      {EROFS, 0, kErrorWriteProtected, 0x0002'0102},  {ENOTDIR, 0, kErrorPathNotFound, 0x0002'0102},
      {EMFILE, 0, kErrorGeneralFailure, 0x0002'0102}, {0, EIO, kErrorReadFault, 0x0002'0104},
  };
  PosixFileSystem posix;
  for (const auto& c : cases) {
    FailingFileSystem fs(posix, c.openError, c.readError);
    // Armed only after the probe, which would otherwise meet the refusal itself and never give a
    // directory to read from.
    const IoError error = readError(fs, [&] { fs.armed = true; });
    EXPECT_EQ(error.number, c.number) << c.openError << " " << c.readError;
    EXPECT_EQ(error.location, c.location) << c.openError << " " << c.readError;
  }
}

}  // namespace
}  // namespace treskavine
