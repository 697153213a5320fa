#include "places/state_expansion.h"

namespace treskavine {
void padNameText(Text& text) { if (text.size() < kNameTextLength) text.resize(kNameTextLength, '\0'); }
void expandPostalCode(NameText&) {}
void applyStateExpansionRules(const SlotContext&, NameText&) {}
}  // namespace treskavine
