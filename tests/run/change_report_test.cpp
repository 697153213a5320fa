/*
 * Runs whole rebuilds over small data files made in memory and checks the change log, the figures
 * drawn from it and the report text. A sample of names, individuals and marriages goes through
 * rebuildDataFiles, and its result feeds both changeFiguresOf and writeChangeReport; the report
 * has to be given the same choices as the rebuild. Records are numbered by the order of the
 * appendRecord calls, so a call put in between shifts the numbers that the expected lines quote.
 * The last tests take the block-wise report text and the code page conversion on their own.
 */
#include "run/change_report.h"

#include <gtest/gtest.h>

#include "support/builders.h"
#include "text/code_page_437.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;

using testing::appendRecord;

// rebuildDataFiles calls this interface as it works; the tests look at its result alone, so the
// calls do nothing.
struct NullProgress : PassProgress {
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

// 1 Smith, 2 Sangamon, 3 Illinois, 4 Unused, 5 SMITH, 6 Cook, 7 Ill, 8 M\x81ller, 9 Zed
DataFiles sample() {
  DataFiles files;
  // A hex escape takes in every hex digit that follows it. "M\x81ller" works because l is not one;
  // a name with a digit or a to f in that place needs its literal split in two.
  files.names = testing::makeNameFileBytes(
      {"Smith", "Sangamon", "Illinois", "Unused", "SMITH", "Cook", "Ill", "M\x81ller", "Zed"});
  // The zeroed 92 bytes fill the place of the header record, as the 28 bytes do for the marriages,
  // so the first record appended is number 1.
  files.individuals.assign(92, 0);
  appendRecord(files.individuals, makeIndividualRecord({{1, 1}, {7, 2}, {8, 3}}));
  appendRecord(files.individuals, makeIndividualRecord({{1, 5}, {7, 2}, {8, 3}, {16, 3}}));
  // Names 4 and 9 are used by this deleted individual alone. A deleted record is skipped, so both
  // must come out as unused.
  appendRecord(files.individuals, makeIndividualRecord({{1, 4}, {2, 9}}, 'D'));
  files.marriages.assign(28, 0);
  appendRecord(files.marriages, makeMarriageRecord({{2, 6}, {3, 7}, {5, 8}}));
  return files;
}

// The digits '2' and '3' of the level choices are the place levels at which counties and states
// are looked for: field 7 holds level two of the birth place and is edited as a county, field 8
// level three and is edited as a state.
EditChoices allEdits() {
  EditChoices choices;
  choices.countyEdit = '1';
  choices.countyLevelBirthDeath = '2';
  choices.countyLevelChristening = '2';
  choices.countyLevelBurial = '2';
  choices.stateEdit = '3';
  choices.stateLevelBirthDeath = '3';
  choices.stateLevelChristening = '3';
  choices.stateLevelBurial = '3';
  choices.usaEdit = '5';
  return choices;
}

// The value of the enum is the index into the counts.
std::size_t usa(const std::array<std::size_t, kUsaPlaceCount>& counts, PlaceEvent place) {
  return counts[static_cast<std::size_t>(place)];
}

// The identity that the report states, checked on the figures and on the
// files: old and new are the record counts of the two name files.
void expectFiguresAddUp(const RebuildResult& result) {
  const ChangeFigures f = changeFiguresOf(result);
  // The record count includes the header, which is no name, hence the 1 taken off here and below.
  EXPECT_EQ(f.oldNames, result.oldNameCount - 1);
  // Taken from the size of the file written, not from a count in the result, so that the figures
  // are held against the real output.
  EXPECT_EQ(f.newNames, result.newFiles.names.size() / kNameRecordSize - 1);
  // In sample() without edits, 9 old names and the NAME that the run adds by itself make 10; 7 new
  // names, 2 unused and 1 merged make 10 as well. An old name kept in two forms makes a record
  // more than its own, so extraForms stands on the side of the old names.
  EXPECT_EQ(f.oldNames + f.seededAlone + f.extraForms,
            f.newNames + f.unused + f.emptied + f.merged);
  // A merge has exactly one cause: one counted under two causes, or under none, breaks this sum.
  std::size_t byCause = 0;
  for (const std::size_t n : f.mergedBy) byCause += n;
  EXPECT_EQ(byCause, f.merged);
  EXPECT_EQ(f.mergedNames.size(), f.merged);
}

TEST(ChangeLog, CountsEveryDistinctEditByRecordsAndTheUsaPointersByPlace) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), allEdits(), progress);
  const ChangeLog& log = result.changes;
  const std::map<NameEdit, std::size_t> expected = {
      {{EditKind::kCountyTerm, "Sangamon", "Sangamon Co.", ""}, 2},
      {{EditKind::kCountyTerm, "Cook", "Cook Co.", ""}, 1},
      // Two records: birth and death place of the second count once.
      {{EditKind::kStateName, "Illinois", "IL", ""}, 2},
  };
  // Without the size check an edit too many would go unseen. "Ill" in the marriage gets level four
  // set but is not itself rewritten, so it must make no entry.
  EXPECT_EQ(log.edits.size(), expected.size());
  for (const auto& [edit, records] : expected) {
    const auto found = log.edits.find(edit);
    // Ends the test when the edit is missing, since the next line would read through the end
    // iterator.
    ASSERT_NE(found, log.edits.end()) << edit.before;
    EXPECT_EQ(found->second.count, records) << edit.before;
  }
  // Birth places of both individuals, the death place of the second, the
  // marriage place ("Ill" is a run of ILLINOIS).
  EXPECT_EQ(usa(log.usaSet, PlaceEvent::kBirth), 2u);
  EXPECT_EQ(usa(log.usaSet, PlaceEvent::kDeath), 1u);
  EXPECT_EQ(usa(log.usaSet, PlaceEvent::kMarriage), 1u);
  EXPECT_EQ(usa(log.usaSet, PlaceEvent::kBurial), 0u);
  EXPECT_EQ(log.individualsProcessed, 2u);
  EXPECT_EQ(log.individualsDeleted, 1u);
  EXPECT_EQ(log.marriagesProcessed, 1u);
  expectFiguresAddUp(result);
}

// Without edits, Smith and SMITH are the only old names to share a new record. It stores "Smith",
// the spelling met first, while old record 5 still gives "SMITH" as the text of its form.
TEST(ChangeLog, MapsEveryOldNameToTheNewRecordsItsUsesBecame) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), EditChoices{}, progress);
  const ChangeLog& log = result.changes;
  const OldNameMap& names = log.oldNames;
  // Nine names and the header: the map is indexed by old record number, with no shift.
  ASSERT_EQ(names.size(), 10u);
  // 1 NAME, 2 Smith (and SMITH), 3 Sangamon, 4 Illinois, 5 Cook, 6 Ill, 7 Müller
  EXPECT_EQ(names.formCount(1), 1u);
  EXPECT_EQ(names.form(1, 0).newRecord, 2u);
  EXPECT_EQ(names.form(5, 0).newRecord, 2u);
  EXPECT_EQ(names.form(5, 0).text, "SMITH");
  EXPECT_EQ(names.formCount(4), 0u);
  EXPECT_EQ(names.formCount(9), 0u);
  EXPECT_EQ(names.records(3).count, 2u);
  // Müller is used by marriage 1 alone. The bit keeps it apart from individual 1 in the same list
  // of numbers.
  EXPECT_EQ(names.records(8).first[0], 1u | kMarriageRecordBit);
  EXPECT_EQ(log.newNames[2].text(), "Smith");
  EXPECT_TRUE(log.edits.empty());
  const ChangeFigures f = changeFiguresOf(result);
  EXPECT_EQ(f.unused, 2u);
  EXPECT_EQ(f.merged, 1u);
  EXPECT_EQ(f.mergedBy[static_cast<std::size_t>(MergeCause::kLetterCase)], 1u);
  EXPECT_EQ(f.seededAlone, 1u);  // no old name is NAME
  expectFiguresAddUp(result);
}

bool holds(const std::string& report, const std::string& text) {
  return report.find(text) != std::string::npos;
}

// Each expected text may stand anywhere in the report, so order is checked only within a text of
// several lines. The county edits are one: "Cook" has to come before "Sangamon", although Sangamon
// is met first.
TEST(ChangeReport, ShowsChoicesFiguresEditsAndNamesInUtf8) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), allEdits(), progress);
  const std::string report = writeChangeReport(0, "/data/paf/", allEdits(), result);
  for (const char* line : {
           "Changes made by treskavine\n",
           "Program:        treskavine 2.3a\n",
           "Data directory: /data/paf/",
           "1> Add the term 'Co.' to the County names.",
           "3> Replace full State names with Two Letter Postal Codes.",
           "5> Put 'USA' in level four for United States locations.",
           "County levels:  birth & death 2, christening 2, burial 2",
           "Individual records processed:  2, skipped as deleted: 1",
           "Names in the old NAME2.DAT:    9\n",
           "Unused names dropped:          2\n",
           "Names changed by the county term edit\n  \"Cook\" -> \"Cook Co.\"  (1 record: M1)\n"
           "  \"Sangamon\" -> \"Sangamon Co.\"  (2 records: 1, 2)",
           "Names changed by the state name edit\n  \"Illinois\" -> \"IL\"  (2 records: 1, 2)",
           "Level four set to \"USA\"\n  birth places: 2\n  death places: 1\n  marriage places: 1",
           "Unused names dropped, in key order\n  \"Unused\"\n  \"Zed\"\n",
           "  \"Smith\", \"SMITH\"  (2 spellings; records: 2)\n",
       }) {
    EXPECT_TRUE(holds(report, line)) << line << "\n---\n" << report;
  }
  EXPECT_FALSE(holds(report, "slot")) << report;
  // The records the run puts in itself are no unused names.
  EXPECT_FALSE(holds(report, "  \"NAME\"\n")) << report;
  EXPECT_FALSE(holds(report, "  \"USA\"\n")) << report;
}

// Names of a run whose edits, cut and letter case merge old names, keep one
// old name in two forms, and store an edit under a spelling met earlier.
DataFiles mergingSample() {
  DataFiles files;
  // 1 NAME, 2 Mobile co., 3 Alabama, 4 Cook County, 5 Cook Co., 6 Ohio,
  // 7 Jefferson Davis P, 8 Jefferson Davis, 9 cook co., 10 USA, 11 Zulu, 12 alpha
  files.names = testing::makeNameFileBytes({"NAME", "Mobile co.", "Alabama", "Cook County",
                                            "Cook Co.", "Ohio", "Jefferson Davis P",
                                            "Jefferson Davis", "cook co.", "USA", "Zulu", "alpha"});
  files.individuals.assign(92, 0);
  // Mobile co. at level one first (kept as it is), then as a county.
  appendRecord(files.individuals, makeIndividualRecord({{6, 2}, {7, 2}, {8, 3}}));
  appendRecord(files.individuals, makeIndividualRecord({{7, 4}, {8, 6}, {9, 10}}));
  // Ohio stands here at level three and at level one. The state edit turns the first into OH and
  // leaves the second, so one old name ends in two forms.
  appendRecord(files.individuals, makeIndividualRecord({{7, 5}, {8, 6}, {6, 6}}));
  // Cut to 16 characters, "Jefferson Davis P" ends in a blank, which is dropped, and so it meets
  // "Jefferson Davis". Name 9 is in no place field, so no edit touches it and it joins "Cook Co."
  // by letter case.
  appendRecord(files.individuals, makeIndividualRecord({{1, 7}, {2, 8}, {3, 9}}));
  // Individuals 5 to 10 bring Cook County to eight records (2, 5 to 10 and M1) and Ohio to nine.
  // An entry lists five at most, so both end in dots.
  for (int n = 0; n < 6; ++n) {
    appendRecord(files.individuals, makeIndividualRecord({{7, 4}, {8, 6}}));
  }
  files.marriages.assign(28, 0);
  appendRecord(files.marriages, makeMarriageRecord({{2, 4}, {3, 6}}));
  return files;
}

EditChoices countyAndStateEdits() {
  EditChoices choices = allEdits();
  choices.usaEdit = '5';
  return choices;
}

// The sum reads old names = new names - added by the run alone + unused + emptied + merged - extra
// forms. The 8 new names are NAME, USA, Mobile co., AL, Cook Co., OH, Ohio and Jefferson Davis.
// NAME and USA are old names too, so the second term is 0.
TEST(ChangeReport, ListsMergesFormsCutsAndTheSpellingKept) {
  NullProgress progress;
  const EditChoices choices = countyAndStateEdits();
  const RebuildResult result = rebuildDataFiles(mergingSample(), choices, progress);
  const std::string report = writeChangeReport(0, "/p/", choices, result);
  for (const char* line : {
           "  \"Mobile co.\" -> \"Mobile Co.\", kept as \"Mobile co.\"  (1 record: 1)\n",
           "  \"Cook County\" -> \"Cook Co.\"  (8 records: 2, 5, 6, 7, 8, ...)\n",
           "  \"Jefferson Davis P\" -> \"Jefferson Davis\"  (1 record: 4)\n",
           "  \"Cook Co.\" -> \"Cook Co.\"  (with \"Cook County\", by an edit; 1 record: 3)\n",
           "  \"Jefferson Davis\" -> \"Jefferson Davis\"  (with \"Jefferson Davis P\", by the "
           "16-character cut; 1 record: 4)\n",
           "  \"Cook Co.\", \"cook co.\"  (2 spellings; records: 4)\n",
           "  \"Ohio\" -> \"OH\", \"Ohio\"  (9 records: 2, 3, 5, 6, 7, ...)\n",
           "Unused names dropped, in key order\n  \"alpha\"\n  \"Zulu\"\n",
           "Old names merged into another: 3  (by an edit 1, by the 16-character cut 1, by "
           "letter case 1)\n",
           "Old names kept in more than one form: 1, making 1 more record\n",
           "    12 = 8 - 0 + 2 + 0 + 3 - 1\n",
       }) {
    EXPECT_TRUE(holds(report, line)) << line << "\n---\n" << report;
  }
  EXPECT_FALSE(holds(report, "  \"NAME\"\n")) << report;
  EXPECT_FALSE(holds(report, "  \"USA\"\n")) << report;
  expectFiguresAddUp(result);
}

// The other tests leave the kind of report at its default; the program line must be the same in a
// preview.
TEST(ChangeReport, NamesTheProgramInAPreviewToo) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), EditChoices{}, progress);
  const std::string preview =
      writeChangeReport(0, "/p/", EditChoices{}, result, ChangeReportKind::kPreview);
  EXPECT_TRUE(holds(preview, "\nProgram:        treskavine 2.3a\n")) << preview;
}

TEST(ChangeReport, AnOldNameFileOfMoreThan65536RecordsIsReportedWhole) {
  // 65,537 records: the header, 65,536 names. Two are used; the last ones
  // lie past the reach of a pointer and are unused names like any other.
  std::vector<std::string> names;
  // Each name carries its own record number, so a name in the report tells which record it came
  // from.
  for (std::size_t i = 1; i <= 65536; ++i)
    names.push_back(std::string("N").append(std::to_string(i)));
  DataFiles files;
  files.names = testing::makeNameFileBytes(names);
  files.individuals.assign(92, 0);
  // Uses the first name and the one at 65535, the highest record that a pointer reaches. N65536
  // lies one further, and no record can point to it.
  appendRecord(files.individuals, makeIndividualRecord({{1, 1}, {2, 65535}}));
  files.marriages.assign(28, 0);
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  ASSERT_EQ(result.oldNameCount, 65537u);
  const ChangeFigures f = changeFiguresOf(result);
  EXPECT_EQ(f.oldNames, 65536u);
  EXPECT_EQ(f.newNames, 3u);
  EXPECT_EQ(f.unused, 65534u);
  expectFiguresAddUp(result);
  const std::string report = writeChangeReport(0, "/p/", EditChoices{}, result);
  // A failure prints only the start of the report, which lists more than 65,000 names.
  EXPECT_TRUE(holds(report, "    65536 = 3 - 1 + 65534 + 0 + 0 - 0\n")) << report.substr(0, 2000);
  EXPECT_TRUE(holds(report, "  \"N65536\"\n"));
  EXPECT_TRUE(holds(report, "  \"N65534\"\n"));
  EXPECT_FALSE(holds(report, "  \"N65535\"\n"));
  EXPECT_FALSE(holds(report, "  \"N1\"\n"));
  // No header text among the names.
  EXPECT_FALSE(holds(report, "  \"\"\n"));
  std::size_t listed = 0;
  // Counts the listed lines that begin with N. The pattern would match a line for "NAME" as well,
  // so the exact count also shows that the name added by the run is not listed.
  for (std::size_t at = report.find("\n  \"N"); at != std::string::npos;
       at = report.find("\n  \"N", at + 1)) {
    ++listed;
  }
  EXPECT_EQ(listed, 65534u);
}

// The old "usa" and "Name" join the USA and NAME that the run adds and become second spellings of
// them. Neither is then counted as added alone, and 3 old names give 3 new ones: NAME, USA and
// Ohio.
TEST(ChangeReport, AnOldNameInTheRecordOfUsaIsACaseVariantOfIt) {
  DataFiles files;
  files.names = testing::makeNameFileBytes({"usa", "Ohio", "Name"});
  files.individuals.assign(92, 0);
  appendRecord(files.individuals, makeIndividualRecord({{8, 2}, {9, 1}, {22, 3}}));
  files.marriages.assign(28, 0);
  EditChoices choices;
  choices.usaEdit = '5';
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(files, choices, progress);
  const std::string report = writeChangeReport(0, "/p/", choices, result);
  EXPECT_TRUE(holds(report, "  \"NAME\", \"Name\"  (2 spellings; records: 1)\n")) << report;
  EXPECT_TRUE(holds(report, "  \"USA\", \"usa\"  (2 spellings; records: 1)\n")) << report;
  EXPECT_TRUE(holds(report, "    3 = 3 - 0 + 0 + 0 + 0 - 0\n")) << report;
  expectFiguresAddUp(result);
}

// The report of a run without edits on a name file of `names` where one
// individual uses the first and no record the others.
std::string reportWithFirstNameUsed(const std::vector<std::string>& names) {
  DataFiles files;
  files.names = testing::makeNameFileBytes(names);
  files.individuals.assign(92, 0);
  appendRecord(files.individuals, makeIndividualRecord({{1, 1}}));
  files.marriages.assign(28, 0);
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  return writeChangeReport(0, "/p/", EditChoices{}, result);
}

TEST(ChangeReport, ListsAreInKeyOrderWithTiesByTheBytes) {
  // In the second list "ABCDEFGHIa" comes before "Abcdefghij" because A is below J at the tenth
  // character, and "Ab\x81" after both because 0x81 is above C at the third. In the first list "a"
  // is unused although it differs from the used "A" in case alone.
  const struct {
    std::vector<std::string> names;  // the first one used, the others not
    const char* listed;
  } cases[] = {
      // Upper-cased a to z: "A" < "B" = "b" < "ZED" < "[" < "_X"; B before b
      // by its byte.
      {{"A", "b", "B", "a", "[", "Zed", "_x"},
       "  \"a\"\n  \"B\"\n  \"b\"\n  \"Zed\"\n  \"[\"\n  \"_x\"\n"},
      // Names alike in their first eight characters, a shorter one first;
      // bytes from 128 after the letters.
      {{"A", "\x81", "Zed", "Ab\x81", "Abcdefghij", "ABCDEFGHIa", "abcdefgh", "Abcdefgh"},
       "  \"Abcdefgh\"\n  \"abcdefgh\"\n  \"ABCDEFGHIa\"\n  \"Abcdefghij\"\n  \"Ab\xC3\xBC\"\n  "
       "\"Zed\"\n  \"\xC3\xBC\"\n"},
  };
  for (const auto& c : cases) {
    const std::string report = reportWithFirstNameUsed(c.names);
    EXPECT_TRUE(holds(report, std::string("Unused names dropped, in key order\n") + c.listed))
        << report;
  }
}

// The bytes lie at the edges of printable ASCII: 0x1F and 0x7F are written out as escapes, while
// the blank (0x20) and ~ (0x7E) stay as they are.
TEST(ChangeReport, ListedNamesAreUtf8WithControlsShownAndPrintableAsciiKept) {
  const std::string report =
      reportWithFirstNameUsed({"Used", "M\x81ller", "A\x7F", "B~ x", "C\x1F"});
  EXPECT_TRUE(holds(report,
                    "Unused names dropped, in key order\n  \"A\\x7F\"\n  \"B~ x\"\n  \"C\\x1F\"\n  "
                    "\"M\xC3\xBCller\"\n"))
      << report;
}

TEST(ChangeReport, AMergeIsIntoTheNameMetFirstAndTiesKeepTheOrderMet) {
  // The individuals use the old names from the last to the first: the new
  // records are made by the higher old record numbers.
  DataFiles files;
  files.names =
      testing::makeNameFileBytes({"Ohio", "Ohio", "Ohio", "Jefferson Davis", "Jefferson Davis P"});
  files.individuals.assign(92, 0);
  // Individual 1 uses old record 5 and individual 5 old record 1. The pointer is unsigned, so the
  // loop has to end on reaching 0.
  for (NamePointer old = 5; old >= 1; --old) {
    appendRecord(files.individuals, makeIndividualRecord({{1, old}}));
  }
  files.marriages.assign(28, 0);
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  const std::string report = writeChangeReport(0, "/p/", EditChoices{}, result);
  // Old record 3 makes the new "Ohio", being met first. Records 2 and 1 merge into it and are
  // spelt alike, so they are listed as met, individual 4 before 5, and not by old record number.
  // The cut is the cause for "Jefferson Davis" though it is the other name that was cut.
  EXPECT_TRUE(holds(report,
                    "  \"Jefferson Davis\" -> \"Jefferson Davis\"  (with \"Jefferson Davis P\", by "
                    "the 16-character cut; 1 record: 2)\n"
                    "  \"Ohio\" -> \"Ohio\"  (with \"Ohio\", spelt alike; 1 record: 4)\n"
                    "  \"Ohio\" -> \"Ohio\"  (with \"Ohio\", spelt alike; 1 record: 5)\n"))
      << report;
  expectFiguresAddUp(result);
}

TEST(ChangeReport, EditEntriesShowTheFirstFiveRecordsIndividualsFirst) {
  DataFiles files;
  files.names = testing::makeNameFileBytes({"Cook", "Illinois"});
  files.individuals.assign(92, 0);
  for (int n = 0; n < 3; ++n) {
    // Cook stands in two fields of each individual, but a record counts once: 3 individuals and 4
    // marriages make 7, not 10.
    appendRecord(files.individuals, makeIndividualRecord({{7, 1}, {8, 2}, {15, 1}, {16, 2}}));
  }
  files.marriages.assign(28, 0);
  for (int n = 0; n < 4; ++n) appendRecord(files.marriages, makeMarriageRecord({{2, 1}, {3, 2}}));
  EditChoices choices = allEdits();
  choices.stateEdit = ' ';
  choices.usaEdit = ' ';
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(files, choices, progress);
  const std::string report = writeChangeReport(0, "/p/", choices, result);
  EXPECT_TRUE(holds(report, "  \"Cook\" -> \"Cook Co.\"  (7 records: 1, 2, 3, M1, M2, ...)\n"))
      << report;
}

// The text is kept in blocks of a fixed size: pieces that end at, run over
// or span several of them come back whole and in order.
TEST(ChangeReportText, JoinsThePiecesAppendedAcrossItsBlocks) {
  // The characters repeat every 61, which divides no power of two, so blocks of such a size that
  // were swapped or lost would show in the comparison. With the starts used below, '!' to '1', the
  // text stays within printable ASCII, up to 'm'.
  const auto piece = [](std::size_t size, char from) {
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(from + i % 61);
    return text;
  };
  const struct {
    const char* what;
    std::vector<std::size_t> sizes;
  } cases[] = {
      {"nothing", {}},
      {"one byte", {1}},
      {"one piece of many blocks", {100000}},
      {"pieces of every size up to 99",
       [] {
         std::vector<std::size_t> sizes;
         // The size runs from 1 to 99 and starts again at 1, so the pieces meet the ends of blocks
         // at many different offsets.
         for (std::size_t total = 0, size = 1; total < 100000; total += size, size = size % 99 + 1)
           sizes.push_back(size);
         return sizes;
       }()},
      {"small and large in turn", {3, 40000, 0, 7, 65536, 1}},
  };
  for (const auto& c : cases) {
    ChangeReportText text;
    std::string expected;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      // Neighbouring pieces begin with different characters, so two of them in the wrong order do
      // not look alike.
      const std::string part = piece(c.sizes[i], static_cast<char>('!' + i % 17));
      text.append(part);
      expected += part;
    }
    EXPECT_EQ(text.size(), expected.size()) << c.what;
    // joined() is called on the moved text, which is not to be read afterwards; its size is
    // therefore checked first.
    EXPECT_EQ(std::move(text).joined(), expected) << c.what;
  }
}

// A byte from 128 up becomes two or three bytes of UTF-8: 0x81 is U+00FC and gives C3 BC, 0xB0 is
// U+2591 and gives E2 96 91. The control byte 0x01 becomes four visible characters, a backslash
// and x01.
TEST(CodePage437, UpperHalfBecomesUtf8AndControlsAreShown) {
  EXPECT_EQ(codePage437ToUtf8("M\x81ller"), "M\xC3\xBCller");                // ü
  EXPECT_EQ(codePage437ToUtf8("\x8E\xE1\xFF"), "\xC3\x84\xC3\x9F\xC2\xA0");  // Ä ß nbsp
  EXPECT_EQ(codePage437ToUtf8("\xB0"), "\xE2\x96\x91");                      // ░
  EXPECT_EQ(codePage437ToUtf8("A\x01"), "A\\x01");
}

}  // namespace
}  // namespace treskavine
