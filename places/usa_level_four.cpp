#include "places/usa_level_four.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "places/place_memo.h"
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

// The whole name, up to its first NUL and without trailing blanks, is USA in
// any letter case.
bool isUsaName(const NameText& name) {
  std::string_view text(name);
  text = text.substr(0, std::min(text.find('\0'), text.size()));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return upperCased(text) == "USA";
}

}  // namespace

bool usaRulesCover(RecordKind kind, int slot, const EditChoices& choices) {
  switch (usaEditOf(choices)) {
    case UsaEdit::kPutUsa:
      return flagOfLevel(kind, slot, 3).has_value();
    case UsaEdit::kRemoveUsa:
      return flagOfLevel(kind, slot, 4).has_value();
    case UsaEdit::kNone:
      break;
  }
  return false;
}

void applyUsaRules(const SlotContext& context, const NameText& name, UsaFlags& flags) {
  const UsaEdit edit = usaEditOf(context.choices);
  if (edit == UsaEdit::kPutUsa) {
    // The level three as stored in the old name file decides, whatever the
    // county and state rules made of the working name.
    const std::optional<std::size_t> flag = flagOfLevel(context.kind, context.slot, 3);
    if (flag &&
        detectUsPlace(context, DetectionMode::kPlain, context.slot) == UsPlaceClass::kState) {
      flags.flags[*flag] = 'Y';
    }
  } else if (edit == UsaEdit::kRemoveUsa) {
    const std::optional<std::size_t> flag = flagOfLevel(context.kind, context.slot, 4);
    if (flag && isUsaName(name)) flags.flags[*flag] = 'Y';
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
