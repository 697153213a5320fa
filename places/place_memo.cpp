#include "places/place_memo.h"

#include "places/usa_level_four.h"

namespace treskavine {

PlaceMemo::PlaceMemo(const OldNameFile& oldNames, const EditChoices& choices)
    : oldNames_(oldNames) {
  ruleSetOf_.fill(kNoEntry);
  for (const RecordLayout* layout : {&kIndividualLayout, &kMarriageLayout}) {
    for (std::size_t i = 0; i < layout->slots.size(); ++i) {
      const SlotRules rules = slotRulesOf(layout->kind, static_cast<int>(i + 1), choices);
      slotRules_[layout->kind == RecordKind::kMarriage][i] = rules;
      usaFlags_[layout->kind == RecordKind::kMarriage][i] = static_cast<std::uint8_t>(
          treskavine::usaFlagOf(layout->kind, static_cast<int>(i + 1), choices).value_or(0));
      std::uint32_t& set = ruleSetOf_[rules.code()];
      if (rules.any() && set == kNoEntry) {
        set = static_cast<std::uint32_t>(ruleSets_.size());
        const std::size_t width = factsCount(rules);
        ruleSets_.push_back({width, std::vector(oldNames.recordCount() * width, kNoEntry)});
      }
    }
  }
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

PlaceFacts PlaceMemo::factsOf(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                              const SlotRules& rules) {
  // Only what the rules read is looked up, as placeFactsOf would give it.
  PlaceFacts facts;
  if (readsAbove(rules) && static_cast<std::size_t>(slot) < layoutOf(kind).slots.size()) {
    const NamePointer above = readSlot(kind, slot + 1, record).pointer;
    if (above != 0) facts.above = usPlaceClass(above, DetectionMode::kCounty);
  }
  if (readsCountry(rules)) {
    const int levelFour = levelFourSlotOf(kind, slot);
    const NamePointer pointer = levelFour != 0 ? readSlot(kind, levelFour, record).pointer : 0;
    if (pointer != 0) facts.country = country(pointer);
  }
  return facts;
}

PlaceMemo::Entry PlaceMemo::find(NamePointer old, const SlotRules& rules, const PlaceFacts& facts) {
  RuleSet& set = ruleSets_[ruleSetOf_[rules.code()]];
  std::uint32_t& entry = set.entries[std::size_t{old} * set.width + factsCode(rules, facts)];
  if (entry != kNoEntry) return {entry, false};
  entry = entryCount_++;
  return {entry, true};
}

}  // namespace treskavine
