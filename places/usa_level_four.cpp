/*
 * Carries the USA edits to level four in two steps. While a record's slots are walked,
 * applyUsaRules puts a 'Y' in the flag of a place whose level three (putting in) or level four
 * (removing) calls for the edit. After the last slot, applyUsaFlags turns those flags into
 * pointers in the record's bytes. The flags outlive the record, so resetUsaFlags has to run before
 * the next one, or its places would inherit the marks.
 */
#include "places/usa_level_four.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "places/slot_rules.h"
#include "places/us_place_detection.h"
#include "text/text.h"

namespace treskavine {

namespace {

// The flag of the place whose level `level` is `slot`: the place's index in
// its record (UsaFlags); nothing when `slot` is not that level of a place.
std::optional<std::size_t> flagOfLevel(RecordKind kind, int slot, int level) {
  const SlotPlace at = placeOfSlot(kind, slot);
  if (at.place == nullptr || at.level != level) return std::nullopt;
  return static_cast<std::size_t>(at.place->indexInRecord);
}

}  // namespace

bool isUsaName(const NameText& name) {
  std::string_view text(name);
  // find gives npos when there is no NUL, and min turns that into the whole length.
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text.size() == 3 && upperCaseChar(text[0]) == 'U' && upperCaseChar(text[1]) == 'S' &&
         upperCaseChar(text[2]) == 'A';
}

std::optional<std::size_t> usaFlagOf(RecordKind kind, int slot, const EditChoices& choices) {
  switch (usaEditOf(choices)) {
    case UsaEdit::kPutUsa:
      return flagOfLevel(kind, slot, 3);
    case UsaEdit::kRemoveUsa:
      return flagOfLevel(kind, slot, 4);
    case UsaEdit::kNone:
      break;
  }
  return std::nullopt;
}

void applyUsaRules(const SlotContext& context, const NameText& name, UsaFlags& flags) {
  const std::optional<std::size_t> flag = usaFlagOf(context.kind, context.slot, context.choices);
  if (!flag) return;
  const NamePointer pointer = readSlot(context.kind, context.slot, context.record).pointer;
  // A slot with pointer 0 has no old record to read, so the rules get a field of NULs instead.
  const NameText stored =
      pointer == 0 ? NameText(kNameTextLength, '\0') : context.oldNames.readNameText(pointer);
  if (usaStepMarks(slotRulesOf(context.kind, context.slot, context.choices), stored, name)) {
    flags.flags[*flag] = 'Y';
  }
}

void applyUsaFlags(RecordKind kind, std::span<std::uint8_t> record, const EditChoices& choices,
                   const UsaFlags& flags) {
  const UsaEdit edit = usaEditOf(choices);
  if (edit == UsaEdit::kNone) return;
  for (const RecordPlace& place : kRecordPlaces) {
    if (place.kind != kind || flags.flags[static_cast<std::size_t>(place.indexInRecord)] != 'Y') {
      continue;
    }
    const SlotValue levelFour = readSlot(kind, slotOfLevel(place, kPlaceLevels), record);
    if (edit == UsaEdit::kPutUsa) {
      // Only an empty level four gets USA: a country or a state entered
      // there is kept.
      if (levelFour.pointer == 0) storeSlotPointer(record, kUsaPointer, levelFour.offsets);
    } else {
      // No look at the present pointer is needed: under this edit the flag was set from the name
      // in level four itself.
      storeSlotPointer(record, 0, levelFour.offsets);
    }
  }
}

void resetUsaFlags(RecordKind kind, UsaFlags& flags) {
  if (kind == RecordKind::kIndividual) {
    flags = UsaFlags{};
  } else {
    flags.flags[0] = 'N';
  }
}

}  // namespace treskavine
