/*
 * Classifies the names held at level four of a place as countries, then finds the level four slot
 * for a given slot, and at last joins both steps on whole records. The joined test goes from a
 * slot to its level four, from the pointer there to the old name file, and from that text to a
 * country. A slot outside the places, or a level four without a name, ends in kNone.
 */
#include "places/place_country.h"

#include <gtest/gtest.h>

#include <string>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::nameText;

TEST(PlaceCountry, LevelFourNamesAreClassifiedWithoutBlanksPeriodsOrCase) {
  // The whole name has to match once blanks, periods and case are gone: "u. s. a." becomes USA,
  // while "North America" and "Canada West" merely contain a known name and count as kOther.
  const struct {
    std::string name;
    PlaceCountry country;
  } cases[] = {
      {"USA", PlaceCountry::kUnitedStates},
      {"U.S.A.", PlaceCountry::kUnitedStates},
      {"u. s. a.", PlaceCountry::kUnitedStates},
      {"US", PlaceCountry::kUnitedStates},
      {"America", PlaceCountry::kUnitedStates},
      {"United States", PlaceCountry::kUnitedStates},
      {"United States of", PlaceCountry::kUnitedStates},
      {"Unitedstates", PlaceCountry::kUnitedStates},
      {"Canada", PlaceCountry::kCanada},
      {"CANADA.", PlaceCountry::kCanada},
      {"Mexico", PlaceCountry::kOther},
      {"USSR", PlaceCountry::kOther},
      {"North America", PlaceCountry::kOther},
      {"Canada West", PlaceCountry::kOther},
      {"United Kingdom", PlaceCountry::kOther},
      {"", PlaceCountry::kNone},
      {" . ", PlaceCountry::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(countryOfName(nameText(c.name)), c.country) << "«" << c.name << "»";
  }
}

TEST(PlaceCountry, EverySlotOfAPlaceLeadsToItsLevelFour) {
  for (int slot = 1; slot <= 24; ++slot) {
    // Places take four slots each from 6 to 21, level four last. Slot 8 gives 8 + 3 - 2 = 9, and
    // slot 9 gives 9 + 3 - 3 = 9, itself.
    const int expected = slot < 6 || slot > 21 ? 0 : slot + 3 - (slot - 6) % 4;
    EXPECT_EQ(levelFourSlotOf(RecordKind::kIndividual, slot), expected) << "slot " << slot;
  }
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(levelFourSlotOf(RecordKind::kMarriage, slot), slot == 5 ? 0 : 4) << "slot " << slot;
  }
}

TEST(PlaceCountry, CountryOfAPlaceIsReadFromTheOldNameFile) {
  // Pointers count from 1, so 2 is "USA" and 3 is "France".
  const OldNameFile oldNames = makeOldNameFile({"Ohio", "USA", "France"});
  // Birth place in France, christening place in the United States, death
  // place without level four.
  const IndividualRecord individual =
      makeIndividualRecord({{8, 1}, {9, 3}, {12, 1}, {13, 2}, {16, 1}});
  const MarriageRecord marriage = makeMarriageRecord({{3, 1}, {4, 3}});
  const EditChoices choices;
  auto countryAt = [&](RecordKind kind, int slot, std::span<const std::uint8_t> record) {
    return countryOfPlace(SlotContext{kind, slot, record, oldNames, choices});
  };
  EXPECT_EQ(countryAt(RecordKind::kIndividual, 8, individual), PlaceCountry::kOther);
  EXPECT_EQ(countryAt(RecordKind::kIndividual, 12, individual), PlaceCountry::kUnitedStates);
  EXPECT_EQ(countryAt(RecordKind::kIndividual, 16, individual), PlaceCountry::kNone);
  EXPECT_EQ(countryAt(RecordKind::kIndividual, 3, individual), PlaceCountry::kNone);
  EXPECT_EQ(countryAt(RecordKind::kMarriage, 3, marriage), PlaceCountry::kOther);
  EXPECT_EQ(countryAt(RecordKind::kMarriage, 5, marriage), PlaceCountry::kNone);
}

}  // namespace
}  // namespace treskavine
