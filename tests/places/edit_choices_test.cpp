/*
 * Checks how the answer keys in EditChoices turn into edits and levels, and how a record slot maps
 * to a place and a level within it. The two halves meet in the place's `answer`, which says whose
 * level answer governs that place. Keys or slots outside the accepted range yield a neutral
 * result: no edit, level 0 or a null place.
 */
#include "places/edit_choices.h"

#include <gtest/gtest.h>

namespace treskavine {
namespace {

TEST(EditChoices, EachPairOfKeysIsOneEdit) {
  EditChoices choices;
  EXPECT_EQ(countyEditOf(choices), CountyEdit::kNone);
  EXPECT_EQ(stateEditOf(choices), StateEdit::kNone);
  EXPECT_EQ(usaEditOf(choices), UsaEdit::kNone);
  EXPECT_FALSE(seedsUsa(choices));
  // The braces fill the county, state and USA keys in that order, so reordering those members
  // would break these cases. Each edit has its own pair: 1 and 2, 3 and 4, 5 and 6. Of the USA
  // keys only 5, which puts USA, also seeds it.
  choices = {'1', '3', '5'};
  EXPECT_EQ(countyEditOf(choices), CountyEdit::kAddTerm);
  EXPECT_EQ(stateEditOf(choices), StateEdit::kNamesToCodes);
  EXPECT_EQ(usaEditOf(choices), UsaEdit::kPutUsa);
  EXPECT_TRUE(seedsUsa(choices));
  choices = {'2', '4', '6'};
  EXPECT_EQ(countyEditOf(choices), CountyEdit::kRemoveTerm);
  EXPECT_EQ(stateEditOf(choices), StateEdit::kCodesToNames);
  EXPECT_EQ(usaEditOf(choices), UsaEdit::kRemoveUsa);
  EXPECT_FALSE(seedsUsa(choices));
  // A key of another pair is no edit of this one.
  choices = {'3', '5', '1'};
  EXPECT_EQ(countyEditOf(choices), CountyEdit::kNone);
  EXPECT_EQ(stateEditOf(choices), StateEdit::kNone);
  EXPECT_EQ(usaEditOf(choices), UsaEdit::kNone);
}

// Each answer governs its own places, and only the levels the question offers
// count: a county at 2 or 3, a state at 3 or 4.
TEST(EditChoices, LevelAnswersGiveTheLevelOfTheirPlaces) {
  EditChoices choices;
  choices.countyLevelBirthDeath = '2';
  choices.countyLevelChristening = '3';
  // «4» is a valid state level but no county level, and «2» below is the reverse, so both must
  // come out as 0 rather than as the digit typed.
  choices.countyLevelBurial = '4';
  choices.stateLevelBirthDeath = '4';
  choices.stateLevelChristening = '2';
  choices.stateLevelBurial = '3';
  EXPECT_EQ(countyLevelOf(choices, LevelAnswer::kBirthDeath), 2);
  EXPECT_EQ(countyLevelOf(choices, LevelAnswer::kChristening), 3);
  EXPECT_EQ(countyLevelOf(choices, LevelAnswer::kBurial), 0);
  EXPECT_EQ(stateLevelOf(choices, LevelAnswer::kBirthDeath), 4);
  EXPECT_EQ(stateLevelOf(choices, LevelAnswer::kChristening), 0);
  EXPECT_EQ(stateLevelOf(choices, LevelAnswer::kBurial), 3);
  EXPECT_EQ(countyLevelOf(EditChoices{}, LevelAnswer::kBirthDeath), 0);
}

// The place table: every place slot belongs to one place, death and marriage
// places follow the birth and death answer.
TEST(RecordPlaces, EverySlotOfAPlaceKnowsItsPlaceAndLevel) {
  for (int slot = 1; slot <= 24; ++slot) {
    const SlotPlace at = placeOfSlot(RecordKind::kIndividual, slot);
    // Slots 6 to 21 hold four places of four levels each; the slots around them belong to no
    // place.
    if (slot < 6 || slot > 21) {
      EXPECT_EQ(at.place, nullptr) << "slot " << slot;
      continue;
    }
    // This must be an ASSERT, since the lines below dereference the pointer.
    ASSERT_NE(at.place, nullptr) << "slot " << slot;
    // For slot 16, (16 - 6) / 4 = 2 is the third place and (16 - 6) % 4 + 1 = 3 its level. The
    // cast ties the order of the PlaceEvent values to the slot order. slotOfLevel must lead back
    // to the same slot.
    EXPECT_EQ(static_cast<int>(at.place->event), (slot - 6) / 4) << "slot " << slot;
    EXPECT_EQ(at.level, (slot - 6) % 4 + 1) << "slot " << slot;
    EXPECT_EQ(slotOfLevel(*at.place, at.level), slot);
  }
  EXPECT_EQ(placeOfSlot(RecordKind::kIndividual, 14).place->answer, LevelAnswer::kBirthDeath);
  EXPECT_EQ(placeOfSlot(RecordKind::kIndividual, 10).place->answer, LevelAnswer::kChristening);
  EXPECT_EQ(placeOfSlot(RecordKind::kIndividual, 21).place->answer, LevelAnswer::kBurial);
  const SlotPlace marriage = placeOfSlot(RecordKind::kMarriage, 3);
  ASSERT_NE(marriage.place, nullptr);
  EXPECT_EQ(marriage.place->event, PlaceEvent::kMarriage);
  EXPECT_EQ(marriage.place->answer, LevelAnswer::kBirthDeath);
  EXPECT_EQ(marriage.level, 3);
  // In a marriage record the slot number equals the level, and slot 5 lies past the place.
  EXPECT_EQ(placeOfSlot(RecordKind::kMarriage, 5).place, nullptr);
}

}  // namespace
}  // namespace treskavine
