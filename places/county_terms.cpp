#include "places/county_terms.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "places/place_country.h"
#include "places/slot_rules.h"
#include "text/text.h"

namespace treskavine {

namespace {

// A term is a word of the name, after a blank, that upper-cased and without
// its trailing periods, commas and semicolons is one of these.
inline constexpr std::array<std::string_view, 4> CountyForms = {"CO", "COUNTY", "CTY", "CNTY"};
inline constexpr std::array<std::string_view, 2> ParishForms = {"PAR", "PARISH"};
// The name field holds 17 characters and the new name file 16, so the last
// word of a name that long may be a term cut short (taken as it stands).
inline constexpr std::array<std::string_view, 3> CutCountyForms = {"COU", "COUN", "COUNT"};
inline constexpr std::array<std::string_view, 2> CutParishForms = {"PARI", "PARIS"};
inline constexpr std::size_t kCutNameLength = 16;

inline constexpr std::string_view kCountyTerm = " Co.";
inline constexpr std::string_view kParishTerm = " Par.";
// The new name file keeps 16 characters; a name with its term must fit.
inline constexpr std::size_t kMaxNameWithTerm = kStoredNameLength;

// The first blank that a term may follow, counted from 1: adding needs one
// character before it, removing two, so that "X Co." keeps its term.
inline constexpr std::size_t kAddBlankFrom = 2;
inline constexpr std::size_t kRemoveBlankFrom = 3;

struct Term {
  std::size_t blank;  // index (from 0) of the blank before the word
  std::string_view word;
  bool parish;
};

// The name ends at its first NUL or after 17 characters.
std::size_t nameLength(const NameText& name) {
  const std::size_t limit = std::min(name.size(), kNameTextLength);
  const std::size_t nul = std::string_view(name).substr(0, limit).find('\0');
  return nul == std::string_view::npos ? limit : nul;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Whether `word` upper-cased is `form`.
bool upperCasedIs(std::string_view word, std::string_view form) {
  if (word.size() != form.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (upperCaseChar(word[i]) != form[i]) return false;
  }
  return true;
}

bool isOneOf(std::string_view word, std::span<const std::string_view> forms) {
  return std::any_of(forms.begin(), forms.end(),
                     [&](std::string_view form) { return upperCasedIs(word, form); });
}

// A word without the periods, commas and semicolons it ends in.
std::string_view bareWord(std::string_view word) {
  while (!word.empty() && (word.back() == '.' || word.back() == ',' || word.back() == ';')) {
    word.remove_suffix(1);
  }
  return word;
}

// The first word that is a term and whose blank stands at `blankFrom` or
// later.
std::optional<Term> findFirstTerm(const NameText& name, std::size_t blankFrom) {
  const std::size_t length = nameLength(name);
  const std::string_view text = std::string_view(name).substr(0, length);
  std::size_t start = 0;
  while (start < length) {
    if (text[start] == ' ') {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < length && text[end] != ' ') ++end;
    // A word at index `start` follows the blank at position `start` (from 1).
    if (start >= blankFrom && text[start - 1] == ' ') {
      const std::string_view word = text.substr(start, end - start);
      const std::string_view bare = bareWord(word);
      const bool mayBeCut = end == length && length >= kCutNameLength;
      if (isOneOf(bare, CountyForms) || (mayBeCut && isOneOf(word, CutCountyForms))) {
        return Term{start - 1, word, false};
      }
      if (isOneOf(bare, ParishForms) || (mayBeCut && isOneOf(word, CutParishForms))) {
        return Term{start - 1, word, true};
      }
    }
    start = end;
  }
  return std::nullopt;
}

std::string_view lastWord(std::string_view text) {
  text = withoutTrailingBlanks(text);
  const std::size_t blank = text.rfind(' ');
  return blank == std::string_view::npos ? text : text.substr(blank + 1);
}

// Keeps the first `kept` characters of `name`, writes `term` after them and
// NULs after it, up to position 17.
void putTermAfter(NameText& name, std::size_t kept, std::string_view term) {
  const std::size_t limit = std::min(name.size(), kNameTextLength);
  for (std::size_t i = kept; i < limit; ++i) {
    name[i] = i - kept < term.size() ? term[i - kept] : '\0';
  }
}

}  // namespace

int countyLevelAt(RecordKind kind, int slot, const EditChoices& choices) {
  const SlotPlace at = placeOfSlot(kind, slot);
  if (at.place == nullptr) return 0;
  const int countyLevel = countyLevelOf(choices, at.place->answer);
  return countyLevel != 0 && countyLevel == at.level ? countyLevel : 0;
}

bool countyLevelActs(int level, PlaceCountry country) {
  // With the county at level two, level four is the country: a place abroad
  // keeps its county name whatever its level three looks like.
  return level != 2 || country == PlaceCountry::kNone || country == PlaceCountry::kUnitedStates;
}

void addCountyTerm(NameText& name, UsPlaceClass placeClass) {
  const std::string_view whole =
      withoutTrailingBlanks(std::string_view(name).substr(0, nameLength(name)));
  if (whole.empty()) return;
  // An independent city is no county.
  if (upperCasedIs(bareWord(lastWord(whole)), "CITY")) return;

  const std::optional<Term> term = findFirstTerm(name, kAddBlankFrom);
  const bool parish = placeClass == UsPlaceClass::kParish || (term && term->parish);
  const std::string_view standard = parish ? kParishTerm : kCountyTerm;
  if (term && term->word == standard.substr(1)) return;

  const std::string_view base = term ? withoutTrailingBlanks(whole.substr(0, term->blank)) : whole;
  // No letter of the county's own name is cut to make room for the term.
  if (base.size() + standard.size() > kMaxNameWithTerm) return;
  if (base.size() + standard.size() > name.size()) return;
  putTermAfter(name, base.size(), standard);
}

void removeCountyTerm(NameText& name, UsPlaceClass) {
  const std::optional<Term> term = findFirstTerm(name, kRemoveBlankFrom);
  if (!term) return;
  std::size_t cut = term->blank;
  while (cut > 0 && name[cut - 1] == ' ') --cut;
  const std::size_t limit = std::min(name.size(), kNameTextLength);
  for (std::size_t i = cut; i < limit; ++i) name[i] = '\0';
}

bool endsInCountyTerm(const NameText& name) {
  const std::size_t end =
      withoutTrailingBlanks(std::string_view(name).substr(0, nameLength(name))).size();
  for (std::size_t from = kAddBlankFrom;;) {
    const std::optional<Term> term = findFirstTerm(name, from);
    if (!term) return false;
    if (term->blank + 1 + term->word.size() == end) return true;
    from = term->blank + 2;  // the position after this term's blank
  }
}

void applyCountyRules(const SlotContext& context, NameText& name) {
  applyCountyStep(slotRulesOf(context.kind, context.slot, context.choices),
                  placeFactsOf(context.kind, context.slot, context.record, context.oldNames), name);
}

}  // namespace treskavine
