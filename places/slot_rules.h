// The place edits of one slot as pure functions: which rules the slot's place
// and level call for with the run's choices (SlotRules, fixed for a run), the
// few facts about its place that those rules read from the rest of the record
// (PlaceFacts), and the edit itself, a function of the name stored in the old
// name file, the rules and the facts alone (editSlot).
//
// Slots of different places that call for the same rules and have the same
// facts get the same edit of the same name: the pass remembers edits by
// these three (places/place_memo.h).
#ifndef TRESKAVINE_PLACES_SLOT_RULES_H_
#define TRESKAVINE_PLACES_SLOT_RULES_H_

#include <cstddef>
#include <cstdint>
#include <span>

#include "places/edit_context.h"
#include "places/place_country.h"
#include "places/us_place_detection.h"

namespace treskavine {

enum class CountyStep : std::uint8_t { kNone, kAddTerm, kRemoveTerm };
enum class StateStep : std::uint8_t { kNone, kAbbreviate, kExpand };
// kMarkState: a level three that is a state marks its place for USA at level
// four (USA put in); kMarkUsa: a level four that is USA marks its place to be
// emptied (USA removed).
enum class UsaStep : std::uint8_t { kNone, kMarkState, kMarkUsa };

struct SlotRules {
  CountyStep county = CountyStep::kNone;
  // A county at level two: level four is the country, and a place abroad
  // (Canada included) keeps its county name.
  bool countyAtLevelTwo = false;
  StateStep state = StateStep::kNone;
  // A state at level three: a region of a country other than the United
  // States or Canada keeps its name.
  bool stateAtLevelThree = false;
  UsaStep usa = UsaStep::kNone;

  bool any() const {
    return county != CountyStep::kNone || state != StateStep::kNone || usa != UsaStep::kNone;
  }
  // A number below kSlotRulesCodes, different for different rules.
  constexpr std::size_t code() const {
    return (((static_cast<std::size_t>(county) * 2 + (countyAtLevelTwo ? 1 : 0)) * 3 +
             static_cast<std::size_t>(state)) *
                2 +
            (stateAtLevelThree ? 1 : 0)) *
               3 +
           static_cast<std::size_t>(usa);
  }
  bool operator==(const SlotRules&) const = default;
};
inline constexpr std::size_t kSlotRulesCodes = 3 * 2 * 3 * 2 * 3;

SlotRules slotRulesOf(RecordKind kind, int slot, const EditChoices& choices);

struct PlaceFacts {
  // The county check of the name in the slot above (kNone for none).
  UsPlaceClass above = UsPlaceClass::kNone;
  // The country named at level four of the slot's place.
  PlaceCountry country = PlaceCountry::kNone;

  bool operator==(const PlaceFacts&) const = default;
};

// Which facts the rules read: the class of the slot above for a county
// step, the country for a county at level two or a state at level three.
constexpr bool readsAbove(const SlotRules& rules) { return rules.county != CountyStep::kNone; }
constexpr bool readsCountry(const SlotRules& rules) {
  return (rules.county != CountyStep::kNone && rules.countyAtLevelTwo) ||
         (rules.state != StateStep::kNone && rules.stateAtLevelThree);
}

// The classes of the slot above that the county step tells apart (none,
// kState, kParish), and the countries.
inline constexpr std::size_t kAboveClasses = 3;
inline constexpr std::size_t kCountries = 4;

// How many different facts `rules` read, and the number of `facts` (as
// factsRead gives them) among them, below factsCount(rules).
constexpr std::size_t factsCount(const SlotRules& rules) {
  return (readsAbove(rules) ? kAboveClasses : 1) * (readsCountry(rules) ? kCountries : 1);
}
constexpr std::size_t factsCode(const SlotRules& rules, const PlaceFacts& facts) {
  const std::size_t above = !readsAbove(rules)                     ? 0
                            : facts.above == UsPlaceClass::kState  ? 1
                            : facts.above == UsPlaceClass::kParish ? 2
                                                                   : 0;
  if (!readsCountry(rules)) return above;
  return above * kCountries + static_cast<std::size_t>(facts.country);
}

// Of `facts`, only what `rules` read; the rest is kNone, so that slots that
// differ only in what their rules do not read share one edit.
PlaceFacts factsRead(const SlotRules& rules, const PlaceFacts& facts);

// What the facts make the rules do: the class of the slot above by which the
// county step adds or removes a term (kNone where it does not act), and
// whether the state step acts. The steps read the facts through this alone,
// so facts of the same effect give the same edit of the same name.
struct FactsEffect {
  UsPlaceClass countyClass = UsPlaceClass::kNone;
  bool stateActs = false;

  bool operator==(const FactsEffect&) const = default;
};
FactsEffect effectOf(const SlotRules& rules, const PlaceFacts& facts);

// The facts of `slot` of `record`, read through the old name file. The slot
// above and level four must not have been rewritten yet.
PlaceFacts placeFactsOf(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                        const OldNameFile& oldNames);

// The three steps of a slot's edit, always in this order: the county term,
// then the state name or code, then the USA mark, which changes no name.
void applyCountyStep(const SlotRules& rules, const PlaceFacts& facts, NameText& name);
void applyStateStep(const SlotRules& rules, const PlaceFacts& facts, NameText& name);
// Whether the USA step marks the slot's place: `stored` is the slot's name in
// the old name file, `name` the working name after the other two steps.
bool usaStepMarks(const SlotRules& rules, const NameText& stored, const NameText& name);
// The same with the plain check (classifyUsPlace) of `stored`, the one fact
// of it that the USA step reads, given: whether it is a state.
bool usaStepMarks(const SlotRules& rules, bool storedIsState, const NameText& name);

struct SlotEdit {
  NameText afterCounty;  // the name as the county step left it
  NameText name;         // the name after every step
  bool marksPlace = false;
};
SlotEdit editSlot(const NameText& stored, const SlotRules& rules, const PlaceFacts& facts);
// The same with whether `stored` is a state by the plain check given, for a
// caller that keeps it for every name (the USA step reads it only when it
// marks states).
SlotEdit editSlot(const NameText& stored, bool storedIsState, const SlotRules& rules,
                  const PlaceFacts& facts);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_SLOT_RULES_H_
