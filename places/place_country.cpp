#include "places/place_country.h"

#include "text/text.h"

namespace treskavine {

PlaceCountry countryOfName(const NameText& name) {
  Text squeezed;
  for (char c : name) {
    if (c == '\0') break;
    if (c == ' ' || c == '.') continue;
    squeezed.push_back(upperCaseChar(c));
  }
  if (squeezed.empty()) return PlaceCountry::kNone;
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
