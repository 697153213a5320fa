/*
 * Fills record files from plans, writes the name index, and counts a finished set. writePlans
 * needs every name of its plans to have been numbered beforehand. summarise reads nothing but the
 * bytes of the set, so it has to run after the last change to them if its counts are to match the
 * files.
 */
#include "tools/data_maker/file_builders.h"

#include <cstring>
#include <string>

namespace treskavine::datamaker {

void writePlans(const std::vector<RecordPlan>& plans, std::size_t first,
                const std::map<NameField, NamePointer>& numbers, RecordFileBuilder& file) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    file.setMark(first + i, plans[i].mark);
    for (const SlotText& s : plans[i].slots) {
      // at() throws std::out_of_range for a name without a number, where operator[] could not be
      // used on the const map.
      file.setSlot(first + i, s.slot, numbers.at(fieldOf(s.text)));
    }
  }
}

std::vector<std::uint8_t> alphaIndex(const NameFileBuilder& names) {
  std::vector<std::uint8_t> bytes;
  for (const NamePointer n : names.inKeyOrder()) {
    // Low byte first: record number 258 is written as 2, 1.
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return bytes;
}

DataSetSummary summarise(const PafDataSet& set) {
  DataSetSummary summary;
  const std::size_t nameCount = set.names.size() / kNameRecordSize;
  // Record 0 is the header and is not counted; the test for 0 keeps an empty file from wrapping
  // round to a huge count.
  summary.nameRecords = static_cast<std::uint32_t>(nameCount == 0 ? 0 : nameCount - 1);
  std::vector<std::uint8_t> used(nameCount, 0);
  const auto scan = [&](const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                        std::uint32_t& records, std::uint32_t& deleted) {
    const std::size_t count = bytes.size() / layout.recordSize;
    records = static_cast<std::uint32_t>(count == 0 ? 0 : count - 1);
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t n = 1; n < count; ++n) {
      const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
      if (isDeleted(layout, record)) {
        ++deleted;
        continue;
      }
      for (const SlotOffsets& s : layout.slots) {
        const NamePointer p = decodeNamePointer(record[s.low], record[s.high]);
        // Pointers past the end of the name file are skipped, as they would index outside `used`.
        // An empty slot marks entry 0, which the count below leaves out.
        if (p < nameCount) used[p] = 1;
      }
    }
  };
  scan(set.individuals, kIndividualLayout, summary.individualRecords, summary.deletedIndividuals);
  scan(set.marriages, kMarriageLayout, summary.marriageRecords, summary.deletedMarriages);
  for (std::size_t n = 1; n < nameCount; ++n) summary.unusedNames += used[n] == 0 ? 1 : 0;
  return summary;
}

}  // namespace treskavine::datamaker
