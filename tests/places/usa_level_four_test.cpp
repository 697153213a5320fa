/*
 * Checks the two edits that put "USA" into level four of a place or remove it. They work in two
 * steps: applyUsaRules looks at one slot at a time and marks its place with 'Y' in a set of four
 * flags, then applyUsaFlags changes the level-four pointers of the marked places in the record.
 * The flags, in the order birth, christening, death, burial, are all that links the steps. The
 * rules never take a mark back, so resetUsaFlags has to clear the flags before they serve another
 * record.
 */
#include "places/usa_level_four.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::nameText;

using Flags = std::array<char, 4>;

// In these tests '5' is the edit that puts USA in, '6' the one that removes it, and a blank means
// neither.
EditChoices usaChoices(char edit) {
  EditChoices choices;
  choices.usaEdit = edit;
  // Level answers do not matter to the USA rules.
  choices.countyLevelBirthDeath = '3';
  choices.stateLevelBirthDeath = '4';
  return choices;
}

// Supplies an old name file and a way to run the rule on one slot. The record and the working name
// are passed separately, so a test can let them disagree and show which of the two a rule reads.
class UsaRulesTest : public ::testing::Test {
 protected:
  // Sets the flags for `slot` of `record` with the working name of the slot.
  Flags flagsAfter(RecordKind kind, std::span<const std::uint8_t> record, int slot,
                   const NameText& name, char edit, Flags start = {'N', 'N', 'N', 'N'}) const {
    UsaFlags flags{start};
    const EditChoices choices = usaChoices(edit);
    applyUsaRules({kind, slot, record, oldNames, choices}, name, flags);
    return flags.flags;
  }

  // Must stay declared before oldNames, which is built from it; members are initialised in the
  // order of their declaration.
  const std::vector<std::string> names = {
      "Ohio", "OH",   "Texas",   "Guam",        "DC",      "Louisiana",  "Alaska",
      "Kent", "York", "Ontario", "Nova Scotia", "England", "Washington", "Cook",
  };
  const OldNameFile oldNames = makeOldNameFile(names);
  // Pointers count from 1, so "Kent" at index 7 gives 8. A name not in the list gives 0, the empty
  // pointer, and a misspelt name could then let a test that expects 'N' pass for the wrong reason.
  NamePointer pointerOf(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return static_cast<NamePointer>(i + 1);
    }
    return 0;
  }
};

// The expected flags agree with the plain check of classifyUsPlace and not with its county check,
// which does not class Guam, DC, Alaska or Louisiana as kState.
TEST_F(UsaRulesTest, PutMarksPlacesWhoseLevelThreeIsAState) {
  const struct {
    const char* levelThree;
    char flag;
  } cases[] = {
      {"Ohio", 'Y'},      {"OH", 'Y'},          {"Texas", 'Y'},      {"Guam", 'Y'}, {"DC", 'Y'},
      {"Louisiana", 'Y'}, {"Alaska", 'Y'},      {"Washington", 'Y'}, {"Kent", 'N'}, {"York", 'N'},
      {"Ontario", 'N'},   {"Nova Scotia", 'N'}, {"England", 'N'},    {"Cook", 'N'},
  };
  for (const auto& c : cases) {
    const NamePointer pointer = pointerOf(c.levelThree);
    const IndividualRecord individual = makeIndividualRecord({{8, pointer}});
    const MarriageRecord marriage = makeMarriageRecord({{3, pointer}});
    const NameText name = oldNames.readNameText(pointer);
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, 8, name, '5'),
              (Flags{c.flag, 'N', 'N', 'N'}))
        << c.levelThree;
    EXPECT_EQ(flagsAfter(RecordKind::kMarriage, marriage, 3, name, '5'),
              (Flags{c.flag, 'N', 'N', 'N'}))
        << c.levelThree;
  }
}

// Level three sits at slots 8, 12, 16 and 20, and the flag index is (slot - 8) / 4, so slot 16
// marks index 2, the death place.
TEST_F(UsaRulesTest, PutMarksThePlaceOfTheLevelThreeSlot) {
  const NamePointer ohio = pointerOf("Ohio");
  // All these slots hold the same state, so the slot number alone makes the difference between the
  // results.
  const IndividualRecord record =
      makeIndividualRecord({{7, ohio}, {8, ohio}, {9, ohio}, {12, ohio}, {16, ohio}, {20, ohio}});
  const NameText name = nameText("Ohio");
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 8, name, '5'), (Flags{'Y', 'N', 'N', 'N'}));
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 12, name, '5'),
            (Flags{'N', 'Y', 'N', 'N'}));
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 16, name, '5'),
            (Flags{'N', 'N', 'Y', 'N'}));
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 20, name, '5'),
            (Flags{'N', 'N', 'N', 'Y'}));
  // Other levels never set a flag.
  for (int slot : {7, 9}) {
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, slot, name, '5'),
              (Flags{'N', 'N', 'N', 'N'}))
        << "slot " << slot;
  }
  // Slots 2 and 4 lie on either side of slot 3, the level three of a marriage.
  const MarriageRecord marriage = makeMarriageRecord({{2, ohio}, {4, ohio}});
  for (int slot : {2, 4}) {
    EXPECT_EQ(flagsAfter(RecordKind::kMarriage, marriage, slot, name, '5'),
              (Flags{'N', 'N', 'N', 'N'}))
        << "marriage slot " << slot;
  }
}

// The put rule follows the slot's pointer into the name file. A stored "England" is not marked
// even when the working name reads "OH", and a stored "Ohio" is marked even when it reads
// "England". The remove rule does the opposite and reads the working name.
TEST_F(UsaRulesTest, PutClassifiesTheStoredNameNotTheWorkingName) {
  const IndividualRecord england = makeIndividualRecord({{8, pointerOf("England")}});
  const IndividualRecord ohio = makeIndividualRecord({{8, pointerOf("Ohio")}});
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, england, 8, nameText("OH"), '5'),
            (Flags{'N', 'N', 'N', 'N'}));
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, ohio, 8, nameText("England"), '5'),
            (Flags{'Y', 'N', 'N', 'N'}));
}

// Letter case and trailing blanks are ignored, but otherwise the name must be exactly USA.
// "Jerusalem" contains the letters "usa" and still gives 'N', as do "USAF" and " USA" with its
// leading blank.
TEST_F(UsaRulesTest, RemoveMarksALevelFourThatIsWhollyUsa) {
  const struct {
    std::string levelFour;
    char flag;
  } cases[] = {
      {"USA", 'Y'},    {"Usa", 'Y'},           {"usa", 'Y'},      {"uSa", 'Y'},
      {"USA   ", 'Y'}, {"Jerusalem", 'N'},     {"USA East", 'N'}, {"U.S.A.", 'N'},
      {"US", 'N'},     {"United States", 'N'}, {" USA", 'N'},     {"USAF", 'N'},
  };
  // The rule reads only the working name; the record's pointers do not matter.
  const IndividualRecord individual = makeIndividualRecord({{9, 1}, {13, 1}, {17, 1}, {21, 1}});
  // Pointer 1 is "Ohio" in both records, so a 'Y' can come only from the working name.
  const MarriageRecord marriage = makeMarriageRecord({{4, 1}});
  for (const auto& c : cases) {
    const NameText name = nameText(c.levelFour);
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, 9, name, '6'),
              (Flags{c.flag, 'N', 'N', 'N'}))
        << "«" << c.levelFour << "»";
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, 13, name, '6'),
              (Flags{'N', c.flag, 'N', 'N'}))
        << "«" << c.levelFour << "»";
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, 17, name, '6'),
              (Flags{'N', 'N', c.flag, 'N'}))
        << "«" << c.levelFour << "»";
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, 21, name, '6'),
              (Flags{'N', 'N', 'N', c.flag}))
        << "«" << c.levelFour << "»";
    EXPECT_EQ(flagsAfter(RecordKind::kMarriage, marriage, 4, name, '6'),
              (Flags{c.flag, 'N', 'N', 'N'}))
        << "marriage «" << c.levelFour << "»";
  }
}

// Slots 8 and 12, and slot 3 of a marriage, are level-three slots that the put rule does examine;
// under the remove edit even a working name of "USA" must not mark them.
TEST_F(UsaRulesTest, RemoveLooksOnlyAtLevelFour) {
  const IndividualRecord individual = makeIndividualRecord({{8, 1}, {12, 1}});
  const MarriageRecord marriage = makeMarriageRecord({{3, 1}, {5, 1}});
  const NameText usa = nameText("USA");
  for (int slot : {6, 8, 12, 22}) {
    EXPECT_EQ(flagsAfter(RecordKind::kIndividual, individual, slot, usa, '6'),
              (Flags{'N', 'N', 'N', 'N'}))
        << "slot " << slot;
  }
  for (int slot : {3, 5}) {
    EXPECT_EQ(flagsAfter(RecordKind::kMarriage, marriage, slot, usa, '6'),
              (Flags{'N', 'N', 'N', 'N'}))
        << "marriage slot " << slot;
  }
}

// Both inputs would set the birth flag under the matching edit: slot 8 with "Ohio" under '5', slot
// 9 with "USA" under '6'.
TEST_F(UsaRulesTest, NoUsaEditSetsNoFlag) {
  const IndividualRecord record = makeIndividualRecord({{8, pointerOf("Ohio")}});
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 8, nameText("Ohio"), ' '),
            (Flags{'N', 'N', 'N', 'N'}));
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 9, nameText("USA"), ' '),
            (Flags{'N', 'N', 'N', 'N'}));
}

// A slot that does not qualify leaves its flag alone instead of writing 'N', so a mark already set
// survives until the flags are reset.
TEST_F(UsaRulesTest, AFlagOnceSetStaysSetWithinTheRecord) {
  const IndividualRecord record = makeIndividualRecord({{8, pointerOf("England")}});
  const Flags set = {'Y', 'Y', 'Y', 'Y'};
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 8, nameText("England"), '5', set), set);
  EXPECT_EQ(flagsAfter(RecordKind::kIndividual, record, 9, nameText("England"), '6', set), set);
}

// The level-four pointers of the individual record (bytes 21-22, 33-34,
// 45-46, 57-58) and the marriage record (bytes 16-17).
TEST(ApplyUsaFlags, PutFillsOnlyAnEmptyLevelFourOfAMarkedPlace) {
  // Birth: empty level four, marked. Christening: empty, not marked.
  // Death: «England» (14), marked. Burial: empty, marked.
  IndividualRecord record = makeIndividualRecord({{1, 5}, {8, 7}, {12, 7}, {16, 7}, {17, 14}});
  // The copy is taken before the edit and whole records are compared, so a change to any byte not
  // listed below fails the test.
  IndividualRecord expected = record;
  // A pointer is stored low byte first, so 2 and 0 in bytes 21 and 22 make pointer 2, the value
  // the put edit writes.
  expected[21] = 2;
  expected[22] = 0;
  expected[57] = 2;
  expected[58] = 0;
  applyUsaFlags(RecordKind::kIndividual, record, usaChoices('5'), UsaFlags{{'Y', 'N', 'Y', 'Y'}});
  EXPECT_EQ(record, expected);
}

// 0x0100 is stored as the bytes 0 and 1. Testing the low byte alone would take this slot for empty
// and overwrite its pointer, so both bytes have to be zero before USA is put in.
TEST(ApplyUsaFlags, PutKeepsAPointerWithOnlyAHighByte) {
  IndividualRecord record = makeIndividualRecord({{9, 0x0100}});
  const IndividualRecord expected = record;
  applyUsaFlags(RecordKind::kIndividual, record, usaChoices('5'), UsaFlags{{'Y', 'N', 'N', 'N'}});
  EXPECT_EQ(record, expected);
}

// The mark alone decides, not the pointer's value: 0x0203 is emptied like the 2 of the death
// place, and both of its bytes must go, or 0x0200 would remain. Slots 13 and 21 also hold 2 but
// are unmarked and keep it.
TEST(ApplyUsaFlags, RemoveEmptiesTheLevelFourOfAMarkedPlace) {
  IndividualRecord record =
      makeIndividualRecord({{9, 0x0203}, {13, 2}, {17, 2}, {21, 2}, {24, 2}}, 'd');
  IndividualRecord expected = record;
  expected[21] = expected[22] = 0;
  expected[45] = expected[46] = 0;
  applyUsaFlags(RecordKind::kIndividual, record, usaChoices('6'), UsaFlags{{'Y', 'N', 'Y', 'N'}});
  EXPECT_EQ(record, expected);
}

// A marriage has a single place, so flags two to four must have no effect on its record, whichever
// way they are set.
TEST(ApplyUsaFlags, MarriageRecordUsesTheFirstFlagOnly) {
  MarriageRecord empty = makeMarriageRecord({{3, 7}, {5, 9}});
  MarriageRecord expectedPut = empty;
  // Byte 17, the high byte, is already 0 in the empty slot, so only byte 16 differs after the
  // edit.
  expectedPut[16] = 2;
  applyUsaFlags(RecordKind::kMarriage, empty, usaChoices('5'), UsaFlags{{'Y', 'Y', 'Y', 'Y'}});
  EXPECT_EQ(empty, expectedPut);

  MarriageRecord usa = makeMarriageRecord({{3, 7}, {4, 2}, {5, 9}});
  MarriageRecord expectedRemove = usa;
  expectedRemove[16] = 0;
  applyUsaFlags(RecordKind::kMarriage, usa, usaChoices('6'), UsaFlags{{'Y', 'N', 'N', 'N'}});
  EXPECT_EQ(usa, expectedRemove);

  // The reverse case: only the first flag is 'N', and the three marks behind it must not empty
  // slot 4.
  MarriageRecord unmarked = makeMarriageRecord({{3, 7}, {4, 2}});
  const MarriageRecord expectedUnmarked = unmarked;
  applyUsaFlags(RecordKind::kMarriage, unmarked, usaChoices('6'), UsaFlags{{'N', 'Y', 'Y', 'Y'}});
  EXPECT_EQ(unmarked, expectedUnmarked);
}

// One level four is filled and one is empty, so either edit running by mistake would show: remove
// would clear slot 9 and put would fill slot 13.
TEST(ApplyUsaFlags, WithoutAUsaEditFlagsChangeNothing) {
  IndividualRecord record = makeIndividualRecord({{9, 5}, {13, 0}});
  const IndividualRecord expected = record;
  applyUsaFlags(RecordKind::kIndividual, record, usaChoices(' '), UsaFlags{{'Y', 'Y', 'Y', 'Y'}});
  EXPECT_EQ(record, expected);
}

// A marriage pass leaves old marks in the other three flags. They do not reach a marriage record,
// since applyUsaFlags looks only at the first flag there, and an individual pass clears all four.
TEST(ResetUsaFlags, IndividualPassClearsAllFourMarriagePassTheFirst) {
  UsaFlags individual{{'Y', 'Y', 'Y', 'Y'}};
  resetUsaFlags(RecordKind::kIndividual, individual);
  EXPECT_EQ(individual.flags, (Flags{'N', 'N', 'N', 'N'}));
  UsaFlags marriage{{'Y', 'Y', 'N', 'Y'}};
  resetUsaFlags(RecordKind::kMarriage, marriage);
  EXPECT_EQ(marriage.flags, (Flags{'N', 'Y', 'N', 'Y'}));
}

}  // namespace
}  // namespace treskavine
