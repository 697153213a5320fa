// State and province names to two-letter postal codes (edit choice '3').
// Runs in both passes on the place levels that the state level answers name.
#ifndef TRESKAVINE_PLACES_STATE_ABBREVIATION_H_
#define TRESKAVINE_PLACES_STATE_ABBREVIATION_H_

#include "places/edit_context.h"

namespace treskavine {

// Replaces a recognised state name by its code followed by NULs to position 17.
void abbreviateStateName(NameText& name);

// The edit stage's state rule for choice '3'.
void applyStateAbbreviationRules(const SlotContext& context, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_STATE_ABBREVIATION_H_
