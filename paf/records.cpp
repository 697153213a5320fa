#include "paf/records.h"

#include <algorithm>
#include <cassert>

namespace treskavine {

const RecordLayout& layoutOf(RecordKind kind) {
  return kind == RecordKind::kIndividual ? kIndividualLayout : kMarriageLayout;
}

static SlotValue readSlotAt(SlotOffsets offsets, std::span<const std::uint8_t> record) {
  return {decodeNamePointer(record[offsets.low], record[offsets.high]), offsets};
}

SlotValue readIndividualSlot(int slot, std::span<const std::uint8_t> record) {
  assert(slot >= 1 && slot <= 24 && record.size() == kIndividualRecordSize);
  return readSlotAt(kIndividualSlots[static_cast<std::size_t>(slot - 1)], record);
}

SlotValue readMarriageSlot(int slot, std::span<const std::uint8_t> record) {
  assert(slot >= 1 && slot <= 5 && record.size() == kMarriageRecordSize);
  return readSlotAt(kMarriageSlots[static_cast<std::size_t>(slot - 1)], record);
}

SlotValue readSlot(RecordKind kind, int slot, std::span<const std::uint8_t> record) {
  return kind == RecordKind::kIndividual ? readIndividualSlot(slot, record)
                                         : readMarriageSlot(slot, record);
}

bool isDeleted(const RecordLayout& layout, std::span<const std::uint8_t> record) {
  return record[layout.deletionMark] == kDeletedMark;
}

}  // namespace treskavine
