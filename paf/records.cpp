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

void storeSlotPointer(std::span<std::uint8_t> record, NamePointer pointer, SlotOffsets offsets) {
  record[offsets.low] = static_cast<std::uint8_t>(pointer % 256);
  record[offsets.high] = static_cast<std::uint8_t>(pointer / 256);
}

bool isDeleted(const RecordLayout& layout, std::span<const std::uint8_t> record) {
  return record[layout.deletionMark] == kDeletedMark;
}

NameText nameTextOf(std::span<const std::uint8_t> nameRecord) {
  NameText text(kNameTextLength, '\0');
  for (std::size_t i = 0; i < kNameTextLength; ++i) {
    text[i] = static_cast<char>(nameRecord[kNameOffset + i]);
  }
  for (std::size_t i = kNameTextLength; i-- > 0;) {
    if (text[i] == ' ') text[i] = '\0';
    if (static_cast<unsigned char>(text[i]) > 32) break;
  }
  return text;
}

StoredName storedNameOf(const NameText& name) {
  StoredName stored{};
  const std::size_t n = std::min(name.size(), kStoredNameLength);
  std::copy_n(name.begin(), n, stored.begin());
  for (std::size_t i = n; i-- > 0;) {
    if (stored[i] == ' ') stored[i] = '\0';
    if (static_cast<unsigned char>(stored[i]) > 32) break;
  }
  return stored;
}

OldNameFile::OldNameFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) { decodeNames(); }

OldNameFile::OldNameFile(std::vector<std::uint8_t>&& bytes) : held_(std::move(bytes)) {
  bytes_ = held_;
  decodeNames();
}

void OldNameFile::decodeNames() {
  const std::size_t count = std::min<std::size_t>(recordCount(), kMaxNamePointer + 1);
  names_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    NameText name = nameTextOf(bytes_.subspan(i * kNameRecordSize, kNameRecordSize));
    if (name[kNameTextLength - 1] != '\0') {
      const StoredName stored = storedNameOf(name);
      std::copy(stored.begin(), stored.end(), name.begin());
      name[kNameTextLength - 1] = '\0';
    }
    names_.push_back(std::move(name));
  }
}

}  // namespace treskavine
