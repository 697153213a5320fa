// The file system seam on the Windows API, and the data directory and the
// commit on top of it: error numbers, the forms of the DOS data path, the
// lock of a run, and all or nothing under failures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "failure/io_error.h"
#include "storage/commit.h"
#include "storage/data_directory.h"
#include "storage/fault_injection.h"
#include "storage/file_operations.h"
#include "storage/file_system.h"
#include "support/builders.h"
#include "support/temp_directory.h"

namespace treskavine {
namespace {

using testing::TempDirectory;

// Widens char by char without a code page conversion, so the result is right for ASCII paths; a
// byte above 127 would not come out as its proper wide character.
std::wstring widened(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The directory without its trailing '/'.
std::string withoutSlash(const TempDirectory& dir) {
  return dir.path().substr(0, dir.path().size() - 1);
}

// Makes `directory` the current directory while it lives.
class CurrentDirectory {
 public:
  // A fatal gtest assertion cannot be used in a constructor, hence EXPECT_TRUE: if the change
  // fails, the test is marked failed but goes on in the old directory.
  explicit CurrentDirectory(const std::string& directory) {
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    saved_ = saved;
    EXPECT_TRUE(SetCurrentDirectoryW(widened(directory).c_str()));
  }
  // Locals are destroyed in reverse order, so an object declared after its TempDirectory leaves
  // the directory before that one's destructor runs. Windows does not remove a directory that is
  // the current one of a process.
  ~CurrentDirectory() { SetCurrentDirectoryW(saved_.c_str()); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::wstring saved_;
};

// Opens and closes at once, and gives 0 on success or the DOS error number of the failure.
// O_DIRECTORY picks openDirectory; otherwise the mode passed is 0, as no caller here asks for
// O_CREAT.
int dosNumberOfOpen(FileSystem& fileSystem, const std::string& path, int flags) {
  const Outcome<int> opened = (flags & O_DIRECTORY) != 0
                                  ? fileSystem.openDirectory(path)
                                  : fileSystem.openAt(kCurrentDirectory, path, flags, 0);
  // Without this close a successful probe would keep a handle, which could disturb the next open
  // or rename in the test.
  if (opened.ok()) {
    fileSystem.close(opened.value);
    return 0;
  }
  return errorNumberOf(opened.error, false);
}

// Returned as a set, so expectations do not depend on the order of the listing. An error fails the
// test but still returns what was listed.
std::set<std::string> listed(FileSystem& fileSystem, const std::string& path) {
  const Outcome<std::vector<std::string>> listing = listPath(fileSystem, path);
  EXPECT_EQ(listing.error, 0) << path;
  return {listing.value.begin(), listing.value.end()};
}

// The DOS numbers expected are 2 for a missing file, 3 for a missing folder on the way and 5 for
// access denied.
TEST(WindowsFileSystem, FailedOpensGiveTheNumbersOfDos) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  dir.write("HELD.DAT", {1, 2, 3});
  ASSERT_EQ(fileSystem.makeDirectoryAt(kCurrentDirectory, dir.path() + "FOLDER", 0777), 0);
  // PAF holds a file without sharing it.
  HANDLE held = CreateFileW(widened(dir.path() + "HELD.DAT").c_str(), GENERIC_READ | GENERIC_WRITE,
                            0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure with INVALID_HANDLE_VALUE, not with null.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "MISSING.DAT", O_RDWR), 2);
  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "NOWHERE\\INDIV2.DAT", O_RDWR), 3);
  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "FOLDER", O_RDWR), 5);
  // With share mode 0 Windows refuses a second open for reading as well as for writing. Its own
  // number for that is 32, a sharing violation, but the run must see 5.
  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "HELD.DAT", O_RDWR), 5);
  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "HELD.DAT", O_RDONLY), 5);
  CloseHandle(held);
  // The same open works once the handle is gone, so the 5 above came from the sharing and not from
  // the file.
  EXPECT_EQ(dosNumberOfOpen(fileSystem, dir.path() + "HELD.DAT", O_RDWR), 0);
}

// Whether this runs under wine, which keeps byte-range locks only between
// lockers and lets reads through.
bool underWine() {
  // wine exports wine_get_version from its ntdll.dll and Windows does not. The module is already
  // loaded in a Windows process, so no LoadLibrary and no matching free are needed.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(WindowsFileSystem, AReadOfALockedRangeIsAccessDenied) {
  if (underWine()) GTEST_SKIP() << "wine does not refuse reads of a locked range";
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  // Two records of 92 bytes: bytes 0 to 91 stay free, and bytes 92 to 183 get locked.
  dir.write("INDIV2.DAT", std::vector<std::uint8_t>(184, 7));
  // This handle shares reading and writing, so the O_RDWR open below succeeds and what refuses the
  // read is the range lock, not the share mode.
  HANDLE other = CreateFileW(widened(dir.path() + "INDIV2.DAT").c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  // Offset and length are each passed as a low and a high half: offset 92, length 92. The lock
  // belongs to this handle, so even the same process is refused when it reads through another one.
  ASSERT_TRUE(LockFile(other, 92, 0, 92, 0));
  const Outcome<int> fd =
      fileSystem.openAt(kCurrentDirectory, dir.path() + "INDIV2.DAT", O_RDWR, 0);
  ASSERT_TRUE(fd.ok());
  std::vector<std::uint8_t> record(92);
  // The first record ends right before the locked range, which shows that the lock does not spoil
  // the whole file.
  EXPECT_TRUE(fileSystem.readAt(fd.value, record, 0).ok());
  const Outcome<std::size_t> locked = fileSystem.readAt(fd.value, record, 92);
  EXPECT_EQ(errorNumberOf(locked.error, false), 5);
  fileSystem.close(fd.value);
  CloseHandle(other);
}

TEST(WindowsFileSystem, ReadsAndWritesAtOffsetsAndReadsNothingPastTheEnd) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  const std::string path = dir.path() + "NAME2.TMP";
  const Outcome<int> fd =
      fileSystem.openAt(kCurrentDirectory, path, O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(fd.ok());
  const std::vector<std::uint8_t> first = {'a', 'b', 'c'};
  const std::vector<std::uint8_t> second = {'x', 'y'};
  EXPECT_EQ(fileSystem.writeAt(fd.value, first, 0).value, 3u);
  // Writing at 5 in a file of 3 bytes leaves a gap at 3 and 4 and makes the size 5 + 2 = 7.
  EXPECT_EQ(fileSystem.writeAt(fd.value, second, 5).value, 2u);
  EXPECT_EQ(fileSystem.sync(fd.value), 0);
  const Outcome<FileStatus> status = fileSystem.status(fd.value);
  EXPECT_TRUE(status.value.regular);
  EXPECT_EQ(status.value.size, 7u);

  std::vector<std::uint8_t> buffer(10);
  // From offset 1 of 7 bytes a buffer of 10 gets 7 - 1 = 6: 'b', 'c', the two zeros of the gap,
  // 'x', 'y'. A short read is not an error.
  const Outcome<std::size_t> read = fileSystem.readAt(fd.value, buffer, 1);
  EXPECT_EQ(read.value, 6u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 6),
            (std::vector<std::uint8_t>{'b', 'c', 0, 0, 'x', 'y'}));
  // Offset 7 is exactly the end. It must give 0 bytes and error 0, so that a reader can tell the
  // end of the file from a failure.
  const Outcome<std::size_t> pastEnd = fileSystem.readAt(fd.value, buffer, 7);
  EXPECT_EQ(pastEnd.error, 0);
  EXPECT_EQ(pastEnd.value, 0u);
  EXPECT_EQ(fileSystem.close(fd.value), 0);

  EXPECT_EQ(fileSystem.openAt(kCurrentDirectory, path, O_RDWR | O_CREAT | O_EXCL, 0600).error,
            EEXIST);
  // The descriptor was closed above and the failed open handed out no new one, so its number must
  // now be unknown.
  EXPECT_EQ(fileSystem.close(fd.value), EBADF);
}

TEST(WindowsFileSystem, RenameReplacesOnlyWhenAsked) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  dir.write("NEW", {'n'});
  dir.write("OLD", {'o'});
  EXPECT_EQ(fileSystem.renameAt(kCurrentDirectory, dir.path() + "NEW", kCurrentDirectory,
                                dir.path() + "OLD", false),
            EEXIST);
  // A refused rename must leave the target as it was, not truncate or remove it first.
  EXPECT_EQ(dir.read("OLD"), (std::vector<std::uint8_t>{'o'}));
  EXPECT_EQ(fileSystem.renameAt(kCurrentDirectory, dir.path() + "NEW", kCurrentDirectory,
                                dir.path() + "OLD", true),
            0);
  EXPECT_EQ(dir.read("OLD"), (std::vector<std::uint8_t>{'n'}));
  EXPECT_FALSE(dir.exists("NEW"));

  ASSERT_EQ(fileSystem.makeDirectoryAt(kCurrentDirectory, dir.path() + "S.partial", 0777), 0);
  ASSERT_EQ(fileSystem.makeDirectoryAt(kCurrentDirectory, dir.path() + "B", 0777), 0);
  const int taken = fileSystem.renameAt(kCurrentDirectory, dir.path() + "S.partial",
                                        kCurrentDirectory, dir.path() + "B", false);
  // POSIX lets a rename onto a taken folder name fail with either number, so both are accepted,
  // even though B is empty here.
  EXPECT_TRUE(taken == EEXIST || taken == ENOTEMPTY) << taken;
  // The folder moves to a free name afterwards, so the refusal left the source in place.
  EXPECT_EQ(fileSystem.renameAt(kCurrentDirectory, dir.path() + "S.partial", kCurrentDirectory,
                                dir.path() + "B-2", false),
            0);
}

TEST(WindowsFileSystem, HardLinksNameOneFile) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  dir.write("INDIV2.DAT", {1, 2, 3});
  ASSERT_EQ(fileSystem.makeDirectoryAt(kCurrentDirectory, dir.path() + "backup", 0777), 0);
  ASSERT_EQ(fileSystem.linkAt(kCurrentDirectory, dir.path() + "INDIV2.DAT", kCurrentDirectory,
                              dir.path() + "backup/INDIV2.DAT"),
            0);
  // Removing the first name must not touch the data, which the link in the backup folder still
  // reaches.
  EXPECT_EQ(fileSystem.unlinkAt(kCurrentDirectory, dir.path() + "INDIV2.DAT"), 0);
  EXPECT_EQ(dir.read("backup/INDIV2.DAT"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(fileSystem.unlinkAt(kCurrentDirectory, dir.path() + "INDIV2.DAT"), ENOENT);
  // The link is still inside, so the folder must be refused and not emptied.
  EXPECT_EQ(fileSystem.removeDirectoryAt(kCurrentDirectory, dir.path() + "backup"), ENOTEMPTY);
}

TEST(WindowsFileSystem, TheReadOnlyAttributeStandsForTheWriteBits) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  const Outcome<int> fd =
      fileSystem.openAt(kCurrentDirectory, dir.path() + "F", O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_TRUE(fd.ok());
  EXPECT_EQ(fileSystem.status(fd.value).value.mode & 0200, 0200);
  // 0444 has no write bit, so the attribute gets set; 0644 below has one and clears it. The check
  // with 0222 covers the write bits of owner, group and others together.
  EXPECT_EQ(fileSystem.changeMode(fd.value, 0444), 0);
  EXPECT_EQ(fileSystem.status(fd.value).value.mode & 0222, 0);
  // Making the file writable again also lets it be deleted: Windows refuses to delete a file that
  // has the read-only attribute.
  EXPECT_EQ(fileSystem.changeMode(fd.value, 0644), 0);
  EXPECT_EQ(fileSystem.status(fd.value).value.mode & 0200, 0200);
  fileSystem.close(fd.value);
  // Asked by path after the close, the mode must agree with what the descriptor gave.
  EXPECT_EQ(fileSystem.statusAt(kCurrentDirectory, dir.path() + "F").value.mode & 0200, 0200);
  EXPECT_TRUE(fileSystem.statusAt(kCurrentDirectory, withoutSlash(dir)).value.directory);
  EXPECT_EQ(fileSystem.statusAt(kCurrentDirectory, dir.path() + "G").error, ENOENT);
}

// "D:" is the current directory of drive D; "AB" followed by a name is that
// name with AB before it in the current directory.
TEST(WindowsFileSystem, DriveRelativeAndPrefixPathsReachTheCurrentDirectory) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  dir.write("INDIV2.DAT", {});
  dir.write("ABINDIV2.DAT", {});
  dir.write("abname2.dat", {});
  const CurrentDirectory current(withoutSlash(dir));
  // The first two characters, such as "C:"; the assertion below stops the test if the path does
  // not begin with a drive letter.
  const std::string drive = dir.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':');

  EXPECT_EQ(listed(fileSystem, drive),
            (std::set<std::string>{"INDIV2.DAT", "ABINDIV2.DAT", "abname2.dat"}));
  // The prefix is matched without regard to letter case and cut off: ABINDIV2.DAT gives INDIV2.DAT
  // and abname2.dat gives name2.dat. The plain INDIV2.DAT lacks the prefix and adds nothing.
  EXPECT_EQ(listed(fileSystem, "AB"), (std::set<std::string>{"INDIV2.DAT", "name2.dat"}));
  EXPECT_EQ(dosNumberOfOpen(fileSystem, drive + "INDIV2.DAT", O_RDWR), 0);
  EXPECT_EQ(dosNumberOfOpen(fileSystem, "AB" + std::string("INDIV2.DAT"), O_RDWR), 0);
  EXPECT_EQ(dosNumberOfOpen(fileSystem, drive, O_RDONLY | O_DIRECTORY), 0);
  // No folder AB exists, yet the prefix must open as a directory, since a run opens its data path
  // that way.
  EXPECT_EQ(dosNumberOfOpen(fileSystem, "AB", O_RDONLY | O_DIRECTORY), 0);
  // A missing folder must be an error and not an empty listing.
  EXPECT_NE(listPath(fileSystem, dir.path() + "NOWHERE\\").error, 0);
}

TEST(WindowsFileSystem, OneLockForADirectoryWhicheverWayItIsNamed) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  const CurrentDirectory current(withoutSlash(dir));
  const Outcome<int> byPath = fileSystem.openDirectory(dir.path());
  // The drive alone leads to the same folder because CurrentDirectory made it the current one.
  const Outcome<int> byDrive = fileSystem.openDirectory(dir.path().substr(0, 2));
  ASSERT_TRUE(byPath.ok() && byDrive.ok());
  EXPECT_EQ(fileSystem.lockExclusive(byPath.value), 0);
  // Locking again through the descriptor that holds the lock succeeds.
  EXPECT_EQ(fileSystem.lockExclusive(byPath.value), 0);
  // The second descriptor was opened by another name but reaches the same folder, so the lock must
  // be tied to the folder and not to the path text.
  EXPECT_EQ(fileSystem.lockExclusive(byDrive.value), EWOULDBLOCK);
  fileSystem.close(byPath.value);
  // Closing the first descriptor is what releases the lock; there is no separate unlock call.
  EXPECT_EQ(fileSystem.lockExclusive(byDrive.value), 0);
  fileSystem.close(byDrive.value);
}

// A held folder is not renamed away under the run, and its entries are
// named inside it; a name that leads out of it is refused.
TEST(WindowsFileSystem, AHeldFolderStaysWhereItIsAndNamesOnlyItsOwnEntries) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  ASSERT_EQ(fileSystem.makeDirectoryAt(kCurrentDirectory, dir.path() + "PAF", 0777), 0);
  dir.write("PAF/INDIV2.DAT", {1, 2});
  const Outcome<int> held = fileSystem.openDirectory(dir.path() + "PAF");
  ASSERT_TRUE(held.ok());
  // Moved through the Windows API itself, as another program would do it, so that the open
  // descriptor alone has to prevent it.
  EXPECT_FALSE(
      MoveFileExW(widened(dir.path() + "PAF").c_str(), widened(dir.path() + "MOVED").c_str(), 0));
  const Outcome<int> file = fileSystem.openAt(held.value, "INDIV2.DAT", O_RDWR, 0);
  ASSERT_TRUE(file.ok());
  // An open file inside a folder also keeps Windows from renaming the folder, so this must be
  // closed before the last move.
  EXPECT_EQ(fileSystem.close(file.value), 0);
  // The path leads back to a file that exists, so an error can come only from refusing to leave
  // the folder, not from a missing file.
  EXPECT_NE(fileSystem.openAt(held.value, "..\\PAF\\INDIV2.DAT", O_RDONLY, 0).error, 0);
  EXPECT_NE(fileSystem.openAt(held.value, "C:INDIV2.DAT", O_RDONLY, 0).error, 0);
  EXPECT_EQ(listed(fileSystem, dir.path() + "PAF"), (std::set<std::string>{"INDIV2.DAT"}));
  EXPECT_TRUE(fileSystem.statusAt(held.value, "INDIV2.DAT").value.regular);
  EXPECT_EQ(fileSystem.close(held.value), 0);
  // The same move works after the close, so it was the descriptor that held the folder.
  EXPECT_TRUE(
      MoveFileExW(widened(dir.path() + "PAF").c_str(), widened(dir.path() + "MOVED").c_str(), 0));
}

// --- The data directory and the commit on the Windows file system ---------

const DataFileNames kNames{"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT", true};

// Names get the record numbers 1 Smith, 2 Unused and 3 Ohio. The person points to 1 and 3, so no
// slot uses 2; the zeroed 92 and 28 bytes are record 0 of their files.
DataFiles oldFiles() {
  DataFiles files;
  files.names = testing::makeNameFileBytes({"Smith", "Unused", "Ohio"});
  files.individuals.assign(92, 0);
  const IndividualRecord person = testing::makeIndividualRecord({{1, 1}, {8, 3}});
  files.individuals.insert(files.individuals.end(), person.begin(), person.end());
  files.marriages.assign(28, 0);
  return files;
}

// Differs from oldFiles in the names and in byte 10 of individual record 1 (92 + 10), so the two
// sets can be told apart. The marriages are the same in both.
DataFiles newFiles() {
  DataFiles files = oldFiles();
  files.names = testing::makeNameFileBytes({"Smith", "Ohio"});
  files.individuals[92 + 10] = 'x';
  return files;
}

const std::vector<std::uint8_t> kAlpha = {'i', 'n', 'd', 'e', 'x'};

// ALPHA.DAT is not part of DataFiles, so it is written apart. The old set has it in the directory,
// while a finished commit leaves it only in the backup folder.
void writeOldSet(const TempDirectory& dir) {
  testing::writeDataFiles(dir, oldFiles());
  dir.write("ALPHA.DAT", kAlpha);
}

// Compares whole files, so a mixture of old names and new individuals matches neither set.
bool holdsFiles(const TempDirectory& dir, const DataFiles& files) {
  return dir.read("NAME2.DAT") == files.names && dir.read("INDIV2.DAT") == files.individuals &&
         dir.read("MARR2.DAT") == files.marriages;
}

// A fixed time makes the name of the backup folder predictable.
constexpr std::time_t kRunTime = 1'700'000'000;

TEST(WindowsCommit, ReplacesTheFilesAndKeepsTheOldOnesInTheBackupFolder) {
  TempDirectory dir;
  WindowsFileSystem fileSystem;
  writeOldSet(dir);
  const std::string backup =
      commitFiles(fileSystem, dir.path(),
                  dataFilesRequest(kNames, fingerprintsOf(oldFiles()), newFiles()), kRunTime);
  EXPECT_EQ(backup, backupFolderName(kRunTime));
  EXPECT_TRUE(holdsFiles(dir, newFiles()));
  // The full listing also shows that no journal or temporary file is left and that ALPHA.DAT is
  // gone from the directory.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", backup}));
  EXPECT_EQ(dir.read(backup + "/NAME2.DAT"), oldFiles().names);
  EXPECT_EQ(dir.read(backup + "/INDIV2.DAT"), oldFiles().individuals);
  EXPECT_EQ(dir.read(backup + "/ALPHA.DAT"), kAlpha);
}

// Whichever operation fails, and also when everything after it fails (so
// that the undo fails too and only the journal is left), the directory
// holds the whole old set or, after recovery, the whole old or new set.
TEST(WindowsCommit, AnyFailureLeavesTheOldSetOrTheNewOne) {
  // A first commit with a default FaultPlan is run to count its operations; the loops below then
  // fail them one after the other, from 1 up to this count.
  std::uint64_t operations = 0;
  {
    TempDirectory dir;
    WindowsFileSystem fileSystem;
    writeOldSet(dir);
    FaultInjectingFileSystem counting(fileSystem, FaultPlan{});
    commitFiles(counting, dir.path(),
                dataFilesRequest(kNames, fingerprintsOf(oldFiles()), newFiles()), kRunTime);
    operations = counting.operations();
  }
  // Guards the loops: with a count of 0 they would not run and the test would pass without testing
  // anything.
  ASSERT_GT(operations, 20u);
  for (const FaultPlan::Mode mode : {FaultPlan::Mode::kFail, FaultPlan::Mode::kFailFrom}) {
    for (std::uint64_t n = 1; n <= operations; ++n) {
      // Names the failing case in messages, for example "fail:3:EIO".
      const std::string where =
          (mode == FaultPlan::Mode::kFail ? "fail:" : "failfrom:") + std::to_string(n) + ":EIO";
      TempDirectory dir;
      WindowsFileSystem fileSystem;
      writeOldSet(dir);
      FaultPlan plan;
      plan.mode = mode;
      plan.operation = n;
      plan.error = EIO;
      FaultInjectingFileSystem failing(fileSystem, plan);
      bool recovered = false;
      // Three ways out: no exception when the commit went through, CommitUndone when it put the
      // old set back itself, and IoError when recovery has to finish the work.
      try {
        commitFiles(failing, dir.path(),
                    dataFilesRequest(kNames, fingerprintsOf(oldFiles()), newFiles()), kRunTime);
      } catch (const CommitUndone&) {
      } catch (const IoError&) {
        // Recovery gets the real file system and not the failing one, like a later run after the
        // trouble has passed.
        recoverInterruptedRun(fileSystem, dir.path());
        recovered = true;
      }
      const std::vector<std::string> entries = dir.entries();
      if (holdsFiles(dir, oldFiles())) {
        // With the old set back, ALPHA.DAT must be in place again too, and neither a backup folder
        // nor a journal may remain.
        EXPECT_EQ(entries,
                  (std::vector<std::string>{"ALPHA.DAT", "INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}))
            << where;
      } else {
        EXPECT_TRUE(holdsFiles(dir, newFiles())) << where;
        EXPECT_EQ(entries, (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT",
                                                     backupFolderName(kRunTime)}))
            << where << (recovered ? " (recovered)" : "");
      }
    }
  }
}

// --- Another run, a real process, holds the directory -------------------

std::string programPath() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // The test program is tests\treskavine_tests.exe in the build directory.
  path.resize(path.find_last_of(L"\\/"));
  path.resize(path.find_last_of(L"\\/") + 1);
  return std::string(path.begin(), path.end()) + "treskavine.exe";
}

TEST(WindowsDataDirectory, ARunHoldsItsDirectoryUntilItsProcessEnds) {
  TempDirectory dir;
  writeOldSet(dir);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
  ASSERT_TRUE(CreatePipe(&inputRead, &inputWrite, &inherit, 0));
  ASSERT_TRUE(CreatePipe(&outputRead, &outputWrite, &inherit, 0));
  // The child must not inherit the test's own ends of the pipes: a copy of the writing end in the
  // child would keep its input from ever reaching an end.
  SetHandleInformation(inputWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outputRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inputRead;
  startup.hStdOutput = outputWrite;
  startup.hStdError = outputWrite;
  // CreateProcessW may write into the command line, so it needs a buffer that can be changed and
  // not a literal.
  std::wstring commandLine = L"treskavine.exe";
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(widened(programPath()).c_str(), commandLine.data(), nullptr, nullptr,
                             TRUE, 0, nullptr, nullptr, &startup, &process))
      << programPath();
  // The test gives up its copies of the child's ends. Otherwise the output pipe would stay open
  // after the child ends, and the loop below would wait for the deadline instead of stopping.
  CloseHandle(inputRead);
  CloseHandle(outputWrite);

  // Enter at the title, Ctrl-P, the path: the run then waits in the edit
  // menu, holding the directory.
  const std::string answers = "\r\n\x10" + withoutSlash(dir) + "\r\n";
  DWORD written = 0;
  WriteFile(inputWrite, answers.data(), static_cast<DWORD>(answers.size()), &written, nullptr);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (output.find("Enter the number of your choice.") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    // ReadFile on an empty pipe would block, past the deadline if the child hangs, so the loop
    // first asks how much is there.
    DWORD available = 0;
    // Fails once the child has ended and the pipe is drained; the assertion after the loop then
    // shows the output so far.
    if (!PeekNamedPipe(outputRead, nullptr, 0, nullptr, &available, nullptr)) break;
    if (available == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    char bytes[4096];
    DWORD read = 0;
    ReadFile(outputRead, bytes, sizeof bytes, &read, nullptr);
    // A prompt may arrive split over two reads, so the search runs over everything collected.
    output.append(bytes, read);
  }
  ASSERT_NE(output.find("Enter the number of your choice."), std::string::npos) << output;

  EXPECT_EQ(probeDataDirectory(dir.path()).result, ProbeResult::kInUse);
  // Killed: no handler runs, and Windows drops the lock.
  TerminateProcess(process.hProcess, 9);
  // TerminateProcess returns before the process is gone, so the probe below has to wait for the
  // end.
  WaitForSingleObject(process.hProcess, 30'000);
  EXPECT_EQ(probeDataDirectory(dir.path()).result, ProbeResult::kFound);

  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(inputWrite);
  CloseHandle(outputRead);
}

}  // namespace
}  // namespace treskavine
