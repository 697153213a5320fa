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

// One place whose level four the USA edits change, with the flag that holds
// the decision.
struct UsaPlace {
  RecordKind kind;
  std::size_t flag;  // index into UsaFlags::flags
  int levelThreeSlot;
  int levelFourSlot;
};
// Birth, christening, death and burial place, then the marriage place.
inline constexpr std::array<UsaPlace, 5> UsaPlaces = {{
    {RecordKind::kIndividual, 0, 8, 9},
    {RecordKind::kIndividual, 1, 12, 13},
    {RecordKind::kIndividual, 2, 16, 17},
    {RecordKind::kIndividual, 3, 20, 21},
    {RecordKind::kMarriage, 0, 3, 4},
}};

std::optional<std::size_t> flagOfLevelThree(RecordKind kind, int slot) {
  for (const UsaPlace& place : UsaPlaces) {
    if (place.kind == kind && place.levelThreeSlot == slot) return place.flag;
  }
  return std::nullopt;
}

std::optional<std::size_t> flagOfLevelFour(RecordKind kind, int slot) {
  for (const UsaPlace& place : UsaPlaces) {
    if (place.kind == kind && place.levelFourSlot == slot) return place.flag;
  }
  return std::nullopt;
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
  if (choices.usaEdit == '5') return flagOfLevelThree(kind, slot).has_value();
  if (choices.usaEdit == '6') return flagOfLevelFour(kind, slot).has_value();
  return false;
}

void applyUsaRules(const SlotContext& context, const NameText& name, UsaFlags& flags) {
  const char edit = context.choices.usaEdit;
  if (edit == '5') {
    // The level three as stored in the old name file decides, whatever the
    // county and state rules made of the working name.
    const std::optional<std::size_t> flag = flagOfLevelThree(context.kind, context.slot);
    if (flag &&
        detectUsPlace(context, DetectionMode::kPlain, context.slot) == UsPlaceClass::kState) {
      flags.flags[*flag] = 'Y';
    }
  } else if (edit == '6') {
    const std::optional<std::size_t> flag = flagOfLevelFour(context.kind, context.slot);
    if (flag && isUsaName(name)) flags.flags[*flag] = 'Y';
  }
}

void applyUsaFlags(RecordKind kind, std::span<std::uint8_t> record, const EditChoices& choices,
                   const UsaFlags& flags) {
  if (choices.usaEdit != '5' && choices.usaEdit != '6') return;
  for (const UsaPlace& place : UsaPlaces) {
    if (place.kind != kind || flags.flags[place.flag] != 'Y') continue;
    const SlotValue levelFour = readSlot(kind, place.levelFourSlot, record);
    if (choices.usaEdit == '5') {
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
