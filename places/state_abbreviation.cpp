#include "places/state_abbreviation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "places/place_country.h"
#include "places/slot_rules.h"
#include "text/text.h"

namespace treskavine {

namespace {

enum class PatternCondition : char {
  kNone,
  // Counts only when character 4 of the search text is NUL, so that "CO."
  // alone is Colorado while a county name ending in "Co." is not.
  kNothingAfter,
  // Counts only when its first occurrence begins at position 1 or 2.
  kNearStart,
  // A short form: counts only where the word it begins (up to the next
  // character that is not a letter) is the pattern itself, or goes on as
  // the state's own name (`stateName`; FLA is no beginning of FLORIDA, so
  // only FLA itself), or is `otherWord`. So «Tex.» and
  // «Texas» are Texas, but «Texel», «Louisville» and «West Flanders» are no
  // states.
  kShortForm,
};

struct StateNamePattern {
  std::string_view code;
  std::string_view pattern;
  PatternCondition condition = PatternCondition::kNone;
  std::string_view stateName = {};
  std::string_view otherWord = {};
};

constexpr StateNamePattern shortForm(std::string_view code, std::string_view pattern,
                                     std::string_view stateName, std::string_view otherWord = {}) {
  return {code, pattern, PatternCondition::kShortForm, stateName, otherWord};
}

// Searched from the top; the first pattern that counts decides. The order is
// part of the behaviour: a name holding patterns of two states gets the code
// of the earlier line ("ARKANSAS" before "KANSAS", "WEST VIRGINIA" and the
// West Virginia abbreviations before "VIRGINIA" and "VA.", "WASHINGTON DC"
// before "WASH"). Each line is one state, district, territory or province;
// West Virginia has two lines.
// clang-format off
static constexpr StateNamePattern StateNamePatterns[] = {
    {"AL", "ALABAMA"}, {"AL", "AL."},
    {"AK", "ALASKA"}, {"AK", "AK."},
    {"AZ", "ARIZONA"}, shortForm("AZ", "ARIZ", "ARIZONA"), {"AZ", "AZ."},
    {"AR", "ARKANSAS"}, {"AR", "ARK."}, {"AR", "AR."},
    {"CA", "CALIFORNIA"}, shortForm("CA", "CALIF", "CALIFORNIA"), {"CA", "CA."},
    {"CZ", "CANAL ZONE"}, {"CZ", "CZ."},
    {"CO", "COLORADO"}, {"CO", "CO.", PatternCondition::kNothingAfter},
    shortForm("CT", "CONN", "CONNECTICUT"), {"CT", "CT."},
    {"DE", "DELAWARE"}, {"DE", "DE."},
    {"DC", "DISTRICT OF COLU"}, {"DC", "WASHINGTON DC"}, {"DC", "D.C."}, {"DC", "DC."},
    {"FL", "FLORIDA"}, shortForm("FL", "FLA", "FLORIDA"), {"FL", "FL."},
    {"GA", "GEORGIA", PatternCondition::kNearStart}, {"GA", "GA."},
    {"GU", "GUAM"}, {"GU", "GU."},
    shortForm("HI", "HAW", "HAWAII"), {"HI", "HI."},
    {"ID", "IDAHO"}, {"ID", "ID."},
    {"IL", "ILLINOIS"}, {"IL", "IL."},
    {"IN", "INDIANA"}, {"IN", "IN."},
    {"IA", "IOWA"}, {"IA", "IA."},
    {"KS", "KANSAS"}, {"KS", "KS."},
    {"KY", "KENTUCKY"}, {"KY", "KY."},
    {"LA", "LOUISIANA"}, shortForm("LA", "LOUIS", "LOUISIANA"), {"LA", "LA."},
    {"ME", "MAINE"}, {"ME", "ME."},
    {"MD", "MARYLAND"}, {"MD", "MD."},
    shortForm("MA", "MASS", "MASSACHUSETTS"), {"MA", "MA."},
    shortForm("MI", "MICH", "MICHIGAN"), {"MI", "MI."},
    shortForm("MN", "MINN", "MINNESOTA"), {"MN", "MN."},
    shortForm("MS", "MISSI", "MISSISSIPPI"), {"MS", "MS."},
    shortForm("MO", "MISSO", "MISSOURI"), {"MO", "MO."},
    {"VT", "VERMONT"}, {"VT", "VT."},
    shortForm("MT", "MONTA", "MONTANA"), {"MT", "MT."},
    shortForm("NE", "NEBR", "NEBRASKA"), {"NE", "NE."},
    shortForm("NV", "NEVA", "NEVADA"), {"NV", "NV."},
    {"NH", "NEW HAMPSHIRE"}, {"NH", "N.H."}, {"NH", "NH."},
    {"NJ", "NEW JERSEY"}, {"NJ", "N.J."}, {"NJ", "NJ."},
    {"NM", "NEW MEXICO"}, {"NM", "N.M."}, {"NM", "N. MEX"}, {"NM", "NM."},
    {"NY", "NEW YORK"}, {"NY", "N.Y."}, {"NY", "NY."},
    {"NC", "NORTH CAROLINA"}, {"NC", "N.C."}, {"NC", "NC."},
    {"ND", "NORTH DAKOTA"}, {"ND", "N.D."}, {"ND", "N. DAK"}, {"ND", "ND."},
    {"OH", "OHIO"}, {"OH", "OH."},
    shortForm("OK", "OKLA", "OKLAHOMA"), {"OK", "OK."},
    shortForm("OR", "OREG", "OREGON"), {"OR", "OR."},
    shortForm("PA", "PENN", "PENNSYLVANIA", "PENNA"), {"PA", "PA."},
    {"PR", "PUERTO RICO"}, {"PR", "PR."},
    {"RI", "RHODE ISLAND"}, {"RI", "R.I."}, {"RI", "RI."},
    {"SC", "SOUTH CAROLINA"}, {"SC", "S.C."}, {"SC", "SC."},
    {"SD", "SOUTH DAKOTA"}, {"SD", "S.D."}, {"SD", "S. DAK"}, {"SD", "SD."},
    shortForm("TN", "TENN", "TENNESSEE"), {"TN", "TN."},
    shortForm("TX", "TEX", "TEXAS"), {"TX", "TX."},
    {"UT", "UTAH"}, {"UT", "UT."},
    {"WV", "WEST VIRGINIA"},
    {"WV", "W.V"}, {"WV", "W. V"}, {"WV", "WV."},
    {"VA", "VIRGINIA"}, {"VA", "VA."},
    {"VI", "VIRGIN ISLANDS"}, {"VI", "VI."},
    shortForm("WA", "WASH", "WASHINGTON"), {"WA", "WA."},
    shortForm("WI", "WISC", "WISCONSIN"), {"WI", "WI."},
    shortForm("WY", "WYO", "WYOMING"), {"WY", "WY."},
    // The provinces of Canada.
    {"AB", "ALBERTA"},
    {"BC", "BRITISH COLUMBIA"}, {"BC", "BC."},
    {"MB", "MANITOBA"}, {"MB", "MB."},
    {"NB", "NEW BRUNSWICK"}, {"NB", "NB."},
    {"NF", "NEWFOUNDLAND"}, {"NF", "NF."},
    {"NS", "NOVA SCOTIA"}, {"NS", "NS."},
    {"NT", "NORTHWEST TERRI"}, {"NT", "NT."},
    {"ON", "ONTARIO"}, {"ON", "ON."},
    {"PE", "PRINCE EDWARD"}, {"PE", "PE."},
    {"PQ", "QUEBEC"}, {"PQ", "PQ."},
    {"SK", "SASKATCHEWAN"}, {"SK", "SK."},
    {"YT", "YUKON"}, {"YT", "YT."},
};
// clang-format on

// The search text is upper-cased, so a pattern must hold no small letter; it
// holds no NUL either, so the NULs that end a name never match. Every pattern
// fits in the 16 characters the name file stores.
constexpr bool patternsAreWellFormed() {
  for (const StateNamePattern& p : StateNamePatterns) {
    if (p.code.size() != 2 || p.code[0] < 'A' || p.code[0] > 'Z' || p.code[1] < 'A' ||
        p.code[1] > 'Z') {
      return false;
    }
    if (p.pattern.empty() || p.pattern.size() > kStoredNameLength) return false;
    for (char c : p.pattern) {
      if (!((c >= 'A' && c <= 'Z') || c == '.' || c == ' ')) return false;
    }
    // A short form is one word of letters.
    if (p.condition == PatternCondition::kShortForm) {
      if (p.stateName.empty()) return false;
      for (char c : p.pattern) {
        if (c < 'A' || c > 'Z') return false;
      }
    }
  }
  return true;
}
static_assert(patternsAreWellFormed());
static_assert(std::size(StateNamePatterns) == 154);

// The provinces of Canada are the last lines of the table, from Alberta on.
constexpr std::size_t firstProvincePattern() {
  for (std::size_t i = 0; i < std::size(StateNamePatterns); ++i) {
    if (StateNamePatterns[i].code == "AB") return i;
  }
  return std::size(StateNamePatterns);
}
inline constexpr std::size_t kFirstProvincePattern = firstProvincePattern();
static_assert(StateNamePatterns[kFirstProvincePattern].pattern == "ALBERTA");

// A search text: the 17 characters of a NameText upper-cased.
using SearchText = UpperCasedName;

// Characters of `name` past its end count as NUL; characters past position 17
// take no part.
SearchText searchTextOf(std::string_view name) {
  SearchText text{};
  for (std::size_t i = 0; i < text.size() && i < name.size(); ++i) {
    text[i] = upperCaseChar(name[i]);
  }
  return text;
}

// A letter of the search text: A to Z, or any byte above 127 (the accented
// letters of the DOS code pages).
bool isLetter(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return (byte >= 'A' && byte <= 'Z') || byte > 127;
}

// Whether the occurrence at `index` (from 0) begins a word: it stands first,
// or right after a character that is not a letter.
bool beginsWord(std::string_view text, std::size_t index) {
  return index == 0 || !isLetter(text[index - 1]);
}

// The word that begins at `index`: up to the next character that is not a
// letter.
std::string_view wordAt(std::string_view text, std::size_t index) {
  std::size_t end = index;
  while (end < text.size() && isLetter(text[end])) ++end;
  return text.substr(index, end - index);
}

bool shortFormCounts(std::string_view text, std::size_t at, const StateNamePattern& p) {
  const std::string_view word = wordAt(text, at);
  return word == p.pattern || p.stateName.starts_with(word) ||
         (!p.otherWord.empty() && word == p.otherWord);
}

bool patternCounts(std::string_view text, const StateNamePattern& p) {
  const std::size_t first = text.find(p.pattern);
  if (first == std::string_view::npos) return false;
  switch (p.condition) {
    case PatternCondition::kNone:
    case PatternCondition::kShortForm:
      break;
    case PatternCondition::kNothingAfter:
      if (text[3] != '\0') return false;
      break;
    case PatternCondition::kNearStart:
      return first <= 1 && beginsWord(text, first);
  }
  for (std::size_t at = first; at != std::string_view::npos; at = text.find(p.pattern, at + 1)) {
    if (!beginsWord(text, at)) continue;
    if (p.condition != PatternCondition::kShortForm || shortFormCounts(text, at, p)) return true;
  }
  return false;
}

// The patterns by their first two characters: a pattern begins with a
// capital letter, and its second character is a capital, a period or a
// blank, so a pair of the search text names one bucket of the patterns
// that can match there, or none.
inline constexpr std::size_t kSecondCharacters = 28;
inline constexpr std::size_t kPairBuckets = 26 * kSecondCharacters;
inline constexpr std::size_t kNoBucket = kPairBuckets;

constexpr std::size_t bucketOf(char first, char second) {
  if (first < 'A' || first > 'Z') return kNoBucket;
  std::size_t column = 0;
  if (second >= 'A' && second <= 'Z') {
    column = static_cast<std::size_t>(second - 'A');
  } else if (second == '.') {
    column = 26;
  } else if (second == ' ') {
    column = 27;
  } else {
    return kNoBucket;
  }
  return static_cast<std::size_t>(first - 'A') * kSecondCharacters + column;
}

constexpr bool patternsHaveABucket() {
  for (const StateNamePattern& p : StateNamePatterns) {
    if (p.pattern.size() < 2 || bucketOf(p.pattern[0], p.pattern[1]) == kNoBucket) return false;
  }
  return true;
}
static_assert(patternsHaveABucket());

// The patterns of each bucket, by their index in the table, in table order:
// those of bucket b at kBuckets.patterns[kBuckets.start[b]] up to
// kBuckets.start[b + 1].
struct PairBuckets {
  std::array<std::uint8_t, kPairBuckets + 1> start{};
  std::array<std::uint8_t, std::size(StateNamePatterns)> patterns{};
};
static_assert(std::size(StateNamePatterns) < 256);

constexpr PairBuckets pairBuckets() {
  PairBuckets buckets;
  std::array<std::size_t, kPairBuckets + 1> count{};
  for (const StateNamePattern& p : StateNamePatterns) ++count[bucketOf(p.pattern[0], p.pattern[1])];
  std::size_t at = 0;
  for (std::size_t b = 0; b <= kPairBuckets; ++b) {
    buckets.start[b] = static_cast<std::uint8_t>(at);
    if (b < kPairBuckets) at += count[b];
  }
  std::array<std::size_t, kPairBuckets> filled{};
  for (std::size_t i = 0; i < std::size(StateNamePatterns); ++i) {
    const std::size_t b =
        bucketOf(StateNamePatterns[i].pattern[0], StateNamePatterns[i].pattern[1]);
    buckets.patterns[buckets.start[b] + filled[b]++] = static_cast<std::uint8_t>(i);
  }
  return buckets;
}
inline constexpr PairBuckets kBuckets = pairBuckets();

// Whether pattern `p` counts at `at` (from 0), a place where it begins a
// word: what patternCounts asks of one occurrence.
bool countsAt(std::string_view text, std::size_t at, const StateNamePattern& p) {
  if (text.substr(at, p.pattern.size()) != p.pattern) return false;
  switch (p.condition) {
    case PatternCondition::kNone:
      return true;
    case PatternCondition::kNothingAfter:
      return text[3] == '\0';
    case PatternCondition::kNearStart:
      // The first occurrence begins at position 1 or 2 and begins a word:
      // then no occurrence can stand before it.
      return at <= 1;
    case PatternCondition::kShortForm:
      return shortFormCounts(text, at, p);
  }
  return false;
}

// Eight bytes of a name side by side, byte i in bits 8i to 8i + 7, worked
// on all at once. kHigh holds the top bit of each byte.
inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHigh = kOnes * 0x80u;

// The top bit of each byte of `bytes` whose low seven bits are `from` to
// `to` and whose top bit is clear. No sum carries into the next byte: a
// byte's low seven bits and what is added to them stay below 256.
constexpr std::uint64_t bytesBetween(std::uint64_t bytes, char from, char to) {
  const std::uint64_t low = bytes & ~kHigh;
  const std::uint64_t atLeastFrom = low + kOnes * (0x80u - static_cast<std::uint8_t>(from));
  const std::uint64_t pastTo = low + kOnes * (0x7Fu - static_cast<std::uint8_t>(to));
  return atLeastFrom & ~pastTo & ~bytes & kHigh;
}

// The bytes upper-cased (upperCaseChar on each): a to z lose 32.
constexpr std::uint64_t upperCasedBytes(std::uint64_t bytes) {
  return bytes - (bytesBetween(bytes, 'a', 'z') >> 2);
}

// One bit for each byte that has its top bit set: bit i for byte i.
constexpr std::uint32_t bitsOfBytes(std::uint64_t highBits) {
  return static_cast<std::uint32_t>(((highBits >> 7) * 0x0102040810204080u) >> 56);
}

// Eight characters as the byte i in bits 8i of a number, for the checks
// below.
constexpr std::uint64_t packed(std::string_view eight) {
  std::uint64_t bytes = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    bytes |= std::uint64_t{static_cast<std::uint8_t>(eight[i])} << (8 * i);
  }
  return bytes;
}
// The edges of both ranges, and bytes above 127 whose low seven bits lie in
// them.
static_assert(upperCasedBytes(packed({"`az{@AZ\xE1", 8})) == packed({"`AZ{@AZ\xE1", 8}));
static_assert(upperCasedBytes(packed({"\xC1\xDA\xFA"
                                      "mM\0\x7F.",
                                      8})) == packed({"\xC1\xDA\xFA"
                                                      "MM\0\x7F.",
                                                      8}));
static_assert(bitsOfBytes(bytesBetween(packed({"@AZ[\xC1"
                                               "aBz",
                                               8}),
                                       'A', 'Z')) == 0b01000110);
static_assert(bitsOfBytes(kHigh) == 0xFF && bitsOfBytes(0) == 0);

// The search text of `name` (searchTextOf), and in `starts` a bit for each
// place before position 17 where a word begins with a capital: bit `at`
// when the character at `at` upper-cased is A to Z and the one before it,
// if any, is no letter (isLetter).
SearchText searchTextAndStarts(std::string_view name, std::uint32_t& starts) {
  std::array<char, 2 * 8> chars{};
  std::copy_n(name.data(), std::min(name.size(), chars.size()), chars.data());
  SearchText search{};
  starts = 0;
  std::uint64_t letterBefore = 0;  // top bit of byte 0: the character before is a letter
  for (std::size_t word = 0; word < 2; ++word) {
    const std::uint64_t upper = upperCasedBytes(eightCharsAt(chars.data() + word * 8));
    putEightChars(search.data() + word * 8, upper);
    const std::uint64_t capitals = bytesBetween(upper, 'A', 'Z');
    // A letter is a capital or any byte above 127.
    const std::uint64_t letters = capitals | (upper & kHigh);
    const std::uint64_t begins = capitals & ~((letters << 8) | letterBefore);
    starts |= bitsOfBytes(begins) << (8 * word);
    letterBefore = letters >> 56;
  }
  // Position 17 begins no pattern: each has two characters at least.
  if (name.size() > 2 * 8) search[2 * 8] = upperCaseChar(name[2 * 8]);
  return search;
}

// The first pattern of the table that counts in `name`, with `search` set
// to the text searched; nullptr when none. Every condition asks for an occurrence that begins a
// word, and every pattern begins with a capital and holds two characters at least, so only the
// places where a word begins with a capital before position 17 are tried, each with the patterns of
// its pair's bucket; the earliest pattern of the table found at any of them decides.
const StateNamePattern* patternFor(std::string_view name, SearchText& search) {
  std::uint32_t starts = 0;  // bit `at` for each place where a word begins with a capital
  search = searchTextAndStarts(name, starts);
  const std::string_view text(search.data(), search.size());
  std::size_t best = std::size(StateNamePatterns);
  for (; starts != 0; starts &= starts - 1) {
    const auto at = static_cast<std::size_t>(std::countr_zero(starts));
    const std::size_t b = bucketOf(text[at], text[at + 1]);
    if (b == kNoBucket) continue;
    for (std::size_t k = kBuckets.start[b]; k < kBuckets.start[b + 1]; ++k) {
      const std::size_t i = kBuckets.patterns[k];
      if (i >= best) break;
      if (countsAt(text, at, StateNamePatterns[i])) {
        best = i;
        break;
      }
    }
  }
  return best < std::size(StateNamePatterns) ? &StateNamePatterns[best] : nullptr;
}

// The same by trying every pattern of the table in order.
const StateNamePattern* patternByScan(std::string_view name) {
  const SearchText search = searchTextOf(name);
  const std::string_view text(search.data(), search.size());
  for (const StateNamePattern& p : StateNamePatterns) {
    if (patternCounts(text, p)) return &p;
  }
  return nullptr;
}

}  // namespace

std::string_view stateCodeOf(std::string_view name, UpperCasedName& searched) {
  const StateNamePattern* p = patternFor(name, searched);
  return p == nullptr ? std::string_view() : p->code;
}

std::string_view stateCodeOf(std::string_view name) {
  SearchText search;
  const StateNamePattern* p = patternFor(name, search);
  return p == nullptr ? std::string_view() : p->code;
}

std::string_view stateCodeByScan(std::string_view name) {
  const StateNamePattern* p = patternByScan(name);
  return p == nullptr ? std::string_view() : p->code;
}

void abbreviateStateName(NameText& name) {
  SearchText search;
  const StateNamePattern* p = patternFor(name, search);
  if (p == nullptr) return;
  name.assign(kNameTextLength, '\0');
  name[0] = p->code[0];
  name[1] = p->code[1];
}

bool namesProvince(const NameText& name) {
  SearchText search;
  if (const StateNamePattern* p = patternFor(name, search)) {
    return p >= &StateNamePatterns[kFirstProvincePattern];
  }
  // A code standing alone is left as it is.
  const std::string_view text(search.data(), search.size());
  if (text.find_first_not_of('\0', 2) != std::string_view::npos) return false;
  const std::span<const StateNamePattern> provinces =
      std::span(StateNamePatterns).subspan(kFirstProvincePattern);
  return std::any_of(provinces.begin(), provinces.end(),
                     [&](const StateNamePattern& p) { return p.code == text.substr(0, 2); });
}

int stateLevelAt(RecordKind kind, int slot, const EditChoices& choices) {
  const SlotPlace at = placeOfSlot(kind, slot);
  if (at.place == nullptr) return 0;
  const int stateLevel = stateLevelOf(choices, at.place->answer);
  return stateLevel != 0 && stateLevel == at.level ? stateLevel : 0;
}

bool stateLevelActs(int level, PlaceCountry country) {
  // Level four is the country itself; a state at level three of a foreign
  // place is a region of that country and keeps its name.
  return level == 4 || country != PlaceCountry::kOther;
}

void applyStateAbbreviationRules(const SlotContext& context, NameText& name) {
  if (stateEditOf(context.choices) != StateEdit::kNamesToCodes) return;
  applyStateStep(slotRulesOf(context.kind, context.slot, context.choices),
                 placeFactsOf(context.kind, context.slot, context.record, context.oldNames), name);
}

}  // namespace treskavine
