// State and province names to two-letter postal codes (edit choice '3').
// Runs in both passes on the place levels that the state level answers name:
// in an individual record levels three (8, 12, 16, 20) and four (9, 13, 17,
// 21) of the birth, christening, death and burial place, each place by its own
// answer; in a marriage record level three (3) or four (4) of the marriage
// place by the birth and death answer. Level three of a foreign place is left
// alone.
#ifndef TRESKAVINE_PLACES_STATE_ABBREVIATION_H_
#define TRESKAVINE_PLACES_STATE_ABBREVIATION_H_

#include <array>
#include <string_view>

#include "places/edit_context.h"
#include "places/place_country.h"

namespace treskavine {

// Replaces a recognised state name by its code followed by NULs to position 17.
// The name is searched, upper-cased, for the patterns of StateNamePatterns in
// table order; a pattern counts only where it begins a word, and a short form
// without a period (TEX, MASS, LOUIS ...) only where that word is the short
// form itself or the beginning of the state's name (PENN also in PENNA). A
// name in which no pattern counts is left exactly as it was.
void abbreviateStateName(NameText& name);

// The code that abbreviateStateName writes for `name` (its characters, NUL
// past its end, as for a NameText); empty when it leaves the name as it was.
std::string_view stateCodeOf(std::string_view name);

// The 17 characters of a name upper-cased, NUL past its end: the text that
// the search of stateCodeOf reads.
using UpperCasedName = std::array<char, kNameTextLength>;
// stateCodeOf, also giving the text it searched.
std::string_view stateCodeOf(std::string_view name, UpperCasedName& searched);

// The same, found by trying every pattern of the table in order at every
// place of the name: the plain form of the search that stateCodeOf makes
// through an index of the patterns, kept to check the index against.
std::string_view stateCodeByScan(std::string_view name);

// Whether the name is the code of a province of Canada (two letters, any
// letter case), or abbreviateStateName turns it into one.
bool namesProvince(const NameText& name);

// The level of `slot` when it is the state level of its place, as the state
// level answer that governs the place names it (3 or 4); 0 otherwise.
int stateLevelAt(RecordKind kind, int slot, const EditChoices& choices);

// Whether a state edit acts at `level` of a place whose level four names
// `country`: level four always, level three unless the country is one other
// than the United States or Canada.
bool stateLevelActs(int level, PlaceCountry country);

// A state edit (either direction) acts on a slot that is level three or four
// of a place whose level answer names that level and, for level three, whose
// level four as stored in the old name file names no country other than the
// United States or Canada (stateLevelAt, stateLevelActs).

// The edit stage's state rule for StateEdit::kNamesToCodes: abbreviates the
// name when that edit is chosen and a state edit acts on the slot.
void applyStateAbbreviationRules(const SlotContext& context, NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_STATE_ABBREVIATION_H_
