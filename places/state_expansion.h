// Two-letter postal codes to full state and province names (edit choice '4').
// Runs in both passes on the place levels that the state level answers name.
#ifndef TRESKAVINE_PLACES_STATE_EXPANSION_H_
#define TRESKAVINE_PLACES_STATE_EXPANSION_H_

#include "places/edit_context.h"
#include "text/text.h"

namespace treskavine {

// Appends NULs until `text` is 17 characters long.
void padNameText(Text& text);

// Replaces a name that is a known two-letter code by the full name.
void expandPostalCode(NameText& name);

// The edit stage's state rule for choice '4'.
void applyStateExpansionRules(const SlotContext& context, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_STATE_EXPANSION_H_
