// Records written from tables, slot by slot: the edge cases and the demo.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_RECORD_PLANS_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_RECORD_PLANS_H_

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "paf/records.h"

namespace treskavine::datamaker {

struct SlotText {
  int slot;
  std::string_view text;  // as fieldOf reads it
};
struct RecordPlan {
  char mark;
  std::vector<SlotText> slots;
};

// A deleted edge-case record gets this pointer in slot 24, outside any name
// file of fewer than 65535 records; no check or pass may look at it.
constexpr int kDeletedStraySlot = 24;
constexpr NamePointer kStrayPointer = 0xFFFF;

// The edge-case records and the names of the edge-case name file that no
// record uses.
std::vector<RecordPlan> edgeIndividuals();
std::vector<RecordPlan> edgeMarriages();
std::span<const std::string_view> edgeUnusedNames();

// The demo family, and the names entered and later corrected, left behind in
// its name file.
std::vector<RecordPlan> demoIndividuals();
std::vector<RecordPlan> demoMarriages();
std::span<const std::string_view> demoUnusedNames();

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_RECORD_PLANS_H_
