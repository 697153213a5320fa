/*
 * Checks the replacement of state and province names by two-letter codes, first on bare texts and
 * then slot by slot on records. The text tests run abbreviateStateName over tables of names and
 * compare the whole stored text, so that both the code and the NULs behind it are checked. One
 * test sets the indexed search against a plain scan of the same patterns over many altered names.
 * The rule tests pass a working name through applyStateAbbreviationRules together with a record,
 * the old name file and the edit answers, which decide whether that slot is edited at all.
 */
#include "places/state_abbreviation.h"

#include <gtest/gtest.h>

#include <span>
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

// A name as the name file holds it: its first 17 characters, NULs after.
NameText stored(const std::string& name) { return nameText(name.substr(0, kNameTextLength)); }

// The code followed by NULs to position 17.
NameText codeText(const std::string& code) {
  // Starting from 17 NULs means that a remainder of the old name, such as the "abama" of
  // "Alabama", makes the comparison fail. Both characters of the code are read, so an empty code
  // must not get here.
  NameText text(kNameTextLength, '\0');
  text[0] = code[0];
  text[1] = code[1];
  return text;
}

struct AbbreviationCase {
  std::string name;
  std::string code;  // empty: the name is left exactly as it was
};

// Shared by the tests on bare texts. The name is edited in a copy, so the case still supplies the
// untouched text to compare with when no code is expected.
void expectAbbreviations(std::span<const AbbreviationCase> cases) {
  for (const AbbreviationCase& c : cases) {
    NameText name = stored(c.name);
    abbreviateStateName(name);
    const NameText expected = c.code.empty() ? stored(c.name) : codeText(c.code);
    EXPECT_EQ(name, expected) << "«" << c.name << "» gave «" << visible(name) << "»";
  }
}

// The short patterns include their period: "Al." gives AL, but "Al" has no pattern and stays. The
// test walks this list and not the search's own table, so a new pattern needs a row here to be
// covered.
TEST(StateAbbreviation, EveryPatternGivesItsCode) {
  // One name per pattern, in the order they are searched.
  // clang-format off
  const AbbreviationCase cases[] = {
      {"Alabama", "AL"},        {"Al.", "AL"},
      {"Alaska", "AK"},         {"Ak.", "AK"},
      {"Arizona", "AZ"},        {"Ariz", "AZ"},      {"Az.", "AZ"},
      {"Arkansas", "AR"},       {"Ark.", "AR"},      {"Ar.", "AR"},
      {"California", "CA"},     {"Calif", "CA"},     {"Ca.", "CA"},
      {"Canal Zone", "CZ"},     {"Cz.", "CZ"},
      {"Colorado", "CO"},       {"Co.", "CO"},
      {"Conn.", "CT"},          {"Ct.", "CT"},
      {"Delaware", "DE"},       {"De.", "DE"},
      {"District of Columbia", "DC"}, {"Washington DC", "DC"}, {"D.C.", "DC"}, {"Dc.", "DC"},
      {"Florida", "FL"},        {"Fla", "FL"},       {"Fl.", "FL"},
      {"Georgia", "GA"},        {"Ga.", "GA"},
      {"Guam", "GU"},           {"Gu.", "GU"},
      {"Hawaii", "HI"},         {"Hi.", "HI"},
      {"Idaho", "ID"},          {"Id.", "ID"},
      {"Illinois", "IL"},       {"Il.", "IL"},
      {"Indiana", "IN"},        {"In.", "IN"},
      {"Iowa", "IA"},           {"Ia.", "IA"},
      {"Kansas", "KS"},         {"Ks.", "KS"},
      {"Kentucky", "KY"},       {"Ky.", "KY"},
      {"Louisiana", "LA"},      {"St. Louis", "LA"}, {"La.", "LA"},
      {"Maine", "ME"},          {"Me.", "ME"},
      {"Maryland", "MD"},       {"Md.", "MD"},
      {"Mass.", "MA"},          {"Ma.", "MA"},
      {"Mich.", "MI"},          {"Mi.", "MI"},
      {"Minn.", "MN"},          {"Mn.", "MN"},
      {"Mississippi", "MS"},    {"Ms.", "MS"},
      {"Missouri", "MO"},       {"Mo.", "MO"},
      {"Vermont", "VT"},        {"Vt.", "VT"},
      {"Montana", "MT"},        {"Mt.", "MT"},
      {"Nebr.", "NE"},          {"Ne.", "NE"},
      {"Nevada", "NV"},         {"Nv.", "NV"},
      {"New Hampshire", "NH"},  {"N.H.", "NH"},      {"Nh.", "NH"},
      {"New Jersey", "NJ"},     {"N.J.", "NJ"},      {"Nj.", "NJ"},
      {"New Mexico", "NM"},     {"N.M.", "NM"},      {"N. Mex.", "NM"}, {"Nm.", "NM"},
      {"New York", "NY"},       {"N.Y.", "NY"},      {"Ny.", "NY"},
      {"North Carolina", "NC"}, {"N.C.", "NC"},      {"Nc.", "NC"},
      {"North Dakota", "ND"},   {"N.D.", "ND"},      {"N. Dak", "ND"},  {"Nd.", "ND"},
      {"Ohio", "OH"},           {"Oh.", "OH"},
      {"Okla", "OK"},           {"Ok.", "OK"},
      {"Oregon", "OR"},         {"Or.", "OR"},
      {"Penn.", "PA"},          {"Pa.", "PA"},
      {"Puerto Rico", "PR"},    {"Pr.", "PR"},
      {"Rhode Island", "RI"},   {"R.I.", "RI"},      {"Ri.", "RI"},
      {"South Carolina", "SC"}, {"S.C.", "SC"},      {"Sc.", "SC"},
      {"South Dakota", "SD"},   {"S.D.", "SD"},      {"S. Dak.", "SD"}, {"Sd.", "SD"},
      {"Tenn.", "TN"},          {"Tn.", "TN"},
      {"Texas", "TX"},          {"Tx.", "TX"},
      {"Utah", "UT"},           {"Ut.", "UT"},
      {"West Virginia", "WV"},
      {"W.V.", "WV"},           {"W. Va", "WV"},     {"Wv.", "WV"},
      {"Virginia", "VA"},       {"Va.", "VA"},
      {"Virgin Islands", "VI"}, {"Vi.", "VI"},
      {"Washington", "WA"},     {"Wa.", "WA"},
      {"Wisc.", "WI"},          {"Wi.", "WI"},
      {"Wyo.", "WY"},           {"Wy.", "WY"},
      {"Alberta", "AB"},
      {"British Columbia", "BC"}, {"Bc.", "BC"},
      {"Manitoba", "MB"},       {"Mb.", "MB"},
      {"New Brunswick", "NB"},  {"Nb.", "NB"},
      {"Newfoundland", "NF"},   {"Nf.", "NF"},
      {"Nova Scotia", "NS"},    {"Ns.", "NS"},
      {"Northwest Territories", "NT"}, {"Nt.", "NT"},
      {"Ontario", "ON"},        {"On.", "ON"},
      {"Prince Edward Island", "PE"}, {"Pe.", "PE"},
      {"Quebec", "PQ"},         {"Pq.", "PQ"},
      {"Saskatchewan", "SK"},   {"Sk.", "SK"},
      {"Yukon", "YT"},          {"Yt.", "YT"},
  };
  // clang-format on
  expectAbbreviations(cases);
}

// The code replaces the entire name, not just the matched part: "Territory of Utah" becomes UT and
// fourteen other characters are dropped with it. In "Ohio-Pennsylvania" both names begin a word,
// and OH wins because its pattern is searched first.
TEST(StateAbbreviation, AnyLetterCaseAndAnythingAroundThePatternGiveTheBareCode) {
  const AbbreviationCase cases[] = {
      {"ALABAMA", "AL"},
      {"alabama", "AL"},
      {"Alabama Terr.", "AL"},
      {"Calif.", "CA"},
      {"CO.", "CO"},
      {"Territory of Utah", "UT"},
      {"Ohio-Pennsylvania", "OH"},
      // A name filling all 17 characters loses all of them.
      {"Massachusetts Bay", "MA"},
  };
  expectAbbreviations(cases);
}

// Earlier means earlier in the search order, not further left in the name. "Washington D.C." holds
// WASHINGTON first, yet gives DC because "D.C." is searched before the Washington patterns.
TEST(StateAbbreviation, EarlierStateWinsWhenANameHoldsTwo) {
  const AbbreviationCase cases[] = {
      {"Arkansas", "AR"},       {"Kansas", "KS"},    // ARKANSAS before KANSAS
      {"West Virginia", "WV"},  {"Virginia", "VA"},  // WEST VIRGINIA before VIRGINIA
      {"Washington DC", "DC"},  {"Washington D.C.", "DC"}, {"Missouri", "MO"},
      {"Mississippi", "MS"},    {"Vermont", "VT"},         {"Montana", "MT"},
      {"Virgin Islands", "VI"}, {"Ohio, Texas", "OH"},
  };
  expectAbbreviations(cases);
}

// Several of these names contain a pattern that is searched before their own: "Okla." holds "LA.",
// "N. Dak." holds "AK." and "Wisc." holds "SC.". Without the word rule they would become LA, AK
// and SC. "Ala.", "Ind." and "Mont." would likewise turn into LA, ND and NT; with the rule they
// match nothing and stay as they are.
TEST(StateAbbreviation, PatternsCountOnlyWhereTheyBeginAWord) {
  const AbbreviationCase cases[] = {
      // Found inside another state's abbreviation, a pattern no longer counts.
      {"Okla.", "OK"},
      {"N. Dak.", "ND"},
      {"W. Va.", "WV"},
      {"W.Va.", "WV"},
      {"Wisc.", "WI"},
      {"Nova Scotia.", "NS"},
      {"Washington DC", "DC"},
      {"Ala.", ""},
      {"Ind.", ""},
      {"Mont.", ""},
      {"Cal.", ""},
      {"Ont.", ""},
      {"S. Car.", ""},
      {"Shawnee", ""},
      // A word begins after any character that is not a letter...
      {"St. Louis", "LA"},
      {"-Ohio", "OH"},
      {"1Ohio", "OH"},
      {"(Texas)", "TX"},
      // ... and bytes above 127 are letters.
      {"\x82Ohio", ""},
      {"Qu\x82"
       "bec",
       ""},
      // Any occurrence that begins a word counts, not only the first.
      {"Okla. La.", "LA"},
      {"Xohio Ohio", "OH"},
      {"Xohio", ""},
  };
  expectAbbreviations(cases);
}

// After a short form, the rest of the word must continue the state's full name. "Texa" passes
// because TEXAS begins with it, "Texel" fails at its fourth letter, and "Washingtonia" fails by
// running past the full name. PENNA does not begin PENNSYLVANIA, so it is accepted as a form of
// its own, which still leaves "Pennant" out. The word ends at the first character that is not a
// letter, hence the result for "Massa-Carrara".
TEST(StateAbbreviation, ShortFormsCountOnlyAsAWordOfThatState) {
  const AbbreviationCase cases[] = {
      // The word is the short form, or goes on as the state's name.
      {"Tex.", "TX"},
      {"Tex", "TX"},
      {"Texas", "TX"},
      {"Texa", "TX"},
      {"Mississippi", "MS"},
      {"Missi.", "MS"},
      {"Missouri", "MO"},
      {"Penna.", "PA"},
      {"Penna", "PA"},
      {"Penn.", "PA"},
      {"Pennsylvania", "PA"},
      {"Calif.", "CA"},
      {"Mich.", "MI"},
      {"Michigan", "MI"},
      {"Tenn.", "TN"},
      {"Wash.", "WA"},
      {"Wisc.", "WI"},
      {"Wyo.", "WY"},
      {"Conn.", "CT"},
      {"Fla.", "FL"},
      {"Haw.", "HI"},
      {"Ariz.", "AZ"},
      {"Minn.", "MN"},
      {"Monta.", "MT"},
      {"Nebr.", "NE"},
      {"Neva.", "NV"},
      {"Okla.", "OK"},
      {"Oreg.", "OR"},
      {"Mass.", "MA"},
      {"Louis", "LA"},
      {"St. Louis", "LA"},
      {"Dallas, Tex.", "TX"},
      {"TEXAS", "TX"},
      // MASSA begins MASSACHUSETTS.
      {"Massa-Carrara", "MA"},
      // A word that only begins with the short form is no state.
      {"West Flanders", ""},
      {"Connacht", ""},
      {"Texel", ""},
      {"Hawkes Bay", ""},
      {"Wyong", ""},
      {"Louisville", ""},
      {"Flag", ""},
      {"Massey", ""},
      {"Michel", ""},
      {"Pennant", ""},
      {"Washingtonia", ""},
      {"Texarkana", ""},
      {"Oregano", ""},
      {"Minnow", ""},
      // The later occurrence of a short form that is a word of its own counts.
      {"Texel Tex.", "TX"},
  };
  expectAbbreviations(cases);
}

// In "W. Va." the part "VA." begins a word too, and so does "Virginia" in "W. Virginia". They give
// WV because the West Virginia patterns are searched before those of Virginia; moving them behind
// would give VA.
TEST(StateAbbreviation, WestVirginiaAbbreviationsGiveWV) {
  const AbbreviationCase cases[] = {
      {"W.V.", "WV"},        {"W. Va", "WV"}, {"W. Va.", "WV"}, {"W.Va.", "WV"},
      {"W. Virginia", "WV"}, {"WV.", "WV"},   {"w. va.", "WV"},
  };
  expectAbbreviations(cases);
}

// "Co." is also the usual short form of county, so it may stand for Colorado only when nothing
// else is in the name. Otherwise "Jefferson Co." would lose its county name and become CO.
TEST(StateAbbreviation, ColoradoAbbreviationCountsOnlyAlone) {
  const AbbreviationCase cases[] = {
      {"Co.", "CO"},
      {"co.", "CO"},
      {"Jefferson Co.", ""},
      {"Co. Cork", ""},
      // The condition fails, the search goes on with the patterns after it.
      {"Co. Conn.", "CT"},
  };
  expectAbbreviations(cases);
}

// The full name counts at the first or second character. " Georgia" has it at the second and
// passes, "  Georgia" has it at the third and does not. "XGeorgia" is near enough to the start but
// fails the word rule, so both conditions are needed.
TEST(StateAbbreviation, GeorgiaCountsOnlyNearTheStart) {
  const AbbreviationCase cases[] = {
      {"Georgia", "GA"},
      {" Georgia", "GA"},
      {"-Georgia", "GA"},
      {"  Georgia", ""},
      {"New Georgia", ""},
      {"XGeorgia", ""},
      // The search goes on with "GA." when the full name is too far in.
      {"New Georgia Ga.", "GA"},
  };
  expectAbbreviations(cases);
}

// Bare codes without a period are no patterns, so a name already reduced to "CA" passes through
// unchanged. The last case is a text of 17 NULs, which must not be taken for a match.
TEST(StateAbbreviation, NamesWithoutAPatternAreLeftExactly) {
  const AbbreviationCase cases[] = {
      {"CA", ""},      {"Al", ""},   {"USA", ""},
      {"England", ""}, {"Cook", ""}, {std::string(kNameTextLength, '\0'), ""},
  };
  expectAbbreviations(cases);
}

// Unlike the abbreviation search, this check also accepts the bare code, in either case: "on" and
// "ON" count although they lack the period of "ON.". The code has to be the whole text, as "ONE"
// shows, and it has to be a province's, so "OH" is refused.
TEST(StateAbbreviation, ProvinceNamesAreTheNamesThatGiveAProvinceCode) {
  static const struct {
    const char* name;
    bool province;
  } cases[] = {
      {"Ontario", true},
      {"ON.", true},
      {"on", true},
      {"ON", true},
      {"Nova Scotia.", true},
      {"Quebec", true},
      {"Prince Edward Isl", true},
      {"Ont.", false},
      {"Ohio", false},
      {"OH", false},
      {"Alabama", false},
      {"ONE", false},
      {"Ontario Co.", true},
      {"England", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(namesProvince(nameText(c.name)), c.province) << c.name;
  }
}

// Changes A to Z alone, whatever the locale, so that a byte such as \xC4 reaches both searches
// unaltered in the lower case run as well.
std::string lowerCased(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The patterns of the state name search and the other words of its short
// forms, in table order.
// clang-format off
const char* const kPatternWords[] = {
    "ALABAMA", "AL.", "ALASKA", "AK.", "ARIZONA", "ARIZ", "AZ.", "ARKANSAS", "ARK.", "AR.",
    "CALIFORNIA", "CALIF", "CA.", "CANAL ZONE", "CZ.", "COLORADO", "CO.", "CONN", "CT.",
    "DELAWARE", "DE.", "DISTRICT OF COLU", "WASHINGTON DC", "D.C.", "DC.", "FLORIDA", "FLA",
    "FL.", "GEORGIA", "GA.", "GUAM", "GU.", "HAW", "HI.", "IDAHO", "ID.", "ILLINOIS", "IL.",
    "INDIANA", "IN.", "IOWA", "IA.", "KANSAS", "KS.", "KENTUCKY", "KY.", "LOUISIANA", "LOUIS",
    "LA.", "MAINE", "ME.", "MARYLAND", "MD.", "MASS", "MA.", "MICH", "MI.", "MINN", "MN.",
    "MISSI", "MS.", "MISSO", "MO.", "VERMONT", "VT.", "MONTA", "MT.", "NEBR", "NE.", "NEVA",
    "NV.", "NEW HAMPSHIRE", "N.H.", "NH.", "NEW JERSEY", "N.J.", "NJ.", "NEW MEXICO", "N.M.",
    "N. MEX", "NM.", "NEW YORK", "N.Y.", "NY.", "NORTH CAROLINA", "N.C.", "NC.", "NORTH DAKOTA",
    "N.D.", "N. DAK", "ND.", "OHIO", "OH.", "OKLA", "OK.", "OREG", "OR.", "PENN", "PENNA", "PA.",
    "PUERTO RICO", "PR.", "RHODE ISLAND", "R.I.", "RI.", "SOUTH CAROLINA", "S.C.", "SC.",
    "SOUTH DAKOTA", "S.D.", "S. DAK", "SD.", "TENN", "TN.", "TEX", "TX.", "UTAH", "UT.",
    "WEST VIRGINIA", "W.V", "W. V", "WV.", "VIRGINIA", "VA.", "VIRGIN ISLANDS", "VI.", "WASH",
    "WA.", "WISC", "WI.", "WYO", "WY.", "ALBERTA", "BRITISH COLUMBIA", "BC.", "MANITOBA", "MB.",
    "NEW BRUNSWICK", "NB.", "NEWFOUNDLAND", "NF.", "NOVA SCOTIA", "NS.", "NORTHWEST TERRI",
    "NT.", "ONTARIO", "ON.", "PRINCE EDWARD", "PE.", "QUEBEC", "PQ.", "SASKATCHEWAN", "SK.",
    "YUKON", "YT.",
};
// clang-format on

TEST(StateAbbreviation, IndexedSearchFindsWhatThePlainScanFinds) {
  // Each pattern where it begins the name, a word or none, cut short, with a
  // character changed, followed by more letters or another state, and
  // pushed to the end of the 17 characters, in both letter cases.
  const std::string before[] = {"", " ", "X", "x ", "St. ", "AB", "A.", "Ohio ", "GA ", "Co."};
  // Each form is tried with all 10 beginnings and 9 endings, 90 texts, and each text in two letter
  // cases. The endings include other states and letters that turn a whole word into a part of one.
  const std::string after[] = {"", ".", "X", "a", " Co.", "IA", ",Ohio", "-Tex", "  "};
  // Two searches that both returned an empty code would agree everywhere, so the codes found are
  // counted beside the names tried. Names count once for each letter case.
  std::size_t codes = 0;
  std::size_t names = 0;
  // The text is cut to 17 characters before the comparison, so long combinations also test
  // patterns broken off at the end of the name.
  const auto expectSame = [&](const std::string& text) {
    for (const std::string& cased : {text, lowerCased(text)}) {
      const NameText name = stored(cased);
      const std::string_view code = stateCodeOf(name);
      EXPECT_EQ(code, stateCodeByScan(name)) << "«" << visible(name) << "»";
      if (!code.empty()) ++codes;
      ++names;
    }
  };
  for (const std::string word : kPatternWords) {
    // For "OHIO" these are "OHIO", "OHI" and "HIO". The loop below adds five variants for each of
    // the four positions, 23 forms in all; some may equal the word itself, which does no harm.
    std::vector<std::string> forms = {word, word.substr(0, word.size() - 1), word.substr(1)};
    for (std::size_t i = 0; i < word.size(); ++i) {
      for (const char c : {'A', 'Z', '.', ' ', '\xC4'}) {
        std::string changed = word;
        changed[i] = c;
        forms.push_back(changed);
      }
    }
    for (const std::string& form : forms) {
      for (const std::string& b : before) {
        for (const std::string& a : after) expectSame(b + form + a);
      }
      // The bound goes one past a full name. "OHIO" with 13 blanks ends exactly at character 17;
      // with 14 blanks its last letter is cut off, and neither search may read beyond the end to
      // complete it.
      for (std::size_t pad = 0; pad + form.size() <= kNameTextLength + 1; ++pad) {
        expectSame(std::string(pad, ' ') + form);
      }
    }
  }
  // Neither search finds nothing nor everything.
  EXPECT_GT(codes, names / 10);
  EXPECT_LT(codes, names);
}

// The two held texts have 4 and 24 characters, one below and one above the stored length, and both
// must end as the same 17 characters.
TEST(StateAbbreviation, ResultIsSeventeenCharactersWhateverTheLengthHeld) {
  // Names are 17 characters as read; the edit reads none past the end of a
  // shorter text and leaves one longer than 17 at 17.
  for (const std::string& held :
       {std::string("Ohio"), std::string("Ohio") + std::string(20, '\0')}) {
    NameText name = held;
    abbreviateStateName(name);
    EXPECT_EQ(name, codeText("OH")) << "held " << held.size() << " characters";
  }
  // An empty text stays empty and is not filled up to 17 NULs: the length changes when a code is
  // written, not when the search finds nothing.
  NameText empty;
  abbreviateStateName(empty);
  EXPECT_EQ(empty, "");
  // "CO." standing alone in a text of three characters: character 4 counts as NUL.
  NameText shortCo = "Co.";
  // The test for standing alone looks behind the period, where this text has already ended.
  abbreviateStateName(shortCo);
  EXPECT_EQ(shortCo, codeText("CO"));
}

// The rules, slot by slot.

constexpr int kIndividualSlotCount = 24;
// A marriage record has one place, levels one to four in slots 1 to 4; slot 5 belongs to no place.
constexpr int kMarriageSlotCount = 5;

// Burial comes before christening here, although the christening slots come first in a record. All
// four parameters are char, so answers given in the wrong order still compile.
EditChoices stateChoices(char stateEdit, char birthDeath, char burial, char christening) {
  EditChoices choices;
  choices.stateEdit = stateEdit;
  choices.stateLevelBirthDeath = birthDeath;
  choices.stateLevelBurial = burial;
  choices.stateLevelChristening = christening;
  return choices;
}

// The slots whose working name `working` the rule changes.
std::vector<int> editedSlots(RecordKind kind, std::span<const std::uint8_t> record,
                             const OldNameFile& oldNames, const EditChoices& choices,
                             const std::string& working) {
  // Every slot of the record is tried, including those outside the places, so that an edit in a
  // slot that should be left alone shows up in the result.
  const int count = kind == RecordKind::kIndividual ? kIndividualSlotCount : kMarriageSlotCount;
  std::vector<int> edited;
  for (int slot = 1; slot <= count; ++slot) {
    // Each slot starts from a fresh working name, since the rule edits it in place. The names in
    // the record serve as surroundings; they are not what is edited here.
    NameText name = nameText(working);
    applyStateAbbreviationRules(SlotContext{kind, slot, record, oldNames, choices}, name);
    // An edit is noticed by the changed text, so the working name must differ from its code. It
    // must also be one that gives OH, such as "Ohio", because that code is expected below.
    if (name != nameText(working)) {
      EXPECT_EQ(name, codeText("OH")) << "slot " << slot;
      edited.push_back(slot);
    }
  }
  return edited;
}

// Names 1 to 4 of the name file.
const std::vector<std::string> kPlaceNames = {"Springfield", "Clark", "U.S.A.", "Canada"};

// Every slot holds a name; level four of the birth place is "U.S.A.", of the
// christening place "Canada", of the burial place "U.S.A.", and the death
// place has none: none of them is foreign.
IndividualRecord usIndividual() {
  // Slot 17, level four of the death place, is the one left out. Pointers 3 and 4 put "U.S.A." in
  // slots 9 and 21 and "Canada" in slot 13. As no place is foreign, the level answers alone decide
  // which slots change.
  return makeIndividualRecord({{1, 1},  {2, 1},  {3, 1},  {4, 1},  {5, 1},  {6, 1},
                               {7, 2},  {8, 2},  {9, 3},  {10, 1}, {11, 2}, {12, 2},
                               {13, 4}, {14, 1}, {15, 2}, {16, 2}, {18, 1}, {19, 2},
                               {20, 2}, {21, 3}, {22, 1}, {23, 1}, {24, 1}});
}

// Level four in slot 4 is "U.S.A.", so the marriage place is not foreign either.
MarriageRecord usMarriage() { return makeMarriageRecord({{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 1}}); }

// The answers for one run and the slots expected to change. The slots must be listed in ascending
// order, because editedSlots collects them that way and the lists are compared element by element.
struct RuleCase {
  char birthDeath;
  char burial;
  char christening;
  std::vector<int> individualSlots;
  std::vector<int> marriageSlots;
};

TEST(StateAbbreviationRules, EachPlaceFollowsItsOwnLevelAnswer) {
  // Level three is slot 8 for birth, 12 for christening, 16 for death and 20 for burial, with
  // level four one slot later. The answers '3', '4', '3' therefore edit 8, 12 and 16 at level
  // three and 21 at level four. A marriage follows the birth and death answer, so a blank there
  // leaves it alone. Slot 17 is edited although the record holds no name in it, since the rule
  // works on the name passed in.
  const RuleCase cases[] = {
      {'4', '3', '3', {9, 12, 17, 20}, {4}}, {'3', '4', '4', {8, 13, 16, 21}, {3}},
      {'3', '3', '3', {8, 12, 16, 20}, {3}}, {'4', '4', '4', {9, 13, 17, 21}, {4}},
      {'3', '4', '3', {8, 12, 16, 21}, {3}}, {'4', '3', '4', {9, 13, 17, 20}, {4}},
      {'3', ' ', '4', {8, 13, 16}, {3}},     {' ', '4', '4', {13, 21}, {}},
  };
  const OldNameFile oldNames = makeOldNameFile(kPlaceNames);
  const IndividualRecord individual = usIndividual();
  const MarriageRecord marriage = usMarriage();
  for (const RuleCase& c : cases) {
    const EditChoices choices = stateChoices('3', c.birthDeath, c.burial, c.christening);
    SCOPED_TRACE(std::string("birth/death ") + c.birthDeath + ", burial " + c.burial +
                 ", christening " + c.christening);
    EXPECT_EQ(editedSlots(RecordKind::kIndividual, individual, oldNames, choices, "Ohio"),
              c.individualSlots);
    EXPECT_EQ(editedSlots(RecordKind::kMarriage, marriage, oldNames, choices, "Ohio"),
              c.marriageSlots);
  }
}

// The level answers are valid in each run, so the edit choice is the one thing that can hold the
// rule back. The value '3' is what makes it run in the tests around this one.
TEST(StateAbbreviationRules, NothingRunsUnlessTheEditIsNamesToCodes) {
  const OldNameFile oldNames = makeOldNameFile(kPlaceNames);
  const IndividualRecord individual = usIndividual();
  const MarriageRecord marriage = usMarriage();
  for (char stateEdit : {' ', '4'}) {
    for (char answer : {'3', '4'}) {
      const EditChoices choices = stateChoices(stateEdit, answer, answer, answer);
      EXPECT_TRUE(
          editedSlots(RecordKind::kIndividual, individual, oldNames, choices, "Ohio").empty())
          << "stateEdit '" << stateEdit << "', answers " << answer;
      EXPECT_TRUE(editedSlots(RecordKind::kMarriage, marriage, oldNames, choices, "Ohio").empty())
          << "stateEdit '" << stateEdit << "', answers " << answer;
    }
  }
}

// One place given by its two upper levels, with the code that level three should receive.
struct ForeignCase {
  std::string levelThree;
  std::string levelFour;  // empty: the slot holds no name
  std::string code;       // empty: level three is left as it was
};

// Level three of each place of an individual record and of the marriage
// place, with level four of the same place as given.
TEST(StateAbbreviationRules, LevelThreeOfAForeignPlaceIsLeftAlone) {
  // "Baja California" and "Maine-et-Loire" contain patterns that begin a word and would become CA
  // and ME without a look at the country. Canada does not count as foreign, because its provinces
  // have codes too, and neither does a missing level four.
  const ForeignCase cases[] = {
      {"Baja California", "Mexico", ""},
      {"Maine-et-Loire", "France", ""},
      {"Connacht", "Ireland", ""},
      {"Ontario", "Canada", "ON"},
      {"Ontario", "CANADA.", "ON"},
      {"Ohio", "USA", "OH"},
      {"Ohio", "U. S. A.", "OH"},
      {"Ohio", "us", "OH"},
      {"Ohio", "America", "OH"},
      {"Ohio", "United States of America", "OH"},
      {"Ohio", "", "OH"},
  };
  const int levelThreeSlots[] = {8, 12, 16, 20};
  for (const ForeignCase& c : cases) {
    // The cut turns "United States of America" into "United States of " with its 17th character a
    // blank, which must still be recognized as the United States.
    const OldNameFile oldNames = makeOldNameFile({c.levelFour.substr(0, kNameTextLength)});
    // Pointer 0 means that the slot holds no name. The name file then has a single empty entry
    // that nothing points to.
    const NamePointer country = c.levelFour.empty() ? 0 : 1;
    const EditChoices choices = stateChoices('3', '3', '3', '3');
    const NameText expected = c.code.empty() ? nameText(c.levelThree) : codeText(c.code);
    for (int slot : levelThreeSlots) {
      // Level four follows level three directly, so slot + 1 is 9, 13, 17 or 21. It is the one
      // slot set, which keeps the other places from influencing the result.
      const IndividualRecord record = makeIndividualRecord({{slot + 1, country}});
      NameText name = nameText(c.levelThree);
      applyStateAbbreviationRules(
          SlotContext{RecordKind::kIndividual, slot, record, oldNames, choices}, name);
      EXPECT_EQ(name, expected) << "«" << c.levelThree << ", " << c.levelFour << "» at slot "
                                << slot;
    }
    // In a marriage the country stands in slot 4, above the level three slot 3 edited below.
    const MarriageRecord record = makeMarriageRecord({{4, country}});
    NameText name = nameText(c.levelThree);
    applyStateAbbreviationRules(SlotContext{RecordKind::kMarriage, 3, record, oldNames, choices},
                                name);
    EXPECT_EQ(name, expected) << "«" << c.levelThree << ", " << c.levelFour << "» in a marriage";
  }
}

TEST(StateAbbreviationRules, CountryIsReadFromLevelFourOfTheSamePlace) {
  // Birth in France, christening in the United States.
  const OldNameFile oldNames = makeOldNameFile({"France", "USA", "Ohio"});
  // Slots 8 and 12 point to the same "Ohio", and the working names are equal as well, so different
  // results can come only from slots 9 and 13. A country taken from the wrong place would swap or
  // level them.
  const IndividualRecord record = makeIndividualRecord({{8, 3}, {9, 1}, {12, 3}, {13, 2}});
  const EditChoices choices = stateChoices('3', '3', '3', '3');
  NameText birth = nameText("Ohio");
  applyStateAbbreviationRules(SlotContext{RecordKind::kIndividual, 8, record, oldNames, choices},
                              birth);
  NameText christening = nameText("Ohio");
  applyStateAbbreviationRules(SlotContext{RecordKind::kIndividual, 12, record, oldNames, choices},
                              christening);
  EXPECT_EQ(birth, nameText("Ohio"));
  EXPECT_EQ(christening, codeText("OH"));
}

TEST(StateAbbreviationRules, LevelFourIsEditedWhateverItNames) {
  // Level four holding the state is no country of its own.
  const OldNameFile oldNames = makeOldNameFile({"Quebec"});
  // "Quebec" is neither the United States nor Canada. If the foreign check were applied to level
  // four itself, it would take the province for another country and leave the name unedited.
  const IndividualRecord individual = makeIndividualRecord({{9, 1}, {13, 1}, {17, 1}, {21, 1}});
  const MarriageRecord marriage = makeMarriageRecord({{4, 1}});
  const EditChoices choices = stateChoices('3', '4', '4', '4');
  for (int slot : {9, 13, 17, 21}) {
    NameText name = nameText("Quebec");
    applyStateAbbreviationRules(
        SlotContext{RecordKind::kIndividual, slot, individual, oldNames, choices}, name);
    EXPECT_EQ(name, codeText("PQ")) << "slot " << slot;
  }
  // The marriage place follows the birth and death answer, here '4', so its level four slot is the
  // one edited.
  NameText name = nameText("Quebec");
  applyStateAbbreviationRules(SlotContext{RecordKind::kMarriage, 4, marriage, oldNames, choices},
                              name);
  EXPECT_EQ(name, codeText("PQ"));
}

}  // namespace
}  // namespace treskavine
