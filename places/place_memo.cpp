/*
 * Plans once, from the edit choices, which bytes each slot has to read, and lays out a table of
 * cells with one row for each old name that newRow is called for. Each distinct rule set owns a
 * range of columns, and facts with the same effect share a cell. All rule sets must be measured
 * before the row width is fixed, because newRow appends whole rows of that width. A name's class
 * and country share one byte for each pointer, and each classifier keeps the other's bits.
 */
#include "places/place_memo.h"

#include <algorithm>
#include <cassert>

#include "places/usa_level_four.h"

namespace treskavine {

namespace {

// The offset of the low byte of `slot` in a record of `kind`.
std::uint8_t lowByteOf(RecordKind kind, int slot) {
  return static_cast<std::uint8_t>(layoutOf(kind).slots[static_cast<std::size_t>(slot - 1)].low);
}

}  // namespace

PlaceMemo::PlaceMemo(const OldNameFile& oldNames, const EditChoices& choices)
    : oldNames_(oldNames) {
  std::array<bool, kSlotRulesCodes> inUse{};
  for (const RecordLayout* layout : {&kIndividualLayout, &kMarriageLayout}) {
    const RecordKind kind = layout->kind;
    for (std::size_t i = 0; i < layout->slots.size(); ++i) {
      const int slot = static_cast<int>(i + 1);
      SlotPlan& plan = plans_[kind == RecordKind::kMarriage][i];
      plan.rules = slotRulesOf(kind, slot, choices);
      plan.usaFlag =
          static_cast<std::uint8_t>(treskavine::usaFlagOf(kind, slot, choices).value_or(0));
      // The level above is the next slot number, since a place stores level one first; the last
      // slot has none.
      if (readsAbove(plan.rules) && i + 1 < layout->slots.size()) {
        plan.above = lowByteOf(kind, slot + 1);
      }
      if (const int levelFour = levelFourSlotOf(kind, slot);
          readsCountry(plan.rules) && levelFour != 0) {
        plan.levelFour = lowByteOf(kind, levelFour);
      }
      const std::size_t code = plan.rules.code();
      // Slots with equal rules share their columns, even across the two record kinds.
      if (plan.rules.any() && !inUse[code]) {
        inUse[code] = true;
        addRuleSet(plan.rules);
      }
    }
    // Each slot that a rule takes up looks ahead to the next one.
    std::uint8_t next = kNotRead;
    // Walks backwards so that next is the nearest later slot with a rule. If only slots 8 and 9
    // had rules, slots 1 to 7 would get byte 19, slot 8 byte 21 and the others kNotRead.
    for (std::size_t i = layout->slots.size(); i-- > 0;) {
      SlotPlan& plan = plans_[kind == RecordKind::kMarriage][i];
      plan.next = next;
      if (plan.rules.any()) next = lowByteOf(kind, static_cast<int>(i + 1));
    }
  }
  // Without any rule the tables stay empty, so newRow and the classifiers must not be called.
  if (rowWidth_ == 0) return;
  constexpr std::size_t kLineCells = 64 / sizeof(Cell);
  std::size_t width = 1;
  while (width < rowWidth_ && width < kLineCells) width *= 2;
  // Rounds up to a multiple of width, so that a row shorter than 64 bytes never straddles a
  // 64-byte line once firstRow_ is aligned.
  rowWidth_ = (rowWidth_ + width - 1) / width * width;
  // Pointers reach records 1 to 65535 at most: a row number fits 16 bits.
  const std::size_t reached = std::min<std::size_t>(oldNames.recordCount(), kMaxNamePointer + 1);
  rowOf_.assign(reached, 0);
  nameFacts_.assign(reached, 0);
  // Reserves row 0, a row for each pointer and the alignment gap. Growing past this would move the
  // cells and spoil the alignment.
  cells_.reserve(kLineCells + (1 + reached) * rowWidth_);
  const auto address = reinterpret_cast<std::uintptr_t>(cells_.data());
  firstRow_ = (kLineCells - address / sizeof(Cell) % kLineCells) % kLineCells;
  cells_.resize(firstRow_ + rowWidth_, kNotWorkedOut);
}

void PlaceMemo::addRuleSet(const SlotRules& rules) {
  // A cell for each effect that some facts have, in the order first met.
  std::vector<FactsEffect> effects;
  std::array<bool, kAboveClasses * kCountries> given{};
  for (const UsPlaceClass above :
       {UsPlaceClass::kNone, UsPlaceClass::kState, UsPlaceClass::kParish}) {
    for (const PlaceCountry country : {PlaceCountry::kNone, PlaceCountry::kUnitedStates,
                                       PlaceCountry::kCanada, PlaceCountry::kOther}) {
      const PlaceFacts facts = factsRead(rules, {above, country});
      const FactsEffect effect = effectOf(rules, facts);
      const std::size_t index = static_cast<std::size_t>(
          std::find(effects.begin(), effects.end(), effect) - effects.begin());
      if (index == effects.size()) effects.push_back(effect);
      const std::size_t code = factsCode(rules, facts);
      // Combinations that differ only in facts the rules do not read get the same code, and must
      // agree on the cell.
      assert(!given[code] || cellInRow_[rules.code()][code] == rowWidth_ + index);
      given[code] = true;
      cellInRow_[rules.code()][code] = static_cast<std::uint8_t>(rowWidth_ + index);
    }
  }
  rowWidth_ += effects.size();
  assert(rowWidth_ <= 0xFF);
}

std::uint16_t PlaceMemo::newRow(NamePointer old) {
  assert(cells_.size() + rowWidth_ <= cells_.capacity());
  cells_.resize(cells_.size() + rowWidth_, kNotWorkedOut);
  // Row 0 is made by the constructor, so the first call returns 1 and a 0 in rowOf_ means no row
  // yet.
  const auto row = static_cast<std::uint16_t>((cells_.size() - firstRow_) / rowWidth_ - 1);
  rowOf_[old] = row;
  return row;
}

void PlaceMemo::classifyBothWays(NamePointer pointer) {
  // The slot above a county and the level three that the USA mark reads are
  // the same names: both checks are made at once.
  const UsPlaceClasses found = classifyUsPlaceBothWays(oldNames_.readNameText(pointer));
  // The search skips entry 0, so a class that was worked out is never stored as 0.
  const auto county = static_cast<std::uint8_t>(
      std::find(kClasses.begin() + 1, kClasses.end(), found.county) - kClasses.begin());
  const std::uint8_t plain = found.plain == UsPlaceClass::kState ? kPlainState : kPlainNoState;
  nameFacts_[pointer] =
      static_cast<std::uint8_t>((nameFacts_[pointer] & kCountryBits) | county | plain);
}

PlaceCountry PlaceMemo::classifyCountry(NamePointer pointer) {
  const PlaceCountry found = countryOfName(oldNames_.readNameText(pointer));
  // Adding 1 keeps kNone, stored as 1, apart from 0, a country not yet looked up.
  const auto known = static_cast<std::uint8_t>((static_cast<int>(found) + 1) << kCountryShift);
  nameFacts_[pointer] = static_cast<std::uint8_t>((nameFacts_[pointer] & ~kCountryBits) | known);
  return found;
}

}  // namespace treskavine
