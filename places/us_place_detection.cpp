#include "places/us_place_detection.h"

namespace treskavine {
UsPlaceClass classifyUsPlace(const NameText&, DetectionMode) { return UsPlaceClass::kNone; }
UsPlaceClass detectUsPlace(RecordKind, DetectionMode, int, std::span<const std::uint8_t>,
                           const OldNameFile&) {
  return UsPlaceClass::kNone;
}
}  // namespace treskavine
