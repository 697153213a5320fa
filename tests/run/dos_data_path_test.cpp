#include "run/dos_data_path.h"

#include <gtest/gtest.h>

#include "run/opening_dialogue.h"

#ifdef _WIN32
#include <windows.h>

#include <ctime>
#include <vector>

#include "run/program_flow.h"
#include "storage/commit.h"
#include "support/builders.h"
#include "support/scripted_console.h"
#include "support/temp_directory.h"
#endif

namespace treskavine {
namespace {

TEST(DosDataPath, TheThreeRulesInTheirOrder) {
  static const struct {
    const char* typed;
    const char* tidied;
  } cases[] = {
      // Rule 1: a drive letter alone becomes a drive, looked in at its
      // current directory.
      {"D", "D:"},
      {"d", "d:"},
      // Rules 2 and 3 need more than two characters.
      {"D:", "D:"},
      {"AB", "AB"},
      {"D:\\", "D:\\"},
      // Rule 2 appends the backslash.
      {"D:\\PAF", "D:\\PAF\\"},
      {"D:\\PAF\\", "D:\\PAF\\"},
      // Rule 2, then rule 3 after the drive's colon.
      {"D:PAF", "D:\\PAF\\"},
      // Rule 3 takes the first two characters for a drive, whatever they are.
      {"PAF", "PA\\F\\"},
      {"\\PAF", "\\P\\AF\\"},
      {" D:\\PAF", " D\\:\\PAF\\"},
      // Nothing else changes: no upper-casing, no blanks removed.
      {"c:\\paf data ", "c:\\paf data \\"},
      {"D:/PAF/", "D:\\/PAF/\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(normaliseDosDataPath(c.typed), c.tidied) << c.typed;
}

TEST(DosDataPath, TheDialogueTakesTheRulesOfItsPlatform) {
#ifdef _WIN32
  EXPECT_EQ(normaliseDataPath("D", "C:\\Users\\u"), "D:");
  EXPECT_EQ(normaliseDataPath("D:PAF", "C:\\Users\\u"), "D:\\PAF\\");
  EXPECT_EQ(normaliseDataPath("PAF", "C:\\Users\\u"), "PA\\F\\");
  EXPECT_EQ(normaliseDataPath("AB", "C:\\Users\\u"), "AB");
  EXPECT_EQ(normaliseDataPath("~", "C:\\Users\\u"), "~:");
#else
  EXPECT_EQ(normaliseDataPath("D", "/home/u"), "D/");
  EXPECT_EQ(normaliseDataPath("D:PAF", "/home/u"), "D:PAF/");
  EXPECT_EQ(normaliseDataPath("~", "/home/u"), "/home/u/");
#endif
}

#ifdef _WIN32
// The forms the rules make work on the Windows file system: a whole run,
// typed as a user would, with the data files in the current directory.
class DosPathRun : public ::testing::Test {
 protected:
  DosPathRun() {
    wchar_t saved[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, saved);
    saved_ = saved;
    const std::string here = dir_.path().substr(0, dir_.path().size() - 1);
    SetCurrentDirectoryW(std::wstring(here.begin(), here.end()).c_str());
  }
  ~DosPathRun() override { SetCurrentDirectoryW(saved_.c_str()); }

  // Four names, two unused; two individuals; no marriages. Each file name
  // has `prefix` before it. The new name file holds its header, NAME (which
  // the tree is seeded with), Smith and Ohio.
  void writeDataFiles(const std::string& prefix) {
    dir_.write(prefix + "NAME2.DAT",
               testing::makeNameFileBytes({"Smith", "Unused", "Ohio", "Spare"}));
    std::vector<std::uint8_t> individuals(92, 0);
    for (const IndividualRecord& person : {testing::makeIndividualRecord({{1, 1}, {8, 3}}),
                                           testing::makeIndividualRecord({{1, 1}})}) {
      individuals.insert(individuals.end(), person.begin(), person.end());
    }
    dir_.write(prefix + "INDIV2.DAT", individuals);
    dir_.write(prefix + "MARR2.DAT", std::vector<std::uint8_t>(28, 0));
  }

  // Enter at the title, Ctrl-P, the path typed, '7' in the menu, Enter at
  // the exit prompt; the exit status.
  int runWithPath(testing::ScriptedConsole& console, const std::string& typed) {
    console.line("").key(16).line(typed).typeKeys("7").line("");
    ProgramEnvironment environment;
    environment.clock = [] { return kRunTime; };
    return runProgram(console, environment);
  }

  static constexpr std::time_t kRunTime = 1'700'000'000;
  testing::TempDirectory dir_;

 private:
  std::wstring saved_;
};

TEST_F(DosPathRun, ADriveLetterAloneIsTheCurrentDirectoryOfThatDrive) {
  writeDataFiles("");
  testing::ScriptedConsole console;
  const std::string drive = dir_.path().substr(0, 1);
  EXPECT_EQ(runWithPath(console, drive), 0);
  EXPECT_EQ(dir_.read("NAME2.DAT").size(), 4u * 21);
  EXPECT_TRUE(dir_.exists(backupFolderName(kRunTime)));
  EXPECT_EQ(console.reads().back().screen.row(10).substr(0, 29), "          You deleted    1  r");
}

TEST_F(DosPathRun, TwoLettersArePutBeforeTheFileNames) {
  writeDataFiles("AB");
  testing::ScriptedConsole console;
  EXPECT_EQ(runWithPath(console, "AB"), 0);
  EXPECT_EQ(dir_.read("ABNAME2.DAT").size(), 4u * 21);
  EXPECT_TRUE(dir_.exists("AB" + backupFolderName(kRunTime)));
}

TEST_F(DosPathRun, APathWithoutItsBackslashesIsLookedForWhereTheRulesPutIt) {
  writeDataFiles("");
  testing::ScriptedConsole console;
  console.line("").key(16).line("PAF").line("").key('Q').line("");
  EXPECT_EQ(runProgram(console, ProgramEnvironment{}), 0);
  EXPECT_EQ(console.reads()[3].screen.row(12).substr(21, 29), "Data Files not found in PA\\F\\");
}
#endif

}  // namespace
}  // namespace treskavine
