#include "places/place_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeOldNameFile;

// Edits 1, 3 and 5 with the county at level two and the state at level
// three of every place.
EditChoices allEditsAtTwoAndThree() {
  EditChoices choices;
  choices.countyEdit = '1';
  choices.stateEdit = '3';
  choices.usaEdit = '5';
  choices.countyLevelBirthDeath = choices.countyLevelChristening = choices.countyLevelBurial = '2';
  choices.stateLevelBirthDeath = choices.stateLevelChristening = choices.stateLevelBurial = '3';
  return choices;
}

TEST(PlaceMemo, SlotsOfDifferentPlacesShareTheRulesOfTheirLevel) {
  const OldNameFile names = makeOldNameFile({"Adams", "Ohio", "USA"});
  const PlaceMemo memo(names, allEditsAtTwoAndThree());
  // Level two of the birth, christening and burial place: the county rule.
  EXPECT_EQ(memo.rulesOf(RecordKind::kIndividual, 7), memo.rulesOf(RecordKind::kIndividual, 11));
  EXPECT_EQ(memo.rulesOf(RecordKind::kIndividual, 7), memo.rulesOf(RecordKind::kMarriage, 2));
  // Level three: the state rule and the USA mark.
  EXPECT_EQ(memo.rulesOf(RecordKind::kIndividual, 8), memo.rulesOf(RecordKind::kIndividual, 20));
  EXPECT_NE(memo.rulesOf(RecordKind::kIndividual, 7), memo.rulesOf(RecordKind::kIndividual, 8));
  EXPECT_EQ(memo.rulesOf(RecordKind::kIndividual, 8).usa, UsaStep::kMarkState);
  EXPECT_FALSE(memo.rulesOf(RecordKind::kIndividual, 6).any());  // level one
  EXPECT_FALSE(memo.rulesOf(RecordKind::kIndividual, 1).any());  // a personal name
}

TEST(PlaceMemo, OneCellForEachNameRulesAndEffectOfTheFacts) {
  const OldNameFile names = makeOldNameFile({"Adams", "Ohio", "USA", "Bavaria", "Germany"});
  PlaceMemo memo(names, allEditsAtTwoAndThree());
  const SlotRules county = memo.rulesOf(RecordKind::kIndividual, 7);
  const SlotRules state = memo.rulesOf(RecordKind::kIndividual, 8);
  // Adams, Ohio, USA at the birth place and at the burial place; Adams,
  // Bavaria, Germany at the christening place.
  const auto record = makeIndividualRecord(
      {{7, 1}, {8, 2}, {9, 3}, {11, 1}, {12, 4}, {13, 5}, {19, 1}, {20, 2}, {21, 3}});
  const PlaceFacts birth = memo.factsOf(RecordKind::kIndividual, 7, record);
  const PlaceFacts christening = memo.factsOf(RecordKind::kIndividual, 11, record);
  const PlaceFacts burial = memo.factsOf(RecordKind::kIndividual, 19, record);
  EXPECT_EQ(birth, (PlaceFacts{UsPlaceClass::kState, PlaceCountry::kUnitedStates}));
  EXPECT_EQ(christening, (PlaceFacts{UsPlaceClass::kNone, PlaceCountry::kOther}));
  EXPECT_EQ(burial, birth);

  PlaceMemo::Cell& first = memo.find(1, county, birth);
  EXPECT_EQ(first, PlaceMemo::kNotWorkedOut);
  first = 11;
  EXPECT_EQ(&memo.find(1, county, burial), &first);
  // A state above with no country named: the county step acts as it does
  // in the United States.
  EXPECT_EQ(&memo.find(1, county, {UsPlaceClass::kState, PlaceCountry::kNone}), &first);
  PlaceMemo::Cell& abroad = memo.find(1, county, christening);
  EXPECT_EQ(abroad, PlaceMemo::kNotWorkedOut);
  abroad = 12;
  // Abroad, Canada included, the county step does not act, whatever the
  // slot above holds.
  EXPECT_EQ(&memo.find(1, county, {UsPlaceClass::kParish, PlaceCountry::kCanada}), &abroad);
  EXPECT_NE(&memo.find(1, county, {UsPlaceClass::kParish, PlaceCountry::kUnitedStates}), &first);
  // The same name under other rules, and another name, have cells of their own.
  PlaceMemo::Cell& asState = memo.find(1, state, PlaceFacts{});
  EXPECT_EQ(asState, PlaceMemo::kNotWorkedOut);
  asState = 13;
  EXPECT_EQ(memo.find(2, county, birth), PlaceMemo::kNotWorkedOut);
  EXPECT_EQ(memo.find(1, county, birth), 11u);
  EXPECT_EQ(memo.find(1, county, christening), 12u);
  EXPECT_EQ(memo.find(1, state, PlaceFacts{}), 13u);
  // Canada has states of its own; a region of another country has none.
  EXPECT_EQ(memo.find(1, state, {UsPlaceClass::kNone, PlaceCountry::kCanada}), 13u);
  EXPECT_EQ(memo.find(1, state, {UsPlaceClass::kNone, PlaceCountry::kOther}),
            PlaceMemo::kNotWorkedOut);
}

// Rows are given in the order names are met: every name that a pointer
// reaches keeps cells of its own, one under each rule set for each effect
// that the facts can have, shared by all the facts of that effect; a cell
// stays where it is while later rows are given.
TEST(PlaceMemo, EveryNameAPointerReachesHasCellsOfItsOwn) {
  std::vector<std::string> many;
  for (std::uint32_t n = 1; n <= kMaxNamePointer + 2; ++n)
    many.push_back(std::string("P").append(std::to_string(n)));
  const OldNameFile names = makeOldNameFile(many);
  // The county at level three too: there level three reads the class of
  // level four and the country, and both steps act on it.
  EditChoices countyAtThree = allEditsAtTwoAndThree();
  countyAtThree.countyLevelBirthDeath = '3';
  const struct {
    EditChoices choices;
    std::array<int, 2> slots;  // of an individual, each taken up by a rule
    std::size_t groups;
  } cases[] = {
      // Birth level two (the county), birth level three (the state).
      {allEditsAtTwoAndThree(), {7, 8}, 3 + 2},
      // Birth level three (county and state), christening level two.
      {countyAtThree, {8, 11}, 3 * 2 + 3},
  };
  for (const auto& [choices, slots, groupCount] : cases) {
    PlaceMemo memo(names, choices);
    // Every facts of the rules of level two and three, and the group of
    // those of one effect under the same rules.
    struct Key {
      SlotRules rules;
      PlaceFacts facts;
      std::size_t group;
    };
    std::vector<Key> keys;
    std::vector<std::pair<SlotRules, FactsEffect>> groups;
    for (const int slot : slots) {
      const SlotRules rules = memo.rulesOf(RecordKind::kIndividual, slot);
      for (const UsPlaceClass above :
           {UsPlaceClass::kNone, UsPlaceClass::kState, UsPlaceClass::kParish}) {
        for (const PlaceCountry country : {PlaceCountry::kNone, PlaceCountry::kUnitedStates,
                                           PlaceCountry::kCanada, PlaceCountry::kOther}) {
          const PlaceFacts facts = factsRead(rules, {above, country});
          const std::pair group(rules, effectOf(rules, facts));
          const auto found = std::find(groups.begin(), groups.end(), group);
          keys.push_back({rules, facts, static_cast<std::size_t>(found - groups.begin())});
          if (found == groups.end()) groups.push_back(group);
        }
      }
    }
    ASSERT_EQ(groups.size(), groupCount);
    // The names met in a scrambled order (40507 is prime to 65535), so that
    // row order and record order differ.
    std::vector<NamePointer> order;
    for (std::uint32_t i = 0; i < kMaxNamePointer; ++i) {
      order.push_back(static_cast<NamePointer>((i * 40507u) % kMaxNamePointer + 1));
    }
    const auto valueOf = [&](std::uint32_t old, const Key& key) {
      return static_cast<PlaceMemo::Cell>(old * groups.size() + key.group + 1);
    };
    const PlaceMemo::Cell* firstCell = &memo.find(order.front(), keys[0].rules, keys[0].facts);
    for (const NamePointer old : order) {
      std::vector<bool> met(groups.size());
      for (const Key& key : keys) {
        PlaceMemo::Cell& cell = memo.find(old, key.rules, key.facts);
        ASSERT_EQ(cell, met[key.group] ? valueOf(old, key) : PlaceMemo::kNotWorkedOut)
            << old << " group " << key.group;
        cell = valueOf(old, key);
        met[key.group] = true;
      }
    }
    EXPECT_EQ(&memo.find(order.front(), keys[0].rules, keys[0].facts), firstCell);
    for (std::uint32_t old = 1; old <= kMaxNamePointer; ++old) {
      for (const Key& key : keys) {
        ASSERT_EQ(memo.find(static_cast<NamePointer>(old), key.rules, key.facts), valueOf(old, key))
            << old << " group " << key.group;
      }
    }
  }
}

// A name's classes by both checks are worked out together and kept beside
// its country: whichever is asked for first, each is what the checks give.
TEST(PlaceMemo, ClassesAndCountryOfANameAreWhatTheChecksGive) {
  // Names the two checks tell apart, and one that is a country.
  const OldNameFile names = makeOldNameFile({"Louisiana", "Guam", "Alaska", "Ohio", "USA"});
  for (const bool plainFirst : {true, false}) {
    PlaceMemo memo(names, allEditsAtTwoAndThree());
    for (NamePointer p = 1; p <= 5; ++p) {
      const NameText& text = names.readNameText(p);
      const bool isState = classifyUsPlace(text, DetectionMode::kPlain) == UsPlaceClass::kState;
      // Slot 7 reads the class of slot 8 above it and the country of slot 9.
      const auto record = makeIndividualRecord({{7, 1}, {8, p}, {9, p}});
      if (plainFirst) {
        EXPECT_EQ(memo.isStateAsStored(p), isState) << text;
      }
      EXPECT_EQ(memo.factsOf(RecordKind::kIndividual, 7, record),
                (PlaceFacts{classifyUsPlace(text, DetectionMode::kCounty), countryOfName(text)}))
          << text;
      EXPECT_EQ(memo.isStateAsStored(p), isState) << text;
    }
  }
}

TEST(PlaceMemo, FactsTheRulesDoNotReadAreLeftOut) {
  const OldNameFile names = makeOldNameFile({"Ohio", "Texas", "USA", "Germany"});
  PlaceMemo memo(names, allEditsAtTwoAndThree());
  // Level three reads the country (a region abroad keeps its name), never the
  // class of level four above it.
  const SlotRules state = memo.rulesOf(RecordKind::kIndividual, 8);
  const auto inUsa = makeIndividualRecord({{8, 1}, {9, 3}});
  const auto inTexas = makeIndividualRecord({{8, 1}, {9, 2}});
  const auto abroad = makeIndividualRecord({{8, 1}, {9, 4}});
  EXPECT_EQ(memo.factsOf(RecordKind::kIndividual, 8, inUsa),
            (PlaceFacts{UsPlaceClass::kNone, PlaceCountry::kUnitedStates}));
  EXPECT_EQ(memo.factsOf(RecordKind::kIndividual, 8, inTexas),
            (PlaceFacts{UsPlaceClass::kNone, PlaceCountry::kOther}));
  EXPECT_EQ(memo.factsOf(RecordKind::kIndividual, 8, abroad),
            (PlaceFacts{UsPlaceClass::kNone, PlaceCountry::kOther}));
  // The facts as the slot-by-slot rules see them, cut to what is read.
  for (const auto& record : {inUsa, inTexas, abroad}) {
    EXPECT_EQ(memo.factsOf(RecordKind::kIndividual, 8, record),
              factsRead(state, placeFactsOf(RecordKind::kIndividual, 8, record, names)));
  }
}

TEST(SlotRules, EditSlotRunsTheStepsInOrder) {
  const SlotRules rules = slotRulesOf(RecordKind::kIndividual, 8, allEditsAtTwoAndThree());
  const PlaceFacts inUsa{UsPlaceClass::kNone, PlaceCountry::kUnitedStates};
  const SlotEdit ohio = editSlot(testing::nameText("Ohio"), rules, inUsa);
  EXPECT_EQ(testing::visible(ohio.afterCounty), "Ohio");
  EXPECT_EQ(testing::visible(ohio.name), "OH");
  EXPECT_TRUE(ohio.marksPlace);
  const SlotEdit bavaria = editSlot(testing::nameText("Bavaria"), rules,
                                    PlaceFacts{UsPlaceClass::kNone, PlaceCountry::kOther});
  EXPECT_EQ(testing::visible(bavaria.name), "Bavaria");
  EXPECT_FALSE(bavaria.marksPlace);

  const SlotRules county = slotRulesOf(RecordKind::kIndividual, 7, allEditsAtTwoAndThree());
  const NameText adams = testing::nameText("Adams");
  EXPECT_EQ(
      testing::visible(editSlot(adams, county, {UsPlaceClass::kState, PlaceCountry::kNone}).name),
      "Adams Co.");
  EXPECT_EQ(
      testing::visible(editSlot(adams, county, {UsPlaceClass::kParish, PlaceCountry::kNone}).name),
      "Adams Par.");
  // Canada is abroad for a county at level two.
  EXPECT_EQ(
      testing::visible(editSlot(adams, county, {UsPlaceClass::kState, PlaceCountry::kCanada}).name),
      "Adams");
}

}  // namespace
}  // namespace treskavine
