/*
 * Damages a finished data set in memory, in one way chosen by a BadInput value, and maps those
 * values to and from their names. A fault either adds stray bytes to a file, cuts a file down, or
 * stores a name pointer that has no record behind it. The pointer faults go into a slot that is
 * still empty, so no name already in use loses a reference. The table of names serves the lookups
 * in both directions and the list of all faults.
 */
#include "tools/data_maker/bad_inputs.h"

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <utility>

namespace treskavine::datamaker {

namespace {

// The first undeleted record, from record 1, with an empty slot: its number
// and the slot, or nothing.
std::optional<std::pair<std::size_t, int>> firstEmptySlot(std::vector<std::uint8_t>& bytes,
                                                          const RecordLayout& layout) {
  // The division drops an incomplete record at the end, so each subspan below stays within the
  // bytes.
  const std::size_t count = bytes.size() / layout.recordSize;
  const std::span<std::uint8_t> all(bytes);
  for (std::size_t n = 1; n < count; ++n) {
    const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
    if (isDeleted(layout, record)) continue;
    for (std::size_t i = 0; i < layout.slots.size(); ++i) {
      const SlotOffsets s = layout.slots[i];
      if (decodeNamePointer(record[s.low], record[s.high]) == 0) {
        // Slots are numbered from 1 for the caller, and putPointer takes the 1 off again.
        return std::make_pair(n, static_cast<int>(i + 1));
      }
    }
  }
  return std::nullopt;
}

void putPointer(std::vector<std::uint8_t>& bytes, const RecordLayout& layout, std::size_t record,
                int slot, NamePointer pointer) {
  storeSlotPointer(
      std::span<std::uint8_t>(bytes).subspan(record * layout.recordSize, layout.recordSize),
      pointer, layout.slots[static_cast<std::size_t>(slot - 1)]);
}

constexpr std::array<std::pair<BadInput, std::string_view>, 10> kBadInputNames = {{
    {BadInput::kNone, "none"},
    {BadInput::kPartialNameRecord, "partial-name"},
    {BadInput::kPartialIndividualRecord, "partial-indiv"},
    {BadInput::kPartialMarriageRecord, "partial-marr"},
    {BadInput::kPointerAtEnd, "pointer-at-end"},
    {BadInput::kPointerPastEnd, "pointer-past-end"},
    {BadInput::kEmptyIndividuals, "empty-indiv"},
    {BadInput::kIndividualsHeaderOnly, "indiv-header-only"},
    {BadInput::kMarriagesHeaderOnly, "marr-header-only"},
    {BadInput::kTooManyNames, "too-many-names"},
}};

}  // namespace

void applyBadInput(BadInput bad, PafDataSet& set, Rng& rng) {
  // Counts the header as record 0, so this is also the number of the first record past the end.
  const std::size_t nameCount = set.names.size() / kNameRecordSize;
  const auto appendBytes = [&](std::vector<std::uint8_t>& bytes, std::size_t n) {
    // The tail comes from the generator, so the same seed and options give the same bytes.
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(rng.byte());
  };
  switch (bad) {
    case BadInput::kNone:
    case BadInput::kTooManyNames:  // made by the options
      return;
    case BadInput::kPartialNameRecord:
      appendBytes(set.names, 7);
      return;
    case BadInput::kPartialIndividualRecord:
      appendBytes(set.individuals, 40);
      return;
    case BadInput::kPartialMarriageRecord:
      appendBytes(set.marriages, 13);
      return;
    case BadInput::kPointerAtEnd: {
      const auto at = firstEmptySlot(set.individuals, kIndividualLayout);
      if (!at) throw std::invalid_argument("pointer-at-end needs an undeleted individual");
      // With 10 names the file has 11 records, 0 to 10, and the pointer stored is 11. The cast
      // keeps the value as long as there are fewer than 65535 names, which settledOptions demands
      // for this fault.
      putPointer(set.individuals, kIndividualLayout, at->first, at->second,
                 static_cast<NamePointer>(nameCount));
      return;
    }
    case BadInput::kPointerPastEnd: {
      // Marriages are tried first; individuals serve only when no undeleted marriage has an empty
      // slot, as when there are no marriages at all.
      if (const auto at = firstEmptySlot(set.marriages, kMarriageLayout)) {
        putPointer(set.marriages, kMarriageLayout, at->first, at->second, kStrayPointer);
      } else if (const auto in = firstEmptySlot(set.individuals, kIndividualLayout)) {
        putPointer(set.individuals, kIndividualLayout, in->first, in->second, kStrayPointer);
      } else {
        throw std::invalid_argument("pointer-past-end needs an undeleted record");
      }
      return;
    }
    case BadInput::kEmptyIndividuals:
      set.individuals.clear();
      return;
    case BadInput::kIndividualsHeaderOnly:
      // Shrinking keeps the front of the vector, so record 0 stays and all later records go.
      set.individuals.resize(kIndividualRecordSize);
      return;
    case BadInput::kMarriagesHeaderOnly:
      set.marriages.resize(kMarriageRecordSize);
      return;
  }
}

std::optional<BadInput> badInputNamed(std::string_view name) {
  for (const auto& [bad, text] : kBadInputNames) {
    if (text == name) return bad;
  }
  return std::nullopt;
}

std::string_view nameOf(BadInput bad) {
  for (const auto& [kind, text] : kBadInputNames) {
    if (kind == bad) return text;
  }
  // Reached only for a value that has no entry in the table.
  return "?";
}

const std::vector<BadInput>& allBadInputs() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<BadInput> all = [] {
    std::vector<BadInput> kinds;
    for (const auto& entry : kBadInputNames) {
      if (entry.first != BadInput::kNone) kinds.push_back(entry.first);
    }
    return kinds;
  }();
  return all;
}

}  // namespace treskavine::datamaker
