#include "places/place_country.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace treskavine {

PlaceCountry countryOfName(std::string_view name) {
  // Only the first 13 characters that stay can make a difference: the
  // longest name looked for is UNITEDSTATES, and it is looked for as a
  // beginning, so a longer text is told from a shorter one by its 13th.
  std::array<char, 13> kept{};
  std::size_t size = 0;
  for (char c : name) {
    if (c == '\0') break;
    if (c == ' ' || c == '.') continue;
    kept[size++] = upperCaseChar(c);
    if (size == kept.size()) break;
  }
  if (size == 0) return PlaceCountry::kNone;
  const std::string_view squeezed(kept.data(), size);
  if (squeezed == "USA" || squeezed == "US" || squeezed == "AMERICA" ||
      squeezed.starts_with("UNITEDSTATES")) {
    return PlaceCountry::kUnitedStates;
  }
  if (squeezed == "CANADA") return PlaceCountry::kCanada;
  return PlaceCountry::kOther;
}

PlaceCountry countryOfPlace(const SlotContext& context) {
  const int levelFour = levelFourSlotOf(context.kind, context.slot);
  if (levelFour == 0) return PlaceCountry::kNone;
  const NamePointer pointer = readSlot(context.kind, levelFour, context.record).pointer;
  if (pointer == 0) return PlaceCountry::kNone;
  return countryOfName(context.oldNames.readNameText(pointer));
}

}  // namespace treskavine
