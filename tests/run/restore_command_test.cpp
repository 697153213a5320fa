#include "run/restore_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>

#include "storage/commit.h"
#include "storage/data_directory.h"
#include "storage/journal.h"
#include "storage/storage_test_support.h"
#include "support/builders.h"
#include "support/scripted_console.h"
#include "support/temp_directory.h"

namespace treskavine {
namespace {

namespace fs = std::filesystem;
using testing::ScriptedConsole;
using testing::TempDirectory;

constexpr const char* kBackup = "treskavine-backup-20240305-060708";
constexpr std::time_t kRestoreTime = 1'700'000'000;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

using testing::appendRecord;

struct FileSet {
  std::vector<std::uint8_t> names, individuals, marriages;
};

// The files that a run replaced.
FileSet oldSet() {
  FileSet set;
  set.names = testing::makeNameFileBytes({"Smith", "Unused", "Ohio", "smith"});
  // A link that the file check would refuse: a restore does not hold PAF's
  // own name file to the rules of the tree that a run builds.
  set.names[21 + 0] = 0x77;
  set.individuals.assign(92, 0);
  appendRecord(set.individuals, testing::makeIndividualRecord({{1, 1}, {8, 3}}));
  appendRecord(set.individuals, testing::makeIndividualRecord({{1, 4}}));
  set.marriages.assign(28, 0);
  appendRecord(set.marriages, testing::makeMarriageRecord({{3, 3}}));
  return set;
}

// The files that the run made.
FileSet newSet() {
  FileSet set;
  set.names = testing::makeNameFileBytes({"Smith", "Ohio"});
  set.individuals.assign(92, 0);
  appendRecord(set.individuals, testing::makeIndividualRecord({{1, 2}, {8, 3}}));
  appendRecord(set.individuals, testing::makeIndividualRecord({{1, 2}}));
  set.marriages.assign(28, 1);
  appendRecord(set.marriages, testing::makeMarriageRecord({{3, 3}}));
  return set;
}

std::string inBackup(const std::string& name) { return std::string(kBackup) + "/" + name; }

// A data directory after a run: the new files, a file of the user's, and
// the run's backup folder with the old files and a lower-case alpha.dat
// (and no change report: a restore does not need one).
void layDirectoryAfterARun(const TempDirectory& dir) {
  const FileSet current = newSet();
  dir.write("NAME2.DAT", current.names);
  dir.write("INDIV2.DAT", current.individuals);
  dir.write("MARR2.DAT", current.marriages);
  dir.write("NOTES.TXT", bytesOf("my notes"));
  fs::create_directory(dir.path() + kBackup);
  const FileSet old = oldSet();
  dir.write(inBackup("NAME2.DAT"), old.names);
  dir.write(inBackup("INDIV2.DAT"), old.individuals);
  dir.write(inBackup("MARR2.DAT"), old.marriages);
  dir.write(inBackup("alpha.dat"), bytesOf("old index"));
}

// Every entry under a directory: a folder maps to nothing, a file to its
// bytes (its size when it is large), a link to "-> " and its target,
// anything else to its kind (a FIFO is never opened).
using Snapshot = std::map<std::string, std::optional<std::vector<std::uint8_t>>>;

Snapshot snapshotOf(const TempDirectory& dir) {
  Snapshot snapshot;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      snapshot[name] = bytesOf("-> " + fs::read_symlink(entry.path()).string());
    } else if (fs::is_directory(status)) {
      snapshot[name] = std::nullopt;
    } else if (fs::is_regular_file(status) && fs::file_size(entry.path()) > (1 << 20)) {
      // A sparse file far larger than the test's data: its size.
      snapshot[name] = bytesOf("size " + std::to_string(fs::file_size(entry.path())));
    } else if (fs::is_regular_file(status)) {
      snapshot[name] = dir.read(name);
    } else {
      snapshot[name] = bytesOf("kind " + std::to_string(static_cast<int>(status.type())));
    }
  }
  return snapshot;
}

std::string namesIn(const Snapshot& snapshot) {
  std::string text;
  for (const auto& [name, bytes] : snapshot) {
    text += "  " + name + (bytes ? " (" + std::to_string(bytes->size()) + " bytes)" : "/") + "\n";
  }
  return text;
}

// The scripted console, keeping a transcript of what the command writes: its
// text, "\n" for a line end (a long line wraps on the screen, not here), and
// the transcript as it stood when the first key was read.
class TranscriptConsole final : public Console {
 public:
  ScriptedConsole script;
  std::string transcript;
  std::optional<std::string> beforeFirstKey;

  void clearScreen() override { script.clearScreen(); }
  void moveTo(int column, int row) override { script.moveTo(column, row); }
  void write(std::string_view text) override {
    script.write(text);
    transcript += text;
  }
  void lineEnd() override {
    script.lineEnd();
    transcript += "\n";
  }
  int readKey() override {
    if (!beforeFirstKey) beforeFirstKey = transcript;
    return script.readKey();
  }
  std::string readLine(std::size_t capacity) override { return script.readLine(capacity); }
};

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

int restore(TranscriptConsole& console, const std::string& argument) {
  NativeFileSystem native;
  return restoreBackup(console, native, argument, kRestoreTime);
}

// The backup folders of `dir` other than the run's.
std::vector<std::string> newBackupFolders(const TempDirectory& dir) {
  std::vector<std::string> found;
  for (const std::string& entry : dir.entries()) {
    if (entry.rfind("treskavine-backup-", 0) == 0 && entry != kBackup) found.push_back(entry);
  }
  return found;
}

TEST(RestoreCommand, PutsTheBackupBackAsCopiesAndSavesTheFilesItReplaces) {
  for (const int yes : {'y', 'Y'}) {
    TempDirectory dir;
    layDirectoryAfterARun(dir);
    dir.write("ALPHA.DAT", bytesOf("current index"));
    const Snapshot before = snapshotOf(dir);

    TranscriptConsole console;
    console.script.key(yes);
    ASSERT_EQ(restore(console, dir.path() + kBackup), kRestoreDone) << console.transcript;

    // What the user was shown before saying yes.
    const std::string asked = *console.beforeFirstKey;
    const FileSet old = oldSet();
    for (const std::string& line : std::vector<std::string>{
             "Restore from the backup folder " + std::string(kBackup) + "\n",
             "into the data directory " + dir.path() + ":\n",
             "  NAME2.DAT        105 bytes, in place of NAME2.DAT of 63 bytes\n",
             "  INDIV2.DAT       276 bytes, in place of INDIV2.DAT of 276 bytes\n",
             "  MARR2.DAT         56 bytes, in place of MARR2.DAT of 56 bytes\n",
             "  alpha.dat          9 bytes, in place of ALPHA.DAT of 13 bytes\n",
             "ALPHA.DAT of the data directory, an index of the current names, goes.\n",
             "The backup's alpha.dat comes back.\n",
             "The files replaced are first saved in a new backup folder.\n",
         }) {
      EXPECT_TRUE(holds(asked, line)) << line << "---\n" << asked;
    }
    EXPECT_TRUE(
        asked.ends_with("\nPut these files back? Press Y to restore, any other key to "
                        "cancel. "))
        << asked;

    // The old files are back under the names the replaced files had, each a
    // file of its own, not a link into the backup folder.
    const std::vector<std::string> saved = newBackupFolders(dir);
    ASSERT_EQ(saved.size(), 1u) << namesIn(snapshotOf(dir));
    const std::string& folder = saved.front();
    Snapshot expected = before;
    expected["NAME2.DAT"] = old.names;
    expected["INDIV2.DAT"] = old.individuals;
    expected["MARR2.DAT"] = old.marriages;
    expected["ALPHA.DAT"] = bytesOf("old index");
    expected[folder] = std::nullopt;
    for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"}) {
      expected[folder + "/" + name] = before.at(name);
      EXPECT_EQ(fs::hard_link_count(dir.path() + name), 1u) << name << " is a link";
    }
    const Snapshot after = snapshotOf(dir);
    ASSERT_EQ(after.count(folder + "/changes.txt"), 1u) << namesIn(after);
    expected[folder + "/changes.txt"] = after.at(folder + "/changes.txt");
    EXPECT_EQ(after, expected) << "expected:\n"
                               << namesIn(expected) << "found:\n"
                               << namesIn(after);

    const std::vector<std::uint8_t>& noteBytes = *after.at(folder + "/changes.txt");
    const std::string note(noteBytes.begin(), noteBytes.end());
    EXPECT_TRUE(holds(note, "Put back from:  " + std::string(kBackup) + "\n")) << note;
    EXPECT_TRUE(holds(note, "replaced: NAME2.DAT, INDIV2.DAT, MARR2.DAT, ALPHA.DAT.\n")) << note;

    EXPECT_TRUE(holds(console.transcript,
                      "The files of " + std::string(kBackup) + " are back in " + dir.path() +
                          ".\nThe files they replaced are saved in " + folder + ".\n"))
        << console.transcript;

    // Whatever PAF writes into the restored files leaves the backup alone.
    dir.write("NAME2.DAT", bytesOf("written by PAF"));
    EXPECT_EQ(dir.read(inBackup("NAME2.DAT")), old.names);
  }
}

TEST(RestoreCommand, WithoutAlphaDatInTheBackupTheCurrentOneGoesAndNoneComesBack) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  fs::remove(dir.path() + inBackup("alpha.dat"));
  dir.write("ALPHA.DAT", bytesOf("current index"));
  TranscriptConsole console;
  console.script.key('y');
  ASSERT_EQ(restore(console, dir.path() + kBackup), kRestoreDone) << console.transcript;
  EXPECT_TRUE(
      holds(*console.beforeFirstKey, "The backup holds no ALPHA.DAT; PAF builds it again.\n"))
      << *console.beforeFirstKey;
  EXPECT_FALSE(dir.exists("ALPHA.DAT"));
  const std::vector<std::string> saved = newBackupFolders(dir);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(dir.read(saved.front() + "/ALPHA.DAT"), bytesOf("current index"));
}

TEST(RestoreCommand, AnyOtherKeyCancelsAndChangesNothing) {
  static const struct {
    std::vector<int> keys;
    const char* what;
  } cases[] = {
      {{'n'}, "n"},
      {{'N'}, "N"},
      {{13}, "Enter"},
      {{' '}, "blank"},
      {{'q'}, "q"},
      {{27}, "Esc"},
      {{0, 21}, "a key without a character (Alt-Y)"},
  };
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  const Snapshot before = snapshotOf(dir);
  for (const auto& c : cases) {
    TranscriptConsole console;
    for (const int key : c.keys) console.script.key(key);
    EXPECT_EQ(restore(console, dir.path() + kBackup), kRestoreNotDone) << c.what;
    EXPECT_TRUE(holds(console.transcript, "Cancelled. Nothing was changed.\n"))
        << c.what << "\n"
        << console.transcript;
    EXPECT_EQ(console.script.keyReads().size(), 1u) << c.what << ": only one key is read";
    EXPECT_EQ(snapshotOf(dir), before) << c.what;
  }
}

TEST(RestoreCommand, TheEndOfInputOrCtrlCAtTheQuestionChangesNothing) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  const Snapshot before = snapshotOf(dir);

  TranscriptConsole ended;
  EXPECT_EQ(restore(ended, dir.path() + kBackup), kRestoreNotDone);
  EXPECT_TRUE(holds(ended.transcript,
                    "The input ended before the question was answered. Nothing was changed.\n"))
      << ended.transcript;
  EXPECT_EQ(snapshotOf(dir), before);

  TranscriptConsole interrupted;
  interrupted.script.ctrlBreak();
  EXPECT_EQ(restore(interrupted, dir.path() + kBackup), kRestoreBreak);
  EXPECT_EQ(snapshotOf(dir), before);
}

TEST(RestoreCommand, RefusesAFolderThatIsNotACompleteBackupBeforeAskingAnything) {
  static const struct {
    const char* what;
    std::function<void(const TempDirectory&)> damage;
    const char* line;
  } cases[] = {
      {"no MARR2.DAT", [](const TempDirectory& d) { fs::remove(d.path() + inBackup("MARR2.DAT")); },
       "The backup folder is not complete: it has no MARR2.DAT."},
      {"no NAME2.DAT", [](const TempDirectory& d) { fs::remove(d.path() + inBackup("NAME2.DAT")); },
       "The backup folder is not complete: it has no NAME2.DAT."},
      {"a partial individual record",
       [](const TempDirectory& d) {
         std::vector<std::uint8_t> bytes = d.read(inBackup("INDIV2.DAT"));
         bytes.pop_back();
         d.write(inBackup("INDIV2.DAT"), bytes);
       },
       "The backup folder is not complete: its INDIV2.DAT of 275 bytes does not hold whole "
       "records of 92 bytes."},
      {"a partial name record",
       [](const TempDirectory& d) {
         std::vector<std::uint8_t> bytes = d.read(inBackup("NAME2.DAT"));
         bytes.push_back(0);
         d.write(inBackup("NAME2.DAT"), bytes);
       },
       "its NAME2.DAT of 106 bytes does not hold whole records of 21 bytes."},
      {"a partial marriage record",
       [](const TempDirectory& d) {
         std::vector<std::uint8_t> bytes = d.read(inBackup("MARR2.DAT"));
         bytes.resize(bytes.size() + 27);
         d.write(inBackup("MARR2.DAT"), bytes);
       },
       "its MARR2.DAT of 83 bytes does not hold whole records of 28 bytes."},
      {"a folder in the place of MARR2.DAT",
       [](const TempDirectory& d) {
         fs::remove(d.path() + inBackup("MARR2.DAT"));
         fs::create_directory(d.path() + inBackup("marr2.dat"));
       },
       "The backup folder is not complete: its marr2.dat is not a file."},
#ifndef _WIN32  // names that differ only in letter case name one file there
      {"two name files",
       [](const TempDirectory& d) { d.write(inBackup("name2.dat"), oldSet().names); },
       "The backup folder holds both "},
      {"two index files in the data directory",
       [](const TempDirectory& d) {
         d.write("ALPHA.DAT", bytesOf("a"));
         d.write("Alpha.dat", bytesOf("b"));
       },
       "The data directory holds both "},
#endif
  };
  for (const auto& c : cases) {
    TempDirectory dir;
    layDirectoryAfterARun(dir);
    c.damage(dir);
    const Snapshot before = snapshotOf(dir);
    TranscriptConsole console;
    console.script.key('y');
    EXPECT_EQ(restore(console, dir.path() + kBackup), kRestoreNotDone) << c.what;
    const std::string text = console.transcript;
    EXPECT_TRUE(holds(text, c.line)) << c.what << "\n" << text;
    EXPECT_TRUE(holds(text, " Nothing was changed.\n")) << c.what << "\n" << text;
    EXPECT_EQ(console.script.keyReads().size(), 0u) << c.what << ": asked before refusing";
    EXPECT_EQ(snapshotOf(dir), before) << c.what;
  }
}

TEST(RestoreCommand, RefusesAnArgumentThatNamesNoBackupFolder) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  const Snapshot before = snapshotOf(dir);
  const struct {
    std::string argument;
    std::string line;
  } cases[] = {
      {"/", "'/' names no backup folder."},
      {"", "'' names no backup folder."},
      {dir.path() + ".", "'" + dir.path() + ".' names no backup folder."},
      {dir.path() + "..", "'" + dir.path() + "..' names no backup folder."},
      {dir.path() + "treskavine-backup-19990101-000000",
       "There is no folder " + dir.path() + "treskavine-backup-19990101-000000."},
      {dir.path() + "NOTES.TXT",
       "'NOTES.TXT' is not the name of a backup folder: a restore "
       "takes a folder treskavine-backup-YYYYMMDD-HHMMSS (or -HHMMSS-N) "
       "that a run made in its data directory."},
  };
  for (const auto& c : cases) {
    TranscriptConsole console;
    EXPECT_EQ(restore(console, c.argument), kRestoreNotDone) << c.argument;
    EXPECT_TRUE(holds(console.transcript, c.line + " Nothing was changed.\n"))
        << c.argument << "\n"
        << console.transcript;
  }
  EXPECT_EQ(snapshotOf(dir), before);
}

// Only a real folder named as a run names its backup folder, directly in the
// data directory, is restored from; no file it reads or replaces is a link
// or anything but a regular file. A FIFO that were opened would hang the
// test.
TEST(RestoreCommand, RefusesAnyOtherFolderAndAnyFileThatIsNoRegularFile) {
  const std::string nameRule =
      "' is not the name of a backup folder: a restore takes a folder "
      "treskavine-backup-YYYYMMDD-HHMMSS (or -HHMMSS-N) that a run made in its data directory.";
  const struct {
    const char* what;
    std::function<void(const TempDirectory&)> plant;
    std::string folder;  // the argument, below the data directory
    std::string line;    // "DIR/" stands for the data directory's path
  } cases[] = {
      {"any folder that holds the three files",
       [](const TempDirectory& d) { fs::copy(d.path() + kBackup, d.path() + "family"); }, "family",
       "'family" + nameRule},
      {"no time of day",
       [](const TempDirectory& d) {
         fs::copy(d.path() + kBackup, d.path() + "treskavine-backup-20240305");
       },
       "treskavine-backup-20240305", "'treskavine-backup-20240305" + nameRule},
      {"a number after the time that begins with 0",
       [](const TempDirectory& d) {
         fs::copy(d.path() + kBackup, d.path() + kBackup + std::string("-02"));
       },
       std::string(kBackup) + "-02", "'" + std::string(kBackup) + "-02" + nameRule},
      {"the staging folder",
       [](const TempDirectory& d) {
         fs::copy(d.path() + kBackup, d.path() + kBackup + std::string(".partial"));
       },
       std::string(kBackup) + ".partial", "'" + std::string(kBackup) + ".partial" + nameRule},
#ifndef _WIN32  // a file system that ignores letter case cannot hold both
      {"letters in another case",
       [](const TempDirectory& d) {
         fs::copy(d.path() + kBackup, d.path() + "TRESKAVINE-BACKUP-20240305-060708");
       },
       "TRESKAVINE-BACKUP-20240305-060708", "'TRESKAVINE-BACKUP-20240305-060708" + nameRule},
      {"a link to a backup folder elsewhere",
       [](const TempDirectory& d) {
         fs::rename(d.path() + kBackup, d.path() + "elsewhere");
         fs::create_directory_symlink(d.path() + "elsewhere", d.path() + kBackup);
       },
       kBackup,
       "DIR/" + std::string(kBackup) +
           " is a link: a restore takes only the backup "
           "folder itself."},
      {"a link in the backup folder",
       [](const TempDirectory& d) {
         fs::rename(d.path() + inBackup("INDIV2.DAT"), d.path() + "indiv.copy");
         fs::create_symlink(d.path() + "indiv.copy", d.path() + inBackup("INDIV2.DAT"));
       },
       kBackup, "The backup folder cannot be used: its INDIV2.DAT is a link."},
      {"a FIFO in the backup folder",
       [](const TempDirectory& d) {
         fs::remove(d.path() + inBackup("NAME2.DAT"));
         ASSERT_EQ(mkfifo((d.path() + inBackup("NAME2.DAT")).c_str(), 0644), 0);
       },
       kBackup, "The backup folder is not complete: its NAME2.DAT is not a file."},
      {"a link as the data directory's INDIV2.DAT",
       [](const TempDirectory& d) {
         fs::rename(d.path() + "INDIV2.DAT", d.path() + "indiv.real");
         fs::create_symlink(d.path() + "indiv.real", d.path() + "INDIV2.DAT");
       },
       kBackup, "The data directory DIR/ cannot be used: INDIV2.DAT is a link."},
      {"a FIFO as the data directory's MARR2.DAT",
       [](const TempDirectory& d) {
         fs::remove(d.path() + "MARR2.DAT");
         ASSERT_EQ(mkfifo((d.path() + "MARR2.DAT").c_str(), 0644), 0);
       },
       kBackup, "The data directory DIR/ cannot be used: MARR2.DAT is not a regular file."},
#endif
      {"a sparse INDIV2.DAT larger than the memory in the backup folder",
       [](const TempDirectory& d) {
         fs::resize_file(d.path() + inBackup("INDIV2.DAT"), (physicalMemorySize() / 92 + 1) * 92);
       },
       kBackup,
       "The backup folder cannot be used: INDIV2.DAT holds " +
           std::to_string((physicalMemorySize() / 92 + 1) * 92) +
           " bytes, too many to hold in memory."},
      {"a folder as the data directory's NAME2.DAT",
       [](const TempDirectory& d) {
         fs::remove(d.path() + "NAME2.DAT");
         fs::create_directory(d.path() + "NAME2.DAT");
       },
       kBackup, "The data directory DIR/ cannot be used: NAME2.DAT is not a regular file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    layDirectoryAfterARun(dir);
    c.plant(dir);
    const Snapshot before = snapshotOf(dir);
    TranscriptConsole console;
    console.script.key('y');
    EXPECT_EQ(restore(console, dir.path() + c.folder), kRestoreNotDone);
    std::string line = c.line;
    if (line.starts_with("DIR/")) line.replace(0, 4, dir.path());
    if (const std::size_t at = line.find(" DIR/ "); at != std::string::npos) {
      line.replace(at + 1, 4, dir.path());
    }
    EXPECT_TRUE(holds(console.transcript, line + " Nothing was changed.\n")) << console.transcript;
    EXPECT_EQ(console.script.keyReads().size(), 0u) << "asked before refusing";
    EXPECT_EQ(snapshotOf(dir), before);
  }
}

TEST(RestoreCommand, AcceptsTheBackupFolderNamesThatARunGives) {
  for (const char* name :
       {"treskavine-backup-20240305-060708", "treskavine-backup-20240305-060708-2",
        "treskavine-backup-19991231-235959-10"}) {
    EXPECT_TRUE(isBackupFolderName(name)) << name;
  }
  for (const char* name :
       {"treskavine-backup-", "treskavine-backup-2024030-060708",
        "treskavine-backup-20240305-06070", "treskavine-backup-20240305-060708-",
        "treskavine-backup-20240305-060708-0", "treskavine-backup-20240305-060708-2a",
        "treskavine-backup-20240305_060708", "treskavine-backup-2024o305-060708",
        "Treskavine-backup-20240305-060708", "treskavine-backup-20240305-060708.partial",
        "x-treskavine-backup-20240305-060708"}) {
    EXPECT_FALSE(isBackupFolderName(name)) << name;
  }
}

TEST(RestoreCommand, RefusesADataDirectoryThatAnotherRunHolds) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  const Snapshot before = snapshotOf(dir);
  const ProbeOutcome held = probeDataDirectory(dir.path());
  ASSERT_EQ(held.result, ProbeResult::kFound);
  TranscriptConsole console;
  console.script.key('y');
  EXPECT_EQ(restore(console, dir.path() + kBackup), kRestoreNotDone);
  EXPECT_TRUE(holds(console.transcript, "The data directory " + dir.path() +
                                            " is in use by another run. Nothing was "
                                            "changed.\n"))
      << console.transcript;
  EXPECT_EQ(snapshotOf(dir), before);
}

TEST(RestoreCommand, ArgumentsSplitIntoTheDataDirectoryAndTheFolder) {
  static const struct {
    const char* argument;
    const char* dataPath;
    const char* folder;
  } cases[] = {
      {"/data/paf/treskavine-backup-1", "/data/paf/", "treskavine-backup-1"},
      {"/data/paf/treskavine-backup-1//", "/data/paf/", "treskavine-backup-1"},
      {"treskavine-backup-1", "./", "treskavine-backup-1"},
      {"/treskavine-backup-1", "/", "treskavine-backup-1"},
      {"../paf/b", "../paf/", "b"},
  };
  for (const auto& c : cases) {
    const RestorePaths paths = restorePathsOf(c.argument);
    EXPECT_TRUE(paths.valid) << c.argument;
    EXPECT_EQ(paths.dataPath, c.dataPath) << c.argument;
    EXPECT_EQ(paths.folder, c.folder) << c.argument;
  }
}

TEST(RestoreCommand, FinishesOrUndoesAnInterruptedRunFirstAndSaysSo) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  // A journal torn while it was written: its run had done nothing else.
  Journal journal;
  journal.staging = "treskavine-backup-20240305-070000.partial";
  journal.backup = "treskavine-backup-20240305-070000";
  const std::string text = encodeJournal(journal);
  dir.write(std::string(kJournalName), bytesOf(text.substr(0, text.size() - 3)));
  TranscriptConsole console;
  console.script.key('y');
  EXPECT_EQ(restore(console, dir.path() + kBackup), kRestoreDone) << console.transcript;
  EXPECT_TRUE(
      holds(*console.beforeFirstKey, "An interrupted run in " + dir.path() +
                                         " was undone; your files are as they were.\nRestore from"))
      << *console.beforeFirstKey;
  EXPECT_FALSE(dir.exists(std::string(kJournalName)));
  EXPECT_EQ(dir.read("NAME2.DAT"), oldSet().names);
}

// Fails the creation of the file whose name ends in `createSuffix`, or the
// rename of a file whose name ends in `renameSuffix`, with `error`.
class RefusingFileSystem final : public testing::ForwardingFileSystem {
 public:
  RefusingFileSystem(FileSystem& base, std::string createSuffix, std::string renameSuffix,
                     int error)
      : ForwardingFileSystem(base),
        createSuffix_(std::move(createSuffix)),
        renameSuffix_(std::move(renameSuffix)),
        error_(error) {}
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    if ((flags & O_CREAT) != 0 && !createSuffix_.empty() && name.ends_with(createSuffix_)) {
      return {-1, error_};
    }
    return ForwardingFileSystem::openAt(directory, name, flags, mode);
  }
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override {
    if (!renameSuffix_.empty() && from.ends_with(renameSuffix_)) return error_;
    return ForwardingFileSystem::renameAt(fromDirectory, from, toDirectory, to, replace);
  }

 private:
  std::string createSuffix_, renameSuffix_;
  int error_;
};

TEST(RestoreCommand, AFailureBeforeTheCommitPointIsUndoneAndEndsWithItsErrorNumber) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  const Snapshot before = snapshotOf(dir);
  NativeFileSystem native;
  RefusingFileSystem refusing(native, "new-INDIV2.DAT", "", ENOSPC);
  TranscriptConsole console;
  console.script.key('y');
  EXPECT_EQ(restoreBackup(console, refusing, dir.path() + kBackup, kRestoreTime),
            kErrorWriteFailed);
  EXPECT_TRUE(holds(console.transcript,
                    "Runtime error 101 at 0003:0202.\n"
                    "The restore was undone; your files are as they were.\n"))
      << console.transcript;
  EXPECT_EQ(snapshotOf(dir), before);
}

TEST(RestoreCommand, AFailureAfterTheCommitPointLeavesTheRestoreForTheNextStartToFinish) {
  TempDirectory dir;
  layDirectoryAfterARun(dir);
  NativeFileSystem native;
  RefusingFileSystem refusing(native, "", "new-MARR2.DAT", EIO);
  TranscriptConsole console;
  console.script.key('y');
  EXPECT_EQ(restoreBackup(console, refusing, dir.path() + kBackup, kRestoreTime), kErrorWriteFault);
  EXPECT_TRUE(holds(console.transcript,
                    "Runtime error 160 at 0004:0308.\nThe restore will be finished the next time "
                    "TRESKAVINE is started on this folder.\nDo not open PAF on this folder before "
                    "that.\n"))
      << console.transcript;
  EXPECT_TRUE(dir.exists(std::string(kJournalName)));

  // The next restore finishes it first, then asks about its own.
  TranscriptConsole next;
  next.script.key('n');
  EXPECT_EQ(restore(next, dir.path() + kBackup), kRestoreNotDone);
  EXPECT_TRUE(holds(next.transcript, "An interrupted run in " + dir.path() + " was completed.\n"))
      << next.transcript;
  const FileSet old = oldSet();
  EXPECT_EQ(dir.read("NAME2.DAT"), old.names);
  EXPECT_EQ(dir.read("INDIV2.DAT"), old.individuals);
  EXPECT_EQ(dir.read("MARR2.DAT"), old.marriages);
  ASSERT_EQ(newBackupFolders(dir).size(), 1u);
  EXPECT_EQ(dir.read(newBackupFolders(dir).front() + "/MARR2.DAT"), newSet().marriages);
}

}  // namespace
}  // namespace treskavine
