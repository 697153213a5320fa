// The county term " Co." (" Par." for Louisiana parishes): added with edit
// choice '1', removed with '2', in both passes, on the county level that the
// county level answers name, for places in the United States.
#ifndef TRESKAVINE_PLACES_COUNTY_TERMS_H_
#define TRESKAVINE_PLACES_COUNTY_TERMS_H_

#include "places/edit_context.h"
#include "places/place_country.h"
#include "places/us_place_detection.h"

namespace treskavine {

// A term is a word after a blank that, upper-cased and without the periods,
// commas and semicolons it ends in, is CO, COUNTY, CTY, CNTY or, for
// parishes, PAR, PARISH; the last word of a name of 16 or 17 characters may
// also be one cut short (COU, COUN, COUNT, PARI, PARIS). Both operations keep the name at its
// length, with NULs after the text, and never cut a letter of the county's own name.

// Puts " Co." (" Par." for class kParish or a parish term) in the place of
// the first term, or after the name when it holds none, when the result fits
// in 16 characters; what followed the term goes. An empty name, one that ends
// in the word CITY (with or without a period) and one
// whose first term already is the standard term are left as they are.
// REQUIRES: placeClass is kState or kParish.
void addCountyTerm(NameText& name, UsPlaceClass placeClass);

// Cuts the first term, everything after it and the blanks before it. County
// and parish terms are both cut, whatever the class.
void removeCountyTerm(NameText& name, UsPlaceClass placeClass);

// Whether the last word of the name is a term, with a word before it: what
// addCountyTerm would find and replace or keep, what removeCountyTerm cuts.
bool endsInCountyTerm(const NameText& name);

// The edit stage's county rules: with a county edit chosen, on the county
// slot that a county level answer names (the marriage place by the birth and
// death answer), when the level above is a state in the county check and, for
// a county at level two, level four names no country but the United States.
void applyCountyRules(const SlotContext& context, NameText& name);

// The level of `slot` when it is the county level of its place, as the
// county level answer that governs the place names it (2 or 3); 0 otherwise.
// The slot above the county's holds the state.
int countyLevelAt(RecordKind kind, int slot, const EditChoices& choices);

// Whether a county at `level` of a place whose level four names `country`
// is edited: at level two only in the United States or where level four
// names no country.
bool countyLevelActs(int level, PlaceCountry country);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_COUNTY_TERMS_H_
