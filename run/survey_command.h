// The place survey: reads a PAF data directory and reports, for each kind of
// place the level questions ask about and each place level, what the names
// there look like, and suggests the answers to those questions.
//
// It never writes, takes no lock (a run may be waiting at its menu on the
// same directory) and opens every file for reading only. It refuses, as the
// file check does, a directory that a run would have to recover first, files
// that a run refuses before writing (a partial record, a name pointer past
// the end of NAME2.DAT) and two entries that differ only in letter case.
//
// A place is a filled slot of an undeleted record, records 1 on. The names
// are classified as the edits see them: a US state by the plain check of the
// United States place detection, a Canadian province where the state-name
// rules turn the name into a province code, a county or parish term at the
// end of the name, and at level four the country test of the foreign-place
// rules.
#ifndef TRESKAVINE_RUN_SURVEY_COMMAND_H_
#define TRESKAVINE_RUN_SURVEY_COMMAND_H_

#include <array>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "storage/data_directory.h"

namespace treskavine {

// The exit status of the survey command: the survey was written, or the
// directory was refused (a pending run, files a run would refuse). A
// directory that cannot be read at all gives the check's kCheckUnreadable.
inline constexpr int kSurveyDone = 0;
inline constexpr int kSurveyRefused = 1;

// The kinds of place the level questions ask about, in the order the menu
// asks them. Marriage places follow the birth & death answers.
enum class SurveyKind { kBirthDeath, kChristening, kBurial };
inline constexpr std::size_t kSurveyKinds = 3;

// How many of the most common names of a level are shown.
inline constexpr std::size_t kMostCommonShown = 5;

struct CommonName {
  std::string shown;  // the first spelling met, as UTF-8
  std::size_t count = 0;
  bool operator==(const CommonName&) const = default;
};

struct LevelSurvey {
  std::size_t places = 0;
  std::vector<CommonName> mostCommon;  // at most kMostCommonShown, most common first
  std::size_t usStates = 0;            // the plain check classifies it as a state
  std::size_t provinces = 0;           // the state-name rules give a province code
  std::size_t stateNames = 0;          // either of the two
  std::size_t countyTerms = 0;         // ends in a county or parish term
  std::size_t unitedStates = 0;        // level four: names the United States
  std::size_t otherCountries = 0;      // level four: names another country
};

struct KindSurvey {
  std::array<LevelSurvey, 4> levels;  // place levels 1 to 4
};

struct PlaceSurvey {
  std::array<KindSurvey, kSurveyKinds> kinds;  // in SurveyKind order
};

// REQUIRES: the files hold whole records and every slot of an undeleted
// record, records 1 on, points below the record count of NAME2.DAT (as
// checkRunRefusals finds them).
PlaceSurvey surveyPlaces(const DataFiles& files);

// The answers suggested for one kind: the state level is the level, 3 or 4,
// with more places that hold a state name (a US state or a Canadian
// province), 3 on a tie; the county level the one below it. Both are '-'
// when neither level holds a state name.
struct SuggestedLevels {
  char county;
  char state;
};
SuggestedLevels suggestLevels(const KindSurvey& kind);

// The report: each kind and level, then the line "Suggested answers:
// counties B C U, states B C U" (birth & death, christening, burial), then a
// line for each kind that any answer will do for, for each kind with more
// than a tenth of its state names at the other level, and one for the USA
// edits when a suggested state level is 4.
void writeSurvey(const PlaceSurvey& survey, const std::string& dir, std::ostream& out);

// The survey command on `dir`: kSurveyDone, kSurveyRefused, or the check's
// kCheckUnreadable for a directory or file that cannot be read or two
// entries that differ only in letter case.
int surveyDataDirectory(const std::string& dir, std::ostream& out);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_SURVEY_COMMAND_H_
