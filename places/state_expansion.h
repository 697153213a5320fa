// Two-letter postal codes to full state and province names (edit choice '4').
// Runs in both passes on the same place levels as the abbreviation of state
// names (stateLevelAt, stateLevelActs): each place of an individual record by
// its own state level answer, the marriage place by the birth and death
// answer, and never level three of a foreign place.
#ifndef TRESKAVINE_PLACES_STATE_EXPANSION_H_
#define TRESKAVINE_PLACES_STATE_EXPANSION_H_

#include "places/edit_context.h"
#include "text/text.h"

namespace treskavine {

// Appends NULs until `text` is 17 characters long; a text of 17 or more
// characters is left unchanged.
void padNameText(Text& text);

// Replaces a name that is a known two-letter code, in any letter case and
// nothing else (its third character is NUL), by the full name of
// PostalCodeNames padded to 17 characters. A code whose full name is longer
// than the 16 characters the name file stores ("DC", "NT", "PE") is left as it
// is, as is any other name.
void expandPostalCode(NameText& name);

// The edit stage's state rule for StateEdit::kCodesToNames: expands the code
// when that edit is chosen and a state edit acts on the slot.
void applyStateExpansionRules(const SlotContext& context, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_STATE_EXPANSION_H_
