#include "places/county_terms.h"

namespace treskavine {
void addCountyTerm(NameText&, UsPlaceClass) {}
void removeCountyTerm(NameText&, UsPlaceClass) {}
void applyCountyRules(const SlotContext&, NameText&) {}
}  // namespace treskavine
