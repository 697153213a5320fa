// What a place-edit rule sees of one slot.
//
// The passes own all run state; a rule is handed the slot in hand and may
// change only the working NameText (and, for the USA rules, the UsaFlags).
#ifndef TRESKAVINE_PLACES_EDIT_CONTEXT_H_
#define TRESKAVINE_PLACES_EDIT_CONTEXT_H_

#include <array>
#include <cstdint>
#include <span>

#include "paf/name_file.h"
#include "paf/records.h"
#include "places/edit_choices.h"

namespace treskavine {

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
};

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_EDIT_CONTEXT_H_
