// The county term " Co." (" Par." for Louisiana parishes): added with edit
// choice '1', removed with '2', in both passes, on the county level that the
// county level answers name, for places in the United States.
#ifndef TRESKAVINE_PLACES_COUNTY_TERMS_H_
#define TRESKAVINE_PLACES_COUNTY_TERMS_H_

#include "places/edit_context.h"
#include "places/us_place_detection.h"

namespace treskavine {

// REQUIRES: placeClass is kState or kParish.
void addCountyTerm(NameText& name, UsPlaceClass placeClass);
void removeCountyTerm(NameText& name, UsPlaceClass placeClass);

// The edit stage's county rules.
void applyCountyRules(const SlotContext& context, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_COUNTY_TERMS_H_
