// Results of the place edits that depend on one stored name alone, kept per
// record number of the old name file, so that each is worked out once a run
// however many slots name it.
//
// A rule that has the memo in its SlotContext asks it instead of computing;
// without one (tests, single calls) it computes. Both give the same result.
#ifndef TRESKAVINE_PLACES_PLACE_MEMO_H_
#define TRESKAVINE_PLACES_PLACE_MEMO_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "places/edit_context.h"
#include "places/place_country.h"
#include "places/us_place_detection.h"

namespace treskavine {

// The edits of a name that depend on nothing but the name (and a class).
enum class NameEditRule : std::uint8_t {
  kAbbreviateState,
  kExpandPostalCode,
  kAddCountyTerm,
  kAddParishTerm,
  kRemoveCountyTerm,
  kRemoveParishTerm,
};
inline constexpr std::size_t kNameEditRuleCount = 6;

class PlaceMemo {
 public:
  explicit PlaceMemo(const OldNameFile& oldNames);

  // classifyUsPlace of the name stored at `pointer` (not 0).
  UsPlaceClass usPlaceClass(NamePointer pointer, DetectionMode mode);
  // countryOfName of the name stored at `pointer` (not 0).
  PlaceCountry country(NamePointer pointer);
  // `rule` applied to the name stored at `pointer`.
  const NameText& edited(NameEditRule rule, NamePointer pointer);

 private:
  const OldNameFile& oldNames_;
  std::array<std::vector<char>, 2> classes_;  // 0 = not worked out yet
  std::vector<char> countries_;               // PlaceCountry + 1; 0 = not yet
  // Per rule, one entry per record number, made when the rule is first used.
  std::array<std::vector<std::optional<NameText>>, kNameEditRuleCount> edited_;
};

// detectUsPlace for `slot` of the context's record, through the memo when
// the context has one.
UsPlaceClass detectUsPlace(const SlotContext& context, DetectionMode mode, int slot);

// Applies `rule` to the working name of the context's slot; when the name is
// still the one stored for the slot, the memo's result is taken.
void applyNameEdit(const SlotContext& context, NameEditRule rule, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_PLACE_MEMO_H_
