// The choices of the edit menu, and the questions that the place edits ask
// of them.
//
// EditChoices holds the menu's nine answers as the menu took them, one
// character each. Below the menu nothing reads those characters: the passes
// and the rules ask which edit of each pair is on and at which level a place
// holds its counties and states, through the functions here, so that the
// keys of the menu are known in this one place.
#ifndef TRESKAVINE_PLACES_EDIT_CHOICES_H_
#define TRESKAVINE_PLACES_EDIT_CHOICES_H_

#include "paf/records.h"

namespace treskavine {

// Nine one-character answers; ' ' means not chosen or not answered.
struct EditChoices {
  char countyEdit = ' ';              // ' ', '1' add the county term, '2' delete it
  char stateEdit = ' ';               // ' ', '3' names to codes, '4' codes to names
  char usaEdit = ' ';                 // ' ', '5' put USA at level four, '6' remove it
  char countyLevelBirthDeath = ' ';   // ' ', '2' or '3'; also marriage places
  char countyLevelBurial = ' ';       // ' ', '2' or '3'
  char countyLevelChristening = ' ';  // ' ', '2' or '3'
  char stateLevelBirthDeath = ' ';    // ' ', '3' or '4'; also marriage places
  char stateLevelBurial = ' ';        // ' ', '3' or '4'
  char stateLevelChristening = ' ';   // ' ', '3' or '4'

  bool operator==(const EditChoices&) const = default;
};

enum class CountyEdit { kNone, kAddTerm, kRemoveTerm };        // keys 1, 2
enum class StateEdit { kNone, kNamesToCodes, kCodesToNames };  // keys 3, 4
enum class UsaEdit { kNone, kPutUsa, kRemoveUsa };             // keys 5, 6

constexpr CountyEdit countyEditOf(const EditChoices& choices) {
  return choices.countyEdit == '1'   ? CountyEdit::kAddTerm
         : choices.countyEdit == '2' ? CountyEdit::kRemoveTerm
                                     : CountyEdit::kNone;
}
constexpr StateEdit stateEditOf(const EditChoices& choices) {
  return choices.stateEdit == '3'   ? StateEdit::kNamesToCodes
         : choices.stateEdit == '4' ? StateEdit::kCodesToNames
                                    : StateEdit::kNone;
}
constexpr UsaEdit usaEditOf(const EditChoices& choices) {
  return choices.usaEdit == '5'   ? UsaEdit::kPutUsa
         : choices.usaEdit == '6' ? UsaEdit::kRemoveUsa
                                  : UsaEdit::kNone;
}

// Whether the new name file begins with "USA" after "NAME": when USA is put
// at level four.
constexpr bool seedsUsa(const EditChoices& choices) {
  return usaEditOf(choices) == UsaEdit::kPutUsa;
}

// The place level (2 or 3) at which the places that `answer` governs hold
// their counties; 0 when it was not answered.
constexpr int countyLevelOf(const EditChoices& choices, LevelAnswer answer) {
  const char key = answer == LevelAnswer::kBirthDeath    ? choices.countyLevelBirthDeath
                   : answer == LevelAnswer::kChristening ? choices.countyLevelChristening
                                                         : choices.countyLevelBurial;
  return key == '2' ? 2 : key == '3' ? 3 : 0;
}

// The place level (3 or 4) at which the places that `answer` governs hold
// their states; 0 when it was not answered.
constexpr int stateLevelOf(const EditChoices& choices, LevelAnswer answer) {
  const char key = answer == LevelAnswer::kBirthDeath    ? choices.stateLevelBirthDeath
                   : answer == LevelAnswer::kChristening ? choices.stateLevelChristening
                                                         : choices.stateLevelBurial;
  return key == '3' ? 3 : key == '4' ? 4 : 0;
}

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_EDIT_CHOICES_H_
