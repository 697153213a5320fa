#include "places/state_expansion.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "places/slot_rules.h"
#include "places/state_abbreviation.h"

namespace treskavine {

namespace {

struct PostalCodeName {
  std::string_view code;
  std::string_view fullName;
};

// The codes are unique, so the order does not matter; the full names are
// written into the NameText exactly as they stand here.
// clang-format off
static constexpr PostalCodeName PostalCodeNames[] = {
    {"AL", "Alabama"},          {"AK", "Alaska"},
    {"AZ", "Arizona"},          {"AR", "Arkansas"},
    {"CA", "California"},       {"CZ", "Canal Zone"},
    {"CO", "Colorado"},         {"CT", "Connecticut"},
    {"DE", "Delaware"},         {"DC", "District of Columbia"},
    {"FL", "Florida"},          {"GA", "Georgia"},
    {"GU", "Guam"},             {"HI", "Hawaii"},
    {"ID", "Idaho"},            {"IL", "Illinois"},
    {"IN", "Indiana"},          {"IA", "Iowa"},
    {"KS", "Kansas"},           {"KY", "Kentucky"},
    {"LA", "Louisiana"},        {"ME", "Maine"},
    {"MD", "Maryland"},         {"MA", "Massachusetts"},
    {"MI", "Michigan"},         {"MN", "Minnesota"},
    {"MS", "Mississippi"},      {"MO", "Missouri"},
    {"MT", "Montana"},          {"NE", "Nebraska"},
    {"NV", "Nevada"},           {"NH", "New Hampshire"},
    {"NJ", "New Jersey"},       {"NM", "New Mexico"},
    {"NY", "New York"},         {"NC", "North Carolina"},
    {"ND", "North Dakota"},     {"OH", "Ohio"},
    {"OK", "Oklahoma"},         {"OR", "Oregon"},
    {"PA", "Pennsylvania"},     {"PR", "Puerto Rico"},
    {"RI", "Rhode Island"},     {"SC", "South Carolina"},
    {"SD", "South Dakota"},     {"TN", "Tennessee"},
    {"TX", "Texas"},            {"UT", "Utah"},
    {"VT", "Vermont"},          {"VA", "Virginia"},
    {"VI", "Virgin Islands"},   {"WA", "Washington"},
    {"WV", "West Virginia"},    {"WI", "Wisconsin"},
    {"WY", "Wyoming"},          {"BC", "British Columbia"},
    {"MB", "Manitoba"},         {"AB", "Alberta"},
    {"NB", "New Brunswick"},    {"NF", "Newfoundland"},
    {"NS", "Nova Scotia"},      {"NT", "Northwest Territories"},
    {"ON", "Ontario"},          {"PE", "Prince Edward Island"},
    {"PQ", "Quebec"},           {"SK", "Saskatchewan"},
    {"YT", "Yukon"},
};
// clang-format on

constexpr bool codesAreUniqueCapitals() {
  for (std::size_t i = 0; i < std::size(PostalCodeNames); ++i) {
    const std::string_view code = PostalCodeNames[i].code;
    if (code.size() != 2 || code[0] < 'A' || code[0] > 'Z' || code[1] < 'A' || code[1] > 'Z') {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (PostalCodeNames[j].code == code) return false;
    }
  }
  return true;
}

constexpr std::size_t namesLongerThanStored() {
  std::size_t count = 0;
  for (const PostalCodeName& row : PostalCodeNames) {
    if (row.fullName.size() > kStoredNameLength) ++count;
  }
  return count;
}

static_assert(std::size(PostalCodeNames) == 67);
static_assert(codesAreUniqueCapitals());
// "District of Columbia", "Northwest Territories", "Prince Edward Island".
static_assert(namesLongerThanStored() == 3);

// The row of each code, by its two letters: kCodeRows[first][second] is
// the index in PostalCodeNames + 1, 0 for no code.
using CodeRows = std::array<std::array<std::uint8_t, 26>, 26>;
constexpr CodeRows codeRows() {
  CodeRows rows{};
  for (std::size_t i = 0; i < std::size(PostalCodeNames); ++i) {
    const std::string_view code = PostalCodeNames[i].code;
    rows[static_cast<std::size_t>(code[0] - 'A')][static_cast<std::size_t>(code[1] - 'A')] =
        static_cast<std::uint8_t>(i + 1);
  }
  return rows;
}
inline constexpr CodeRows kCodeRows = codeRows();

// The row of the code `first` `second` (capitals or not); nullptr for none.
const PostalCodeName* rowOfCode(char first, char second) {
  if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z') return nullptr;
  const std::uint8_t row =
      kCodeRows[static_cast<std::size_t>(first - 'A')][static_cast<std::size_t>(second - 'A')];
  return row == 0 ? nullptr : &PostalCodeNames[row - 1];
}

// Character `position` (from 1) of `name`; NUL past its end.
char characterAt(const NameText& name, std::size_t position) {
  return position <= name.size() ? name[position - 1] : '\0';
}

}  // namespace

void padNameText(Text& text) {
  if (text.size() < kNameTextLength) text.resize(kNameTextLength, '\0');
}

void expandPostalCode(NameText& name) {
  // Trailing blanks are NUL, so a NUL third character means at most two.
  if (characterAt(name, 3) != '\0') return;
  const char first = upperCaseChar(characterAt(name, 1));
  const char second = upperCaseChar(characterAt(name, 2));
  const PostalCodeName* row = rowOfCode(first, second);
  if (row == nullptr) return;
  // The name file would keep a cut name ("District of Colu"); the code
  // stays instead.
  if (row->fullName.size() > kStoredNameLength) return;
  name.assign(row->fullName);
  padNameText(name);
}

void applyStateExpansionRules(const SlotContext& context, NameText& name) {
  if (stateEditOf(context.choices) != StateEdit::kCodesToNames) return;
  applyStateStep(slotRulesOf(context.kind, context.slot, context.choices),
                 placeFactsOf(context.kind, context.slot, context.record, context.oldNames), name);
}

}  // namespace treskavine
