/*
 * Works out how one slot's place name is edited and whether its place gets marked for the USA
 * edit. The run's choices become a set of rules, and the record supplies the class of the slot
 * above and the country at level four. Those facts reach the county and state steps through one
 * reduction to their effect, so both steps decide by the same test. The whole edit chains the
 * steps on a copy of the stored name, each working on what the one before it left.
 */
#include "places/slot_rules.h"

#include "places/county_terms.h"
#include "places/state_abbreviation.h"
#include "places/state_expansion.h"
#include "places/usa_level_four.h"

namespace treskavine {

SlotRules slotRulesOf(RecordKind kind, int slot, const EditChoices& choices) {
  SlotRules rules;
  if (const CountyEdit edit = countyEditOf(choices); edit != CountyEdit::kNone) {
    const int level = countyLevelAt(kind, slot, choices);
    if (level != 0) {
      rules.county = edit == CountyEdit::kAddTerm ? CountyStep::kAddTerm : CountyStep::kRemoveTerm;
      // False stands for level three: effectOf turns this flag back into 2 or 3, so a level is
      // kept as one bit.
      rules.countyAtLevelTwo = level == 2;
    }
  }
  if (const StateEdit edit = stateEditOf(choices); edit != StateEdit::kNone) {
    const int level = stateLevelAt(kind, slot, choices);
    if (level != 0) {
      rules.state = edit == StateEdit::kNamesToCodes ? StateStep::kAbbreviate : StateStep::kExpand;
      rules.stateAtLevelThree = level == 3;
    }
  }
  if (usaFlagOf(kind, slot, choices)) {
    rules.usa = usaEditOf(choices) == UsaEdit::kPutUsa ? UsaStep::kMarkState : UsaStep::kMarkUsa;
  }
  return rules;
}

PlaceFacts factsRead(const SlotRules& rules, const PlaceFacts& facts) {
  PlaceFacts read;
  if (readsAbove(rules)) read.above = facts.above;
  if (readsCountry(rules)) read.country = facts.country;
  return read;
}

PlaceFacts placeFactsOf(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                        const OldNameFile& oldNames) {
  PlaceFacts facts;
  // Slots count from 1, so the last slot has none above it and keeps kNone; with five slots, slot
  // 4 checks slot 5 and slot 5 checks nothing.
  if (static_cast<std::size_t>(slot) < layoutOf(kind).slots.size()) {
    facts.above = detectUsPlace(kind, DetectionMode::kCounty, slot + 1, record, oldNames);
  }
  const int levelFour = levelFourSlotOf(kind, slot);
  if (levelFour != 0) {
    const NamePointer pointer = readSlot(kind, levelFour, record).pointer;
    // Pointer 0 is no name, so the country stays kNone.
    if (pointer != 0) facts.country = countryOfName(oldNames.readNameText(pointer));
  }
  return facts;
}

FactsEffect effectOf(const SlotRules& rules, const PlaceFacts& facts) {
  FactsEffect effect;
  if (rules.county != CountyStep::kNone &&
      countyLevelActs(rules.countyAtLevelTwo ? 2 : 3, facts.country)) {
    effect.countyClass = facts.above;
  }
  // A state at level four acts whatever the country; at level three kOther stops it, so a
  // kAbbreviate rule there leaves the name alone.
  effect.stateActs = rules.state != StateStep::kNone &&
                     stateLevelActs(rules.stateAtLevelThree ? 3 : 4, facts.country);
  return effect;
}

void applyCountyStep(const SlotRules& rules, const PlaceFacts& facts, NameText& name) {
  const UsPlaceClass placeClass = effectOf(rules, facts).countyClass;
  // Covers both a rule set without a county step and one that does not act here, so the else below
  // can only mean kRemoveTerm.
  if (placeClass == UsPlaceClass::kNone) return;
  if (rules.county == CountyStep::kAddTerm) {
    addCountyTerm(name, placeClass);
  } else {
    removeCountyTerm(name, placeClass);
  }
}

void applyStateStep(const SlotRules& rules, const PlaceFacts& facts, NameText& name) {
  if (!effectOf(rules, facts).stateActs) return;
  if (rules.state == StateStep::kAbbreviate) {
    abbreviateStateName(name);
  } else {
    expandPostalCode(name);
  }
}

bool usaStepMarks(const SlotRules& rules, const NameText& stored, const NameText& name) {
  // The plain check runs for kMarkState alone; other rules pass false, which they never read.
  return usaStepMarks(rules,
                      rules.usa == UsaStep::kMarkState &&
                          classifyUsPlace(stored, DetectionMode::kPlain) == UsPlaceClass::kState,
                      name);
}

bool usaStepMarks(const SlotRules& rules, bool storedIsState, const NameText& name) {
  switch (rules.usa) {
    case UsaStep::kNone:
      return false;
    case UsaStep::kMarkState:
      // The level three as stored in the old name file decides, whatever the
      // county and state steps made of the working name.
      return storedIsState;
    case UsaStep::kMarkUsa:
      return isUsaName(name);
  }
  return false;
}

SlotEdit editSlot(const NameText& stored, const SlotRules& rules, const PlaceFacts& facts) {
  return editSlot(stored,
                  rules.usa == UsaStep::kMarkState &&
                      classifyUsPlace(stored, DetectionMode::kPlain) == UsPlaceClass::kState,
                  rules, facts);
}

SlotEdit editSlot(const NameText& stored, bool storedIsState, const SlotRules& rules,
                  const PlaceFacts& facts) {
  SlotEdit edit{stored, {}, false};
  applyCountyStep(rules, facts, edit.afterCounty);
  // Copied before the state step, so afterCounty keeps the full name when, say, TEXAS becomes TX
  // in name.
  edit.name = edit.afterCounty;
  applyStateStep(rules, facts, edit.name);
  edit.marksPlace = usaStepMarks(rules, storedIsState, edit.name);
  return edit;
}

}  // namespace treskavine
