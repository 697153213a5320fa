// The real program's dry run: the whole dialogue and the processing, the
// data directory left byte for byte as it was (also when it and its files
// are read-only), and a preview whose lines are those of the change report
// that a real run on a copy writes.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/piped_run.h"
#include "storage/journal.h"
#include "support/builders.h"
#include "support/temp_directory.h"
#include "support/terminal_session.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::DirectorySnapshot;
using testing::PipedProgram;
using testing::PipedRun;
using testing::rowText;
using testing::TempDirectory;

// This limits each wait for one text or exit in the pseudo-terminal, while the longer limit below
// covers a whole piped run from start to exit.
constexpr auto kWait = 10s;
constexpr auto kRunTimeout = 60s;
using testing::kEditKeys;

// The seed and the counts are fixed, so sets made here differ only in their marriages. With
// `marriages` 0 the edge cases must be off too, or the set would still hold marriages and the run
// without the marriage pass would not be tested.
datamaker::PafDataSet dataSet(std::uint32_t marriages) {
  datamaker::DataSetOptions options;
  options.names = 80;
  options.individuals = 30;
  options.marriages = marriages;
  options.seed = 41;
  // The edge cases bring marriages of their own.
  options.edgeCases = marriages != 0;
  return datamaker::makePafDataSet(options);
}

// Binary mode keeps the bytes as the program wrote them. A file that cannot be opened throws
// rather than giving "", since two missing reports would otherwise compare as equal.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The entries of `folder` whose names begin with `prefix`.
std::vector<std::string> entriesStartingWith(const std::string& folder, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  // directory_iterator gives entries in no specified order, so they are sorted to make the result
  // the same from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// The lines of a change report less those of its heading that name the
// kind of run, its time and the data directory.
std::vector<std::string> reportBody(const std::string& report) {
  // Lines are split at "\n" and kept in order, so two bodies are equal only when the same changes
  // are listed in the same sequence. An empty report gives an empty list.
  std::vector<std::string> lines;
  std::istringstream in(report);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // The first line is dropped whatever it says, because the title of a preview is worded for a
    // run that has not happened. The other heading lines are known by their prefix, wherever they
    // stand in the report.
    const bool heading = first || line.starts_with("Run:") || line.starts_with("Preview:") ||
                         line.starts_with("Data directory:");
    first = false;
    if (!heading) lines.push_back(line);
  }
  return lines;
}

// The change report of a real run with `keys` on a copy of `set`.
std::string changesOfARealRun(const datamaker::PafDataSet& set, const std::string& keys) {
  // The copy lives only as long as this call, so the report is read into the returned string
  // before the folder goes. Failures throw, because the fatal ASSERT macros of GoogleTest work
  // only in functions that return void.
  TempDirectory copy;
  datamaker::writePafDataSet(copy.path(), set);
  PipedProgram program;
  program.input = testing::dialogueScript(copy.path(), keys);
  const PipedRun run = testing::runPiped(program, kRunTimeout);
  if (!run.exited(0)) throw std::runtime_error("the real run failed: " + run.describe());
  const std::vector<std::string> backups = entriesStartingWith(copy.path(), "treskavine-backup-");
  // With no backup folder backups[0] would not exist, and with two it would be unclear which
  // report belongs to this run.
  if (backups.size() != 1) throw std::runtime_error("no single backup folder");
  return readText(copy.path() + backups[0] + "/changes.txt");
}

TEST(DryRunEndToEnd, InATerminalChangesNothingAndNamesThePreview) {
  // The second round, without marriages, takes the dialogue through its shorter final screen.
  for (const std::uint32_t marriages : {12u, 0u}) {
    SCOPED_TRACE(marriages == 0 ? "without the marriage pass" : "with the marriage pass");
    const datamaker::PafDataSet set = dataSet(marriages);
    TempDirectory dir;
    TempDirectory work;
    datamaker::writePafDataSet(dir.path(), set);
    const DirectorySnapshot before = testing::snapshotOf(dir.path());
    // This guards the test's own setup: MARR2.DAT must reach 56 bytes in the round with marriages
    // and stay below that in the one without, or both rounds would test the same thing.
    ASSERT_EQ(before.at("MARR2.DAT").bytes.size() >= 2 * 28, marriages != 0);

    // The program starts in `work`, apart from the data directory, so a preview written to the
    // current folder cannot disturb the snapshot comparison.
    testing::TerminalSession session(
        testing::ProgramToRun{TRESKAVINE_BINARY, {"--dry-run"}, work.path(), {}});
    ASSERT_TRUE(session.waitForText("Press <ENTER> to continue", kWait)) << session.screenDump();
    // Enter leaves the title and Ctrl-P, typed ahead, answers the screen after it. The next wait
    // is for the path prompt, which shows that both were taken.
    session.typeText("\r\x10");
    ASSERT_TRUE(session.waitForText("of PAF data files", kWait)) << session.screenDump();
    session.typeText(dir.path() + "\r");
    ASSERT_TRUE(session.waitForText("Enter the number of your choice.", kWait))
        << session.screenDump();
    session.typeText(kEditKeys);
    ASSERT_TRUE(session.waitForText("Press <ENTER> to exit to DOS", kWait)) << session.screenDump();

    const std::vector<std::string> previews =
        entriesStartingWith(work.path(), "treskavine-preview-");
    ASSERT_EQ(previews.size(), 1u) << "one preview in the current folder";
    const std::string previewPath = work.path() + previews[0];
    // The rows of the marriage pass's report, four higher without it.
    const int shift = marriages == 0 ? 4 : 0;
    // With the marriage pass FINISHED stands on row 12; without it the shift of 4 puts it on row
    // 8, and the rows below move up alike.
    EXPECT_EQ(session.screenRow(12 - shift), rowText(31, "FINISHED")) << session.screenDump();
    const std::string youLine = session.screenRow(14 - shift);
    // Either wording will do, as the net count may go either way; what matters is that it says
    // "would", since nothing was done.
    EXPECT_TRUE(youLine.starts_with("          You would delete ") ||
                youLine.starts_with("          You would add "))
        << youLine;
    EXPECT_NE(youLine.find("  records "), std::string::npos) << youLine;
    EXPECT_EQ(session.screenRow(16 - shift),
              rowText(1, "Nothing was changed: this was a dry run."));
    EXPECT_EQ(session.screenRow(17 - shift),
              rowText(1, "The changes a run would make are listed in"));
    // A path over 79 characters keeps its last 76 behind "...", which makes 79 again. One of 100
    // characters loses its first 24, so the file name at the end stays readable.
    const std::string shown = previewPath.size() <= 79
                                  ? previewPath
                                  : "..." + previewPath.substr(previewPath.size() - 76);
    EXPECT_EQ(session.screenRow(18 - shift), rowText(1, shown));
    // A blank row here shows that the path did not run over onto a second row.
    EXPECT_EQ(session.screenRow(19 - shift), std::string(80, ' '));
    EXPECT_EQ(session.screenRow(20 - shift), rowText(21, "Press <ENTER> to exit to DOS"));
    session.typeText("\r");
    EXPECT_EQ(session.waitForExit(kWait), 0);

    // The snapshot is taken after the program has exited, so anything written on the way out would
    // count as well.
    EXPECT_EQ(testing::differences(before, testing::snapshotOf(dir.path())), "");
    struct stat status {};
    ASSERT_EQ(stat(previewPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    const std::string preview = readText(previewPath);
    EXPECT_TRUE(preview.starts_with("Changes that a run of treskavine would make (preview"))
        << preview;
    // The real run gets the same data and the same keys in a folder of its own, so apart from the
    // heading the two reports must agree line for line.
    EXPECT_EQ(reportBody(preview), reportBody(changesOfARealRun(set, kEditKeys)));
  }
}

TEST(DryRunEndToEnd, ReadOnlyFilesAndFolderArePreviewedIntoTheHomeFolder) {
  const datamaker::PafDataSet set = dataSet(12);
  TempDirectory dir;
  TempDirectory home;
  datamaker::writePafDataSet(dir.path(), set);
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"}) {
    // A file the data set does not include is passed over, as chmod on it would fail the test.
    if (std::filesystem::exists(dir.path() + name)) {
      ASSERT_EQ(chmod((dir.path() + name).c_str(), 0444), 0);
    }
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  // The snapshot is taken once the modes are set, so the comparison starts from the read-only
  // state.
  const DirectorySnapshot before = testing::snapshotOf(dir.path());

  // Started in the data directory itself: the preview goes to the home
  // folder, never beside the data files.
  PipedProgram program;
  // Root passes over permission bits: as root the program runs as the user
  // nobody, whose own the files then are and the home folder.
  if (geteuid() == 0) {
    if (const passwd* nobody = getpwnam("nobody"); nobody != nullptr) {
      program.user = nobody->pw_uid;
      program.group = nobody->pw_gid;
      // The recursive iterator does not yield the folder it starts from, so each tree's root is
      // changed by a call of its own. The home folder must change hands too, or the program could
      // not write its preview there.
      for (const std::string& tree : {dir.path(), home.path()}) {
        ASSERT_EQ(lchown(tree.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree)) {
          ASSERT_EQ(lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
      }
    }
  }
  program.arguments = {"-n"};
  program.workingDirectory = dir.path();
  program.environment = {"HOME=" + home.path()};
  program.input = testing::dialogueScript(dir.path(), kEditKeys);
  const PipedRun run = testing::runPiped(program, kRunTimeout);
  // Write permission comes back before the first ASSERT, which would leave the test at once:
  // without it an ordinary user could not delete the files in the folder when `dir` is cleaned up.
  chmod(dir.path().c_str(), 0755);
  ASSERT_TRUE(run.exited(0)) << run.describe();
  EXPECT_NE(run.output.find("Nothing was changed: this was a dry run."), std::string::npos)
      << run.describe();
  EXPECT_EQ(testing::differences(before, testing::snapshotOf(dir.path())), "");

  const std::vector<std::string> previews = entriesStartingWith(home.path(), "treskavine-preview-");
  ASSERT_EQ(previews.size(), 1u);
  // The user must be told the full path, as the preview is not in the folder the program was
  // started from.
  EXPECT_NE(run.output.find(home.path() + previews[0]), std::string::npos) << run.describe();
  EXPECT_EQ(reportBody(readText(home.path() + previews[0])),
            reportBody(changesOfARealRun(set, kEditKeys)));
}

TEST(DryRunEndToEnd, APendingJournalIsNeverRecoveredButToldOf) {
  // The folders this journal names are not created. Encoded as it stands it has no commit record,
  // so recovery has to undo the run, not finish it.
  Journal journal;
  journal.staging = "treskavine-backup-20240101-000000.partial";
  journal.backup = "treskavine-backup-20240101-000000";
  const struct {
    const char* what;
    std::string contents;
  } journals[] = {
      {"an uncommitted journal", encodeJournal(journal)},
      {"a torn journal", "treskavine journal 1\nstaging "},
  };
  for (const auto& j : journals) {
    SCOPED_TRACE(j.what);
    TempDirectory dir;
    TempDirectory work;
    datamaker::writePafDataSet(dir.path(), dataSet(12));
    // The journal goes in before the snapshot, so removing or rewriting it during the dry run
    // would show as a difference.
    dir.write(std::string(kJournalName),
              std::vector<std::uint8_t>(j.contents.begin(), j.contents.end()));
    const DirectorySnapshot before = testing::snapshotOf(dir.path());

    // The input ends at the title of the new cycle.
    PipedProgram program;
    program.arguments = {"--dry-run"};
    program.workingDirectory = work.path();
    program.input = "\n\x10" + dir.path() + "\n";
    const PipedRun run = testing::runPiped(program, kRunTimeout);
    // Status 1 comes from the input running out at the new title, not from the pending journal
    // itself.
    EXPECT_TRUE(run.exited(1)) << run.describe();
    const std::vector<std::string> screen = testing::renderScreen(run.output);
    // The rendered rows count from 0, so screen[11] is row 12 of the terminal.
    EXPECT_EQ(screen[11], rowText(1, "An interrupted run in " + dir.path() + " is pending"))
        << run.describe();
    EXPECT_EQ(screen[12], rowText(1, "Start treskavine without --dry-run to finish it first"));
    EXPECT_EQ(screen[4], rowText(36, "TRESKAVINE")) << "a new cycle begins";
    EXPECT_EQ(testing::differences(before, testing::snapshotOf(dir.path())), "");
    EXPECT_TRUE(entriesStartingWith(work.path(), "treskavine-preview-").empty());

    // A start without --dry-run recovers it.
    PipedProgram reopen;
    // This start works on the directory just as the dry run left it, which proves that the journal
    // could still be recovered.
    reopen.input = testing::reopenScript(dir.path());
    const PipedRun recovered = testing::runPiped(reopen, kRunTimeout);
    EXPECT_TRUE(recovered.exited(0)) << recovered.describe();
    // Both journals end this way: the torn one has no commit record either, so it counts as a run
    // to undo.
    EXPECT_NE(recovered.output.find(" was undone"), std::string::npos) << recovered.describe();
    EXPECT_FALSE(dir.exists(std::string(kJournalName)));
  }
}

TEST(DryRunEndToEnd, NowhereToWriteThePreviewIsToldAtThePathPrompt) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), dataSet(12));
  const DirectorySnapshot before = testing::snapshotOf(dir.path());
  PipedProgram program;
  program.arguments = {"--dry-run"};
  program.workingDirectory = dir.path();  // the data directory: never written
  // The home folder does not exist, and the path lies inside the data directory, so a program that
  // created it would be caught by the last comparison.
  program.environment = {"HOME=" + dir.path() + "no-such-folder"};
  program.input = "\n\x10" + dir.path() + "\n";
  const PipedRun run = testing::runPiped(program, kRunTimeout);
  EXPECT_TRUE(run.exited(1)) << run.describe();
  const std::vector<std::string> screen = testing::renderScreen(run.output);
  // The message stands on row 13, and the dialogue goes back to its title instead of asking for
  // the edits, so the user learns of the problem before answering them.
  EXPECT_EQ(screen[12],
            rowText(1,
                    "The preview can be written neither in the current folder nor in the home "
                    "folder"))
      << run.describe();
  EXPECT_EQ(screen[4], rowText(36, "TRESKAVINE")) << "a new cycle begins";
  EXPECT_EQ(testing::differences(before, testing::snapshotOf(dir.path())), "");
}

}  // namespace
}  // namespace treskavine
