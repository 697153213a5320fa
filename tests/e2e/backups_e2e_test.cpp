// --list and --prune of the real program on a data directory with three
// backup folders (two runs and a restore), the folder of an unfinished run
// (.partial) and a pending journal that names the oldest backup folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/piped_run.h"
#include "storage/journal.h"
#include "support/temp_directory.h"
#include "support/terminal_session.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::DirectorySnapshot;
using testing::PipedProgram;
using testing::PipedRun;
using testing::TempDirectory;

constexpr auto kRunTimeout = 60s;
constexpr const char* kPartial = "treskavine-backup-20200101-000000.partial";

PipedRun runProgram(std::vector<std::string> arguments, std::string input = "") {
  PipedProgram program;
  program.arguments = std::move(arguments);
  program.input = std::move(input);
  return testing::runPiped(program, kRunTimeout);
}

std::uintmax_t bytesIn(const std::string& folder) {
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    total += entry.file_size();
  }
  return total;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The directory of the tests: `oldest`, `middle` and `newest` name the
// backup folders of a run without edits, of a run with edits 1 and 3, and
// of a restore of the first.
struct Backups {
  TempDirectory dir;
  std::string oldest, middle, newest;
};

void makeBackups(Backups& b) {
  datamaker::DataSetOptions options;
  options.names = 60;
  options.individuals = 20;
  options.marriages = 8;
  options.seed = 5;
  datamaker::writePafDataSet(b.dir.path(), datamaker::makePafDataSet(options));
  ASSERT_TRUE(runProgram({}, testing::dialogueScript(b.dir.path(), "7")).exited(0));
  std::vector<std::string> folders = testing::backupFolders(b.dir.path());
  ASSERT_EQ(folders.size(), 1u);
  b.oldest = folders[0];
  // Counties added at level 2/3 and state names to codes at level 3/4.
  ASSERT_TRUE(runProgram({}, testing::dialogueScript(b.dir.path(),
                                                     "12323343"
                                                     "7"))
                  .exited(0));
  folders = testing::backupFolders(b.dir.path());
  ASSERT_EQ(folders.size(), 2u);
  b.middle = folders[0] == b.oldest ? folders[1] : folders[0];
  const PipedRun restore = runProgram({"--restore", b.dir.path() + b.oldest}, "y");
  ASSERT_TRUE(restore.exited(0)) << restore.describe();
  folders = testing::backupFolders(b.dir.path());
  ASSERT_EQ(folders.size(), 3u);
  for (const std::string& f : folders) {
    if (f != b.oldest && f != b.middle) b.newest = f;
  }
  std::filesystem::create_directory(b.dir.path() + kPartial);
  b.dir.write(std::string(kPartial) + "/NAME2.DAT", {1, 2, 3});
  // Killed between the rename of its backup folder and the removal of its
  // journal: the journal names a folder that exists.
  Journal journal;
  journal.backup = b.oldest;
  journal.staging = b.oldest + ".partial";
  const std::string text = encodeJournal(journal) + std::string(kCommitRecord);
  b.dir.write(std::string(kJournalName), std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(BackupsEndToEnd, ListShowsTheFoldersNewestFirstWithTheirChoicesAndSizes) {
  Backups b;
  makeBackups(b);
  if (HasFatalFailure()) return;
  // A file of the oldest folder that shares its inode with a data file.
  const std::string shared = b.dir.path() + b.oldest + "/INDIV2.LNK";
  ASSERT_EQ(link((b.dir.path() + "INDIV2.DAT").c_str(), shared.c_str()), 0);
  const auto sharedSize = std::filesystem::file_size(shared);
  const DirectorySnapshot before = testing::snapshotOf(b.dir.path());

  const PipedRun list = runProgram({"--list", b.dir.path()});
  ASSERT_TRUE(list.exited(0)) << list.describe();
  auto sizes = [&](const std::string& folder, std::uintmax_t sharedBytes) {
    return "      " + std::to_string(bytesIn(b.dir.path() + folder) - sharedBytes) +
           " bytes only here, " + std::to_string(sharedBytes) + " shared with the data files";
  };
  const std::vector<std::string> expected = {
      "Backup folders in " + b.dir.path() + ", newest first:",
      "  " + b.newest + "  restore",
      sizes(b.newest, 0),
      "  " + b.middle + "  edits 1, 3",
      sizes(b.middle, 0),
      "  " + b.oldest + "  no edits",
      sizes(b.oldest, sharedSize),
      "An interrupted run in " + b.dir.path() +
          " is pending: start treskavine on it to finish it first.",
  };
  EXPECT_EQ(linesOf(list.output), expected) << list.output;
  EXPECT_EQ(testing::differences(before, testing::snapshotOf(b.dir.path())), "");
  std::cout << list.output;
}

TEST(BackupsEndToEnd, PruneAsksThenRemovesOnlyOldBackupFoldersNotNamedByTheJournal) {
  Backups b;
  makeBackups(b);
  if (HasFatalFailure()) return;
  const DirectorySnapshot before = testing::snapshotOf(b.dir.path());

  // Any key but y or Y keeps everything.
  const PipedRun cancelled = runProgram({"--prune", b.dir.path(), "1"}, "n");
  EXPECT_TRUE(cancelled.exited(1)) << cancelled.describe();
  EXPECT_NE(cancelled.output.find("Cancelled. Nothing was changed."), std::string::npos);
  EXPECT_EQ(testing::differences(before, testing::snapshotOf(b.dir.path())), "");

  // Keeping one: the middle folder goes; the oldest, which the journal
  // names, the .partial folder, the journal and the data files stay.
  const std::uintmax_t middleBytes = bytesIn(b.dir.path() + b.middle);
  const PipedRun pruned = runProgram({"--prune", b.dir.path(), "1"}, "Y");
  ASSERT_TRUE(pruned.exited(0)) << pruned.describe();
  std::cout << pruned.output;
  EXPECT_NE(
      pruned.output.find("Removed " + b.middle + " (" + std::to_string(middleBytes) + " bytes)."),
      std::string::npos)
      << pruned.output;
  EXPECT_NE(pruned.output.find("Removed 1 backup folder of " + b.dir.path() + "."),
            std::string::npos)
      << pruned.output;
  EXPECT_EQ(pruned.output.find(b.oldest + "  "), std::string::npos) << "offered what it keeps";
  DirectorySnapshot expected = before;
  for (auto it = expected.begin(); it != expected.end();) {
    it = it->first == b.middle || it->first.starts_with(b.middle + "/") ? expected.erase(it)
                                                                        : std::next(it);
  }
  EXPECT_EQ(testing::differences(expected, testing::snapshotOf(b.dir.path())), "");

  // Nothing more to remove while the journal names the oldest.
  const PipedRun again = runProgram({"--prune", b.dir.path(), "1"}, "y");
  EXPECT_TRUE(again.exited(0)) << again.describe();
  EXPECT_NE(again.output.find("Nothing to remove"), std::string::npos) << again.output;
}

TEST(BackupsEndToEnd, PruneTakesTheLockAndWantsAWholeNumber) {
  Backups b;
  makeBackups(b);
  if (HasFatalFailure()) return;
  const DirectorySnapshot before = testing::snapshotOf(b.dir.path());
  for (const char* keep : {"0", "-1", "x", "", "1.5", "+2"}) {
    const PipedRun wrong = runProgram({"--prune", b.dir.path(), keep}, "y");
    EXPECT_TRUE(wrong.exited(2)) << keep << ": " << wrong.describe();
  }
  EXPECT_TRUE(runProgram({"--prune", b.dir.path()}, "y").exited(2));
  EXPECT_EQ(testing::differences(before, testing::snapshotOf(b.dir.path())), "");

  // A run that holds the directory at its menu.
  std::filesystem::remove(b.dir.path() + std::string(kJournalName));
  const DirectorySnapshot held = testing::snapshotOf(b.dir.path());
  testing::TerminalSession session(testing::ProgramToRun{TRESKAVINE_BINARY, {}, "", {}});
  ASSERT_TRUE(session.waitForText("Press <ENTER> to continue", 10s)) << session.screenDump();
  session.typeText("\r\x10");
  ASSERT_TRUE(session.waitForText("of PAF data files", 10s)) << session.screenDump();
  session.typeText(b.dir.path() + "\r");
  ASSERT_TRUE(session.waitForText("Enter the number of your choice.", 10s)) << session.screenDump();
  const PipedRun inUse = runProgram({"--prune", b.dir.path(), "1"}, "y");
  EXPECT_TRUE(inUse.exited(1)) << inUse.describe();
  // The line may wrap at 80 columns.
  std::string unwrapped = inUse.output;
  for (std::size_t p = unwrapped.find("\r\n"); p != std::string::npos; p = unwrapped.find("\r\n")) {
    unwrapped.erase(p, 2);
  }
  EXPECT_NE(unwrapped.find("is in use by another run. Nothing was changed."), std::string::npos)
      << inUse.output;
  EXPECT_EQ(testing::differences(held, testing::snapshotOf(b.dir.path())), "");
}

}  // namespace
}  // namespace treskavine
