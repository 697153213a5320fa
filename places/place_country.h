// The country of a place, read from its level four as stored in the old name
// file. By PAF's convention level four of a place is its country; the county
// and state edits leave foreign places alone.
#ifndef TRESKAVINE_PLACES_PLACE_COUNTRY_H_
#define TRESKAVINE_PLACES_PLACE_COUNTRY_H_

#include <string_view>

#include "places/edit_context.h"

namespace treskavine {

enum class PlaceCountry { kNone, kUnitedStates, kCanada, kOther };

// Classifies a level-four name: upper-cased, blanks and periods removed, it
// names the United States when it is USA, US or AMERICA or begins with
// UNITEDSTATES, and Canada when it is CANADA. An empty name gives kNone.
PlaceCountry countryOfName(std::string_view name);

// The country named at level four of the place of `context.slot`, as stored in
// the old name file: kNone when that slot holds no name.
PlaceCountry countryOfPlace(const SlotContext& context);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_PLACE_COUNTRY_H_
