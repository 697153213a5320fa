#include "places/us_place_detection.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "places/state_abbreviation.h"
#include "text/text.h"

namespace treskavine {

namespace {

// The state names, abbreviations and postal codes. A key is looked for
// anywhere inside these texts, so any run of their characters counts: "CONN"
// and "PENN" are found, and so are the runs across joined words such as
// "DC.ME." or "GEORGIAHAWAII". Each text is three pieces joined with nothing
// between them.
inline constexpr std::array<std::string_view, 4> StateLists = {
    "AL. AK. AZ. AR. CA. CO. CT. DE. FL. GA. HI. ID. IL. IN. IA. KS. KY. LA. DC."
    "ME. MD. MA. MI. MN. MS. MO. MT. NE. NV. NH. NJ. NM. NY. NC. ND. OH. OK. OR. PA."
    "RI. SC. SD. TN. TX. UT. VT. VA. WA. WV. WI. WY. ALABAMA ALASKA ARIZONA ",
    "ARKANSAS CALIFORNIA COLORADO CONNECTICUT DELAWARE FLORIDA GEORGIA"
    "HAWAII IDAHO ILLINOIS INDIANA IOWA KANSAS KENTUCKY LOUISIANA MAINE"
    "MARYLAND MASSACHUSETTS MICHIGAN MINNESOTA MISSISSIPPI MISSOURI",
    "MONTANA NEBRASKA NEVADA NEW HAMPSHIRE NEW JERSEY NEW MEXICO NEW YORK"
    "NORTH CAROLINA NORTH DAKOTA OHIO OKLAHOMA OREGON PENNSYLVANIA RHODE ISLAND"
    "SOUTH CAROLINA SOUTH DAKOTA TENNESSEE TEXAS UTAH VERMONT VIRGINIA ",
    "WASHINGTON WEST VIRGINIA WISCONSIN WYOMING PENNA FLA CT. ME."
    "S.D. S. DAK W.V. W. VA D.C. N.H. N.J. N.M. N. MEX N.Y. N.C. N.D. N. DAK PENNA R.I. S.C. "
    "PR. VI. GU. C.Z. P.R. V.I. PUERTO RICO VIRGIN ISLANDS GUAM DISTRICT OF COLU ",
};
static_assert(StateLists[0].size() == 225 && StateLists[1].size() == 193 &&
              StateLists[2].size() == 208 && StateLists[3].size() == 224);

// Words that are runs of the state lists but name no state: places abroad,
// Canadian provinces and their codes. Each text begins and ends with a blank
// and has one blank between words, so a key padded with a blank on each side
// matches only whole words. HAMPSHIRE, INDIA and KENT are runs of NEW
// HAMPSHIRE, INDIANA and KENTUCKY that name places abroad.
inline constexpr std::array<std::string_view, 3> ExclusionLists = {
    " HAMSHIRE HAMPSHIRE INDIA KENT JERSEY YORK MEXICO ONTARIO ",
    " AB PE ON NT SK SASKATCHEWAN ALBERTA ",
    " NOVA SCOTIA NS PRINCE EDWARD IS ",
};

// Whole names that the county check rules out although a state list holds
// them: the places without counties, written with periods.
inline constexpr std::array<std::string_view, 8> NoCountyDottedCodes = {
    "D.C.", "DC.", "P.R.", "PR.", "V.I.", "VI.", "AK.", "GU.",
};
static_assert(std::all_of(NoCountyDottedCodes.begin(), NoCountyDottedCodes.end(),
                          [](std::string_view code) {
                            return code.size() == 3 || code.size() == 4;
                          }));

// The state lists joined, a NUL between them: a key holds no NUL, so it
// occurs in the joined text exactly when it occurs in one of the lists.
inline constexpr std::size_t kJoinedListsSize = [] {
  std::size_t size = 0;
  for (std::string_view list : StateLists) size += list.size() + 1;
  return size;
}();
using JoinedLists = std::array<char, kJoinedListsSize>;

constexpr JoinedLists joinedStateLists() {
  JoinedLists joined{};
  std::size_t at = 0;
  for (std::string_view list : StateLists) {
    for (char c : list) joined[at++] = c;
    joined[at++] = '\0';
  }
  return joined;
}
inline constexpr JoinedLists kJoinedLists = joinedStateLists();

// The characters of the state lists, numbered from 1; 0 for any other.
constexpr std::size_t listCharacterNumber(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<std::size_t>(c - 'A') + 1;
  if (c == '.') return 27;
  if (c == ' ') return 28;
  return 0;
}
inline constexpr std::size_t kListCharacters = 29;
inline constexpr std::size_t kListPairs = kListCharacters * kListCharacters;

constexpr bool listsHoldOnlyNumberedCharacters() {
  for (std::string_view list : StateLists) {
    for (char c : list) {
      if (listCharacterNumber(c) == 0) return false;
    }
  }
  return true;
}
static_assert(listsHoldOnlyNumberedCharacters());

// Where in the joined lists each pair of adjacent characters stands: the
// places of pair q at kListIndex.places[kListIndex.start[q]] up to
// kListIndex.start[q + 1]; and which characters the lists hold at all.
struct ListIndex {
  std::array<std::uint16_t, kListPairs + 1> start{};
  std::array<std::uint16_t, kJoinedListsSize> places{};
  std::array<bool, kListCharacters> holds{};
};
static_assert(kJoinedListsSize < 65536);

constexpr std::size_t pairOf(char first, char second) {
  return listCharacterNumber(first) * kListCharacters + listCharacterNumber(second);
}

constexpr ListIndex listIndex() {
  ListIndex index;
  std::array<std::size_t, kListPairs + 1> count{};
  for (std::size_t i = 0; i + 1 < kJoinedListsSize; ++i) {
    ++count[pairOf(kJoinedLists[i], kJoinedLists[i + 1])];
    index.holds[listCharacterNumber(kJoinedLists[i])] = true;
  }
  std::size_t at = 0;
  for (std::size_t q = 0; q <= kListPairs; ++q) {
    index.start[q] = static_cast<std::uint16_t>(at);
    if (q < kListPairs) at += count[q];
  }
  std::array<std::size_t, kListPairs> filled{};
  for (std::size_t i = 0; i + 1 < kJoinedListsSize; ++i) {
    const std::size_t q = pairOf(kJoinedLists[i], kJoinedLists[i + 1]);
    index.places[index.start[q] + filled[q]++] = static_cast<std::uint16_t>(i);
  }
  return index;
}
inline constexpr ListIndex kListIndex = listIndex();

}  // namespace

// Tried only where the lists hold the key's first two characters side by
// side.
bool stateListsHold(std::string_view key) {
  if (key.empty() || key.find('\0') != std::string_view::npos) return false;
  const std::size_t first = listCharacterNumber(key[0]);
  if (first == 0) return false;
  if (key.size() == 1) return kListIndex.holds[first];
  const std::size_t second = listCharacterNumber(key[1]);
  if (second == 0) return false;
  const std::size_t q = first * kListCharacters + second;
  const std::string_view joined(kJoinedLists.data(), kJoinedLists.size());
  const char last = key.back();
  for (std::size_t k = kListIndex.start[q]; k < kListIndex.start[q + 1]; ++k) {
    // The last character first: the pair at the start is known to match.
    const std::size_t place = kListIndex.places[k];
    if (place + key.size() > joined.size() || joined[place + key.size() - 1] != last) continue;
    if (joined.substr(place, key.size()) == key) return true;
  }
  return false;
}

bool stateListsHoldByScan(std::string_view key) {
  if (key.empty()) return false;
  for (std::string_view list : StateLists) {
    if (containsText(list, key)) return true;
  }
  return false;
}

namespace {

// The runs of whole words of the exclusion lists, each as it stands there
// (one blank between words), shortest first: a key with a blank on each side
// occurs in a list exactly when it is one of its runs.
inline constexpr std::size_t kExclusionRuns = [] {
  std::size_t runs = 0;
  for (std::string_view list : ExclusionLists) {
    std::size_t words = 0;
    for (std::size_t i = 1; i < list.size(); ++i) words += list[i] == ' ' ? 1 : 0;
    runs += words * (words + 1) / 2;
  }
  return runs;
}();
using ExclusionRuns = std::array<std::string_view, kExclusionRuns>;

constexpr ExclusionRuns exclusionRuns() {
  ExclusionRuns runs{};
  std::size_t count = 0;
  for (std::string_view list : ExclusionLists) {
    // Each run begins after a blank and ends before one.
    for (std::size_t from = 0; from + 1 < list.size(); ++from) {
      if (list[from] != ' ') continue;
      for (std::size_t to = from + 1; to < list.size(); ++to) {
        if (list[to] == ' ') runs[count++] = list.substr(from + 1, to - from - 1);
      }
    }
  }
  // Shortest first (a plain insertion sort: the table is made once, by the
  // compiler).
  for (std::size_t i = 1; i < count; ++i) {
    for (std::size_t j = i; j > 0 && runs[j].size() < runs[j - 1].size(); --j) {
      const std::string_view moved = runs[j];
      runs[j] = runs[j - 1];
      runs[j - 1] = moved;
    }
  }
  return runs;
}
inline constexpr ExclusionRuns kExclusionRunsBySize = exclusionRuns();

// Where the runs of each size begin in kExclusionRunsBySize, for the sizes
// a key can have (1 to 17) and one more: the runs of size n lie from
// kExclusionRunStart[n] up to kExclusionRunStart[n + 1].
using ExclusionRunStart = std::array<std::uint8_t, kNameTextLength + 2>;
constexpr ExclusionRunStart exclusionRunStart() {
  ExclusionRunStart start{};
  for (std::size_t size = 0; size < start.size(); ++size) {
    std::size_t at = 0;
    while (at < kExclusionRuns && kExclusionRunsBySize[at].size() < size) ++at;
    start[size] = static_cast<std::uint8_t>(at);
  }
  return start;
}
inline constexpr ExclusionRunStart kExclusionRunStart = exclusionRunStart();
static_assert(kExclusionRuns < 256);

constexpr bool exclusionListsAreWords() {
  for (std::string_view list : ExclusionLists) {
    if (list.size() < 2 || list.front() != ' ' || list.back() != ' ') return false;
    if (list.find("  ") != std::string_view::npos) return false;
  }
  return true;
}
static_assert(exclusionListsAreWords());

// Whether the exclusion lists hold `key` (not empty) as whole words: the
// key with a blank on each side occurs in one of them.
bool excludedWords(std::string_view key) {
  if (key.size() > kNameTextLength) return false;
  for (std::size_t at = kExclusionRunStart[key.size()]; at < kExclusionRunStart[key.size() + 1];
       ++at) {
    if (kExclusionRunsBySize[at] == key) return true;
  }
  return false;
}

// Whether `text` (a key, at most 17 characters) holds `pattern`: the plain
// search, for texts this short.
bool holds(std::string_view text, std::string_view pattern) {
  if (pattern.size() > text.size()) return false;
  for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (text[at] == pattern[0] && text.substr(at, pattern.size()) == pattern) return true;
  }
  return false;
}

// The name up to its first NUL (at most 17 characters), upper-cased, without
// trailing blanks, held without allocating.
struct Key {
  std::array<char, kNameTextLength> text{};
  std::size_t size = 0;
  std::string_view view() const { return {text.data(), size}; }
};

Key keyOf(std::string_view name) {
  Key key;
  for (std::size_t i = 0; i < name.size() && i < kNameTextLength && name[i] != '\0'; ++i) {
    key.text[key.size++] = upperCaseChar(name[i]);
  }
  while (key.size > 0 && key.text[key.size - 1] == ' ') --key.size;
  return key;
}

// The names that the county check looks for in a key.
enum KeyName {
  kLouisiana,
  kGuam,
  kDistrictOfColumbia,
  kPuertoRico,
  kVirginIslands,
  kAlaska,
  kKeyNameCount
};
constexpr std::array<std::string_view, kKeyNameCount> kKeyNames = {
    "LOUISIANA", "GUAM", "DISTRICT OF COLU", "PUERTO RICO", "VIRGIN ISLANDS", "ALASKA"};

// Which of them the key holds, by KeyName, found in one pass over it.
using NamesInKey = std::array<bool, kKeyNameCount>;
NamesInKey namesIn(std::string_view key) {
  NamesInKey in{};
  for (std::size_t at = 0; at < key.size(); ++at) {
    const std::string_view rest = key.substr(at);
    for (std::size_t n = 0; n < kKeyNameCount; ++n) {
      if (!in[n] && rest[0] == kKeyNames[n][0] && rest.starts_with(kKeyNames[n])) in[n] = true;
    }
  }
  return in;
}

// keyOf of a name already upper-cased, all 17 characters.
Key keyOfUpperCased(const UpperCasedName& upper) {
  Key key;
  key.text = upper;
  while (key.size < upper.size() && upper[key.size] != '\0') ++key.size;
  while (key.size > 0 && key.text[key.size - 1] == ' ') --key.size;
  return key;
}

// The county check's tests, in order; a later test that holds overrides an
// earlier one. `twoOrLess` is true when the name has at most two characters.
UsPlaceClass countyCheck(std::string_view key, bool twoOrLess, UsPlaceClass result) {
  const NamesInKey in = namesIn(key);
  // With at most two characters, a key holds a code of two exactly when it
  // is that code.
  const auto codeOrName = [&](bool holdsName, std::string_view code) {
    return holdsName || (twoOrLess && key == code);
  };
  if (codeOrName(in[kLouisiana], "LA") || key == "LA.") result = UsPlaceClass::kParish;
  if (in[kGuam]) result = UsPlaceClass::kNone;
  if (!key.empty() && key.size() <= 4 && holds("GUAM", key)) result = UsPlaceClass::kNone;
  if (twoOrLess && key == "GU") result = UsPlaceClass::kNone;
  if (in[kDistrictOfColumbia]) result = UsPlaceClass::kNone;
  if (twoOrLess && key == "DC") result = UsPlaceClass::kNone;
  if (codeOrName(in[kPuertoRico], "PR")) result = UsPlaceClass::kNone;
  if (codeOrName(in[kVirginIslands], "VI")) result = UsPlaceClass::kNone;
  if (codeOrName(in[kAlaska], "AK")) result = UsPlaceClass::kNone;
  // The dotted codes have three or four characters.
  if (key.size() == 3 || key.size() == 4) {
    for (std::string_view code : NoCountyDottedCodes) {
      if (key == code) result = UsPlaceClass::kNone;
    }
  }
  return result;
}

}  // namespace

namespace {

// What both checks share: the key of the name as the state edit would write
// it, whether the name has at most two characters, whether a state list
// holds the key and whether the exclusion lists name it as a whole word.
struct SharedCheck {
  Key key;
  bool twoOrLess = false;
  bool inStateLists = false;
  bool excluded = false;
};

SharedCheck sharedCheckOf(std::string_view storedName) {
  // A name is classified as the state edit would write it: a run that
  // abbreviates the state, and the next run that finds the code, see the
  // same place.
  SharedCheck check;
  UpperCasedName upper;
  const std::string_view code = stateCodeOf(storedName, upper);
  if (!code.empty()) {
    // The code and NULs after it.
    check.key = keyOf(code);
    check.twoOrLess = true;
  } else {
    // The name upper-cased, as the search read it.
    check.key = keyOfUpperCased(upper);
    // Trailing blanks are held as NUL, so a NUL third character means a
    // name of at most two characters.
    check.twoOrLess = storedName.size() < 3 || storedName[2] == '\0';
  }
  const std::string_view key = check.key.view();
  if (key.empty()) return check;
  check.inStateLists = stateListsHold(key);
  check.excluded = excludedWords(key);
  return check;
}

// The class by the plain check, or by the county check when `county`; the
// exclusion lists have the last word over both.
UsPlaceClass classOf(const SharedCheck& check, bool county) {
  if (check.key.size == 0 || check.excluded) return UsPlaceClass::kNone;
  const UsPlaceClass result = check.inStateLists ? UsPlaceClass::kState : UsPlaceClass::kNone;
  return county ? countyCheck(check.key.view(), check.twoOrLess, result) : result;
}

}  // namespace

UsPlaceClass classifyUsPlace(std::string_view storedName, DetectionMode mode) {
  return classOf(sharedCheckOf(storedName), mode == DetectionMode::kCounty);
}

UsPlaceClasses classifyUsPlaceBothWays(std::string_view storedName) {
  const SharedCheck check = sharedCheckOf(storedName);
  return {classOf(check, false), classOf(check, true)};
}

UsPlaceClass detectUsPlace(RecordKind kind, DetectionMode mode, int slot,
                           std::span<const std::uint8_t> record, const OldNameFile& oldNames) {
  const NamePointer pointer = readSlot(kind, slot, record).pointer;
  if (pointer == 0) return UsPlaceClass::kNone;
  return classifyUsPlace(oldNames.readNameText(pointer), mode);
}

}  // namespace treskavine
