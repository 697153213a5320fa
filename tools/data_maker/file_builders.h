// Building the files of a data set: the name file as a search tree, the record
// files with their unnamed bytes from the seed, ALPHA.DAT, and the summary
// counted from the bytes.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_FILE_BUILDERS_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_FILE_BUILDERS_H_

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "paf/records.h"
#include "tools/data_maker/name_field.h"
#include "tools/data_maker/random.h"
#include "tools/data_maker/record_plans.h"
#include "tools/paf_data_maker.h"

namespace treskavine::datamaker {

// The name file: records in the order added, linked as a search tree by
// checkKeyOf, equal keys on the greater side. A new record hangs below the
// later-added of its two in-order neighbours, exactly where a walk from the
// root would put it, without walking a tree that may be a chain.
class NameFileBuilder {
 public:
  // The record of exactly these bytes, added when new.
  NamePointer intern(const NameField& field) {
    const auto [at, added] = byField_.emplace(field, 0);
    if (added) at->second = add(field);
    return at->second;
  }

  // REQUIRES: recordCount() < 65535.
  NamePointer add(const NameField& field) {
    const auto number = static_cast<NamePointer>(fields_.size() + 1);
    fields_.push_back(field);
    links_.push_back({0, 0});
    const Position position{checkKeyOf(field), number};
    const auto successor = ordered_.lower_bound(position);
    if (!ordered_.empty()) {
      if (successor == ordered_.begin()) {
        links_[successor->number - 1].less = number;
      } else {
        const auto predecessor = std::prev(successor);
        if (successor == ordered_.end() || predecessor->number > successor->number) {
          links_[predecessor->number - 1].greater = number;
        } else {
          links_[successor->number - 1].less = number;
        }
      }
    }
    ordered_.insert(successor, position);
    return number;
  }

  std::size_t recordCount() const { return fields_.size(); }

  // The record numbers in key order.
  std::vector<NamePointer> inKeyOrder() const {
    std::vector<NamePointer> numbers;
    numbers.reserve(ordered_.size());
    for (const Position& p : ordered_) numbers.push_back(p.number);
    return numbers;
  }

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> bytes((fields_.size() + 1) * kNameRecordSize, ' ');
    const NameRecord header = finalNameFileHeader(fields_.size() + 1);
    std::copy(header.begin(), header.end(), bytes.begin());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      std::uint8_t* record = bytes.data() + (i + 1) * kNameRecordSize;
      encodeLe16(record + kLessLinkOffset, links_[i].less);
      std::memcpy(record + kNameOffset, fields_[i].data(), kNameFieldLength);
      encodeLe16(record + kGreaterLinkOffset, links_[i].greater);
    }
    return bytes;
  }

 private:
  struct Links {
    NamePointer less, greater;
  };
  struct Position {
    NameField key;
    NamePointer number;
    bool operator<(const Position& other) const {
      return key != other.key ? key < other.key : number < other.number;
    }
  };

  std::vector<NameField> fields_;
  std::vector<Links> links_;
  std::set<Position> ordered_;
  std::map<NameField, NamePointer> byField_;
};

// A record file: record 0 and every byte outside the slots and the
// deletionMark filled from the seed.
class RecordFileBuilder {
 public:
  RecordFileBuilder(const RecordLayout& layout, std::size_t records, Rng& rng)
      : layout_(layout), bytes_((records + 1) * layout.recordSize) {
    for (std::uint8_t& b : bytes_) b = rng.byte();
    for (std::size_t n = 1; n <= records; ++n) {
      auto r = record(n);
      r[layout.deletionMark] = ' ';
      for (const SlotOffsets& s : layout.slots) storeSlotPointer(r, 0, s);
    }
  }

  std::span<std::uint8_t> record(std::size_t n) {
    return std::span<std::uint8_t>(bytes_).subspan(n * layout_.recordSize, layout_.recordSize);
  }
  void setMark(std::size_t n, char mark) {
    record(n)[layout_.deletionMark] = static_cast<std::uint8_t>(mark);
  }
  // `slot` counts from 1.
  void setSlot(std::size_t n, int slot, NamePointer pointer) {
    storeSlotPointer(record(n), pointer, layout_.slots[static_cast<std::size_t>(slot - 1)]);
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  const RecordLayout& layout_;
  std::vector<std::uint8_t> bytes_;
};

// Writes `plans` into the records from `first` on, with the record numbers
// of their names.
void writePlans(const std::vector<RecordPlan>& plans, std::size_t first,
                const std::map<NameField, NamePointer>& numbers, RecordFileBuilder& file);

// ALPHA.DAT, PAF's index: here a stand-in, the name record numbers in key
// order, two bytes each. The program only deletes it.
std::vector<std::uint8_t> alphaIndex(const NameFileBuilder& names);

DataSetSummary summarise(const PafDataSet& set);

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_FILE_BUILDERS_H_
