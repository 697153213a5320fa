/*
 * Checks how county and parish terms are added to, cut from and recognised in place names, first
 * on bare names and then through the county rules on built records. The bare-name tests call the
 * edit functions directly and compare the whole name buffer. The record tests follow a longer
 * path: a slot yields a pointer, the pointer yields an old name, and applyCountyRules edits that
 * working name in place after looking at the level answers and the higher levels of the same
 * place. The records and the old name file are only read, so the result for one slot does not
 * depend on another slot having been edited first.
 */
#include "places/county_terms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::nameText;
using testing::visible;

// Under S a bare name takes «Co.», under P it takes «Par.». A parish word already in the name
// gives «Par.» under S as well, while a county word under P is turned into «Par.».
constexpr UsPlaceClass S = UsPlaceClass::kState;
constexpr UsPlaceClass P = UsPlaceClass::kParish;

// One edit with its input and expected text. A name that must not be touched is written with the
// same text in `before` and `after`.
struct TermCase {
  std::string before;
  UsPlaceClass placeClass;
  std::string after;
};

// Every result is checked on all 17 characters: the name keeps its length and
// is filled with NULs after the text.
void expectTermEdit(void (*edit)(NameText&, UsPlaceClass), const TermCase& c) {
  NameText name = nameText(c.before);
  // The edit works in place and returns nothing, so the buffer itself is the result. Adding and
  // removing share this signature, which lets one helper serve both.
  edit(name, c.placeClass);
  EXPECT_EQ(name, nameText(c.after))
      << "«" << c.before << "» class " << static_cast<char>(c.placeClass) << " gave «"
      << visible(name) << "»";
}

// Adding and removing both loop over this list, so a new form must become «Cook Co.» under S and
// also be cut to «Cook». «Cook Co. Il» does not qualify, because adding leaves it as it is; the
// removal test lists it separately.
const std::vector<std::string> kCookForms = {
    "Cook",      "Cook Co",      "Cook CO",     "Cook Co.",       "Cook CO.",
    "Cook Co,",  "Cook CO,",     "Cook County", "Cook County Il", "Cook COUNTY",
    "Cook Cty.", "Cook  County", "Cook cnty",   "Cook CNTY.",     "Cook CTY",
};

TEST(AddCountyTerm, CountySpellingsBecomeCo) {
  for (const std::string& form : kCookForms) expectTermEdit(addCountyTerm, {form, S, "Cook Co."});
}

// A term word may end in periods, commas and semicolons; what follows the
// term goes with it.
const std::vector<std::string> kPunctuatedCookForms = {
    "Cook County.", "Cook Co.,", "Cook Co.;", "Cook CNTY.,", "Cook Co., Il",
    "Cook Cty;",    "Cook co..", "Cook Co,,", "Cook Par.,",
};
const std::vector<std::string> kPunctuatedOrleansForms = {
    "Orleans Parish.",
    "Orleans Par.,",
    "Orleans PAR;",
    "Orleans Par., La",
};

TEST(AddCountyTerm, PunctuatedTermsBecomeTheStandardTerm) {
  for (const std::string& form : kPunctuatedCookForms) {
    // This is the one form here with a parish word, and that word outweighs the state class: «Cook
    // Par.,» under S becomes «Cook Par.», not «Cook Co.». Under P the whole list ends in «Par.»,
    // so no such distinction is needed there.
    const bool parish = form == "Cook Par.,";
    expectTermEdit(addCountyTerm, {form, S, parish ? "Cook Par." : "Cook Co."});
    expectTermEdit(addCountyTerm, {form, P, "Cook Par."});
  }
  for (const std::string& form : kPunctuatedOrleansForms) {
    expectTermEdit(addCountyTerm, {form, S, "Orleans Par."});
    expectTermEdit(addCountyTerm, {form, P, "Orleans Par."});
  }
  // The last word CITY, with its punctuation, blocks the term.
  for (const char* city : {"Carson City.", "Carson City,", "Carson CITY;"}) {
    // The class makes no difference to a name ending in CITY, and the punctuation is kept: «Carson
    // City.» does not even lose its period.
    expectTermEdit(addCountyTerm, {city, S, city});
    expectTermEdit(addCountyTerm, {city, P, city});
  }
  // A word of punctuation alone is no term.
  expectTermEdit(addCountyTerm, {"Cook .,", S, "Cook ., Co."});
}

// The cut takes the blank before the term and all that follows it, so «Cook Co., Il» leaves «Cook»
// with no trailing blank. S and P give the same result, since removal accepts county and parish
// words under either class.
TEST(RemoveCountyTerm, PunctuatedTermsAreCut) {
  for (const std::string& form : kPunctuatedCookForms) {
    expectTermEdit(removeCountyTerm, {form, S, "Cook"});
    expectTermEdit(removeCountyTerm, {form, P, "Cook"});
  }
  for (const std::string& form : kPunctuatedOrleansForms) {
    expectTermEdit(removeCountyTerm, {form, S, "Orleans"});
    expectTermEdit(removeCountyTerm, {form, P, "Orleans"});
  }
  expectTermEdit(removeCountyTerm, {"Carson City.", S, "Carson City."});
}

TEST(AddCountyTerm, NamesThatStayUnchanged) {
  // « Co.» takes 4 characters and « Par.» takes 5. «Saint Charles» has 13, and 13 + 4 = 17 is over
  // the limit of 16; «Abcdefghijkl» has 12, which would fit « Co.» but not « Par.». When the
  // result does not fit, the old spelling stays whole, as in «Abcdefghijklm CO.», rather than
  // being shortened. «Cook Co. Il» stays because it already holds the exact standard term, whereas
  // «Cook County Il» is rewritten and loses its tail.
  const TermCase cases[] = {
      {"Norfolk City", S, "Norfolk City"},
      {"Norfolk city", S, "Norfolk city"},
      {"Cook Co. Il", S, "Cook Co. Il"},
      // Base and term would need more than 16 characters.
      {"Saint Charles", S, "Saint Charles"},
      {"Abcdefghijklm Co.", S, "Abcdefghijklm Co."},
      {"Abcdefghijklm CO.", S, "Abcdefghijklm CO."},
      {"Abcdefghijklmnopq", S, "Abcdefghijklmnopq"},
      {"Abcdefghijklm", S, "Abcdefghijklm"},
      {"East Baton Rouge", P, "East Baton Rouge"},
      {"Saint Tammany", P, "Saint Tammany"},
      {"Abcdefghijkl", P, "Abcdefghijkl"},
      {"", S, ""},
      {"", P, ""},
      // The standard term of its class, letter case included, is kept.
      {"Orleans Par.", P, "Orleans Par."},
      {"Orleans Par.", S, "Orleans Par."},
  };
  for (const TermCase& c : cases) expectTermEdit(addCountyTerm, c);
}

TEST(AddCountyTerm, NamesAtTheLengthLimitTakeTheTerm) {
  // These are the longest bases that still fit: 12 + 4 = 16 for « Co.» and 11 + 5 = 16 for «
  // Par.». In the last case the length that counts is that of the base without its old term, so
  // «Abcdefghijkl CO» can still grow by the period.
  const TermCase cases[] = {
      {"Abcdefghijkl", S, "Abcdefghijkl Co."},
      {"Abcdefghijk", P, "Abcdefghijk Par."},
      {"Abcdefghijkl CO", S, "Abcdefghijkl Co."},
  };
  for (const TermCase& c : cases) expectTermEdit(addCountyTerm, c);
}

TEST(AddCountyTerm, ParishSpellingsBecomePar) {
  // Either the word or the class is enough to give «Par.»: the first case has a parish word under
  // S, and the last rows have county words under P.
  const TermCase cases[] = {
      {"Orleans Parish", S, "Orleans Par."}, {"Orleans", P, "Orleans Par."},
      {"Orleans Parish", P, "Orleans Par."}, {"Orleans PARISH", P, "Orleans Par."},
      {"Orleans Par", P, "Orleans Par."},    {"Orleans PAR", P, "Orleans Par."},
      {"Orleans PAR.", P, "Orleans Par."},   {"Orleans PAR,", P, "Orleans Par."},
      {"Orleans Co.", P, "Orleans Par."},    {"Orleans Co,", P, "Orleans Par."},
      {"Orleans County", P, "Orleans Par."}, {"Orleans CO.", P, "Orleans Par."},
  };
  for (const TermCase& c : cases) expectTermEdit(addCountyTerm, c);
}

TEST(AddCountyTerm, OnlyWholeWordsAreTerms) {
  // Words that merely begin like a term, such as «Park», «Cox» and «Costa», count as part of the
  // name, so the term is appended after them. «X Co» is different: its blank is at position 2,
  // counted from 1, so «Co» is replaced instead of being followed by a second term.
  const TermCase cases[] = {
      {"Hyde Park", S, "Hyde Park Co."},
      {"Lake Cox", S, "Lake Cox Co."},
      {"Contra Costa", S, "Contra Costa Co."},
      {"Saint Croix", S, "Saint Croix Co."},
      // A term must follow a blank at position 2 or later: a leading blank
      // makes none.
      {"X Co", S, "X Co."},
      {"County", S, "County Co."},
      {" Co", S, " Co Co."},
      {" County", S, " County Co."},
      {" Parish", P, " Parish Par."},
  };
  for (const TermCase& c : cases) expectTermEdit(addCountyTerm, c);
}

TEST(AddCountyTerm, TermCutShortAtTheEndOfALongNameIsATerm) {
  // The start of a term word is accepted only where the name is long enough to have lost the rest.
  // «Hillsborough Cou» is 12 + 1 + 3 = 16 characters, so «Cou» is taken for a cut «County»; «Cook
  // Cou» has 8, so «Cou» remains an ordinary word and gets a term of its own.
  const TermCase cases[] = {
      {"Hillsborough Cou", S, "Hillsborough Co."},
      {"Hillsborough Coun", S, "Hillsborough Co."},
      {"Abcdefghijk Count", S, "Abcdefghijk Co."},
      {"Terrebonne Paris", S, "Terrebonne Par."},
      {"Abcdefghijk Pari", P, "Abcdefghijk Par."},
      // In a shorter name the field did not cut it.
      {"Cook Cou", S, "Cook Cou Co."},
  };
  for (const TermCase& c : cases) expectTermEdit(addCountyTerm, c);
}

TEST(AddCountyTerm, ClearsEverythingAfterTheNewTerm) {
  // The explicit length 9 keeps the embedded NUL and «Junk» in the string; without it the literal
  // would end at «Cook». The comparison covers the whole buffer, so leftovers behind the new term
  // would fail even though they are not visible.
  NameText name = nameText(std::string("Cook\0Junk", 9));
  addCountyTerm(name, S);
  EXPECT_EQ(name, nameText("Cook Co."));
}

TEST(CountyTerm, EndsInATermOnlyWhenTheLastWordIsOne) {
  static const struct {
    const char* name;
    // Only the last word decides. «Cook Co. Il» holds a term but ends in «Il», so it is false here
    // although removeCountyTerm would cut it. The rule for cut words applies too: «Hillsborough
    // Cou» passes at 16 characters, «Lake Cou» does not.
    bool endsInTerm;
  } cases[] = {
      {"Cook County", true},
      {"Cook Co.", true},
      {"Cook CO,", true},
      {"Orleans Par.", true},
      {"Orleans Parish", true},
      {"Cook Co. County", true},
      {"Hillsborough Cou", true},
      {"Hillsborough Co", true},
      {"Cook Co. Il", false},
      {"County Cork", false},
      {"Cook", false},
      {"Costa Contra", false},
      {"Lake Cou", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(endsInCountyTerm(nameText(c.name)), c.endsInTerm) << c.name;
  }
}

TEST(RemoveCountyTerm, CutsCountyAndParishTerms) {
  std::vector<TermCase> cases;
  for (const std::string& form : kCookForms) cases.push_back({form, S, "Cook"});
  // Adding and removing differ on «Cook Co. Il»: adding keeps it whole, removing cuts the term
  // together with «Il».
  for (const char* extra : {"Cook Co. Il", "Cook co."}) cases.push_back({extra, S, "Cook"});
  const TermCase more[] = {
      {"Red River Co.", S, "Red River"},
      {"Contra Costa Co.", S, "Contra Costa"},
      {"Orleans Parish", S, "Orleans"},
      {"Orleans Par.", S, "Orleans"},
      {"Orleans Parish", P, "Orleans"},
      {"Orleans Par.", P, "Orleans"},
      {"Orleans PAR.", P, "Orleans"},
      {"Orleans PARISH", P, "Orleans"},
      {"Orleans Par", P, "Orleans"},
      {"Orleans PAR", P, "Orleans"},
      {"Orleans Co.", P, "Orleans"},
      {"Orleans County", P, "Orleans"},
      {"XY Co.", S, "XY"},
      {"Hillsborough Cou", S, "Hillsborough"},
      {"Terrebonne Paris", P, "Terrebonne"},
  };
  cases.insert(cases.end(), std::begin(more), std::end(more));
  for (const TermCase& c : cases) expectTermEdit(removeCountyTerm, c);
}

TEST(RemoveCountyTerm, NamesWithoutATermStay) {
  // Removal needs at least two characters before the blank: «X Co.» stays, while «XY Co.» in the
  // test above becomes «XY». This is stricter than adding, which does treat the «Co» of «X Co» as
  // a term.
  const std::string names[] = {
      "X Co.",        "Contra Costa", "Lake Cook", "Lake Cox",  "LAKE COOK",    "Saint Croix",
      "Santa Cruz",   "Orleans Cox",  "Hyde Park", "HYDE PARK", "Orleans Cook", "Cook Cou",
      "Norfolk City", "County",       "",          " Co.",      " Parish",
  };
  for (const std::string& name : names) {
    for (UsPlaceClass placeClass : {S, P}) {
      expectTermEdit(removeCountyTerm, {name, placeClass, name});
    }
  }
}

TEST(RemoveCountyTerm, LeavesCharactersAfterTheFirstNulWhenNothingIsCut) {
  // «Santa Cruz» is 10 characters, then a NUL and «Co.», 14 in all. The «Co.» behind the NUL must
  // neither be found as a term nor be cleared: with nothing to cut, the buffer stays identical.
  const NameText original = nameText(std::string("Santa Cruz\0Co.", 14));
  NameText name = original;
  removeCountyTerm(name, S);
  EXPECT_EQ(name, original);
}

// The county rules on built records. Old name file records:
enum : NamePointer {
  // The values are positions in the list given to makeOldNameFile below, counted from 1, so both
  // lists must keep the same order. Zero is left free because it marks an empty slot.
  kCook = 1,
  kIllinois,
  kOrleans,
  kLouisiana,
  kGuam,
  kEngland,
  kUsa,
  kAlaska,
  kDc,
  kLa,
  kMaine,
  kFrance,
  kCanada,
  kCanterbury,
  kKent,
  kUnitedStates,
  kLaDot,
  kOntario,
  kCookCounty,
};

class CountyRulesTest : public ::testing::Test {
 protected:
  const OldNameFile oldNames =
      makeOldNameFile({"Cook", "Illinois", "Orleans", "Louisiana", "Guam", "England", "USA",
                       "Alaska", "DC", "LA", "Maine", "France", "Canada", "Canterbury Parish",
                       "Kent", "United States", "La.", "Ontario", "Cook County"});

  // Runs the county rules on `slot` with the working name read from the slot.
  std::string edited(RecordKind kind, std::span<const std::uint8_t> record, int slot,
                     const EditChoices& choices) const {
    const NamePointer pointer = readSlot(kind, slot, record).pointer;
    NameText name = oldNames.readNameText(pointer);
    // The rules get the whole record, not just the name, because the decision depends on the
    // levels above `slot`.
    applyCountyRules({kind, slot, record, oldNames, choices}, name);
    return visible(name);
  }

  // The slots of `record` whose name the county rules change.
  std::set<int> changedSlots(RecordKind kind, std::span<const std::uint8_t> record,
                             const EditChoices& choices) const {
    // A slot is reported only when its visible text differs. A rule that acts but writes the same
    // text goes unnoticed, so the records need a county name that the chosen edit really alters.
    std::set<int> changed;
    const int slots = kind == RecordKind::kIndividual ? 24 : 5;
    for (int slot = 1; slot <= slots; ++slot) {
      const NamePointer pointer = readSlot(kind, slot, record).pointer;
      // An empty slot has no old name to read.
      if (pointer == 0) continue;
      if (edited(kind, record, slot, choices) != visible(oldNames.readNameText(pointer))) {
        changed.insert(slot);
      }
    }
    return changed;
  }
};

EditChoices countyChoices(char edit, char birthDeath, char christening, char burial) {
  EditChoices choices;
  choices.countyEdit = edit;
  choices.countyLevelBirthDeath = birthDeath;
  choices.countyLevelChristening = christening;
  choices.countyLevelBurial = burial;
  return choices;
}

TEST_F(CountyRulesTest, EachLevelAnswerBringsInItsOwnSlots) {
  // Every place: county at level two under a state at level three. Adding
  // and removing both change «Cook County».
  const IndividualRecord levelTwo = makeIndividualRecord({{1, kCookCounty},
                                                          {7, kCookCounty},
                                                          {8, kIllinois},
                                                          {11, kCookCounty},
                                                          {12, kIllinois},
                                                          {15, kCookCounty},
                                                          {16, kIllinois},
                                                          {19, kCookCounty},
                                                          {20, kIllinois},
                                                          {22, kCookCounty}});
  // Every place: county at level three under a state at level four.
  const IndividualRecord levelThree = makeIndividualRecord({{7, kCookCounty},
                                                            {8, kCookCounty},
                                                            {9, kIllinois},
                                                            {12, kCookCounty},
                                                            {13, kIllinois},
                                                            {16, kCookCounty},
                                                            {17, kIllinois},
                                                            {20, kCookCounty},
                                                            {21, kIllinois}});
  struct Case {
    char birthDeath, christening, burial;
    std::set<int> changed;
  };
  // The expected sets join the results of both records. In the first case answer 2 for birth and
  // death changes slots 7 and 15 of levelTwo, and answer 3 for christening changes slot 12 of
  // levelThree. An answer that does not match a record's layout changes nothing: in levelThree the
  // level above slot 7 is «Cook County», which is no state. Slots 1 and 22 also hold «Cook County»
  // but belong to no place, so they must never appear.
  const Case cases[] = {
      {'2', '3', ' ', {7, 15, 12}},
      {'3', '2', ' ', {8, 16, 11}},
      {' ', ' ', '2', {19}},
      {' ', ' ', '3', {20}},
      {'2', '2', '2', {7, 11, 15, 19}},
      {'3', '3', '3', {8, 12, 16, 20}},
      {' ', ' ', ' ', {}},
  };
  for (const Case& c : cases) {
    for (char edit : {'1', '2'}) {
      const EditChoices choices = countyChoices(edit, c.birthDeath, c.christening, c.burial);
      std::set<int> changed = changedSlots(RecordKind::kIndividual, levelTwo, choices);
      const std::set<int> atThree = changedSlots(RecordKind::kIndividual, levelThree, choices);
      changed.insert(atThree.begin(), atThree.end());
      EXPECT_EQ(changed, c.changed)
          << "edit " << edit << " answers " << c.birthDeath << c.christening << c.burial;
    }
  }
}

TEST_F(CountyRulesTest, MarriagePassReadsOnlyTheBirthAndDeathAnswer) {
  const MarriageRecord levelTwo =
      makeMarriageRecord({{2, kCookCounty}, {3, kIllinois}, {5, kCookCounty}});
  const MarriageRecord levelThree =
      makeMarriageRecord({{2, kCookCounty}, {3, kCookCounty}, {4, kIllinois}});
  // The christening and burial answers are set to the opposite level, or to a real level where
  // birth and death is blank, so using either of them by mistake would change the expected set.
  const EditChoices two = countyChoices('1', '2', '3', '3');
  const EditChoices three = countyChoices('1', '3', '2', '2');
  const EditChoices none = countyChoices('1', ' ', '2', '2');
  EXPECT_EQ(changedSlots(RecordKind::kMarriage, levelTwo, two), std::set<int>{2});
  EXPECT_EQ(changedSlots(RecordKind::kMarriage, levelThree, two), std::set<int>{});
  EXPECT_EQ(changedSlots(RecordKind::kMarriage, levelThree, three), std::set<int>{3});
  EXPECT_EQ(changedSlots(RecordKind::kMarriage, levelTwo, three), std::set<int>{});
  EXPECT_EQ(changedSlots(RecordKind::kMarriage, levelTwo, none), std::set<int>{});
  EXPECT_EQ(edited(RecordKind::kMarriage, levelTwo, 2, two), "Cook Co.");
}

TEST_F(CountyRulesTest, LevelAnswersLeftOverFromASwitchedOffEditDoNothing) {
  const IndividualRecord record = makeIndividualRecord({{7, kCook}, {8, kIllinois}});
  EXPECT_EQ(edited(RecordKind::kIndividual, record, 7, countyChoices(' ', '2', '2', '2')), "Cook");
  // The same record with the edit switched on shows that the blank edit key, not the record, kept
  // the name in the case before.
  EXPECT_EQ(edited(RecordKind::kIndividual, record, 7, countyChoices('1', '2', '2', '2')),
            "Cook Co.");
}

TEST_F(CountyRulesTest, TheLevelAboveTheCountyChoosesTheTermOrNoEdit) {
  struct Case {
    NamePointer above;
    char edit;
    NamePointer county;
    std::string after;
  };
  // The place above decides three ways. Illinois gives «Co.»; «Louisiana», «LA» and «La.» all give
  // «Par.»; Guam, Alaska, DC, Ontario and Kent stop the edit. «Canterbury Parish» has 17
  // characters and is read as «Canterbury Paris», whose cut «Paris» is still recognised under
  // Louisiana and removed.
  const Case cases[] = {
      {kIllinois, '1', kCook, "Cook Co."},
      {kLouisiana, '1', kOrleans, "Orleans Par."},
      {kLa, '1', kOrleans, "Orleans Par."},
      {kLaDot, '1', kOrleans, "Orleans Par."},
      {kGuam, '1', kCook, "Cook"},
      {kAlaska, '1', kCook, "Cook"},
      {kDc, '1', kCook, "Cook"},
      {kOntario, '1', kCook, "Cook"},
      // «Canterbury Parish» is read as the 16 characters the new file keeps.
      {kKent, '2', kCanterbury, "Canterbury Paris"},
      {kLouisiana, '2', kCanterbury, "Canterbury"},
      {kIllinois, '2', kCookCounty, "Cook"},
  };
  for (const Case& c : cases) {
    const IndividualRecord record = makeIndividualRecord({{15, c.county}, {16, c.above}});
    EXPECT_EQ(edited(RecordKind::kIndividual, record, 15, countyChoices(c.edit, '2', ' ', ' ')),
              c.after)
        << visible(oldNames.readNameText(c.above));
  }
}

TEST_F(CountyRulesTest, ForeignCountryAtLevelFourKeepsALevelTwoCounty) {
  struct Case {
    NamePointer country;
    std::string after;
  };
  // Removal goes ahead when level four names the United States or is empty, which is the case with
  // pointer 0. Another country stops it, even though «Maine» alone would pass as a state.
  const Case cases[] = {
      {kFrance, "Cook Co"}, {kCanada, "Cook Co"},    {kEngland, "Cook Co"},
      {kUsa, "Cook"},       {kUnitedStates, "Cook"}, {0, "Cook"},
  };
  // The working name is handed in separately and differs from the «Cook» stored in slot 19, giving
  // removal something to cut.
  const NameText county = nameText("Cook Co");
  for (const Case& c : cases) {
    // Level three «Maine» is a state name, and a province of France.
    const IndividualRecord record = makeIndividualRecord({{19, 1}, {20, kMaine}, {21, c.country}});
    NameText name = county;
    applyCountyRules(
        {RecordKind::kIndividual, 19, record, oldNames, countyChoices('2', ' ', ' ', '2')}, name);
    EXPECT_EQ(visible(name), c.after) << "country pointer " << c.country;
  }
}

TEST_F(CountyRulesTest, CanterburyParishInKentEnglandKeepsItsName) {
  // Two different rules protect the name: «Kent» is no state, and with «Maine» the country England
  // stops the edit. If either failed, adding would write «Canterbury Par.» and removing would
  // leave «Canterbury», so both edits would show it.
  for (NamePointer levelThree : {kKent, kMaine}) {
    const IndividualRecord record =
        makeIndividualRecord({{7, kCanterbury}, {8, levelThree}, {9, kEngland}});
    for (char edit : {'1', '2'}) {
      // The 16 characters that the new file keeps of «Canterbury Parish».
      EXPECT_EQ(edited(RecordKind::kIndividual, record, 7, countyChoices(edit, '2', ' ', ' ')),
                "Canterbury Paris")
          << "edit " << edit << " level three " << visible(oldNames.readNameText(levelThree));
    }
  }
}

TEST_F(CountyRulesTest, CountryTestDoesNotApplyWithTheStateAtLevelFour) {
  // With the county at level three, level four holds the state itself. Testing «Illinois» as a
  // country would wrongly count it as foreign and block the term.
  const MarriageRecord record = makeMarriageRecord({{3, kCook}, {4, kIllinois}});
  EXPECT_EQ(edited(RecordKind::kMarriage, record, 3, countyChoices('1', '3', ' ', ' ')),
            "Cook Co.");
}

}  // namespace
}  // namespace treskavine
