#include "run/change_report.h"

#include <gtest/gtest.h>

#include "support/builders.h"
#include "text/code_page_437.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;

using testing::appendRecord;

struct NullProgress : PassProgress {
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

// 1 Smith, 2 Sangamon, 3 Illinois, 4 Unused, 5 SMITH, 6 Cook, 7 Ill, 8 M\x81ller, 9 Zed
DataFiles sample() {
  DataFiles files;
  files.names = testing::makeNameFileBytes(
      {"Smith", "Sangamon", "Illinois", "Unused", "SMITH", "Cook", "Ill", "M\x81ller", "Zed"});
  files.individuals.assign(92, 0);
  appendRecord(files.individuals, makeIndividualRecord({{1, 1}, {7, 2}, {8, 3}}));
  appendRecord(files.individuals, makeIndividualRecord({{1, 5}, {7, 2}, {8, 3}, {16, 3}}));
  appendRecord(files.individuals, makeIndividualRecord({{1, 4}, {2, 9}}, 'D'));
  files.marriages.assign(28, 0);
  appendRecord(files.marriages, makeMarriageRecord({{2, 6}, {3, 7}, {5, 8}}));
  return files;
}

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

TEST(ChangeLog, CountsEveryDistinctEditBySlotsAndTheUsaPointersByPlace) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), allEdits(), progress);
  const ChangeLog& log = result.changes;
  const std::map<NameEdit, std::size_t> expected = {
      {{EditKind::kCountyTerm, "Sangamon", "Sangamon Co."}, 2},
      {{EditKind::kCountyTerm, "Cook", "Cook Co."}, 1},
      {{EditKind::kStateName, "Illinois", "IL"}, 3},
  };
  EXPECT_EQ(log.edits.size(), expected.size());
  for (const auto& [edit, slots] : expected) {
    const auto found = log.edits.find(edit);
    ASSERT_NE(found, log.edits.end()) << edit.before;
    EXPECT_EQ(found->second, slots) << edit.before;
  }
  // Birth places of both individuals, the death place of the second, the
  // marriage place ("Ill" is a run of ILLINOIS).
  EXPECT_EQ(log.usaSet[static_cast<std::size_t>(UsaPlace::kBirth)], 2u);
  EXPECT_EQ(log.usaSet[static_cast<std::size_t>(UsaPlace::kDeath)], 1u);
  EXPECT_EQ(log.usaSet[static_cast<std::size_t>(UsaPlace::kMarriage)], 1u);
  EXPECT_EQ(log.usaSet[static_cast<std::size_t>(UsaPlace::kBurial)], 0u);
  EXPECT_EQ(log.individualsProcessed, 2u);
  EXPECT_EQ(log.individualsDeleted, 1u);
  EXPECT_EQ(log.marriagesProcessed, 1u);
}

TEST(ChangeLog, ListsUnusedNamesInKeyOrderAndMergedSpellings) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), EditChoices{}, progress);
  EXPECT_EQ(result.changes.unusedNames, (std::vector<std::string>{"Unused", "Zed"}));
  ASSERT_EQ(result.changes.caseVariants.size(), 1u);
  EXPECT_EQ(result.changes.caseVariants[0].kept, "Smith");
  EXPECT_EQ(result.changes.caseVariants[0].merged, (std::vector<std::string>{"SMITH"}));
  EXPECT_TRUE(result.changes.edits.empty());
}

TEST(ChangeReport, ShowsChoicesFiguresEditsAndNamesInUtf8) {
  NullProgress progress;
  const RebuildResult result = rebuildDataFiles(sample(), allEdits(), progress);
  const std::string report = writeChangeReport(0, "/data/paf/", allEdits(), result);
  for (const char* line : {
           "Data directory: /data/paf/",
           "1> Add the term 'Co.' to the County names.",
           "3> Replace full State names with Two Letter Postal Codes.",
           "5> Put 'USA' in level four for United States locations.",
           "County levels:  birth & death 2, christening 2, burial 2",
           "Individual records processed:  2, skipped as deleted: 1",
           "Names in the old NAME2.DAT:    9",
           "Unused names dropped:          2",
           "Names changed by the county term edit\n  \"Cook\" -> \"Cook Co.\"  (1 slot)\n"
           "  \"Sangamon\" -> \"Sangamon Co.\"  (2 slots)",
           "Names changed by the state name edit\n  \"Illinois\" -> \"IL\"  (3 slots)",
           "Level four set to \"USA\"\n  birth places: 2\n  death places: 1\n  marriage places: 1",
           "Unused names dropped, in key order\n  \"Unused\"\n  \"Zed\"",
           "\"Smith\", \"SMITH\"",
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n---\n" << report;
  }
}

TEST(CodePage437, UpperHalfBecomesUtf8AndControlsAreShown) {
  EXPECT_EQ(codePage437ToUtf8("M\x81ller"), "M\xC3\xBCller");                // ü
  EXPECT_EQ(codePage437ToUtf8("\x8E\xE1\xFF"), "\xC3\x84\xC3\x9F\xC2\xA0");  // Ä ß nbsp
  EXPECT_EQ(codePage437ToUtf8("\xB0"), "\xE2\x96\x91");                      // ░
  EXPECT_EQ(codePage437ToUtf8("A\x01"), "A\\x01");
}

}  // namespace
}  // namespace treskavine
