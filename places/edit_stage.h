// The edit stage of one slot: the county rules, then the state rules, then
// the USA rules, always in this order. With all EditChoices blank no rule
// applies and the name is carried over unchanged.
#ifndef TRESKAVINE_PLACES_EDIT_STAGE_H_
#define TRESKAVINE_PLACES_EDIT_STAGE_H_

#include "places/edit_context.h"

namespace treskavine {

// When `afterCountyRules` is given, it receives the name as the county rules
// left it, so a caller can tell which rules changed the name.
void runEditStage(const SlotContext& context, NameText& name, UsaFlags& flags,
                  NameText* afterCountyRules = nullptr);

// Whether any rule takes up `slot` with these choices; a slot that none takes
// up keeps its name.
bool editStageCovers(RecordKind kind, int slot, const EditChoices& choices);

}  // namespace treskavine

#endif  // TRESKAVINE_PLACES_EDIT_STAGE_H_
