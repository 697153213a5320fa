// The memo of a run's place edits: one cell for each (old name, rules of
// the slot, effect of the facts of its place) that the pass meets, so that
// the edit of a name is worked out once for all the slots that share those
// three, and the classes and countries of the old names that the facts are
// made of, worked out once each.
//
// The edit is a pure function of the name, the rules and the facts, and it
// turns on the facts only through their effect (places/slot_rules.h), so
// what a cell holds never depends on the slot or record it was first met
// in. A cell is 32 bits that the pass fills with what it keeps of the edit,
// so that a slot met again costs one lookup. The cells of one old name lie
// side by side in its row, a cell for each rule set in use (a run has a few)
// and each effect that the facts its rules read can have; a name gets its
// row when a place slot first meets it, so the memo holds rows only for the
// names that the place slots use.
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
  PlaceMemo(const PlaceMemo&) = delete;
  PlaceMemo& operator=(const PlaceMemo&) = delete;

  // The rules that `slot` (from 1) of a record of `kind` calls for.
  const SlotRules& rulesOf(RecordKind kind, int slot) const { return planOf(kind, slot).rules; }
  // The USA flag that `slot` marks, as usaFlagOf gives it.
  // REQUIRES: the rules of `slot` mark a place for the USA edit.
  std::size_t usaFlagOf(RecordKind kind, int slot) const { return planOf(kind, slot).usaFlag; }

  // placeFactsOf with the classes and countries taken from the memo, then
  // factsRead with the rules of `slot`.
  PlaceFacts factsOf(RecordKind kind, int slot, std::span<const std::uint8_t> record) {
    const SlotPlan& plan = planOf(kind, slot);
    PlaceFacts facts;
    if (plan.above != kNotRead) {
      const NamePointer above = decodeNamePointer(record[plan.above], record[plan.above + 1]);
      if (above != 0) facts.above = aboveClassOf(above);
    }
    if (plan.levelFour != kNotRead) {
      const NamePointer country =
          decodeNamePointer(record[plan.levelFour], record[plan.levelFour + 1]);
      if (country != 0) facts.country = countryOf(country);
    }
    return facts;
  }

  // Asks the cache for the row of the name in the next slot of `record`
  // after `slot` that a rule takes up, so that its lookup does not wait.
  // Inlined always: a call whose only effect is a prefetch counts as one
  // without effects, and GCC drops it.
  [[gnu::always_inline]] void prefetchNext(RecordKind kind, int slot,
                                           std::span<const std::uint8_t> record) const {
    const std::uint8_t next = planOf(kind, slot).next;
    if (next == kNotRead) return;
    const std::uint16_t row = rowOf_[decodeNamePointer(record[next], record[next + 1])];
#if defined(__GNUC__)
    if (row != 0) __builtin_prefetch(cells_.data() + rowStart(row));
#else
    (void)row;
#endif
  }

  // Whether the name stored at `pointer` (not 0) is a state by the plain
  // check (classifyUsPlace), worked out with its county check when either is
  // first asked for.
  bool isStateAsStored(NamePointer pointer) {
    if ((nameFacts_[pointer] & kPlainBits) == 0) classifyBothWays(pointer);
    return (nameFacts_[pointer] & kPlainBits) == kPlainState;
  }

  // What the pass keeps of one edit; kNotWorkedOut until it is set.
  using Cell = std::uint32_t;
  static constexpr Cell kNotWorkedOut = 0;
  // The cell of the name at `old` (not 0) under `rules` (one of rulesOf's)
  // with `facts` (as factsOf gives them): the same cell for the same name,
  // rules and effect of the facts, another for any other. A cell stays where
  // it is while the memo lives.
  Cell& find(NamePointer old, const SlotRules& rules, const PlaceFacts& facts) {
    std::uint16_t row = rowOf_[old];
    if (row == 0) row = newRow(old);
    return cells_[rowStart(row) + cellInRow_[rules.code()][factsCode(rules, facts)]];
  }

 private:
  // Where a slot reads its facts: the offset of the low byte of the slot
  // above and of the place's level four, kNotRead where its rules read no
  // such fact; and of the next slot of the record that a rule takes up,
  // kNotRead for none.
  static constexpr std::uint8_t kNotRead = 0xFF;
  struct SlotPlan {
    SlotRules rules;
    std::uint8_t usaFlag = 0;
    std::uint8_t above = kNotRead;
    std::uint8_t levelFour = kNotRead;
    std::uint8_t next = kNotRead;
  };
  const SlotPlan& planOf(RecordKind kind, int slot) const {
    return plans_[kind == RecordKind::kMarriage][static_cast<std::size_t>(slot - 1)];
  }

  // classifyUsPlace (the county check) and countryOfName of the name stored
  // at `pointer` (not 0), each worked out when first asked for (the county
  // check with the plain one).
  UsPlaceClass aboveClassOf(NamePointer pointer) {
    if ((nameFacts_[pointer] & kClassBits) == 0) classifyBothWays(pointer);
    return kClasses[nameFacts_[pointer] & kClassBits];
  }
  PlaceCountry countryOf(NamePointer pointer) {
    const std::uint8_t known = (nameFacts_[pointer] & kCountryBits) >> kCountryShift;
    return known != 0 ? static_cast<PlaceCountry>(known - 1) : classifyCountry(pointer);
  }
  std::size_t rowStart(std::uint16_t row) const { return firstRow_ + std::size_t{row} * rowWidth_; }
  void classifyBothWays(NamePointer pointer);
  PlaceCountry classifyCountry(NamePointer pointer);
  // Gives a rule set in use its cells in a row.
  void addRuleSet(const SlotRules& rules);
  std::uint16_t newRow(NamePointer old);

  // A name's facts in one byte: its class by the county check in the low
  // two bits (its place in kClasses), its country + 1 in the next three, and
  // in the two above them whether the plain check finds a state; 0 for what
  // is not worked out yet.
  static constexpr std::uint8_t kClassBits = 0x03;
  static constexpr std::uint8_t kCountryBits = 0x1C;
  static constexpr int kCountryShift = 2;
  static constexpr std::uint8_t kPlainBits = 0x60;
  static constexpr std::uint8_t kPlainState = 0x40;
  static constexpr std::uint8_t kPlainNoState = 0x20;
  static constexpr std::array<UsPlaceClass, 4> kClasses = {
      UsPlaceClass::kNone, UsPlaceClass::kNone, UsPlaceClass::kState, UsPlaceClass::kParish};

  const OldNameFile& oldNames_;
  std::array<std::array<SlotPlan, kIndividualSlots.size()>, 2> plans_{};
  // By SlotRules::code of a rule set in use and factsCode: the cell in a
  // row for the effect of those facts.
  std::array<std::array<std::uint8_t, kAboveClasses * kCountries>, kSlotRulesCodes> cellInRow_{};
  // The cells of the rule sets, rounded up so that a row of at most 64
  // bytes lies in one cache line.
  std::size_t rowWidth_ = 0;
  // By old record number: its row, from 1; 0 for none yet.
  std::vector<std::uint16_t> rowOf_;
  // The rows in the order given, after row 0 (of no name) at firstRow_, the
  // first cell on a cache line. Room for a row for every name a pointer
  // reaches is reserved at the start, so that no cell ever moves; only the
  // rows given are written.
  std::vector<Cell> cells_;
  std::size_t firstRow_ = 0;
  std::vector<std::uint8_t> nameFacts_;  // by old record number
};

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_PLACE_MEMO_H_
