/*
 * Runs the edits of one slot on a single working name, so each group of rules sees what the group
 * before it left. editStageCovers answers from the slot rules alone and needs no record or name.
 */
#include "places/edit_stage.h"

#include "places/county_terms.h"
#include "places/slot_rules.h"
#include "places/state_abbreviation.h"
#include "places/state_expansion.h"
#include "places/usa_level_four.h"

namespace treskavine {

bool editStageCovers(RecordKind kind, int slot, const EditChoices& choices) {
  return slotRulesOf(kind, slot, choices).any();
}

void runEditStage(const SlotContext& context, NameText& name, UsaFlags& flags,
                  NameText* afterCountyRules) {
  applyCountyRules(context, name);
  if (afterCountyRules != nullptr) *afterCountyRules = name;
  const StateEdit stateEdit = stateEditOf(context.choices);
  // At most one of the two state edits runs in a call, so a code just written is never expanded
  // again.
  if (stateEdit == StateEdit::kNamesToCodes) applyStateAbbreviationRules(context, name);
  if (stateEdit == StateEdit::kCodesToNames) applyStateExpansionRules(context, name);
  applyUsaRules(context, name, flags);
}

}  // namespace treskavine
