/*
 * Checks expandPostalCode, which turns a two-letter state or province code into its full name, and
 * applyStateExpansionRules, which decides for which slots of a record that happens. A name is a
 * 17-character text filled up with NULs and edited in place, so the tests compare the whole text,
 * NULs included. The first group feeds single names to the expansion and to its helper
 * padNameText. The second runs the rules over the slots of individual and marriage records, where
 * the edit choices, the slot number and the stored level-four name together decide whether the
 * working name changes.
 */
#include "places/state_expansion.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "places/state_abbreviation.h"
#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::nameText;
using testing::visible;

// One input and its expected result; nameText pads both before they are compared, so they are
// written here without their NULs.
struct ExpansionCase {
  std::string code;
  std::string fullName;  // empty: the name is left exactly as it was
};

// Runs each case on its own fresh name, since expandPostalCode overwrites its argument.
void expectExpansions(std::span<const ExpansionCase> cases) {
  for (const ExpansionCase& c : cases) {
    NameText name = nameText(c.code);
    expandPostalCode(name);
    // With an empty fullName the input itself becomes the expected text, so {"USA", ""} demands
    // that "USA" comes back unchanged.
    const NameText expected = nameText(c.fullName.empty() ? c.code : c.fullName);
    EXPECT_EQ(name, expected) << "«" << visible(nameText(c.code)) << "» gave «" << visible(name)
                              << "»";
    // NULs are hard to see in a failure message, so a wrong length is reported on its own as a
    // number.
    EXPECT_EQ(name.size(), kNameTextLength) << "«" << c.code << "»";
  }
}

// The 64 names here all leave room for at least one NUL. The longest, "British Columbia", has 16
// characters of the 17.
TEST(StateExpansion, EveryCodeThatFitsGivesItsFullName) {
  // clang-format off
  const ExpansionCase cases[] = {
      {"AL", "Alabama"},        {"AK", "Alaska"},         {"AZ", "Arizona"},
      {"AR", "Arkansas"},       {"CA", "California"},     {"CZ", "Canal Zone"},
      {"CO", "Colorado"},       {"CT", "Connecticut"},    {"DE", "Delaware"},
      {"FL", "Florida"},        {"GA", "Georgia"},        {"GU", "Guam"},
      {"HI", "Hawaii"},         {"ID", "Idaho"},          {"IL", "Illinois"},
      {"IN", "Indiana"},        {"IA", "Iowa"},           {"KS", "Kansas"},
      {"KY", "Kentucky"},       {"LA", "Louisiana"},      {"ME", "Maine"},
      {"MD", "Maryland"},       {"MA", "Massachusetts"},  {"MI", "Michigan"},
      {"MN", "Minnesota"},      {"MS", "Mississippi"},    {"MO", "Missouri"},
      {"MT", "Montana"},        {"NE", "Nebraska"},       {"NV", "Nevada"},
      {"NH", "New Hampshire"},  {"NJ", "New Jersey"},     {"NM", "New Mexico"},
      {"NY", "New York"},       {"NC", "North Carolina"}, {"ND", "North Dakota"},
      {"OH", "Ohio"},           {"OK", "Oklahoma"},       {"OR", "Oregon"},
      {"PA", "Pennsylvania"},   {"PR", "Puerto Rico"},    {"RI", "Rhode Island"},
      {"SC", "South Carolina"}, {"SD", "South Dakota"},   {"TN", "Tennessee"},
      {"TX", "Texas"},          {"UT", "Utah"},           {"VT", "Vermont"},
      {"VA", "Virginia"},       {"VI", "Virgin Islands"}, {"WA", "Washington"},
      {"WV", "West Virginia"},  {"WI", "Wisconsin"},      {"WY", "Wyoming"},
      {"BC", "British Columbia"}, {"MB", "Manitoba"},     {"AB", "Alberta"},
      {"NB", "New Brunswick"},  {"NF", "Newfoundland"},   {"NS", "Nova Scotia"},
      {"ON", "Ontario"},        {"PQ", "Quebec"},         {"SK", "Saskatchewan"},
      {"YT", "Yukon"},
  };
  // clang-format on
  expectExpansions(cases);
}

// The letter case of the code affects neither the match nor the result: "aL" gives "Alabama", not
// a spelling that copies the input's case.
TEST(StateExpansion, CodeInAnyLetterCaseGivesTheTablesSpelling) {
  const ExpansionCase cases[] = {
      {"AL", "Alabama"}, {"Al", "Alabama"}, {"al", "Alabama"},
      {"aL", "Alabama"}, {"pq", "Quebec"},  {"Wv", "West Virginia"},
  };
  expectExpansions(cases);
  // Exactly: the full name, then NULs to position 17.
  NameText alabama = nameText("al");
  expandPostalCode(alabama);
  // The expected text is built by hand instead of with nameText, so the padding is checked without
  // relying on that helper: 7 letters and 10 NULs make 17.
  EXPECT_EQ(alabama, std::string("Alabama") + std::string(10, '\0'));
  NameText britishColumbia = nameText("BC");
  expandPostalCode(britishColumbia);
  EXPECT_EQ(britishColumbia, std::string("British Columbia") + '\0');
}

// The three full names have 20, 21 and 20 characters. Expanding DC would store "District of Colu",
// so the code is kept whatever its letter case.
TEST(StateExpansion, CodesWhoseNamesDoNotFitTheNameFileStayCodes) {
  // "District of Columbia", "Northwest Territories" and "Prince Edward
  // Island" would be cut to 16 characters in the name file.
  const ExpansionCase cases[] = {
      {"DC", ""}, {"NT", ""}, {"PE", ""}, {"dc", ""}, {"Nt", ""}, {"pE", ""},
  };
  expectExpansions(cases);
}

// A code counts only when it starts at the first character and nothing follows its two letters.
// "AL." fails on the dot in third place, " AL" on the leading blank and "A" on the missing second
// letter, while "XX" has the right form but is in no table. The last case is a name of 17 NULs,
// which must also come back as it was.
TEST(StateExpansion, OnlyAWholeTwoLetterCodeIsExpanded) {
  const ExpansionCase cases[] = {
      {"USA", ""},
      {"AL.", ""},
      {"N.Y.", ""},
      {"Ala", ""},
      {" AL", ""},
      {"A", ""},
      {"XX", ""},
      {"Xy", ""},
      {"Q", ""},
      {"AL CO", ""},
      {std::string(kNameTextLength, '\0'), ""},
  };
  expectExpansions(cases);
}

TEST(StateExpansion, TheWholeNameIsReplaced) {
  // Characters after the NUL at position 3 do not survive the expansion.
  NameText name = std::string("TX") + std::string(3, '\0') + "garbage" + std::string(5, '\0');
  // The text is put together by hand, so its length is confirmed first: 2 + 3 + 7 + 5 = 17.
  // "garbage" starts at position 6, directly after the five letters of "Texas", and would show up
  // there if only those five were overwritten.
  ASSERT_EQ(name.size(), kNameTextLength);
  expandPostalCode(name);
  EXPECT_EQ(name, nameText("Texas"));
}

// A text may be shorter than 17 characters and hold no NUL at all. Its end then closes the code
// just as a NUL would, and an expanded "ok" grows from 2 to 17 characters.
TEST(StateExpansion, ReadsNoCharacterPastTheEndOfAShortText) {
  NameText code = "ok";
  expandPostalCode(code);
  EXPECT_EQ(code, nameText("Oklahoma"));
  for (const std::string& held : {std::string(), std::string("A")}) {
    NameText name = held;
    expandPostalCode(name);
    // A text that is not expanded is not padded either: the empty text stays empty and "A" keeps
    // its length of 1.
    EXPECT_EQ(name, held);
  }
}

// Ties the two edits together: each code that expands must be found again by abbreviateStateName,
// so a name changed in one table has to be recognised by the other.
TEST(StateExpansion, ExpandedNamesAbbreviateBackToTheirCodes) {
  const std::string codes[] = {
      "AL", "AK", "AZ", "AR", "CA", "CZ", "CO", "CT", "DE", "FL", "GA", "GU", "HI",
      "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS",
      "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR",
      "PA", "PR", "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "VI", "WA", "WV",
      "WI", "WY", "BC", "MB", "AB", "NB", "NF", "NS", "ON", "PQ", "SK", "YT",
  };
  for (const std::string& code : codes) {
    NameText name = nameText(code);
    expandPostalCode(name);
    // Without this check a code that was never expanded could still pass, because the final
    // comparison asks only for the code. The assertion ends the test at the first such code.
    ASSERT_NE(name, nameText(code)) << code << " was not expanded";
    abbreviateStateName(name);
    EXPECT_EQ(name, nameText(code)) << code;
  }
}

// padNameText only ever lengthens. "Ohio" gets 13 NULs, a text of exactly 17 characters stays as
// it is, and one of 20 is not cut, so a caller that needs 17 characters has to shorten the text
// itself.
TEST(StateExpansion, PaddingFillsToSeventeenAndLeavesLongerTexts) {
  struct {
    std::string text;
    std::string padded;
  } cases[] = {
      {"", std::string(17, '\0')},
      {"Ohio", "Ohio" + std::string(13, '\0')},
      {"British Columbia", "British Columbia" + std::string(1, '\0')},
      {"Northwest Territo", "Northwest Territo"},
      {"District of Columbia", "District of Columbia"},
  };
  for (const auto& c : cases) {
    Text text = c.text;
    padNameText(text);
    EXPECT_EQ(text, c.padded) << "«" << c.text << "»";
  }
}

// The rules, slot by slot.

constexpr int kIndividualSlotCount = 24;
// Slots are numbered from 1, so each count is also the number of the last slot.
constexpr int kMarriageSlotCount = 5;

// Birth and death share one level answer, while burial and christening have their own. In these
// tests stateEdit '4' turns the expansion on, and an answer of '3' or '4' names the level at which
// the code is looked for.
EditChoices stateChoices(char stateEdit, char birthDeath, char burial, char christening) {
  EditChoices choices;
  choices.stateEdit = stateEdit;
  choices.stateLevelBirthDeath = birthDeath;
  choices.stateLevelBurial = burial;
  choices.stateLevelChristening = christening;
  return choices;
}

// The slots whose working name "OH" the rule expands.
std::vector<int> expandedSlots(RecordKind kind, std::span<const std::uint8_t> record,
                               const OldNameFile& oldNames, const EditChoices& choices) {
  const int count = kind == RecordKind::kIndividual ? kIndividualSlotCount : kMarriageSlotCount;
  std::vector<int> edited;
  for (int slot = 1; slot <= count; ++slot) {
    // Each slot starts again from "OH"; a name carried over from an earlier slot would already
    // read "Ohio" and make later slots look expanded.
    NameText name = nameText("OH");
    applyStateExpansionRules(SlotContext{kind, slot, record, oldNames, choices}, name);
    if (name != nameText("OH")) {
      EXPECT_EQ(name, nameText("Ohio")) << "slot " << slot;
      edited.push_back(slot);
    }
  }
  return edited;
}

// Every slot holds a name; level four of the birth and burial places is
// "USA", of the christening place "Canada"; the death place has none.
const std::vector<std::string> kPlaceNames = {"Springfield", "Clark", "USA", "Canada"};

// The second number of each pair is a 1-based position in kPlaceNames, so {13, 4} puts "Canada" at
// slot 13. Slot 17 is left out, which gives the death place an empty level four.
IndividualRecord usIndividual() {
  return makeIndividualRecord({{1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},
                               {7, 2},  {8, 2},  {9, 3},  {10, 1}, {11, 2}, {12, 2},
                               {13, 4}, {14, 1}, {15, 2}, {16, 2}, {18, 1}, {19, 2},
                               {20, 2}, {21, 3}, {22, 1}, {23, 1}, {24, 1}});
}

MarriageRecord usMarriage() { return makeMarriageRecord({{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 1}}); }

// The level-three and level-four slots are 8 and 9 for birth, 12 and 13 for christening, 16 and 17
// for death, 20 and 21 for burial. Answers '4', '3', '3' therefore pick 9 and 17 for birth and
// death, 20 for burial and 12 for christening. A marriage follows the birth/death answer with slot
// 3 or 4, and a blank answer picks no slot.
TEST(StateExpansionRules, EachPlaceFollowsItsOwnLevelAnswer) {
  const struct {
    char birthDeath;
    char burial;
    char christening;
    std::vector<int> individualSlots;
    std::vector<int> marriageSlots;
  } cases[] = {
      {'4', '3', '3', {9, 12, 17, 20}, {4}},
      {'3', '4', '4', {8, 13, 16, 21}, {3}},
      {'3', '3', '3', {8, 12, 16, 20}, {3}},
      {'4', '4', '4', {9, 13, 17, 21}, {4}},
      {'3', '4', '3', {8, 12, 16, 21}, {3}},
      {'4', '3', '4', {9, 13, 17, 20}, {4}},
      {' ', '3', ' ', {20}, {}},
  };
  const OldNameFile oldNames = makeOldNameFile(kPlaceNames);
  const IndividualRecord individual = usIndividual();
  const MarriageRecord marriage = usMarriage();
  for (const auto& c : cases) {
    const EditChoices choices = stateChoices('4', c.birthDeath, c.burial, c.christening);
    SCOPED_TRACE(std::string("birth/death ") + c.birthDeath + ", burial " + c.burial +
                 ", christening " + c.christening);
    EXPECT_EQ(expandedSlots(RecordKind::kIndividual, individual, oldNames, choices),
              c.individualSlots);
    EXPECT_EQ(expandedSlots(RecordKind::kMarriage, marriage, oldNames, choices), c.marriageSlots);
  }
}

// The answers used here would each expand slots under stateEdit '4', so the empty results come
// from the edit choice alone.
TEST(StateExpansionRules, NothingRunsUnlessTheEditIsCodesToNames) {
  const OldNameFile oldNames = makeOldNameFile(kPlaceNames);
  const IndividualRecord individual = usIndividual();
  const MarriageRecord marriage = usMarriage();
  for (char stateEdit : {' ', '3'}) {
    for (char answer : {'3', '4'}) {
      const EditChoices choices = stateChoices(stateEdit, answer, answer, answer);
      EXPECT_TRUE(expandedSlots(RecordKind::kIndividual, individual, oldNames, choices).empty())
          << "stateEdit '" << stateEdit << "', answers " << answer;
      EXPECT_TRUE(expandedSlots(RecordKind::kMarriage, marriage, oldNames, choices).empty())
          << "stateEdit '" << stateEdit << "', answers " << answer;
    }
  }
}

// At level three the rule also looks at the country one slot further on. "ON" becomes "Ontario"
// when that is Canada, USA or empty, but stays "ON" under France or Peru.
TEST(StateExpansionRules, LevelThreeOfAForeignPlaceIsLeftAlone) {
  const struct {
    std::string levelFour;
    bool expanded;
  } cases[] = {
      {"France", false}, {"Peru", false}, {"Canada", true}, {"USA", true}, {"", true},
  };
  const EditChoices choices = stateChoices('4', '3', '3', '3');
  for (const auto& c : cases) {
    const OldNameFile oldNames = makeOldNameFile({c.levelFour});
    // Pointer 0 means that the slot has no name, so the empty case tests a missing country and not
    // a stored empty one.
    const NamePointer country = c.levelFour.empty() ? 0 : 1;
    const NameText expected = nameText(c.expanded ? "Ontario" : "ON");
    for (int slot : {8, 12, 16, 20}) {
      // Only the level-four pointer is set, for example slot 9 when slot 8 is edited. The code
      // itself comes from the working name.
      const IndividualRecord record = makeIndividualRecord({{slot + 1, country}});
      NameText name = nameText("ON");
      applyStateExpansionRules(
          SlotContext{RecordKind::kIndividual, slot, record, oldNames, choices}, name);
      EXPECT_EQ(name, expected) << "«ON, " << c.levelFour << "» at slot " << slot;
    }
    const MarriageRecord record = makeMarriageRecord({{4, country}});
    NameText name = nameText("ON");
    applyStateExpansionRules(SlotContext{RecordKind::kMarriage, 3, record, oldNames, choices},
                             name);
    EXPECT_EQ(name, expected) << "«ON, " << c.levelFour << "» in a marriage";
  }
}

}  // namespace
}  // namespace treskavine
