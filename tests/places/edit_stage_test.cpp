#include "places/edit_stage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "places/usa_level_four.h"
#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::visible;

// The new pointer that the simulated name tree gives the name of `slot`.
NamePointer newPointerOf(int slot) { return static_cast<NamePointer>(100 + slot); }

template <typename Record>
struct WalkResult {
  std::map<int, std::string> names;  // the name each slot carries to the tree
  Record record;                     // as written back
};

// Walks the slots of one record as a pass does: ascending, the edit stage on
// each slot that holds a name, the slot rewritten with its new pointer at
// once, the level-four write-back after the last slot.
template <typename Record>
WalkResult<Record> walk(RecordKind kind, Record record, const OldNameFile& oldNames,
                        const EditChoices& choices) {
  WalkResult<Record> result{{}, record};
  UsaFlags flags;
  const int slots = kind == RecordKind::kIndividual ? 24 : 5;
  for (int slot = 1; slot <= slots; ++slot) {
    const SlotValue value = readSlot(kind, slot, result.record);
    if (value.pointer == 0) continue;
    NameText name = oldNames.readNameText(value.pointer);
    runEditStage({kind, slot, result.record, oldNames, choices}, name, flags);
    result.names[slot] = visible(name);
    storeSlotPointer(result.record, newPointerOf(slot), value.offsets);
  }
  applyUsaFlags(kind, result.record, choices, flags);
  return result;
}

// The names of `slots` as stored in the old name file.
std::map<int, std::string> storedNames(const OldNameFile& oldNames,
                                       const std::map<int, NamePointer>& slots) {
  std::map<int, std::string> names;
  for (const auto& [slot, pointer] : slots) names[slot] = visible(oldNames.readNameText(pointer));
  return names;
}

// A record with every named slot holding its new pointer.
template <typename Record>
Record rewritten(Record record, RecordKind kind, const std::map<int, NamePointer>& slots) {
  for (const auto& [slot, pointer] : slots) {
    storeSlotPointer(record, newPointerOf(slot), readSlot(kind, slot, record).offsets);
  }
  return record;
}

EditChoices allEdits(char county, char countyLevel, char state, char stateLevel, char usa) {
  EditChoices choices;
  choices.countyEdit = county;
  choices.stateEdit = state;
  choices.usaEdit = usa;
  choices.countyLevelBirthDeath = choices.countyLevelChristening = choices.countyLevelBurial =
      countyLevel;
  choices.stateLevelBirthDeath = choices.stateLevelChristening = choices.stateLevelBurial =
      stateLevel;
  return choices;
}

class EditStageTest : public ::testing::Test {
 protected:
  const std::vector<std::string> names = {
      "Smith", "John",         "Chicago",         "Cook County", "Illinois",   "Canterbury",
      "Kent",  "England",      "Columbus",        "Franklin Co", "Ohio",       "USA",
      "Paris", "Seine County", "Maine",           "France",      "Washington", "US",
      "LA",    "Springfield",  "Sangamon County", "IL",          "usa",        "Ohio Valley",
  };
  const OldNameFile oldNames = makeOldNameFile(names);
  NamePointer p(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<NamePointer>(i + 1);
    }
    ADD_FAILURE() << "no old name " << name;
    return 0;
  }
};

TEST_F(EditStageTest, AllEditsOnChangeOnlyTheSlotsTheRulesName) {
  const std::map<int, NamePointer> slots = {
      {1, p("Smith")},
      {2, p("John")},
      // Birth: county at level two under a state, no country.
      {6, p("Chicago")},
      {7, p("Cook County")},
      {8, p("Illinois")},
      // Christening: an English place.
      {10, p("Canterbury")},
      {11, p("Kent")},
      {12, p("England")},
      // Death: a state and USA.
      {14, p("Columbus")},
      {15, p("Franklin Co")},
      {16, p("Ohio")},
      {17, p("USA")},
      // Burial: a place abroad whose level three looks like a state.
      {18, p("Paris")},
      {19, p("Seine County")},
      {20, p("Maine")},
      {21, p("France")},
      {22, p("Smith")},
  };
  IndividualRecord record = makeIndividualRecord({});
  for (const auto& [slot, pointer] : slots) {
    storeSlotPointer(record, pointer, readSlot(RecordKind::kIndividual, slot, record).offsets);
  }
  record[80] = 0xA5;  // a byte of PAF's own

  const auto result =
      walk(RecordKind::kIndividual, record, oldNames, allEdits('1', '2', '3', '3', '5'));

  std::map<int, std::string> expectedNames = storedNames(oldNames, slots);
  expectedNames[7] = "Cook Co.";
  expectedNames[8] = "IL";
  expectedNames[15] = "Franklin Co.";
  expectedNames[16] = "OH";
  EXPECT_EQ(result.names, expectedNames);

  // Only the empty level four of the birth place gets USA; England's place
  // has no state, and the death and burial places keep their level four.
  IndividualRecord expectedRecord = rewritten(record, RecordKind::kIndividual, slots);
  storeSlotPointer(expectedRecord, kUsaPointer,
                   readSlot(RecordKind::kIndividual, 9, expectedRecord).offsets);
  EXPECT_EQ(result.record, expectedRecord);
}

TEST_F(EditStageTest, CountyRulesRunBeforeTheStateRulesOnTheSameSlot) {
  // County and state both answered at level three; level four «US» is a run
  // of the state lists and names the United States, so both rules act.
  const struct {
    const char* county;
    char stateEdit;
    const char* after;
  } cases[] = {
      // «Washington Co.» abbreviated; the other order would give «WA Co.».
      {"Washington", '3', "WA"},
      // «LA Co.» is no code; the other order would give «Louisiana Co.».
      {"LA", '4', "LA Co."},
  };
  for (const auto& c : cases) {
    const IndividualRecord record = makeIndividualRecord({{12, p(c.county)}, {13, p("US")}});
    const auto result =
        walk(RecordKind::kIndividual, record, oldNames, allEdits('1', '3', c.stateEdit, '3', ' '));
    EXPECT_EQ(result.names.at(12), c.after) << c.county;
    EXPECT_EQ(result.names.at(13), "US") << c.county;
  }
}

TEST_F(EditStageTest, MarriageWithRemovalEditsAndStateExpansion) {
  const std::map<int, NamePointer> slots = {
      {1, p("Springfield")}, {2, p("Sangamon County")}, {3, p("IL")},
      {4, p("usa")},         {5, p("Smith")},
  };
  MarriageRecord record = makeMarriageRecord({});
  for (const auto& [slot, pointer] : slots) {
    storeSlotPointer(record, pointer, readSlot(RecordKind::kMarriage, slot, record).offsets);
  }
  record[0] = 0x5A;

  const auto result =
      walk(RecordKind::kMarriage, record, oldNames, allEdits('2', '2', '4', '3', '6'));

  std::map<int, std::string> expectedNames = storedNames(oldNames, slots);
  expectedNames[2] = "Sangamon";
  expectedNames[3] = "Illinois";
  // «usa» is carried to the tree as it is; only its pointer goes.
  EXPECT_EQ(result.names, expectedNames);
  MarriageRecord expectedRecord = rewritten(record, RecordKind::kMarriage, slots);
  storeSlotPointer(expectedRecord, 0, readSlot(RecordKind::kMarriage, 4, expectedRecord).offsets);
  EXPECT_EQ(result.record, expectedRecord);
}

TEST_F(EditStageTest, PutJudgesTheLevelThreeAsTheStateEditWritesIt) {
  // «Ohio Valley» is abbreviated to «OH», so it is a state for the USA rule
  // too, whether or not the state edit runs: a second run that finds «OH»
  // decides the same.
  const std::map<int, NamePointer> slots = {{8, p("Ohio Valley")}, {16, p("Ohio")}};
  const IndividualRecord record = makeIndividualRecord({{8, p("Ohio Valley")}, {16, p("Ohio")}});
  for (const char stateEdit : {'3', ' '}) {
    const auto result =
        walk(RecordKind::kIndividual, record, oldNames, allEdits(' ', ' ', stateEdit, '3', '5'));
    EXPECT_EQ(result.names.at(8), stateEdit == '3' ? "OH" : "Ohio Valley");
    IndividualRecord expectedRecord = rewritten(record, RecordKind::kIndividual, slots);
    for (const int levelFour : {9, 17}) {
      storeSlotPointer(expectedRecord, kUsaPointer,
                       readSlot(RecordKind::kIndividual, levelFour, expectedRecord).offsets);
    }
    EXPECT_EQ(result.record, expectedRecord) << stateEdit;
  }
}

TEST_F(EditStageTest, NoEditChosenCarriesEveryNameOverUnchanged) {
  std::map<int, NamePointer> slots;
  IndividualRecord record = makeIndividualRecord({});
  for (int slot = 1; slot <= 24; ++slot) {
    const NamePointer pointer = static_cast<NamePointer>(1 + slot % names.size());
    slots[slot] = pointer;
    storeSlotPointer(record, pointer, readSlot(RecordKind::kIndividual, slot, record).offsets);
  }
  EditChoices choices = allEdits(' ', '2', ' ', '3', ' ');
  for (int slot = 1; slot <= 24; ++slot) {
    EXPECT_FALSE(editStageCovers(RecordKind::kIndividual, slot, choices)) << slot;
  }
  const auto result = walk(RecordKind::kIndividual, record, oldNames, choices);
  EXPECT_EQ(result.names, storedNames(oldNames, slots));
  EXPECT_EQ(result.record, rewritten(record, RecordKind::kIndividual, slots));
}

}  // namespace
}  // namespace treskavine
