// The choices of the edit menu and what a place-edit rule sees of one slot.
//
// The passes own all run state; a rule is handed the slot in hand and may
// change only the working NameText (and, for the USA rules, the UsaFlags).
#ifndef TRESKAVINE_PLACES_EDIT_CONTEXT_H_
#define TRESKAVINE_PLACES_EDIT_CONTEXT_H_

#include <array>
#include <cstdint>
#include <span>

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

// 'Y' where level four of the birth, christening, death or burial place is
// to be changed after the record's last slot; the marriage pass uses the first.
struct UsaFlags {
  std::array<char, 4> flags{'N', 'N', 'N', 'N'};
};

// One slot of the record in hand, as an edit rule sees it.
struct SlotContext {
  RecordKind kind;
  int slot;
  // The record in hand. Slots above `slot` have not been rewritten yet, so
  // their pointers still name records of the old name file.
  std::span<const std::uint8_t> record;
  const OldNameFile& oldNames;
  const EditChoices& choices;
  // Results kept for the names of the old file; may be null. A rule may read
  // the slot itself, and of the rest of the record only the county-check
  // class of the slot above and the country of its place's level four: the
  // passes remember a slot's outcome by these.
  class PlaceMemo* memo = nullptr;
};

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_EDIT_CONTEXT_H_
