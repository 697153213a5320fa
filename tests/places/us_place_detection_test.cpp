#include "places/us_place_detection.h"

#include <gtest/gtest.h>

#include <string>

#include "places/state_abbreviation.h"
#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeOldNameFile;
using testing::nameText;

constexpr UsPlaceClass S = UsPlaceClass::kState;
constexpr UsPlaceClass P = UsPlaceClass::kParish;
constexpr UsPlaceClass N = UsPlaceClass::kNone;

struct DetectionCase {
  std::string name;  // as stored, before the NULs
  UsPlaceClass plain;
  UsPlaceClass county;
};

void expectClasses(const DetectionCase& c, const NameText& name) {
  EXPECT_EQ(classifyUsPlace(name, DetectionMode::kPlain), c.plain) << "plain check: " << c.name;
  EXPECT_EQ(classifyUsPlace(name, DetectionMode::kCounty), c.county) << "county check: " << c.name;
  // Both checks made at once give the same.
  const UsPlaceClasses both = classifyUsPlaceBothWays(name);
  EXPECT_EQ(both.plain, c.plain) << "both, plain: " << c.name;
  EXPECT_EQ(both.county, c.county) << "both, county: " << c.name;
}

TEST(UsPlaceDetection, StateNamesCodesAndRunsOfThemAreStates) {
  const DetectionCase cases[] = {
      {"Ohio", S, S},
      {"OH", S, S},
      {"oh.", S, S},
      {"Conn", S, S},
      {"Mass", S, S},
      {"Penna", S, S},
      {"Calif", S, S},
      {"N. Dak", S, S},
      {"W. Va", S, S},
      {"Wyo", S, S},
      {"Main", S, S},
      {"Tex", S, S},
      {"New York", S, S},
      {"New Jersey", S, S},
      {"New Hampshire", S, S},
      {"Indiana", S, S},
      {"Kentucky", S, S},
      {"Washington", S, S},
      // St. Louis and Louis are abbreviated to LA.
      {"Louis", S, P},
      {"north carolina", S, S},
      // Runs across the joins of the list pieces count like any other run.
      {"GA.ME.", S, S},
      {"GeorgiaHawaii", S, S},
      {"Iowa Kansas", S, S},
      // ... but a run must be consecutive in one list.
      {"owaKansas", N, N},
      // Abbreviated to TX.
      {"Tex.", S, S},
      {"Cook", N, N},
      {"England", N, N},
      {"USA", N, N},
      {"United States", N, N},
  };
  for (const DetectionCase& c : cases) expectClasses(c, nameText(c.name));
}

TEST(UsPlaceDetection, ExcludedWholeWordsAreNoStates) {
  const DetectionCase cases[] = {
      {"York", N, N},
      {"Jersey", N, N},
      {"Mexico", N, N},
      {"Ontario", N, N},
      {"Alberta", N, N},
      {"NS", N, N},
      {"ON", N, N},
      {"PE", N, N},
      {"AB", N, N},
      {"NT", N, N},
      {"SK", N, N},
      {"Is", N, N},
      {"Hamshire", N, N},
      // Runs of NEW HAMPSHIRE, INDIANA and KENTUCKY that name places abroad.
      {"Hampshire", N, N},
      {"India", N, N},
      {"Kent", N, N},
      {"KENT", N, N},
      {"kent", N, N},
      // Only whole words are excluded.
      {"Ind", S, S},
      {"Ken", S, S},
      {"Indian", S, S},
      {"Hampshir", S, S},
      {"Ampshire", S, S},
  };
  for (const DetectionCase& c : cases) expectClasses(c, nameText(c.name));
}

TEST(UsPlaceDetection, CountyCheckPicksOutLouisiana) {
  const DetectionCase cases[] = {
      {"Louisiana", S, P},
      {"LOUISIANA", S, P},
      {"LA", S, P},
      {"la", S, P},
      {"La.", S, P},
      {"LA.", S, P},
      {"la.", S, P},
      // A two-letter code counts only as the whole name («La. Parishes» is
      // abbreviated to LA).
      {"Lx. Parishes", N, N},
      {"Lat", N, N},
  };
  for (const DetectionCase& c : cases) expectClasses(c, nameText(c.name));
}

TEST(UsPlaceDetection, CountyCheckRulesOutPlacesWithoutCounties) {
  const DetectionCase cases[] = {
      {"Guam", S, N},
      {"GU", S, N},
      {"gu", S, N},
      {"DC", S, N},
      {"dc", S, N},
      {"District of Colu", S, N},
      {"Puerto Rico", S, N},
      {"PR", S, N},
      {"Virgin Islands", S, N},
      {"VI", S, N},
      {"Alaska", S, N},
      {"AK", S, N},
      // Any run of GUAM.
      {"A", S, N},
      {"Gua", S, N},
      {"UAM", S, N},
      // The dotted codes, in any letter case.
      {"D.C.", S, N},
      {"d.c.", S, N},
      {"DC.", S, N},
      {"P.R.", S, N},
      {"PR.", S, N},
      {"V.I.", S, N},
      {"VI.", S, N},
      {"AK.", S, N},
      {"GU.", S, N},
      {"gu.", S, N},
      // The codes inside longer names are no whole names.
      {"N.D.", S, S},
      {"S.C.", S, S},
  };
  for (const DetectionCase& c : cases) expectClasses(c, nameText(c.name));
}

TEST(UsPlaceDetection, IndexedListSearchFindsWhatThePlainSearchFinds) {
  // Every run of these texts (pieces of the state lists, and words that
  // run across two of their entries), and each run with a character
  // changed, put before or after it.
  const std::string texts[] = {
      "AL. AK. AZ. AR. CA. CO. CT. DE. FL. GA. HI. ID. IL. IN. IA. KS. KY. LA. DC.ME. MD.",
      "WY. ALABAMA ALASKA ARIZONA ARKANSAS CALIFORNIA COLORADO CONNECTICUT DELAWARE",
      "FLORIDA GEORGIAHAWAII IDAHO ILLINOIS INDIANA IOWA KANSAS KENTUCKY LOUISIANA MAINEMARYLAND",
      "MISSISSIPPI MISSOURIMONTANA NEW HAMPSHIRE NEW YORKNORTH CAROLINA PENNSYLVANIA",
      "VIRGINIA WASHINGTON WEST VIRGINIA WYOMING PENNA FLA CT. ME.S.D. S. DAK W.V. W. VA",
      "N. MEX N.Y. PR. VI. GU. C.Z. P.R. V.I. PUERTO RICO VIRGIN ISLANDS GUAM DISTRICT OF COLU ",
      "ONTARIO ALBERTA QUEBEC SPRINGFIELD COOK CO. ENGLAND",
  };
  std::size_t found = 0;
  std::size_t keys = 0;
  const auto expectSame = [&](const std::string& key) {
    const bool holds = stateListsHold(key);
    EXPECT_EQ(holds, stateListsHoldByScan(key)) << "«" << key << "»";
    if (holds) ++found;
    ++keys;
  };
  for (const std::string& text : texts) {
    for (std::size_t from = 0; from < text.size(); ++from) {
      for (std::size_t size = 1; size <= kNameTextLength && from + size <= text.size(); ++size) {
        const std::string run = text.substr(from, size);
        expectSame(run);
        expectSame(run + "A");
        expectSame("." + run);
        for (std::size_t i = 0; i < run.size(); ++i) {
          for (const char c : {'A', '.', ' ', 'a', '\xC4'}) {
            std::string changed = run;
            changed[i] = c;
            expectSame(changed);
          }
        }
      }
    }
  }
  EXPECT_GT(found, keys / 20);
  EXPECT_LT(found, keys);
  EXPECT_FALSE(stateListsHold(""));
  EXPECT_FALSE(stateListsHold(std::string("AL\0", 3)));
}

TEST(UsPlaceDetection, EmptyKeyIsNoState) {
  expectClasses({"(all NUL)", N, N}, nameText(""));
  expectClasses({"(blanks)", N, N}, NameText(17, ' '));
  // The state edit reads past a NUL at position 1 and writes OH.
  expectClasses({"(NUL first)", S, S}, nameText(std::string("\0Ohio", 5)));
  expectClasses({"(NUL first, no state)", N, N}, nameText(std::string("\0Xyz", 4)));
}

TEST(UsPlaceDetection, KeyEndsAtFirstNulAndDropsTrailingBlanks) {
  expectClasses({"Ohio, junk after NUL", S, S}, nameText(std::string("Ohio\0Xyz", 8)));
  expectClasses({"Ohio and blanks", S, S}, nameText("Ohio   "));
  // Blanks inside the name stay part of the key.
  expectClasses({"Oh io", N, N}, nameText("Oh io"));
}

TEST(UsPlaceDetection, AllSeventeenCharactersAreMatched) {
  // "SOUTH CAROLINA SOUTH DAKOTA" holds the first run, not the second.
  // (A name the state edit does not abbreviate.)
  expectClasses({"outh Carolina Sou", S, S}, nameText("outh Carolina Sou"));
  expectClasses({"outh Carolina Sox", N, N}, nameText("outh Carolina Sox"));
  // Nothing past the seventeenth character belongs to the name.
  expectClasses({"18 characters", S, S}, NameText("outh Carolina Sout"));
}

// The detection sees a name as the state edit writes it, so a run that
// abbreviates a state and the next run that finds its code decide alike.
struct SeenAsEditedCase {
  std::string stored;
  std::string edited;  // what the state edit makes of it; empty: unchanged
  UsPlaceClass county;
  UsPlaceClass plain;
};

TEST(UsPlaceDetection, SeesTheNameAsTheStateEditWritesIt) {
  const SeenAsEditedCase cases[] = {
      // Abbreviations that no state list holds as they are written.
      {"Tex.", "TX", S, S},
      {"Mass.", "MA", S, S},
      {"Fla.", "FL", S, S},
      {"N. Dak.", "ND", S, S},
      {"W. Va.", "WV", S, S},
      {"Calif.", "CA", S, S},
      {"Penna.", "PA", S, S},
      {"Mich.", "MI", S, S},
      {"Tenn.", "TN", S, S},
      {"Wash.", "WA", S, S},
      {"Wisc.", "WI", S, S},
      {"Wyo.", "WY", S, S},
      {"Texas", "TX", S, S},
      {"Massa-Carrara", "MA", S, S},
      // Louisiana through its code, the District of Columbia too.
      {"Louis", "LA", P, S},
      {"St. Louis", "LA", P, S},
      {"La.", "LA", P, S},
      {"Washington DC", "DC", N, S},
      {"District of Columbia", "DC", N, S},
      // Every Canadian province: its code is excluded or in no list.
      {"Ontario", "ON", N, N},
      {"Alberta", "AB", N, N},
      {"British Columbia", "BC", N, N},
      {"Manitoba", "MB", N, N},
      {"New Brunswick", "NB", N, N},
      {"Newfoundland", "NF", N, N},
      {"Nova Scotia", "NS", N, N},
      {"Northwest Territories", "NT", N, N},
      {"Prince Edward Island", "PE", N, N},
      {"Quebec", "PQ", N, N},
      {"Saskatchewan", "SK", N, N},
      {"Yukon", "YT", N, N},
      // Regions abroad that begin like a short form of a state.
      {"West Flanders", "", N, N},
      {"Connacht", "", N, N},
      {"Texel", "", N, N},
      {"Hawkes Bay", "", N, N},
      {"Wyong", "", N, N},
      {"Louisville", "", N, N},
      // Names the edit leaves alone keep their classes.
      {"Kent", "", N, N},
      {"Main", "", S, S},
      {"Tex", "TX", S, S},
      {"Cook", "", N, N},
      {"USA", "", N, N},
  };
  for (const SeenAsEditedCase& c : cases) {
    const NameText stored = nameText(c.stored.substr(0, kNameTextLength));
    NameText edited = stored;
    abbreviateStateName(edited);
    EXPECT_EQ(testing::visible(edited), c.edited.empty() ? testing::visible(stored) : c.edited)
        << c.stored;
    EXPECT_EQ(classifyUsPlace(stored, DetectionMode::kCounty), c.county) << c.stored;
    EXPECT_EQ(classifyUsPlace(stored, DetectionMode::kPlain), c.plain) << c.stored;
    // The code the edit wrote is classified alike.
    EXPECT_EQ(classifyUsPlace(edited, DetectionMode::kCounty), c.county) << c.stored;
    EXPECT_EQ(classifyUsPlace(edited, DetectionMode::kPlain), c.plain) << c.stored;
  }
}

class DetectUsPlaceTest : public ::testing::Test {
 protected:
  // Records 1 to 4 of the old name file.
  const OldNameFile oldNames = makeOldNameFile({"Ohio", "England", "Guam", "Louisiana"});
};

TEST_F(DetectUsPlaceTest, ReadsTheSlotsOwnPointerInAnIndividualRecord) {
  const IndividualRecord record = makeIndividualRecord({{8, 1}, {9, 2}, {12, 3}, {13, 4}});
  EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, DetectionMode::kPlain, 8, record, oldNames), S);
  EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, DetectionMode::kPlain, 9, record, oldNames), N);
  EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, DetectionMode::kPlain, 12, record, oldNames), S);
  EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, DetectionMode::kCounty, 12, record, oldNames),
            N);
  EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, DetectionMode::kCounty, 13, record, oldNames),
            P);
}

TEST_F(DetectUsPlaceTest, ReadsTheSlotsOwnPointerInAMarriageRecord) {
  const MarriageRecord record = makeMarriageRecord({{3, 4}, {4, 1}});
  EXPECT_EQ(detectUsPlace(RecordKind::kMarriage, DetectionMode::kCounty, 3, record, oldNames), P);
  EXPECT_EQ(detectUsPlace(RecordKind::kMarriage, DetectionMode::kPlain, 3, record, oldNames), S);
  EXPECT_EQ(detectUsPlace(RecordKind::kMarriage, DetectionMode::kCounty, 4, record, oldNames), S);
}

TEST_F(DetectUsPlaceTest, SlotWithoutANameIsNoState) {
  const IndividualRecord individual = makeIndividualRecord({{8, 0}, {9, 1}});
  const MarriageRecord marriage = makeMarriageRecord({{4, 1}});
  for (DetectionMode mode : {DetectionMode::kPlain, DetectionMode::kCounty}) {
    EXPECT_EQ(detectUsPlace(RecordKind::kIndividual, mode, 8, individual, oldNames), N);
    EXPECT_EQ(detectUsPlace(RecordKind::kMarriage, mode, 3, marriage, oldNames), N);
  }
}

}  // namespace
}  // namespace treskavine
