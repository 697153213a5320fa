#include "places/us_place_detection.h"

#include <gtest/gtest.h>

#include <string>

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
      {"Louis", S, S},
      {"north carolina", S, S},
      // Runs across the joins of the list pieces count like any other run.
      {"DC.ME.", S, S},
      {"GeorgiaHawaii", S, S},
      {"Iowa Kansas", S, S},
      // ... but a run must be consecutive in one list.
      {"IowaKansas", N, N},
      {"Tex.", N, N},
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
      // A two-letter code counts only as the whole name.
      {"La. Parishes", N, N},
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

TEST(UsPlaceDetection, EmptyKeyIsNoState) {
  expectClasses({"(all NUL)", N, N}, nameText(""));
  expectClasses({"(blanks)", N, N}, NameText(17, ' '));
  expectClasses({"(NUL first)", N, N}, nameText(std::string("\0Ohio", 5)));
}

TEST(UsPlaceDetection, KeyEndsAtFirstNulAndDropsTrailingBlanks) {
  expectClasses({"Ohio, junk after NUL", S, S}, nameText(std::string("Ohio\0Xyz", 8)));
  expectClasses({"Ohio and blanks", S, S}, nameText("Ohio   "));
  // Blanks inside the name stay part of the key.
  expectClasses({"Oh io", N, N}, nameText("Oh io"));
}

TEST(UsPlaceDetection, AllSeventeenCharactersAreMatched) {
  // "SOUTH CAROLINA SOUTH DAKOTA" holds the first run, not the second.
  expectClasses({"South Carolina So", S, S}, nameText("South Carolina So"));
  expectClasses({"South Carolina Sx", N, N}, nameText("South Carolina Sx"));
  // Nothing past the seventeenth character belongs to the name.
  expectClasses({"18 characters", S, S}, NameText("South Carolina Sox"));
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
