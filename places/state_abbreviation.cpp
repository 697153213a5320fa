#include "places/state_abbreviation.h"

namespace treskavine {
void abbreviateStateName(NameText&) {}
void applyStateAbbreviationRules(const SlotContext&, NameText&) {}
}  // namespace treskavine
