/*
 * Drives runProgram with scripted input and compares the exit status, the screens and the files on
 * disk. A full run reads Enter at the title, Ctrl-P at the warning, a path, the edit menu's keys
 * and a last Enter; openDirectory supplies the first three. writeDataFiles lays out a small data
 * set in a temporary directory, and fixedEnvironment freezes the clock so that the name of the
 * backup folder is known. Runs that are refused or end before processing have to leave that
 * directory as it was.
 */
#include "run/program_flow.h"

#include <gtest/gtest.h>

#include "run/opening_dialogue.h"
#include "support/builders.h"
#include "support/scripted_console.h"
#include "support/temp_directory.h"

namespace treskavine {
namespace {

using testing::CursorPosition;
using testing::ScriptedConsole;
using testing::TempDirectory;

using testing::rowText;

std::string blankRow() { return std::string(80, ' '); }

using testing::appendRecord;

// A small data directory: 4 names of which 1 is unused, two individuals
// (one deleted) and, when asked, two marriages.
void writeDataFiles(const TempDirectory& dir, bool marriages,
                    const std::string& indivName = "INDIV2.DAT") {
  // Names are numbered from 1, so Unused is 2 and the second smith is 4. Unused is reached only
  // from the deleted individual, which does not count as a use.
  dir.write("NAME2.DAT", testing::makeNameFileBytes({"Smith", "Unused", "Ohio", "smith"}));
  // 92 zero bytes stand for record 0, so the first appended individual is record 1. The pairs
  // below give a slot and the name number it holds.
  std::vector<std::uint8_t> indiv(92, 0);
  appendRecord(indiv, testing::makeIndividualRecord({{1, 1}, {8, 3}}));
  appendRecord(indiv, testing::makeIndividualRecord({{1, 2}}, 'D'));
  appendRecord(indiv, testing::makeIndividualRecord({{1, 4}}));
  dir.write(indivName, indiv);
  // With record 0 alone the file counts as having no marriages, and the marriage pass is skipped.
  std::vector<std::uint8_t> marr(28, 0);
  if (marriages) {
    appendRecord(marr, testing::makeMarriageRecord({{3, 3}}));
    appendRecord(marr, testing::makeMarriageRecord({{5, 1}}));
  }
  dir.write("MARR2.DAT", marr);
  // A finished run removes ALPHA.DAT, so its presence tells the tests whether the new files were
  // put in place.
  dir.write("ALPHA.DAT", {'x', '\r', '\n'});
}

constexpr std::time_t kRunTime = 1'700'000'000;

// Formats the frozen time as local time, as the run does for its backup folder, so the expected
// name holds in any time zone.
std::string backupName() {
  std::tm local{};
  localtime_r(&kRunTime, &local);
  char name[64];
  std::strftime(name, sizeof name, "treskavine-backup-%Y%m%d-%H%M%S", &local);
  return name;
}

ProgramEnvironment fixedEnvironment() {
  ProgramEnvironment environment;
  environment.homeDirectory = "/home/user";
  environment.clock = [] { return kRunTime; };
  return environment;
}

// Enter at the title, Ctrl-P, the path.
ScriptedConsole& openDirectory(ScriptedConsole& console, const std::string& path) {
  // Returns the console, so that keys chained on next go to the edit menu once the data files are
  // found.
  return console.line("").key(kCtrlP).line(path);
}

TEST(OpeningDialogue, PathRulesOnPosix) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes the DOS rules (dos_data_path_test.cpp)";
#endif
  // Each result ends with one added or kept '/'. The tilde stands for the home directory only when
  // it is alone or followed by '/', so "~x" stays a plain name. A leading space is kept, and a
  // backslash is an ordinary character here, so it does not count as the final separator.
  static const struct {
    const char* typed;
    const char* tidied;
  } cases[] = {
      {"/data/paf", "/data/paf/"},
      {"/data/paf/", "/data/paf/"},
      {"~", "/home/u/"},
      {"~/paf", "/home/u/paf/"},
      {"~x", "~x/"},
      {" paf", " paf/"},
      {"D:", "D:/"},
      {"paf\\", "paf\\/"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseDataPath(c.typed, "/home/u"), c.tidied) << c.typed;
}

TEST(OpeningDialogue, TitleAndWarningScreensThenQuit) {
  ScriptedConsole console;
  // Text typed at the title is ignored. At the warning a plain 'p' or 'P' does not proceed, and
  // the other keys are passed over until 'q'; the last empty line answers the exit prompt.
  console.line("anything").keys({'p', 'P', 13, 0, 59, 'q'}).line("");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);

  const testing::ScreenGrid& title = console.read(0).screen;
  EXPECT_EQ(title.row(5), rowText(36, "TRESKAVINE"));
  EXPECT_EQ(title.row(6), rowText(31, "Version 2.3a, 24 May 1996"));
  EXPECT_EQ(title.row(10), rowText(20, "Removes unused names from PAF NAME2.DAT file"));
  EXPECT_EQ(title.row(14), rowText(28, "Press <ENTER> to continue"));
  // The notice starts at column 18, which is index 17. Its wording is left open here because it
  // depends on the window size.
  EXPECT_EQ(title.row(7).substr(0, 17), std::string(17, ' '));
  EXPECT_NE(title.row(7)[17], ' ');

  const testing::ScreenGrid& warning = console.read(1).screen;
  EXPECT_EQ(warning.row(5), rowText(27, "*****  WARNING  *****"));
  EXPECT_EQ(warning.row(6), blankRow());
  EXPECT_EQ(warning.row(7),
            rowText(1, "TRESKAVINE may give unpredictable results on data that fails the FRCHK."));
  EXPECT_EQ(warning.row(8), blankRow());
  EXPECT_EQ(warning.row(9),
            rowText(1, "TRESKAVINE makes pointer modifications to the INDIV2.DAT and MARR2.dat"));
  EXPECT_EQ(warning.row(10),
            rowText(1, "files.  The NAME2.DAT file is completely restructured.  Be sure you "));
  EXPECT_EQ(warning.row(11),
            rowText(1, "have a good current backup of your PAF data files before proceding."));
  EXPECT_EQ(warning.row(14), rowText(14, "Press <^P>rocede to continue or <Q>uit to terminate"));
  EXPECT_EQ(console.read(1).cursor, (CursorPosition{14 + 51, 14}));

  EXPECT_EQ(console.reads().back().screen.row(16), rowText(28, "User Terminated "));
  EXPECT_EQ(console.reads().back().screen.row(18), rowText(21, "Press <ENTER> to exit to DOS"));
  EXPECT_EQ(console.unreadItems(), 0u);
}

TEST(OpeningDialogue, EmptyLinesRepeatThePromptAndMissingFilesStartANewCycle) {
  TempDirectory empty;
  ScriptedConsole console;
  // The first cycle has an empty path, which is asked for again, and then a directory without data
  // files. The next line of input passes the new title, and 'Q' leaves at the warning.
  console.line("").key(kCtrlP).line("").line(empty.path());
  console.line("").key('Q').line("");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);

  // These are the line reads alone, so the single keys read at the warning do not shift the
  // indexes.
  const auto lines = console.lineReads();
  // title, prompt, prompt again, title of the second cycle, exit prompt
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].screen.row(5), rowText(10, "Enter drive:\\path\\  of PAF data files "));
  EXPECT_EQ(lines[1].cursor, (CursorPosition{10 + 38, 5}));
  EXPECT_EQ(lines[2].screen.row(5), lines[1].screen.row(5));
  EXPECT_EQ(lines[2].screen.row(6), blankRow());  // cleared before it was shown again
  EXPECT_EQ(lines[3].screen.row(12), rowText(22, "Data Files not found in " + empty.path()));
  EXPECT_EQ(lines[3].screen.row(5), rowText(36, "TRESKAVINE"));
}

TEST(OpeningDialogue, FileNamesAreMatchedWithoutRegardToCase) {
  TempDirectory dir;
  writeDataFiles(dir, false, "indiv2.dat");
  ScriptedConsole console;
  // The path is given without its final separator, which the dialogue has to add before it looks
  // for the files.
  openDirectory(console, dir.path().substr(0, dir.path().size() - 1)).typeKeys("Q").line("");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);
  // The edit menu was reached: 'Q' there quits with the key on row 23.
  EXPECT_EQ(console.reads().back().screen.row(23), rowText(28, "User Terminated "));
  EXPECT_EQ(console.reads().back().cursor, (CursorPosition{49, 25}));
}

TEST(ProgramFlow, WholeRunWithMarriagesShowsTheProgressAndTheReport) {
  TempDirectory dir;
  writeDataFiles(dir, true);
  ScriptedConsole console;
  openDirectory(console, dir.path()).typeKeys("7").line("");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);

  const testing::ScreenGrid& end = console.reads().back().screen;
  EXPECT_EQ(end.row(2), rowText(25, "***    STANDBY   ***"));
  EXPECT_EQ(end.row(4), rowText(25, "Processing names in "));
  EXPECT_EQ(end.row(5), rowText(20, "Individual record  RIN #   3"));
  EXPECT_EQ(end.row(8), rowText(25, "Processing names in "));
  EXPECT_EQ(end.row(9), rowText(21, "Marriage record MRIN #    2"));
  EXPECT_EQ(end.row(12), rowText(31, "FINISHED"));
  // Old file 5 records, new 4 (header, NAME, Smith, Ohio): one deleted.
  EXPECT_EQ(end.row(14), rowText(11, "You deleted    1  records from your NAME2.DAT file."));
  EXPECT_EQ(end.row(16), rowText(16, "Your new files are now ready to use"));
  EXPECT_EQ(end.row(17),
            rowText(1, "Run FRCHK.EXE to insure they are good before deleting your old files."));
  EXPECT_EQ(end.row(18), rowText(1, "Your old files are saved in " + backupName()));
  EXPECT_EQ(end.row(19), rowText(1, "The list of changes is in its changes.txt."));
  EXPECT_EQ(end.row(20), rowText(21, "Press <ENTER> to exit to DOS"));

  EXPECT_FALSE(dir.exists("ALPHA.DAT"));
  // The listing is exact, so a working file left behind would fail it.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", backupName()}));
  const std::vector<std::uint8_t> names = dir.read("NAME2.DAT");
  EXPECT_EQ(names.size(), 4u * 21);
}

TEST(ProgramFlow, WithoutMarriagesTheReportStandsHigher) {
  TempDirectory dir;
  writeDataFiles(dir, false);
  ScriptedConsole console;
  openDirectory(console, dir.path()).typeKeys("7").line("");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);
  const testing::ScreenGrid& end = console.reads().back().screen;
  // Without the marriage lines on rows 8 and 9 everything from FINISHED on moves up four rows, for
  // example from 12 to 8 and from 20 to 16.
  EXPECT_EQ(end.row(8), rowText(31, "FINISHED"));
  EXPECT_EQ(end.row(9), blankRow());
  EXPECT_EQ(end.row(10), rowText(11, "You deleted    1  records from your NAME2.DAT file."));
  EXPECT_EQ(end.row(14), rowText(1, "Your old files are saved in " + backupName()));
  EXPECT_EQ(end.row(15), rowText(1, "The list of changes is in its changes.txt."));
  EXPECT_EQ(end.row(16), rowText(21, "Press <ENTER> to exit to DOS"));
}

TEST(OpeningDialogue, AWindowSmallerThanTheScreenIsToldOnTheNoticeRowAndTheDialogueGoesOn) {
  static const struct {
    WindowSize window;
    const char* notice;  // "" for the usual notice
  } cases[] = {
      {{70, 30}, "This window is 70x30; TRESKAVINE needs 80 x 25."},
      {{120, 24}, "This window is 120x24; TRESKAVINE needs 80 x 25."},
      {{80, 25}, ""},
      {{132, 50}, ""},
  };
  // Both sides must reach 80 x 25: 70x30 fails on the width, 120x24 by a single row, and exactly
  // 80x25 is enough. The complaint takes the place of the usual notice and does not stop the run.
  for (const auto& c : cases) {
    ScriptedConsole console;
    console.setWindowSize(c.window);
    console.line("").key('Q').line("");
    EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);
    const std::string row7 = console.read(0).screen.row(7);
    if (*c.notice != '\0') {
      EXPECT_EQ(row7, rowText(18, c.notice));
    } else {
      EXPECT_EQ(row7, rowText(18, "Free software under the MIT License; no warranty."));
    }
    EXPECT_EQ(console.read(0).screen.row(5), rowText(36, "TRESKAVINE"));
    EXPECT_EQ(console.reads().back().screen.row(16), rowText(28, "User Terminated "));
  }
}

TEST(ProgramFlow, BadDataIsRefusedBeforeAnythingIsWritten) {
  TempDirectory dir;
  writeDataFiles(dir, true);
  std::vector<std::uint8_t> indiv = dir.read("INDIV2.DAT");
  // Offset 92 skips record 0, and byte 19 is the low byte of the slot. The name file ends at
  // record 4, so 9 is out of range.
  indiv[92 + 19] = 9;  // slot 8 points past the end of NAME2.DAT
  dir.write("INDIV2.DAT", indiv);
  const auto before = dir.entries();
  ScriptedConsole console;
  openDirectory(console, dir.path()).typeKeys("7");
  // The exit status is the number of the runtime error shown on the screen.
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 100);
  EXPECT_NE(console.screen().dump().find("Runtime error 100 at 0001:0020."), std::string::npos)
      << console.screen().dump();
  // Below the report, from column 1: the file and the record, that nothing
  // was changed, and where to look further (a long path may wrap).
  int report = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (console.row(row).find("Runtime error 100 at 0001:0020.") != std::string::npos) report = row;
  }
  ASSERT_GT(report, 0);
  // The lines checked next stand one, two and three rows below the report, so those rows must
  // still be on the screen.
  ASSERT_LE(report, kScreenRows - 3) << console.screen().dump();
  EXPECT_EQ(console.row(report + 1),
            rowText(1, "INDIV2.DAT record 1 points past the end of NAME2.DAT."))
      << console.screen().dump();
  EXPECT_EQ(console.row(report + 2), rowText(1, "Nothing was changed."));
  // The path as the dialogue shows it: the DOS rules append a backslash.
#ifdef _WIN32
  const std::string shownPath = dir.path() + "\\";
#else
  const std::string shownPath = dir.path();
#endif
  const std::string checkLine = "Run treskavine --check " + shownPath + " for the details.";
  int row = report + 3;
  // The line is compared in pieces as wide as the screen, one to a row, stopping at the last row.
  for (std::size_t at = 0; at < checkLine.size() && row <= kScreenRows; at += kScreenColumns) {
    EXPECT_EQ(console.row(row++), rowText(1, checkLine.substr(at, kScreenColumns)));
  }
  EXPECT_EQ(dir.entries(), before);
  EXPECT_EQ(dir.read("INDIV2.DAT"), indiv);
}

TEST(ProgramFlow, EndOfInputBeforeProcessingChangesNothing) {
  TempDirectory dir;
  writeDataFiles(dir, true);
  const auto before = dir.read("NAME2.DAT");
  ScriptedConsole console;
  // The '1' leads to the level questions and the script ends there, with nothing processed yet.
  openDirectory(console, dir.path()).typeKeys("1");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), kExitCannotGoOn);
  EXPECT_EQ(dir.read("NAME2.DAT"), before);
  EXPECT_TRUE(dir.exists("ALPHA.DAT"));
}

TEST(ProgramFlow, EndOfInputAtTheExitPromptCountsAsEnter) {
  TempDirectory dir;
  writeDataFiles(dir, false);
  ScriptedConsole console;
  // Nothing is scripted for the exit prompt, but the work is done by then, so the run still counts
  // as a success.
  openDirectory(console, dir.path()).typeKeys("7");
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 0);
  EXPECT_FALSE(dir.exists("ALPHA.DAT"));
}

TEST(ProgramFlow, CtrlBreakEndsWithStatus255AndChangesNothingBeforeTheCommit) {
  TempDirectory dir;
  writeDataFiles(dir, true);
  const auto before = dir.entries();
  ScriptedConsole console;
  // The break arrives where the edit menu would read its first key, before a backup folder or new
  // file has been made.
  openDirectory(console, dir.path()).ctrlBreak();
  EXPECT_EQ(runProgram(console, fixedEnvironment()), 255);
  EXPECT_EQ(dir.entries(), before);
  EXPECT_NE(console.screen().dump().find("^C"), std::string::npos);
}

}  // namespace
}  // namespace treskavine
