#include "places/usa_level_four.h"

namespace treskavine {
void applyUsaRules(const SlotContext&, const NameText&, UsaFlags&) {}
void applyUsaFlags(RecordKind, std::span<std::uint8_t>, const EditChoices&, const UsaFlags&) {}
void resetUsaFlags(RecordKind kind, UsaFlags& flags) {
  if (kind == RecordKind::kIndividual) flags = UsaFlags{};
  else flags.flags[0] = 'N';
}
}  // namespace treskavine
