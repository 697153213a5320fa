// Whether the name stored in a slot is a state of the United States.
// Used by the county rules (county check, on the level above a county) and the
// USA rules (plain check, on level three). A name that the state edit turns
// into a postal code is classified as that code, whatever the edits chosen
// («Tex.» as TX, «Washington DC» as DC, «Ontario» as ON). The name is
// upper-cased, cut at its first NUL and its trailing blanks, and looked for
// anywhere inside the state lists; whole words of the exclusion lists (provinces, places abroad)
// are no states, and neither is an empty name. The county check also picks out Louisiana and rules
// out the places without counties (Guam, the District of Columbia, Puerto Rico, the Virgin Islands,
// Alaska).
#ifndef TRESKAVINE_PLACES_US_PLACE_DETECTION_H_
#define TRESKAVINE_PLACES_US_PLACE_DETECTION_H_

#include <string_view>

#include "places/edit_context.h"

namespace treskavine {

// 'S' a state, 'P' Louisiana (county check only), 'N' not a state.
enum class UsPlaceClass : char { kState = 'S', kParish = 'P', kNone = 'N' };
// 'C' the county check, ' ' the plain check.
enum class DetectionMode : char { kCounty = 'C', kPlain = ' ' };

// Classifies a name as stored in the old name file (after the state edit's
// abbreviation, when that changes it), given as its characters with NUL past
// its end, as for a NameText. The plain check gives only kState or kNone.
UsPlaceClass classifyUsPlace(std::string_view storedName, DetectionMode mode);

// classifyUsPlace of one name by both checks, worked out together.
struct UsPlaceClasses {
  UsPlaceClass plain;
  UsPlaceClass county;
};
UsPlaceClasses classifyUsPlaceBothWays(std::string_view storedName);

// Whether a state list holds `key` as a run of its characters (anywhere
// inside one of them); false for an empty key and one that holds a NUL.
bool stateListsHold(std::string_view key);
// The same by searching each list in turn: the plain form of the search
// that stateListsHold makes through an index of the lists, kept to check
// the index against.
bool stateListsHoldByScan(std::string_view key);

// Classifies the name that `slot` of `record` points to in the old name file;
// 'N' for a slot that holds no name. The slot must not have been rewritten by
// the pass yet, so that its pointer still names an old record: the working
// name of the slot plays no part.
UsPlaceClass detectUsPlace(RecordKind kind, DetectionMode mode, int slot,
                           std::span<const std::uint8_t> record, const OldNameFile& oldNames);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_US_PLACE_DETECTION_H_
