/*
 * Picks the byte layout that goes with a record kind and tests a record's deletion byte, which
 * must lie inside the span.
 */
#include "paf/records.h"

#include <algorithm>
#include <cassert>

namespace treskavine {

const RecordLayout& layoutOf(RecordKind kind) {
  return kind == RecordKind::kIndividual ? kIndividualLayout : kMarriageLayout;
}

bool isDeleted(const RecordLayout& layout, std::span<const std::uint8_t> record) {
  return record[layout.deletionMark] == kDeletedMark;
}

}  // namespace treskavine
