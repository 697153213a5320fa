/*
 * Builds small data files in memory, runs the places survey on them and compares counts, report
 * text, return codes and suggested answers with hand-written expectations. Folder collects
 * individuals and marriages and turns them into bytes. Two tests pass these bytes straight to
 * surveyPlaces; the others write them to a temporary directory and go through surveyDataDirectory,
 * as a user's call would. The table-driven tests also snapshot the directory before and after the
 * call, since a survey must leave every entry as it found it, even when it refuses.
 */
#include "run/survey_command.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/check_command.h"
#include "support/builders.h"
#include "support/temp_directory.h"

namespace treskavine {
namespace {

using testing::appendRecord;
using testing::linesOf;
using testing::TempDirectory;

// The four levels of one place; "" leaves a slot empty.
using Place = std::array<std::string, 4>;

// Data files built from places: every distinct spelling gets one record of
// NAME2.DAT, in the order first used.
class Folder {
 public:
  // Both record files start with one filler record, so the first individual or marriage appended
  // becomes record 1. Tests that patch bytes at a multiple of the record size rely on this
  // numbering.
  Folder() {
    individuals_.assign(kIndividualRecordSize, 0xFF);  // record 0, never looked at
    marriages_.assign(kMarriageRecordSize, 0xFF);
  }

  // Birth, christening, death and burial place of one individual.
  Folder& individual(const Place& birth, const Place& christening = {}, const Place& death = {},
                     const Place& burial = {}, char mark = ' ') {
    // Each individual also points to one name that is no place. It takes a record in the name file
    // but must not turn up in any place count.
    IndividualRecord record = testing::makeIndividualRecord({{3, pointerOf("Whitfield")}}, mark);
    const std::array<const Place*, 4> places = {&birth, &christening, &death, &burial};
    // The order of the array has to follow kRecordPlaces, because the same index picks the place
    // and the slot where its first level is stored.
    for (std::size_t p = 0; p < places.size(); ++p) {
      setPlace(RecordKind::kIndividual, record, kRecordPlaces[p].levelOneSlot, *places[p]);
    }
    appendRecord(individuals_, record);
    // The reference may be to a temporary, as in Folder().individual(...). The tests copy the
    // Folder, or call files(), within the same full expression; binding the result to a reference
    // would leave it dangling.
    return *this;
  }

  Folder& marriage(const Place& place, char mark = ' ') {
    MarriageRecord record = testing::makeMarriageRecord({}, mark);
    // The four levels take slots 1 to 4 of the marriage record, so slot 4 in the refusal test
    // below is level four of this place.
    setPlace(RecordKind::kMarriage, record, 1, place);
    appendRecord(marriages_, record);
    return *this;
  }

  // `times` individuals with the same places.
  Folder& individuals(int times, const Place& birth, const Place& christening = {},
                      const Place& death = {}, const Place& burial = {}) {
    for (int i = 0; i < times; ++i) individual(birth, christening, death, burial);
    return *this;
  }

  // Returns independent copies, so a test can damage the result without touching the Folder. Names
  // are serialized here, at the call, and so include everything added up to then.
  DataFiles files() const { return {testing::makeNameFileBytes(names_), individuals_, marriages_}; }

 private:
  NamePointer pointerOf(const std::string& name) {
    // Inserts and looks up in one step. The 0 is a placeholder for a new name and is overwritten
    // at once with its position counted from 1: the first name gets 1, the second 2, and a repeat
    // gets its old number. Spellings are compared exactly, so OHIO and Ohio get separate records.
    const auto [at, added] = pointers_.emplace(name, 0);
    if (added) {
      names_.push_back(name);
      at->second = static_cast<NamePointer>(names_.size());
    }
    return at->second;
  }

  // One body serves both record types; `kind` must match `Record`, since readSlot uses it to find
  // the slot. Only the offsets of the slot read are used, not its present value.
  template <typename Record>
  void setPlace(RecordKind kind, Record& record, int levelOneSlot, const Place& place) {
    for (int level = 0; level < kPlaceLevels; ++level) {
      const std::string& name = place[static_cast<std::size_t>(level)];
      // Skips the slot but not the level: with "Bayern" at index 2 and nothing at index 1, the
      // name still lands at level 3.
      if (name.empty()) continue;
      storeSlotPointer(record, pointerOf(name),
                       readSlot(kind, levelOneSlot + level, record).offsets);
    }
  }

  std::vector<std::string> names_;
  std::map<std::string, NamePointer> pointers_;
  std::vector<std::uint8_t> individuals_;
  std::vector<std::uint8_t> marriages_;
};

// Every entry of the directory with its bytes; what is not a regular file
// (a directory, a link, a FIFO) only by its type.
std::map<std::string, std::vector<std::uint8_t>> contentsOf(const TempDirectory& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::vector<std::uint8_t>> contents;
  for (const std::string& name : dir.entries()) {
    // symlink_status does not follow links, so a link to a regular file is recorded as a link.
    // With status() it would look the same as the file it points to.
    const fs::file_status status = fs::symlink_status(dir.path() + name);
    if (fs::is_regular_file(status)) {
      contents[name] = dir.read(name);
    } else {
      // One byte for the type is enough to notice a replaced entry, and nothing is opened: reading
      // a FIFO that has no writer would block the test.
      contents[name] = {static_cast<std::uint8_t>(status.type())};
    }
  }
  return contents;
}

// The lines from "Suggested answers:" to the end.
std::vector<std::string> closingLines(const std::string& output) {
  const std::vector<std::string> lines = linesOf(output);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("Suggested answers:")) {
      return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    }
  }
  // Without a "Suggested answers:" line the result is empty, which differs from every expectation
  // in the layout table and so fails the case.
  return {};
}

// The state stands at level 3 here and in the place without a country, but at level 4 in the
// church and cemetery places, where a building pushes everything one level up.
const Place kUs = {"Lancaster", "Lancaster Co.", "Pennsylvania", "USA"};
const Place kUsChurch = {"Trinity Lutheran", "Lancaster", "Lancaster Co.", "Penna"};
const Place kUsWithoutCountry = {"Columbus", "Franklin Co.", "Ohio", ""};
const Place kUsCemetery = {"Green Lawn Cem.", "Columbus", "Franklin", "Ohio"};
const Place kEngland = {"Canterbury", "Kent", "England", ""};
// Byte 0x81 is ü in the DOS code page; the report test expects it as UTF-8. The escape ends before
// the n, which is no hex digit.
const Place kGermany = {"M\x81nchen", "", "Bayern", "Germany"};
const Place kCanada = {"Kingston", "Frontenac", "Ontario", "Canada"};

// Expected as the last line whenever one of the suggested state answers is 4, and absent when all
// are 3 or "-".
constexpr const char* kUsaLine =
    "USA at level four (edits 5, 6) looks only at places whose state stands at level 3";

// The three answers stand for birth and death, christening and burial places, in that order. The
// county answer is one less than the state answer, and "-" means no state name was found at level
// 3 or 4. The mixed cases bracket the reporting limit: one place in four at the other level (25%)
// gets a line, one in ten (10%) does not. In the last case, counting the deleted records would
// give level 3 three births against one marriage at level 4 and turn the first answer from 4 to 3.
TEST(SurveyCommand, FoldersOfKnownLayoutGetTheirAnswersAndStayUnchanged) {
  static const struct {
    const char* layout;
    Folder folder;
    std::vector<std::string> closing;
  } cases[] = {
      {"standard: town, county, state, country everywhere",
       Folder().individuals(3, kUs, kUs, kUs, kUs).marriage(kUs),
       {"Suggested answers: counties 2 2 2, states 3 3 3"}},
      {"christening places one level up (church, town, county, state)",
       Folder().individuals(3, kUs, kUsChurch, kUs, kUs).marriage(kUs),
       {"Suggested answers: counties 2 3 2, states 3 4 3", kUsaLine}},
      {"christening and burial places one level up, as in the demo",
       Folder().individuals(2, kUs, kUsChurch, kUs, kUsCemetery),
       {"Suggested answers: counties 2 3 3, states 3 4 4", kUsaLine}},
      {"burial places without a country",
       Folder().individuals(3, kUs, kUs, kUs, kUsWithoutCountry),
       {"Suggested answers: counties 2 2 2, states 3 3 3"}},
      {"burial places mixed, most with the state at level 3",
       Folder().individuals(3, kUs, {}, {}, kUs).individual(kUs, {}, {}, kUsCemetery),
       {"Suggested answers: counties 2 - 2, states 3 - 3",
        "christening places: no state name at level 3 or 4; any answer will do, since nothing "
        "there will change",
        "burial places: 25% hold the state at level 4; with the answer 3 they are not edited"}},
      {"christening places mixed, most with the state at level 4",
       Folder().individuals(3, kUs, kUsChurch).individual(kUs, kUs),
       {"Suggested answers: counties 2 3 -, states 3 4 -",
        "burial places: no state name at level 3 or 4; any answer will do, since nothing there "
        "will change",
        "christening places: 25% hold the state at level 3; with the answer 4 they are not edited",
        kUsaLine}},
      {"a tie between levels 3 and 4 suggests 3",
       Folder().individual(kUs, kUs, kUs, kUs).individual(kUs, kUsChurch, kUs, kUs),
       {"Suggested answers: counties 2 2 2, states 3 3 3",
        "christening places: 50% hold the state at level 4; with the answer 3 they are not "
        "edited"}},
      {"a tenth at the other level is not reported",
       Folder().individuals(9, kUs, kUs, kUs, kUs).individual(kUs, kUs, kUs, kUsCemetery),
       {"Suggested answers: counties 2 2 2, states 3 3 3"}},
      {"no place in the United States",
       Folder().individuals(2, kEngland, kEngland, kGermany, kEngland).marriage(kGermany),
       {"Suggested answers: counties - - -, states - - -",
        "birth & death places: no state name at level 3 or 4; any answer will do, since nothing "
        "there will change",
        "christening places: no state name at level 3 or 4; any answer will do, since nothing "
        "there will change",
        "burial places: no state name at level 3 or 4; any answer will do, since nothing there "
        "will change"}},
      {"Canadian provinces count as state names",
       Folder().individuals(2, kCanada, kCanada, kCanada, kCanada),
       {"Suggested answers: counties 2 2 2, states 3 3 3"}},
      {"marriage places answer with birth and death places; deleted records do not count",
       Folder()
           .individual(kUs, {}, {}, {}, 'D')
           .individual(kUs, {}, {}, {}, 'D')
           .individual({}, kUs, {}, kUs)
           .marriage(kUsChurch)
           .marriage(kUs, 'D'),
       {"Suggested answers: counties 3 2 2, states 4 3 3", kUsaLine}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    TempDirectory dir;
    testing::writeDataFiles(dir, c.folder.files());
    // Taken after the files are written and before the survey runs, so any difference later comes
    // from the survey itself.
    const auto before = contentsOf(dir);
    std::ostringstream out;
    EXPECT_EQ(surveyDataDirectory(dir.path(), out), kSurveyDone) << out.str();
    EXPECT_EQ(closingLines(out.str()), c.closing) << out.str();
    // Comparing inside EXPECT_TRUE keeps a failure to one short message; EXPECT_EQ would print the
    // bytes of the files.
    EXPECT_TRUE(contentsOf(dir) == before) << "the folder changed";
  }
}

TEST(SurveyCommand, LevelsCountPlacesGroupNamesByKeyAndClassifyThem) {
  const Folder folder = Folder()
                            // The first spelling met is the one shown: OHIO before Ohio and ohio.
                            .individual({"Lancaster", "Cook County", "OHIO", "USA"})
                            .individual({"Lancaster", "Cook Co.", "Ohio", "U.S.A."})
                            .individual({"Lancaster", "County Cork", "ohio", "England"})
                            .individual({"", "Orleans Parish", "Texas", "Canada"})
                            .individual({"", "Cook Co. Il", "Texas", ""})
                            .individual({"", "", "Iowa", ""})
                            .individual({"", "", "Iowa", ""})
                            .individual({"", "", "Ontario", ""})
                            .individual({"", "", "Nova Scotia", ""})
                            .individual({"", "", "Bayern", ""}, {}, {}, {}, 'D')
                            .marriage({"Washington", "", "England", ""});
  // No directory is involved: the survey works on the bytes in memory, which lets this test check
  // the counts themselves instead of their printed form.
  const PlaceSurvey survey = surveyPlaces(folder.files());
  const KindSurvey& birthDeath = survey.kinds[static_cast<std::size_t>(SurveyKind::kBirthDeath)];

  const LevelSurvey& one = birthDeath.levels[0];
  // Empty slots are not places: three individuals and the marriage fill level 1, the other live
  // individuals leave it blank.
  EXPECT_EQ(one.places, 4u);
  EXPECT_EQ(one.mostCommon, (std::vector<CommonName>{{"Lancaster", 3}, {"Washington", 1}}));
  EXPECT_EQ(one.usStates, 1u);  // Washington, by the plain check

  const LevelSurvey& two = birthDeath.levels[1];
  EXPECT_EQ(two.places, 5u);
  // Cook County, Cook Co. and Orleans Parish end in a term; County Cork and
  // Cook Co. Il do not.
  EXPECT_EQ(two.countyTerms, 3u);
  EXPECT_EQ(two.usStates, 0u);

  const LevelSurvey& three = birthDeath.levels[2];
  // Three spellings of Ohio, two Texas, two Iowa, and one each of Ontario, Nova Scotia and England
  // make ten. They form six groups, but the list stops at five, so Ontario, last by key among the
  // single ones, drops out.
  EXPECT_EQ(three.places, 10u);
  // Ties by key (IOWA before TEXAS); England at level 3 of the marriage place
  // counts with them; the deleted individual's Bayern does not.
  EXPECT_EQ(three.mostCommon,
            (std::vector<CommonName>{
                {"OHIO", 3}, {"Iowa", 2}, {"Texas", 2}, {"England", 1}, {"Nova Scotia", 1}}));
  // Ohio 3, Texas 2 and Iowa 2 make seven; with the two provinces that gives the nine state names
  // below. England is in neither group.
  EXPECT_EQ(three.usStates, 7u);
  EXPECT_EQ(three.provinces, 2u);
  EXPECT_EQ(three.stateNames, 9u);

  const LevelSurvey& four = birthDeath.levels[3];
  EXPECT_EQ(four.places, 4u);
  EXPECT_EQ(four.unitedStates, 2u);
  EXPECT_EQ(four.otherCountries, 2u);  // England and Canada
  EXPECT_EQ(four.usStates, 0u);

  // No christening or burial place was given, so a count here would mean that birth or marriage
  // places had leaked into another kind.
  for (SurveyKind kind : {SurveyKind::kChristening, SurveyKind::kBurial}) {
    for (const LevelSurvey& level : survey.kinds[static_cast<std::size_t>(kind)].levels) {
      EXPECT_EQ(level.places, 0u);
    }
  }
}

TEST(SurveyCommand, ReportShowsEachLevelWithItsShares) {
  const Folder folder = Folder()
                            .individual({"Lancaster", "Cook County", "Ohio", "USA"})
                            .individual({"Lancaster", "Cook", "Ontario", "England"})
                            .individual({"M\x81nchen", "", "Ohio", ""});
  std::ostringstream out;
  // The path is passed only as text for the heading; the places come from the survey already made.
  writeSurvey(surveyPlaces(folder.files()), "/data/", out);
  const std::vector<std::string> lines = linesOf(out.str());
  // Shares are whole percentages of the places at that level: 2 of 3 prints as 67%, 1 of 3 as 33%,
  // and a zero count has no percentage. Names with equal counts go by key, as England before USA.
  // Level 4 alone has the line about countries, and a level without places shrinks to one line.
  const std::vector<std::string> expected = {
      "Places in /data/ (nothing was changed)",
      "",
      "Birth & death places, with marriage places",
      "  Level 1: 3 places",
      "    Lancaster 2, M\xC3\xBCnchen 1",
      "    US state 0, Canadian province 0, county term 0",
      "  Level 2: 2 places",
      "    Cook 1, Cook County 1",
      "    US state 0, Canadian province 0, county term 1 (50%)",
      "  Level 3: 3 places",
      "    Ohio 2, Ontario 1",
      "    US state 2 (67%), Canadian province 1 (33%), county term 0",
      "  Level 4: 2 places",
      "    England 1, USA 1",
      "    US state 0, Canadian province 0, county term 0",
      "    United States 1 (50%), another country 1 (50%)",
      "",
      "Christening places",
      "  Level 1: no places",
      "  Level 2: no places",
      "  Level 3: no places",
      "  Level 4: no places",
  };
  // Has to stop the test on a short report, because the next line copies expected.size() lines
  // from the start. Only this prefix is compared; burial places and suggestions follow it.
  ASSERT_GE(lines.size(), expected.size()) << out.str();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

// `line` with "{dir}" replaced by `dir`.
std::string withDirectory(std::string line, const std::string& dir) {
  // Replaces the first occurrence only; 5 is the length of the placeholder. The path is known only
  // once the temporary directory exists, so the table cannot hold it.
  const std::size_t at = line.find("{dir}");
  if (at != std::string::npos) line.replace(at, 5, dir);
  return line;
}

TEST(SurveyCommand, RefusesWhatTheCheckOrARunWouldRefuse) {
  const DataFiles sound = Folder().individuals(2, kUs).marriage(kUs).files();
  // Records count from 0, so the highest valid pointer is nameCount - 1, and nameCount itself is
  // the smallest one out of range.
  const std::size_t nameCount = sound.names.size() / kNameRecordSize;
  const auto keepFiles = [](DataFiles&) {};
  const auto keepDirectory = [](const TempDirectory&) {};
  const struct {
    const char* fault;
    std::function<void(DataFiles&)> damageFiles;
    std::function<void(const TempDirectory&)> damageDirectory;
    int status;
    // A line that begins with "..." is to end in the rest.
    std::vector<std::string> lines;
  } cases[] = {
      {"a pending journal is never recovered",
       keepFiles,
       [](const TempDirectory& dir) {
         dir.write("treskavine.journal", {'t', 'r', '\n'});
       },
       kSurveyRefused,
       {"An interrupted run is pending: start treskavine on this folder to finish it."}},
      {"a partial individual record",
       [](DataFiles& files) { files.individuals.resize(3 * kIndividualRecordSize + 40, 0); },
       keepDirectory,
       kSurveyRefused,
       {"INDIV2.DAT record 3: only 40 of its 92 bytes are there (a partial record at the end of "
        "the file)",
        "1 problem found."}},
      {"a partial name record",
       [](DataFiles& files) { files.names.resize(files.names.size() + 7, ' '); },
       keepDirectory,
       kSurveyRefused,
       {"...: only 7 of its 21 bytes are there (a partial record at the end of the file)",
        "1 problem found."}},
      {"a marriage pointer past the end of NAME2.DAT",
       [nameCount](DataFiles& files) {
         // Skips record 0 to reach the only marriage. Index 3 is slot 4 in the message, which
         // counts slots from 1.
         encodeLe16(files.marriages.data() + kMarriageRecordSize + kMarriageSlots[3].low,
                    static_cast<NamePointer>(nameCount));
       },
       keepDirectory,
       kSurveyRefused,
       {"MARR2.DAT record 1 slot 4: pointer " + std::to_string(nameCount) +
            " lies outside NAME2.DAT, which holds " + std::to_string(nameCount) + " records",
        "1 problem found."}},
#ifndef _WIN32  // a file system that ignores letter case cannot hold both
      {"two names that differ only in letter case",
       keepFiles,
       [&sound](const TempDirectory& dir) { dir.write("name2.dat", sound.names); },
       kCheckUnreadable,
       {"..., which differ only in letter case"}},
#endif
      {"a journal that this program did not write",
       keepFiles,
       [](const TempDirectory& dir) {
         // A directory under the journal's name gets a different message from the regular file in
         // the first case: it is not taken for an interrupted run.
         std::filesystem::create_directory(dir.path() + "treskavine.journal");
       },
       kSurveyRefused,
       {"treskavine.journal is not a regular file: treskavine leaves it and the files as they "
        "are; see treskavine(1), RECOVERY."}},
#ifndef _WIN32
      {"INDIV2.DAT a FIFO, never opened",
       keepFiles,
       [](const TempDirectory& dir) {
         // The regular file has to go first, since mkfifo fails on an existing path. A failed
         // ASSERT_EQ leaves only this lambda, not the whole test.
         std::filesystem::remove(dir.path() + "INDIV2.DAT");
         ASSERT_EQ(::mkfifo((dir.path() + "INDIV2.DAT").c_str(), 0644), 0);
       },
       kCheckUnreadable,
       {"Cannot survey {dir}: INDIV2.DAT is not a regular file"}},
      {"NAME2.DAT a link",
       keepFiles,
       [&sound](const TempDirectory& dir) {
         // The target holds sound name records, so the link itself is the only reason to refuse.
         dir.write("elsewhere", sound.names);
         std::filesystem::remove(dir.path() + "NAME2.DAT");
         std::filesystem::create_symlink(dir.path() + "elsewhere", dir.path() + "NAME2.DAT");
       },
       kCheckUnreadable,
       {"Cannot survey {dir}: NAME2.DAT is a link"}},
#endif
      {"no MARR2.DAT",
       keepFiles,
       [](const TempDirectory& dir) { std::filesystem::remove(dir.path() + "MARR2.DAT"); },
       kCheckUnreadable,
       {"Cannot survey {dir}: there is no MARR2.DAT in it"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    TempDirectory dir;
    // A fresh copy for each case keeps one case's damage out of the next.
    DataFiles files = sound;
    c.damageFiles(files);
    testing::writeDataFiles(dir, files);
    // Must follow writeDataFiles, because several cases remove or replace a file it has just
    // written. The snapshot comes after the damage for the same reason: the damaged state is what
    // must survive.
    c.damageDirectory(dir);
    const auto before = contentsOf(dir);
    std::ostringstream out;
    EXPECT_EQ(surveyDataDirectory(dir.path(), out), c.status) << out.str();
    const std::vector<std::string> lines = linesOf(out.str());
    // Stops before the loop indexes c.lines, and makes an extra line of output a failure too.
    ASSERT_EQ(lines.size(), c.lines.size()) << out.str();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string expected = withDirectory(c.lines[i], dir.path());
      // For these lines only the ending is compared, which leaves out the parts the table does not
      // fix, such as the record number of the partial name.
      if (expected.starts_with("...")) {
        EXPECT_TRUE(lines[i].ends_with(expected.substr(3))) << lines[i];
      } else {
        EXPECT_EQ(lines[i], expected);
      }
    }
    EXPECT_TRUE(contentsOf(dir) == before) << "the folder changed";
  }
}

TEST(SurveyCommand, APointerPastTheEndInADeletedRecordIsNoRefusal) {
  DataFiles files = Folder().individual(kUs).individual(kUs, {}, {}, {}, 'D').files();
  // Record 2 is the deleted individual, after the filler and the live one. The same kind of
  // pointer in a live marriage is refused in the test above; here the survey must finish.
  encodeLe16(files.individuals.data() + 2 * kIndividualRecordSize + kIndividualSlots[23].low,
             0xFFFF);
  TempDirectory dir;
  testing::writeDataFiles(dir, files);
  std::ostringstream out;
  EXPECT_EQ(surveyDataDirectory(dir.path(), out), kSurveyDone) << out.str();
  // Compares just the first closing line; the live individual's birth place alone gives 2 and 3,
  // and the deleted record adds nothing.
  EXPECT_EQ(closingLines(out.str()).front(), "Suggested answers: counties 2 - -, states 3 - -");
}

}  // namespace
}  // namespace treskavine
