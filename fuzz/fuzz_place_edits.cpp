// Fuzz target over the place edits, each applied to a NameText of 17 bytes.
//
// Input: a class byte ('S' a state, 'P' Louisiana; any other byte picks one
// by its lowest bit), then up to 17 name bytes, NUL-padded to 17. Every edit
// runs on the name as given and on the name as a pass reads it from the name
// file (trailing blanks turned NUL). Under AddressSanitizer, and with the
// library's bounds checks on, no edit may read or write outside the name;
// each must leave it 17 characters long, and a change must have the form
// its header promises:
// - abbreviateStateName: a two-letter code, then NULs;
// - expandPostalCode: only a name of at most two characters changes, into a
//   full name of at most 16 characters, then NULs, which expands no further;
// - addCountyTerm: a beginning of the name, then " Co." or " Par." (always
//   " Par." for Louisiana), at most 16 characters, then NULs;
// - removeCountyTerm: a beginning of the name that ends before a blank and
//   does not end in one, then NULs; the class makes no difference;
// - classifyUsPlace: 'S', 'P' (county check only) or 'N', and 'N' for a name
//   that is empty or blank.
// The indexed searches find what their plain forms find: stateCodeOf what
// stateCodeByScan finds in the name, stateListsHold what
// stateListsHoldByScan finds for each piece of the name upper-cased that
// runs from a position to the end or the next NUL.
// A failed check prints what failed and aborts, which libFuzzer reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "paf/records.h"
#include "places/county_terms.h"
#include "places/state_abbreviation.h"
#include "places/state_expansion.h"
#include "places/us_place_detection.h"

namespace treskavine::fuzz {

namespace {

constexpr std::size_t kLength = 17;
constexpr std::size_t kStored = 16;

void require(bool holds, const char* what, const NameText& before, const NameText& after) {
  if (holds) return;
  const auto show = [](const NameText& name) {
    for (unsigned char c : name) std::fprintf(stderr, "%02X ", c);
    std::fprintf(stderr, "(%zu)\n", name.size());
  };
  std::fprintf(stderr, "fuzz_place_edits: %s\n  before: ", what);
  show(before);
  std::fprintf(stderr, "  after:  ");
  show(after);
  std::abort();
}

bool isUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(char c) { return isUpperLetter(c) || (c >= 'a' && c <= 'z'); }

// The text of a name: up to its first NUL.
std::string_view textOf(const NameText& name) {
  const std::string_view all(name);
  return all.substr(0, std::min(all.find('\0'), all.size()));
}

// `text` followed by NULs only, to position 17.
bool isTextThenNuls(const NameText& name, std::string_view text) {
  if (name.size() != kLength || text.size() > kLength) return false;
  if (name.compare(0, text.size(), text) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(text.size()), name.end(),
                     [](char c) { return c == '\0'; });
}

// A name as a pass reads it: from position 17 down, a blank becomes NUL, and
// the scan goes on while the character there is 32 or less.
NameText asRead(NameText name) {
  for (std::size_t i = kLength; i-- > 0;) {
    if (name[i] == ' ') name[i] = '\0';
    if (static_cast<unsigned char>(name[i]) > 32) break;
  }
  return name;
}

void checkAbbreviation(const NameText& name) {
  NameText edited = name;
  abbreviateStateName(edited);
  require(edited.size() == kLength, "abbreviateStateName changed the length", name, edited);
  if (edited == name) return;
  require(isUpperLetter(edited[0]) && isUpperLetter(edited[1]) &&
              isTextThenNuls(edited, std::string_view(edited).substr(0, 2)),
          "abbreviateStateName left no code then NULs", name, edited);
}

void checkExpansion(const NameText& name) {
  NameText edited = name;
  expandPostalCode(edited);
  require(edited.size() == kLength, "expandPostalCode changed the length", name, edited);
  if (edited == name) return;
  require(name[2] == '\0', "expandPostalCode changed a name of more than two characters", name,
          edited);
  const std::string_view full = textOf(edited);
  require(full.size() > 2 && full.size() <= kStored && isUpperLetter(full[0]) &&
              std::all_of(full.begin(), full.end(), [](char c) { return isLetter(c) || c == ' '; }),
          "expandPostalCode gave no full name of at most 16 characters", name, edited);
  require(isTextThenNuls(edited, full), "expandPostalCode left no NULs after the name", name,
          edited);
  NameText again = edited;
  expandPostalCode(again);
  require(again == edited, "expandPostalCode expanded a full name", edited, again);
}

void checkAddition(const NameText& name, UsPlaceClass placeClass) {
  NameText edited = name;
  addCountyTerm(edited, placeClass);
  require(edited.size() == kLength, "addCountyTerm changed the length", name, edited);
  if (edited == name) return;
  const std::string_view text = textOf(edited);
  require(text.size() <= kStored && isTextThenNuls(edited, text),
          "addCountyTerm gave more than 16 characters, or no NULs after them", name, edited);
  const std::string_view parish = " Par.";
  const std::string_view county = " Co.";
  const bool endsInParish = text.ends_with(parish);
  require(endsInParish || (placeClass != UsPlaceClass::kParish && text.ends_with(county)),
          "addCountyTerm gave no standard term at the end", name, edited);
  const std::string_view base =
      text.substr(0, text.size() - (endsInParish ? parish : county).size());
  require(textOf(name).starts_with(base), "addCountyTerm changed the county's own name", name,
          edited);
}

void checkRemoval(const NameText& name, UsPlaceClass placeClass) {
  NameText edited = name;
  removeCountyTerm(edited, placeClass);
  require(edited.size() == kLength, "removeCountyTerm changed the length", name, edited);
  NameText other = name;
  removeCountyTerm(
      other, placeClass == UsPlaceClass::kParish ? UsPlaceClass::kState : UsPlaceClass::kParish);
  require(other == edited, "removeCountyTerm depends on the class", edited, other);
  if (edited == name) return;
  const std::string_view kept = textOf(edited);
  require(kept.size() < textOf(name).size() && name[kept.size()] == ' ' &&
              (kept.empty() || kept.back() != ' ') &&
              isTextThenNuls(edited, std::string_view(name).substr(0, kept.size())),
          "removeCountyTerm kept more than a beginning that ends before blanks", name, edited);
}

void checkDetection(const NameText& name) {
  const NameText before = name;
  const UsPlaceClass county = classifyUsPlace(name, DetectionMode::kCounty);
  const UsPlaceClass plain = classifyUsPlace(name, DetectionMode::kPlain);
  require(name == before, "classifyUsPlace changed the name", before, name);
  require(county == UsPlaceClass::kState || county == UsPlaceClass::kParish ||
              county == UsPlaceClass::kNone,
          "the county check gave no class", name, name);
  require(plain == UsPlaceClass::kState || plain == UsPlaceClass::kNone,
          "the plain check gave a class other than 'S' or 'N'", name, name);
  const std::string_view text = textOf(name);
  // A name is seen as the state edit writes it; characters after a NUL take
  // part in that edit's search, so only an empty name that the edit leaves as
  // it is can be said to hold no state.
  NameText abbreviated = name;
  abbreviateStateName(abbreviated);
  if (text.find_first_not_of(' ') == std::string_view::npos && abbreviated == name) {
    require(county == UsPlaceClass::kNone && plain == UsPlaceClass::kNone,
            "an empty name was taken for a state", name, name);
  }
}

void checkIndexedSearches(const NameText& name) {
  require(stateCodeOf(name) == stateCodeByScan(name),
          "the indexed state name search and the plain scan differ", name, name);
  std::string upper;
  for (char c : name) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  // Each piece of the name from a position to its end or its next NUL.
  for (std::size_t from = 0; from < upper.size(); ++from) {
    const std::string_view rest = std::string_view(upper).substr(from);
    const std::string_view key = rest.substr(0, rest.find('\0'));
    require(stateListsHold(key) == stateListsHoldByScan(key),
            "the indexed state list search and the plain search differ", name, name);
  }
}

void checkAll(const NameText& name, UsPlaceClass placeClass) {
  checkIndexedSearches(name);
  checkDetection(name);
  checkAbbreviation(name);
  checkExpansion(name);
  checkAddition(name, placeClass);
  checkRemoval(name, placeClass);
}

}  // namespace

}  // namespace treskavine::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace treskavine;
  using namespace treskavine::fuzz;
  if (size == 0) return 0;
  const std::uint8_t classByte = data[0];
  const UsPlaceClass placeClass = classByte == 'P' || (classByte != 'S' && (classByte & 1) != 0)
                                      ? UsPlaceClass::kParish
                                      : UsPlaceClass::kState;
  NameText name(kLength, '\0');
  std::copy(data + 1, data + std::min(size, 1 + kLength), name.begin());
  checkAll(name, placeClass);
  const NameText read = asRead(name);
  if (read != name) checkAll(read, placeClass);
  return 0;
}
