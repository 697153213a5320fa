// Whole runs of the real program in a pseudo-terminal, typed as a person
// would, with the screen read through a terminal emulator and the data files
// compared byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "paf/records.h"
#include "run/check_command.h"
#include "run/rebuild.h"
#include "support/builders.h"
#include "support/temp_directory.h"
#include "support/terminal_session.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::TempDirectory;
using testing::TerminalSession;

// Upper bound for a single wait, not a pause: each step that waits for text or for the program's
// exit gets its own five seconds.
constexpr auto kWait = 5000ms;
constexpr const char* kExitPrompt = "Press <ENTER> to exit to DOS";

using testing::rowText;

using testing::appendRecord;

// The records point into `names` by record number, so a pointer of 1 means names[0]. The order of
// `names` is therefore part of the data: inserting an entry shifts every pointer to the ones after
// it.
struct DataSet {
  std::vector<std::string> names;  // names[i] is record i + 1
  std::vector<IndividualRecord> individuals;
  std::vector<MarriageRecord> marriages;
};

// Each vector is built in file form. The zero bytes at the front take the place of record 0, so
// that record n starts at n times the record size, which is how nameAt() finds it. Individual 2,
// for example, starts at byte 2 * 92 = 184.
DataFiles filesOf(const DataSet& set) {
  DataFiles files;
  files.names = testing::makeNameFileBytes(set.names);
  files.individuals.assign(92, 0);
  for (const auto& r : set.individuals) appendRecord(files.individuals, r);
  files.marriages.assign(28, 0);
  for (const auto& r : set.marriages) appendRecord(files.marriages, r);
  return files;
}

// The name a slot of record `n` names in `files`, without trailing NULs;
// "" for an empty slot.
std::string nameAt(const DataFiles& files, RecordKind kind, std::size_t n, int slot) {
  // Both record files are read the same way, and only the byte vector and the layout depend on
  // `kind`.
  const std::vector<std::uint8_t>& bytes =
      kind == RecordKind::kIndividual ? files.individuals : files.marriages;
  const std::size_t size = layoutOf(kind).recordSize;
  // Record `n` counts from 1 and must exist in the file, as subspan() does not check its range.
  // The slot holds only a pointer, and the text comes from the name file of the same `files`, so
  // names and records of different runs must not be mixed.
  const NamePointer p = readSlot(kind, slot, std::span(bytes).subspan(n * size, size)).pointer;
  if (p == 0) return "";
  return testing::visible(OldNameFile(files.names).readNameText(p));
}

// The values fill DataFiles in the order of its members: names, individuals, marriages.
DataFiles readFiles(const TempDirectory& dir) {
  return {dir.read("NAME2.DAT"), dir.read("INDIV2.DAT"), dir.read("MARR2.DAT")};
}

// Runs the checker inside the test process on the files on disk. Its report is collected in a
// string and printed only when the result is not kCheckSound.
void expectSound(const TempDirectory& dir) {
  std::ostringstream report;
  EXPECT_EQ(checkDataDirectory(dir.path(), report), kCheckSound) << report.str();
}

// Lets a test call rebuildDataFiles() directly, with the progress calls going nowhere.
struct NullProgress : PassProgress {
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

// A test first writes its files, then calls start() or openDirectory(), types its keys and waits
// for the exit. `session_` is null until start() has run, so nothing may use it earlier.
class RunInTerminal : public ::testing::Test {
 protected:
  void start() {
    session_ =
        std::make_unique<TerminalSession>(testing::ProgramToRun{TRESKAVINE_BINARY, {}, "", {}});
  }

  // Title, Ctrl-P, the path: the edit menu is then on the screen.
  void openDirectory(const std::string& path) {
    // Starts the program itself, so a test calls either this or start(), not both. Each key is
    // typed after the text of its screen has appeared, which ties a failure to the step that went
    // wrong. The ASSERT macros return from the function they stand in and so need it to be void.
    start();
    ASSERT_TRUE(session_->waitForText("Press <ENTER> to continue", kWait))
        << session_->screenDump();
    session_->typeText("\r");
    ASSERT_TRUE(session_->waitForText("<Q>uit to terminate", kWait)) << session_->screenDump();
    // Byte 0x10 is what a terminal sends for Ctrl-P.
    session_->typeText("\x10");
    ASSERT_TRUE(session_->waitForText("of PAF data files", kWait)) << session_->screenDump();
    session_->typeText(path + "\r");
    ASSERT_TRUE(session_->waitForText("Enter the number of your choice.", kWait))
        << session_->screenDump();
  }

  // Call this before reading the data files back: once the process has ended, nothing can still be
  // writing to them. The runs that end with another exit status wait for the exit themselves, as
  // they show no exit prompt to answer.
  void finish() {
    ASSERT_TRUE(session_->waitForText(kExitPrompt, kWait)) << session_->screenDump();
    session_->typeText("\r");
    EXPECT_EQ(session_->waitForExit(kWait), 0);
  }

  std::unique_ptr<TerminalSession> session_;
};

// This test does not use the fixture because its window size has to be set in ProgramToRun before
// the session starts. The size is only reported: the same keys as in a full window must still lead
// to a normal exit with status 0.
TEST(RunInASmallWindow, TheTitleScreenTellsTheWindowSizeAndTheDialogueGoesOn) {
  testing::ProgramToRun program{TRESKAVINE_BINARY, {}, "", {}};
  program.columns = 72;
  program.rows = 20;
  TerminalSession session(program);
  ASSERT_TRUE(session.waitForText("Press <ENTER> to continue", kWait)) << session.screenDump();
  EXPECT_EQ(session.screenRow(7), rowText(18, "This window is 72x20; TRESKAVINE needs 80 x 25."));
  session.typeText("\r");
  ASSERT_TRUE(session.waitForText("<Q>uit to terminate", kWait)) << session.screenDump();
  session.typeText("q");
  ASSERT_TRUE(session.waitForText(kExitPrompt, kWait)) << session.screenDump();
  session.typeText("\r");
  EXPECT_EQ(session.waitForExit(kWait), 0);
}

TEST_F(RunInTerminal, QuitAtTheWarningLeavesEverythingAsItWas) {
  TempDirectory dir;
  // The smallest useful set: one name, one individual whose slot 1 points to it, and no marriage,
  // so MARR2.DAT holds just its leading zero bytes.
  testing::writeDataFiles(dir, filesOf({{"Smith"}, {testing::makeIndividualRecord({{1, 1}})}, {}}));
  const auto before = readFiles(dir);
  start();
  ASSERT_TRUE(session_->waitForText("Press <ENTER> to continue", kWait));
  EXPECT_EQ(session_->screenRow(5), rowText(36, "TRESKAVINE"));
  session_->typeText("\r");
  ASSERT_TRUE(session_->waitForText("<Q>uit to terminate", kWait));
  // None of these keys is a choice at the warning. A plain p in either letter case is not Ctrl-P,
  // and F1 arrives as three bytes that end in P, which must not be taken for a letter typed alone.
  // The q that follows shows that the warning was still waiting.
  session_->typeText("pP");
  session_->typeKey("\x1bOP");  // F1
  session_->typeText("q");
  ASSERT_TRUE(session_->waitForText(kExitPrompt, kWait)) << session_->screenDump();
  EXPECT_EQ(session_->screenRow(16), rowText(28, "User Terminated "));
  EXPECT_EQ(session_->screenRow(18), rowText(21, kExitPrompt));
  session_->typeText("\r");
  EXPECT_EQ(session_->waitForExit(kWait), 0);
  EXPECT_EQ(readFiles(dir).names, before.names);
  // The listing would also show a backup folder, so this proves that none was made.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
}

TEST_F(RunInTerminal, MissingDataFilesAreToldBelowTheNextTitle) {
  TempDirectory empty;
  start();
  ASSERT_TRUE(session_->waitForText("Press <ENTER> to continue", kWait));
  // Both keys are sent at once, before the warning is on the screen, so the second has to survive
  // the change from the title to the warning.
  session_->typeText("\r\x10");
  ASSERT_TRUE(session_->waitForText("of PAF data files", kWait));
  // path() ends with a slash, so this names a folder inside the empty directory that does not
  // exist. The message is expected to show it with a slash added at its end.
  session_->typeText(empty.path() + "nowhere\r");
  ASSERT_TRUE(session_->waitForText("Data Files not found in", kWait)) << session_->screenDump();
  EXPECT_EQ(session_->screenRow(12),
            rowText(22, "Data Files not found in " + empty.path() + "nowhere/"));
  EXPECT_EQ(session_->screenRow(5), rowText(36, "TRESKAVINE"));
  // The failure is no end of the run: the program is back at its title, and the warning and the
  // quit key work as at a first start.
  session_->typeText("\r");
  ASSERT_TRUE(session_->waitForText("<Q>uit to terminate", kWait));
  session_->typeText("Q");
  ASSERT_TRUE(session_->waitForText(kExitPrompt, kWait));
  session_->typeText("\r");
  EXPECT_EQ(session_->waitForExit(kWait), 0);
}

// Places chosen so that every rule of the county, state and USA edits shows
// in one record of each kind, with answers that differ between the places.
DataSet placeSet() {
  DataSet set;
  // Record numbers count along this list from 1: "Smith" is 1, "Sangamon" 3, "USA" 8, "Unused" 15
  // and "Ill" 17. The pairs below are {slot, name record}, so {7, 3} puts "Sangamon" in slot 7.
  set.names = {
      "Smith",          "Springfield", "Sangamon",   "Illinois", "Boston",  "Suffolk County",
      "Mass",           "USA",         "Canterbury", "Kent",     "England", "New Orleans",
      "Orleans Parish", "Louisiana",   "Unused",     "Cook",     "Ill"};
  // Each place has four slots, one for each level: birth 6 to 9, christening 10 to 13, death 14 to
  // 17, burial 18 to 21. Level 3 of the christening is thus slot 12. The christening leaves level
  // two empty and has its state at level four, unlike birth and burial.
  set.individuals = {
      testing::makeIndividualRecord({{1, 1},
                                     {6, 2},
                                     {7, 3},
                                     {8, 4},  // birth, level four empty
                                     {10, 5},
                                     {12, 6},
                                     {13, 7},  // christening
                                     {14, 9},
                                     {15, 10},
                                     {16, 11},  // death, abroad
                                     {18, 12},
                                     {19, 13},
                                     {20, 14}}),  // burial in a parish
      testing::makeIndividualRecord({{1, 15}, {8, 4}}, 'D'),
  };
  // Slots 1 to 4 are the marriage place, here "Springfield", "Cook" and "Ill" with level four
  // empty. Slot 5 points to "Smith" and is no part of the place.
  set.marriages = {testing::makeMarriageRecord({{1, 2}, {2, 16}, {3, 17}, {5, 1}})};
  return set;
}

TEST_F(RunInTerminal, CountyStateAndUsaEditsChangeExactlyTheSlotsTheirRulesName) {
  TempDirectory dir;
  const DataFiles before = filesOf(placeSet());
  testing::writeDataFiles(dir, before);
  openDirectory(dir.path());
  // '1' with county levels 2 (birth & death), 3 (christening), 2 (burial);
  // '3' with state levels 3, 4, 3; '5'; then '7'.
  session_->typeText(
      "1232"
      "3343"
      "5"
      "7");
  finish();

  const DataFiles after = readFiles(dir);
  expectSound(dir);
  // Expected names after the edits. At birth, county level 2 is slot 7 and gets "Co.", state level
  // 3 is slot 8 and becomes "IL", and the empty slot 9 receives "USA". At the christening the
  // state fills slot 13, so there is no room for "USA". The death place in England keeps "Kent"
  // without a term and gets no country. Slot 22 lies just past the burial and must stay empty.
  const struct {
    int slot;
    const char* name;
  } individual[] = {
      {1, "Smith"},       {6, "Springfield"},  {7, "Sangamon Co."},
      {8, "IL"},          {9, "USA"},          {10, "Boston"},
      {11, ""},           {12, "Suffolk Co."}, {13, "MA"},
      {14, "Canterbury"}, {15, "Kent"},        {16, "England"},
      {17, ""},           {18, "New Orleans"}, {19, "Orleans Par."},
      {20, "LA"},         {21, "USA"},         {22, ""},
  };
  for (const auto& s : individual) {
    EXPECT_EQ(nameAt(after, RecordKind::kIndividual, 1, s.slot), s.name) << "slot " << s.slot;
  }
  // The marriage has no level question of its own: the county is edited at level two. "Ill" is
  // kept as it was written, yet "USA" still enters the empty level four.
  const struct {
    int slot;
    const char* name;
  } marriage[] = {{1, "Springfield"}, {2, "Cook Co."}, {3, "Ill"}, {4, "USA"}, {5, "Smith"}};
  for (const auto& s : marriage) {
    EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 1, s.slot), s.name)
        << "marriage slot " << s.slot;
  }
  // The deleted record is untouched.
  EXPECT_TRUE(std::equal(before.individuals.begin() + 184, before.individuals.end(),
                         after.individuals.begin() + 184));

  // The dialogue handed the program exactly these choices.
  EditChoices choices;
  // These fields repeat the typed keys: in "1232" the first key picks the edit, and 2, 3 and 2
  // answer for birth and death, christening and burial. Change the keys and these fields together.
  choices.countyEdit = '1';
  choices.countyLevelBirthDeath = '2';
  choices.countyLevelChristening = '3';
  choices.countyLevelBurial = '2';
  choices.stateEdit = '3';
  choices.stateLevelBirthDeath = '3';
  choices.stateLevelChristening = '4';
  choices.stateLevelBurial = '3';
  choices.usaEdit = '5';
  NullProgress progress;
  // The same rebuild is done in this process on the original bytes. Comparing whole files also
  // covers what the tables above leave out, such as the order of the name records and the pointers
  // to them.
  const RebuildResult expected = rebuildDataFiles(before, choices, progress);
  EXPECT_EQ(after.names, expected.newFiles.names);
  EXPECT_EQ(after.individuals, expected.newFiles.individuals);
  EXPECT_EQ(after.marriages, expected.newFiles.marriages);
}

TEST_F(RunInTerminal, RemovingTermsExpandingCodesAndRemovingUsa) {
  DataSet set;
  // The county terms come in three forms ("Co.", "County", "Par."), the state codes in both letter
  // cases ("IL", "la"), and so does the country ("USA", "Usa").
  set.names = {"Sangamon Co.", "IL", "USA", "Suffolk County", "MA", "Usa", "Orleans Par.", "la"};
  set.individuals = {testing::makeIndividualRecord({{7, 1},
                                                    {8, 2},
                                                    {9, 3},  // birth
                                                    {12, 4},
                                                    {13, 5},  // christening
                                                    {19, 7},
                                                    {20, 8},
                                                    {21, 6}})};  // burial
  // The second marriage has nothing but "USA" at level four, which tests the removal in a place
  // that has no state.
  set.marriages = {testing::makeMarriageRecord({{2, 1}, {3, 2}, {4, 6}}),
                   testing::makeMarriageRecord({{4, 3}})};
  TempDirectory dir;
  testing::writeDataFiles(dir, filesOf(set));
  openDirectory(dir.path());
  // '2' county levels 2, 3, 2; '4' state levels 3, 4, 3; '6'; '7'.
  session_->typeText(
      "2232"
      "4343"
      "6"
      "7");
  finish();
  const DataFiles after = readFiles(dir);
  expectSound(dir);
  // Slots 9 and 21 held "USA" and "Usa" and must end up empty. The lower-case "la" in slot 20 must
  // expand just as "IL" in slot 8 does.
  const struct {
    int slot;
    const char* name;
  } individual[] = {{7, "Sangamon"},       {8, "Illinois"}, {9, ""},           {12, "Suffolk"},
                    {13, "Massachusetts"}, {19, "Orleans"}, {20, "Louisiana"}, {21, ""}};
  for (const auto& s : individual) {
    EXPECT_EQ(nameAt(after, RecordKind::kIndividual, 1, s.slot), s.name) << "slot " << s.slot;
  }
  // Marriage places: county at level two, state at level three; "Usa" is
  // whole-name USA and goes in either letter case.
  EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 1, 2), "Sangamon");
  EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 1, 3), "Illinois");
  EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 1, 4), "");
  EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 2, 4), "");
}

TEST_F(RunInTerminal, ChoosingAnEditAndSwitchingItOffChangesNoName) {
  TempDirectory dir;
  const DataFiles before = filesOf(placeSet());
  testing::writeDataFiles(dir, before);
  openDirectory(dir.path());
  // An edit key pressed a second time switches its edit off and asks for no levels. So "3333"
  // turns edit 3 on with levels 3, 3, 3 and the single "3" turns it off; "1222" and "1" do the
  // same for edit 1, and "55" for edit 5.
  session_->typeText(
      "3333"
      "3"
      "1222"
      "1"
      "55"
      "7");
  finish();
  const DataFiles after = readFiles(dir);
  // Names are compared as text, not as bytes of the file: even a run without edits drops unused
  // names, so the same name may have another record number afterwards. Record 1 is the set's one
  // undeleted individual.
  for (std::size_t n = 1; n <= 1; ++n) {
    for (int slot = 1; slot <= 24; ++slot) {
      EXPECT_EQ(nameAt(after, RecordKind::kIndividual, n, slot),
                nameAt(before, RecordKind::kIndividual, n, slot))
          << "slot " << slot;
    }
  }
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(nameAt(after, RecordKind::kMarriage, 1, slot),
              nameAt(before, RecordKind::kMarriage, 1, slot));
  }
}

TEST_F(RunInTerminal, ReportAndBackupAfterAPlainRun) {
  TempDirectory dir;
  const DataFiles before = filesOf(placeSet());
  testing::writeDataFiles(dir, before);
  // A file in the directory that is not part of the data set. After the run it must be found in
  // the backup folder and no longer beside the new data files.
  dir.write("alpha.dat", {'x'});
  openDirectory(dir.path());
  session_->typeText("7");
  ASSERT_TRUE(session_->waitForText(kExitPrompt, kWait)) << session_->screenDump();
  // The counters are left at the last record of each pass. The deleted individual is counted as
  // well, hence 2.
  EXPECT_EQ(session_->screenRow(5), rowText(20, "Individual record  RIN #   2"));
  EXPECT_EQ(session_->screenRow(9), rowText(21, "Marriage record MRIN #    1"));
  EXPECT_EQ(session_->screenRow(12), rowText(31, "FINISHED"));
  // 18 old records; new: header, NAME and the 15 names in use ("USA" and
  // "Unused" are used by no undeleted record).
  EXPECT_EQ(session_->screenRow(14),
            rowText(11, "You deleted    1  records from your NAME2.DAT file."));
  EXPECT_EQ(session_->screenRow(17),
            rowText(1, "Run FRCHK.EXE to insure they are good before deleting your old files."));
  // The folder's name is not known beforehand, so it is taken from the screen.
  const std::string saved = session_->screenRow(18);
  ASSERT_EQ(saved.rfind("Your old files are saved in treskavine-backup-", 0), 0u) << saved;
  // "Your old files are saved in " is 28 characters long, so the rest begins with the folder's
  // name. The next line cuts off the blanks that fill the screen row.
  std::string folder = saved.substr(28);
  folder.erase(folder.find_last_not_of(' ') + 1);
  EXPECT_EQ(session_->screenRow(20), rowText(21, kExitPrompt));
  session_->typeText("\r");
  EXPECT_EQ(session_->waitForExit(kWait), 0);

  expectSound(dir);
  // The folder comes last because lower-case letters sort after upper-case ones.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", folder}));
  EXPECT_EQ(dir.read(folder + "/NAME2.DAT"), before.names);
  EXPECT_EQ(dir.read(folder + "/INDIV2.DAT"), before.individuals);
  EXPECT_EQ(dir.read(folder + "/MARR2.DAT"), before.marriages);
  EXPECT_EQ(dir.read(folder + "/alpha.dat"), (std::vector<std::uint8_t>{'x'}));
}

TEST_F(RunInTerminal, BadDataEndsWithTheErrorReportAndChangesNothing) {
  TempDirectory dir;
  DataFiles files = filesOf(placeSet());
  // The file is now 28 + 28 + 1 = 57 bytes long, which is no multiple of the record size.
  files.marriages.push_back(0);  // a partial record
  testing::writeDataFiles(dir, files);
  openDirectory(dir.path());
  session_->typeText("7");
  // The run ends by itself here, with no prompt to answer, so finish() would not fit.
  EXPECT_EQ(session_->waitForExit(kWait), 100);
  EXPECT_TRUE(session_->terminal().shows("Runtime error 100 at 0002:0310."))
      << session_->screenDump();
  EXPECT_EQ(readFiles(dir).marriages, files.marriages);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
}

// 92 GiB of nothing, whole records: more than the memory holds. The run ends
// with a line that names the file and its size, the files as they were and
// the terminal as it was.
TEST_F(RunInTerminal, AFileTooLargeForTheMemoryEndsTheRunWithALineAndRestoresTheTerminal) {
  TempDirectory dir;
  testing::writeDataFiles(dir, filesOf(placeSet()));
  // The shift has to be done in the wide type, since 92 << 30 does not fit in a 32-bit int. The
  // result is 98784247808 bytes, exactly 2^30 records of 92 bytes, so the length passes as whole
  // records and only the size is left to object to.
  const std::uintmax_t huge = std::uintmax_t{92} << 30;
  std::filesystem::resize_file(dir.path() + "INDIV2.DAT", huge);
  // The two small files are read one by one, because readFiles() would load the huge one into the
  // test's own memory. For the same reason INDIV2.DAT is compared by its size below.
  const auto names = dir.read("NAME2.DAT");
  const auto marriages = dir.read("MARR2.DAT");
  openDirectory(dir.path());
  session_->typeText("7");
  EXPECT_EQ(session_->waitForExit(kWait), 1) << session_->screenDump();
  EXPECT_TRUE(session_->terminal().shows("INDIV2.DAT holds " + std::to_string(huge) +
                                         " bytes, too many to hold in memory."))
      << session_->screenDump();
  EXPECT_TRUE(session_->terminal().shows("Nothing was changed.")) << session_->screenDump();
  // The terminal outlives the program, so its settings can be read after the exit. Echo and line
  // input are the two flags compared: if either stayed off, a shell started from here would be
  // left without it.
  const termios now = session_->terminalSettings();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), session_->initialSettings().c_lflag & (ECHO | ICANON));
  EXPECT_TRUE(session_->terminal().cursorVisible());
  EXPECT_EQ(std::filesystem::file_size(dir.path() + "INDIV2.DAT"), huge);
  EXPECT_EQ(dir.read("NAME2.DAT"), names);
  EXPECT_EQ(dir.read("MARR2.DAT"), marriages);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
}

TEST_F(RunInTerminal, CtrlCAtTheMenuEndsWith255AndRestoresTheTerminal) {
  TempDirectory dir;
  testing::writeDataFiles(dir, filesOf(placeSet()));
  openDirectory(dir.path());
  // Byte 0x03 is what Ctrl-C sends. No exit prompt follows, and the status is 255, not the 0 of a
  // normal end.
  session_->typeText("\x03");
  EXPECT_EQ(session_->waitForExit(kWait), 255);
  EXPECT_TRUE(session_->terminal().shows("^C")) << session_->screenDump();
  const termios now = session_->terminalSettings();
  EXPECT_EQ(now.c_lflag & (ECHO | ICANON), session_->initialSettings().c_lflag & (ECHO | ICANON));
  EXPECT_TRUE(session_->terminal().cursorVisible());
  EXPECT_FALSE(session_->terminal().alternateScreenRequested());
}

}  // namespace
}  // namespace treskavine
