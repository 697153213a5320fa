/*
 * Builds the raw records and name files that tests feed in, and shapes text for their comparisons.
 * Individual and marriage records share one template that finds the bytes of a slot through the
 * record layouts, so tests give slot numbers and not offsets. A name file is put together record
 * by record behind a blank record 0, so the place in the list decides the record number.
 */
#include "support/builders.h"

#include <algorithm>
#include <sstream>

namespace treskavine::testing {

namespace {
template <typename Record>
Record makeRecord(std::initializer_list<SlotPointer> slots, RecordKind kind, char mark) {
  Record record{};
  record[layoutOf(kind).deletionMark] = static_cast<std::uint8_t>(mark);
  for (const SlotPointer& s : slots) {
    // readSlot is called just for the offsets of the slot; if a slot is listed twice, the last
    // pointer stays.
    storeSlotPointer(record, s.pointer, readSlot(kind, s.slot, record).offsets);
  }
  return record;
}
}  // namespace

IndividualRecord makeIndividualRecord(std::initializer_list<SlotPointer> slots, char mark) {
  return makeRecord<IndividualRecord>(slots, RecordKind::kIndividual, mark);
}

MarriageRecord makeMarriageRecord(std::initializer_list<SlotPointer> slots, char mark) {
  return makeRecord<MarriageRecord>(slots, RecordKind::kMarriage, mark);
}

NameRecord makeNameRecord(const std::string& name) {
  NameRecord record{};
  for (std::size_t i = 0; i < kNameFieldLength; ++i) {
    record[kNameOffset + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
  }
  return record;
}

std::vector<std::uint8_t> makeNameFileBytes(const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes(kNameRecordSize, ' ');
  for (const std::string& name : names) {
    const NameRecord record = makeNameRecord(name);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

OldNameFile makeOldNameFile(const std::vector<std::string>& names) {
  return OldNameFile(makeNameFileBytes(names));
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string rowText(int column, const std::string& text) {
  // Columns count from 1, so column 3 puts two blanks before the text. The resize pads to 80 and
  // cuts what goes beyond.
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  row.resize(80, ' ');
  return row;
}

NameText nameText(const std::string& name) {
  NameText text(name);
  // Pads only; a longer name keeps its length.
  if (text.size() < kNameTextLength) text.resize(kNameTextLength, '\0');
  return text;
}

std::string visible(const NameText& name) {
  std::string text(name);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

}  // namespace treskavine::testing
