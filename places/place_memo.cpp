#include "places/place_memo.h"

#include "places/county_terms.h"
#include "places/state_abbreviation.h"
#include "places/state_expansion.h"

namespace treskavine {

namespace {

void applyRule(NameEditRule rule, NameText& name) {
  switch (rule) {
    case NameEditRule::kAbbreviateState:
      abbreviateStateName(name);
      break;
    case NameEditRule::kExpandPostalCode:
      expandPostalCode(name);
      break;
    case NameEditRule::kAddCountyTerm:
      addCountyTerm(name, UsPlaceClass::kState);
      break;
    case NameEditRule::kAddParishTerm:
      addCountyTerm(name, UsPlaceClass::kParish);
      break;
    case NameEditRule::kRemoveCountyTerm:
      removeCountyTerm(name, UsPlaceClass::kState);
      break;
    case NameEditRule::kRemoveParishTerm:
      removeCountyTerm(name, UsPlaceClass::kParish);
      break;
  }
}

}  // namespace

PlaceMemo::PlaceMemo(const OldNameFile& oldNames) : oldNames_(oldNames) {
  for (auto& classes : classes_) classes.assign(oldNames.recordCount(), 0);
  countries_.assign(oldNames.recordCount(), 0);
}

PlaceCountry PlaceMemo::country(NamePointer pointer) {
  char& known = countries_[pointer];
  if (known == 0) {
    known = static_cast<char>(static_cast<int>(countryOfName(oldNames_.readNameText(pointer))) + 1);
  }
  return static_cast<PlaceCountry>(known - 1);
}

UsPlaceClass PlaceMemo::usPlaceClass(NamePointer pointer, DetectionMode mode) {
  char& known = classes_[mode == DetectionMode::kCounty ? 1 : 0][pointer];
  if (known == 0) known = static_cast<char>(classifyUsPlace(oldNames_.readNameText(pointer), mode));
  return static_cast<UsPlaceClass>(known);
}

const NameText& PlaceMemo::edited(NameEditRule rule, NamePointer pointer) {
  const auto r = static_cast<std::size_t>(rule);
  if (edited_[r].empty()) edited_[r].resize(oldNames_.recordCount());
  std::optional<NameText>& result = edited_[r][pointer];
  if (!result) {
    result = oldNames_.readNameText(pointer);
    applyRule(rule, *result);
  }
  return *result;
}

UsPlaceClass detectUsPlace(const SlotContext& context, DetectionMode mode, int slot) {
  if (context.memo == nullptr) {
    return detectUsPlace(context.kind, mode, slot, context.record, context.oldNames);
  }
  const NamePointer pointer = readSlot(context.kind, slot, context.record).pointer;
  return pointer == 0 ? UsPlaceClass::kNone : context.memo->usPlaceClass(pointer, mode);
}

void applyNameEdit(const SlotContext& context, NameEditRule rule, NameText& name) {
  if (context.memo != nullptr) {
    const NamePointer pointer = readSlot(context.kind, context.slot, context.record).pointer;
    if (pointer != 0 && name == context.oldNames.readNameText(pointer)) {
      name = context.memo->edited(rule, pointer);
      return;
    }
  }
  applyRule(rule, name);
}

}  // namespace treskavine
