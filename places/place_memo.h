// The memo of a run's place edits: one number for each (old name, rules of
// the slot, facts of its place) that the pass meets, so that the edit of a
// name is worked out once for all the slots that share those three, and the
// classes of the old names that the facts are made of, worked out once each.
//
// The edit is a pure function of the three (places/slot_rules.h), so what a
// number stands for never depends on the slot or record it was first met in.
// Lookups are dense: per rule set in use (a run has a few), a row per old
// record number with a cell for each of the facts that the rules read, so
// that a slot met again costs one lookup, however many facts its name is met
// with.
#ifndef TRESKAVINE_PLACES_PLACE_MEMO_H_
#define TRESKAVINE_PLACES_PLACE_MEMO_H_

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "places/slot_rules.h"

namespace treskavine {

class PlaceMemo {
 public:
  PlaceMemo(const OldNameFile& oldNames, const EditChoices& choices);

  // The rules that `slot` (from 1) of a record of `kind` calls for.
  const SlotRules& rulesOf(RecordKind kind, int slot) const {
    return slotRules_[kind == RecordKind::kMarriage][static_cast<std::size_t>(slot - 1)];
  }
  // The USA flag that `slot` marks, as usaFlagOf gives it.
  // REQUIRES: the rules of `slot` mark a place for the USA edit.
  std::size_t usaFlagOf(RecordKind kind, int slot) const {
    return usaFlags_[kind == RecordKind::kMarriage][static_cast<std::size_t>(slot - 1)];
  }

  // placeFactsOf with the classes taken from the memo, then factsRead.
  PlaceFacts factsOf(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                     const SlotRules& rules);

  struct Entry {
    std::uint32_t number;  // from 0, in the order first met
    bool isNew;            // first met now: the caller works out its edit
  };
  // The number of the edit of the name at `old` (not 0) under `rules` (one of
  // rulesOf's) with `facts` (as factsOf gives them).
  Entry find(NamePointer old, const SlotRules& rules, const PlaceFacts& facts);

  // classifyUsPlace and countryOfName of the name stored at `pointer` (not 0).
  UsPlaceClass usPlaceClass(NamePointer pointer, DetectionMode mode);
  PlaceCountry country(NamePointer pointer);

 private:
  static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

  const OldNameFile& oldNames_;
  std::array<std::array<SlotRules, kIndividualSlots.size()>, 2> slotRules_{};
  std::array<std::array<std::uint8_t, kIndividualSlots.size()>, 2> usaFlags_{};
  // By SlotRules::code: the rule set's place in heads_, or kNoEntry.
  std::array<std::uint32_t, kSlotRulesCodes> ruleSetOf_{};
  // Per rule set in use, at old record number * factsCount + factsCode: the
  // number of the entry, or kNoEntry.
  struct RuleSet {
    std::size_t width;
    std::vector<std::uint32_t> entries;
  };
  std::vector<RuleSet> ruleSets_;
  std::uint32_t entryCount_ = 0;
  std::array<std::vector<char>, 2> classes_;  // 0 = not worked out yet
  std::vector<char> countries_;               // PlaceCountry + 1; 0 = not yet
};

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_PLACE_MEMO_H_
