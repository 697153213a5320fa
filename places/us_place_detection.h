// Whether the name stored in a slot is a state of the United States.
// Used by the county rules (county check) and the USA rules (plain check).
#ifndef TRESKAVINE_PLACES_US_PLACE_DETECTION_H_
#define TRESKAVINE_PLACES_US_PLACE_DETECTION_H_

#include "places/edit_context.h"

namespace treskavine {

// 'S' a state, 'P' Louisiana (county check only), 'N' not a state.
enum class UsPlaceClass : char { kState = 'S', kParish = 'P', kNone = 'N' };
// 'C' the county check, ' ' the plain check.
enum class DetectionMode : char { kCounty = 'C', kPlain = ' ' };

// Classifies a name as stored in the old name file.
UsPlaceClass classifyUsPlace(const NameText& storedName, DetectionMode mode);

// Classifies the name that `slot` of `record` points to in the old name file;
// 'N' for a slot that holds no name.
UsPlaceClass detectUsPlace(RecordKind kind, DetectionMode mode, int slot,
                           std::span<const std::uint8_t> record, const OldNameFile& oldNames);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_US_PLACE_DETECTION_H_
