// What a run changed, gathered by the passes: the figures, where every old
// name record went (the new records its uses became), every distinct edit of
// a name and the level-four pointers set or emptied. The change report is
// written from it, and only from it.
#ifndef TRESKAVINE_RUN_CHANGE_LOG_H_
#define TRESKAVINE_RUN_CHANGE_LOG_H_

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "paf/records.h"

namespace treskavine {

// The edit that changed a name.
enum class EditKind { kCountyTerm, kStateName, kPostalCode };

// The places whose level four the USA edits change, one count for each
// PlaceEvent.
inline constexpr std::size_t kUsaPlaceCount = kRecordPlaces.size();

// A record of either data file: an individual's RIN, or a marriage's MRIN
// with this bit set.
inline constexpr std::uint32_t kMarriageRecordBit = 1u << 31;

// The records where something applies: how many, and the first five met.
// The passes meet individuals by ascending RIN, then marriages by ascending
// MRIN, so the first five are the lowest.
// A count fits in 32 bits: a record counts once, and a record number has
// 31 bits.
struct RecordRefs {
  static constexpr std::size_t kShown = 5;
  std::uint32_t count = 0;
  std::array<std::uint32_t, kShown> first{};
  std::uint32_t last = 0;

  // Counts `record` once however many of its places it applies to.
  void add(std::uint32_t record) { add(count, last, first, record); }
  // The same for records kept in parts apart from each other.
  static void add(std::uint32_t& count, std::uint32_t& last,
                  std::array<std::uint32_t, kShown>& first, std::uint32_t record) {
    if (count != 0 && last == record) return;
    if (count < kShown) first[count] = record;
    ++count;
    last = record;
  }
  // The first records met, up to five.
  std::span<const std::uint32_t> shown() const {
    return std::span(first).first(std::min<std::size_t>(count, kShown));
  }
  friend bool operator==(const RecordRefs&, const RecordRefs&) = default;
};

struct NameEdit {
  EditKind kind;
  std::string before;  // as the rules read it, without trailing NULs
  std::string after;   // what the edit made of it, as a record stores it
  // The spelling the new file keeps when it differs from `after` (the
  // record was made earlier for a spelling that differs in letter case).
  std::string kept;
  friend bool operator<(const NameEdit& a, const NameEdit& b) {
    return std::tie(a.kind, a.before, a.after, a.kept) <
           std::tie(b.kind, b.before, b.after, b.kept);
  }
};

// `name` without its trailing NULs, as the change report shows a name.
inline std::string_view withoutTrailingNuls(std::string_view name) {
  std::size_t size = name.size();
  while (size != 0 && name[size - 1] == '\0') --size;
  return name.substr(0, size);
}

// A name held in place, as the change log keeps it: at most N characters
// and their number.
template <std::size_t N>
class NameChars {
 public:
  NameChars() = default;
  // `name` without its trailing NULs.
  // REQUIRES: that is at most N characters.
  explicit NameChars(std::string_view name) {
    const std::string_view text = withoutTrailingNuls(name);
    assert(text.size() <= N);
    size_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    // A whole name field is copied at its fixed size, NULs and all.
    if (name.size() >= N) {
      std::memcpy(chars_.data(), name.data(), N);
    } else {
      std::copy_n(text.data(), size_, chars_.data());
    }
  }

  std::string_view text() const { return {chars_.data(), size_}; }

 private:
  static_assert(N <= 255);
  std::array<char, N> chars_{};
  std::uint8_t size_ = 0;
};

// Where every record of the old NAME2.DAT went (record 0, the header,
// unused): its name, the records that use it, and the forms its uses took,
// each a new record it went into. Names, forms and records lie in flat
// arrays, with no heap block of their own: the forms of every name in one
// array, a form's text and records kept apart only where they differ from
// its old name's (one form that took every use of its name shares them).
class OldNameMap {
 public:
  // One form of an old name; its text and records stay valid while the map
  // is not added to.
  struct Form {
    std::uint32_t newRecord;
    // The name it was looked up with, as a record stores it (the edits'
    // result).
    std::string_view text;
    // When it was first met, counted over the whole run; a new record's
    // earliest form is the one that made it.
    std::uint32_t order;
    const RecordRefs* records;
  };

  OldNameMap();

  // Building, one record after another from record 1:
  // the next record, by its name field as stored and as the rules read it
  // (each with or without trailing NULs).
  // REQUIRES: `read` is `stored`, or at most 16 characters long.
  void add(std::string_view stored, std::string_view read);
  // The next record, by a name field that reads as it is stored.
  void add(std::string_view name);
  // The records that use the record added last, and its uses whose level
  // four the USA removal emptied.
  void setUses(const RecordRefs& records, std::uint64_t emptied);
  // A form of the record added last, after the ones met before it.
  // REQUIRES: setUses() was called for that record.
  void addForm(std::uint32_t newRecord, std::string_view text, std::uint32_t order,
               const RecordRefs& records);
  // Room for `records` records and `forms` forms in all.
  void reserve(std::size_t records, std::size_t forms);

  // Records, the header included.
  std::size_t size() const { return names_.size(); }
  // The whole name field as stored, without trailing NULs.
  std::string_view stored(std::size_t record) const { return names_[record].stored.text(); }
  // As the rules read it (at most 16 characters): the stored name unless
  // that was cut short.
  std::string_view read(std::size_t record) const {
    return names_[record].readDiffers ? readApart(record) : stored(record);
  }
  // Every record that uses it.
  const RecordRefs& records(std::size_t record) const { return names_[record].records; }
  // Its uses whose level four the USA removal emptied.
  std::uint64_t emptied(std::size_t record) const {
    return record < emptied_.size() ? emptied_[record] : 0;
  }
  // Its forms, in the order first met: an old name that no undeleted record
  // uses has none, unless it is a name the run puts in itself ("NAME", "USA"
  // with '5'), which it joins.
  std::size_t formCount(std::size_t record) const {
    return names_[record].formsEnd - formsBegin(record);
  }
  // REQUIRES: i < formCount(record).
  Form form(std::size_t record, std::size_t i) const {
    const FormEntry& entry = forms_[formsBegin(record) + i];
    return {entry.newRecord, entry.text == kOwn ? read(record) : texts_[entry.text].text(),
            entry.order,
            entry.records == kOwn ? &names_[record].records : &formRecords_[entry.records]};
  }

 private:
  static constexpr std::uint32_t kOwn = ~0u;

  // 17 + 1 + 1 + 1 (padding) + 4 + 28 bytes.
  struct Name {
    NameChars<kNameFieldLength> stored;
    bool readDiffers = false;  // its read text is in reads_
    std::uint32_t formsEnd = 0;
    RecordRefs records;
  };
  static_assert(sizeof(Name) == 52);
  // 4 + 4 + 4 + 4 bytes.
  struct FormEntry {
    std::uint32_t newRecord;
    std::uint32_t order;
    std::uint32_t text;     // an index into texts_, or kOwn: its old name's read text
    std::uint32_t records;  // an index into formRecords_, or kOwn: its old name's
  };
  static_assert(sizeof(FormEntry) == 16);
  struct Read {
    std::uint32_t record;
    NameChars<kStoredNameLength> text;
  };

  std::string_view readApart(std::size_t record) const;
  std::size_t formsBegin(std::size_t record) const {
    return record == 0 ? 0 : names_[record - 1].formsEnd;
  }

  std::vector<Name> names_;
  std::vector<FormEntry> forms_;
  std::vector<NameChars<kStoredNameLength>> texts_;
  std::vector<RecordRefs> formRecords_;
  std::vector<Read> reads_;  // by ascending record
  // By record; empty until a use is emptied, which only the USA removal does.
  std::vector<std::uint64_t> emptied_;
};

struct ChangeLog {
  std::size_t individualsProcessed = 0;
  std::size_t individualsDeleted = 0;
  std::size_t marriagesProcessed = 0;
  std::size_t marriagesDeleted = 0;
  // Each distinct edit with the records where it changed a name.
  std::map<NameEdit, RecordRefs> edits;
  std::array<std::size_t, kUsaPlaceCount> usaSet{};
  std::array<std::size_t, kUsaPlaceCount> usaEmptied{};
  OldNameMap oldNames;
  // The stored spelling of each record of the new name file (entry 0 unused).
  std::vector<NameChars<kStoredNameLength>> newNames;
  // Records 1 ("NAME") and, with '5', 2 ("USA"), which the run puts in itself.
  std::size_t seededNames = 1;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_LOG_H_
