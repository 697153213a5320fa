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

#include "paf/name_file.h"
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
// each a new record it went into. It is built in the cells that the tallies
// of the passes (NameUses) filled, taken over whole, and over the old names
// as OldNameFile decoded them: a name's records and the end of its forms
// are one cell by record, the forms of every name one cell each in one
// array by name, a form's text and records kept apart only where they
// differ from its old name's (one form that took every use of its name
// shares them).
class OldNameMap {
 public:
  static constexpr std::uint32_t kNoForm = ~0u;

  // One form of an old name; its text and records stay valid while the map
  // lives and is not built further.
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

  // The cell of one form: 12 bytes. While the tallies fill it, by form
  // number (the order first met), `link` is the form of the same old name
  // met before it (kNoForm for none), and `flags` and `index` are theirs;
  // in the map, by name, `link` is its form number, `index` what of it lies
  // apart.
  struct FormCell {
    NamePointer newRecord = 0;
    std::uint8_t flags = 0;
    std::uint32_t link = kNoForm;
    std::uint32_t index = kNoForm;
  };
  static_assert(sizeof(FormCell) == 12);

  // A map of the header record alone.
  OldNameMap();
  // The names of every record of the old file, with no uses and no forms.
  explicit OldNameMap(OldNameTexts texts);

  // Building. Takes the cells of the names, one a record as far as records
  // have uses (`first` the first five records that use the name, `last` its
  // form met last or kNoForm, `count` the builder's; record 0 has no form),
  // the cells of the forms, by form number, and the uses of each name that
  // the USA removal emptied, by record (empty when none was).
  void takeCells(std::vector<RecordRefs> names, std::vector<FormCell> forms,
                 std::vector<std::uint64_t> emptied);
  // The cells as the builder left them, until it finishes them.
  RecordRefs& nameCell(std::size_t record) { return names_[record]; }
  FormCell& formCell(std::uint32_t form) { return forms_[form]; }
  // Finishes the cell of record `record`: `count` records use it. Then each
  // of its forms is finished, in the order first met (finishForm).
  // REQUIRES: every record of the cells taken is finished once, in
  // ascending order from 1; the builder has read what it needs of the
  // record's cell.
  void finishName(std::size_t record, std::uint32_t count);
  // Form `form` of the record finished last is the name `text` (the edits'
  // result, with or without trailing NULs) and is used by `records`.
  // REQUIRES: the builder has read what it needs of the form's cell.
  void finishForm(std::size_t record, std::uint32_t form, std::string_view text,
                  const RecordRefs& records);
  // After the last record is finished: each form's cell goes to its place
  // among its name's.
  void placeForms();
  // A form of record `record` that the run puts in itself: it goes to new
  // record `newRecord`, as the next form number, with no records and the
  // name's own text.
  // REQUIRES: the forms are placed; the record has no form, and is above
  // the records of the forms joined before.
  void joinForm(std::size_t record, std::uint32_t newRecord);

  // Records, the header included.
  std::size_t size() const { return std::max<std::size_t>(texts_.recordCount(), 1); }
  // The whole name field as stored, without trailing NULs.
  std::string_view stored(std::size_t record) const {
    if (record < texts_.stored.size() && !texts_.cutShort[record]) return read(record);
    return storedApart(record);
  }
  // As the rules read it (at most 16 characters): the stored name unless
  // that was cut short.
  std::string_view read(std::size_t record) const {
    if (record >= texts_.stored.size()) return storedApart(record);
    const StoredName& name = texts_.stored[record];
    return {name.data(), storedNameLength(name)};
  }
  // Every record that uses it (its `last` is the map's own, not a record).
  const RecordRefs& records(std::size_t record) const {
    return record < names_.size() ? names_[record] : kNoRecords;
  }
  // Its uses whose level four the USA removal emptied.
  std::uint64_t emptied(std::size_t record) const {
    return record < emptied_.size() ? emptied_[record] : 0;
  }
  // Its forms, in the order first met: an old name that no undeleted record
  // uses has none, unless it is a name the run puts in itself ("NAME", "USA"
  // with '5'), which it joins.
  std::size_t formCount(std::size_t record) const {
    if (record >= names_.size()) return 0;
    const std::size_t count = names_[record].last - formsBegin(record);
    return count != 0 || joined_.empty() ? count : (joinedTo(record) != nullptr ? 1 : 0);
  }
  // REQUIRES: i < formCount(record).
  Form form(std::size_t record, std::size_t i) const {
    const std::size_t begin = formsBegin(record);
    const FormCell& entry =
        begin != names_[record].last ? forms_[begin + i] : joinedTo(record)->form;
    const Apart apart = entry.index == kNoForm ? Apart{} : aparts_[entry.index];
    return {entry.newRecord, apart.text == kNoForm ? read(record) : formTexts_[apart.text].text(),
            entry.link, apart.records == kNoForm ? &names_[record] : &formRecords_[apart.records]};
  }

 private:
  // What of a form differs from its old name's, as indexes into
  // formTexts_ and formRecords_ (kNoForm: its old name's).
  struct Apart {
    std::uint32_t text = kNoForm;
    std::uint32_t records = kNoForm;
  };
  // A form joinForm() made: its record has no other.
  struct Joined {
    std::size_t record;
    FormCell form;
  };
  static inline const RecordRefs kNoRecords{};

  // A name's forms end at its cell's `last`, once built.
  std::size_t formsBegin(std::size_t record) const {
    return record == 0 ? 0 : names_[record - 1].last;
  }
  const Joined* joinedTo(std::size_t record) const;
  // The stored text of a name cut short or past the reach of a pointer.
  std::string_view storedApart(std::size_t record) const;

  OldNameTexts texts_;
  std::vector<RecordRefs> names_;  // `last`: the end of its forms
  std::vector<FormCell> forms_;    // those of the passes, by name
  std::vector<Joined> joined_;     // by ascending record
  std::vector<Apart> aparts_;      // by FormCell::index
  std::vector<NameChars<kStoredNameLength>> formTexts_;
  std::vector<RecordRefs> formRecords_;
  // By record; empty until a use is emptied, which only the USA removal does.
  std::vector<std::uint64_t> emptied_;
  std::uint32_t placed_ = 0;  // forms given a place so far, while building
};

// The records of the new name file, viewed in its bytes, which outlive the
// view (RebuildResult keeps both, and views its own bytes again when it is
// moved or copied).
class NewNameList {
 public:
  // The stored spelling of one record, without trailing NULs.
  struct Name {
    std::string_view chars;
    std::string_view text() const { return chars; }
  };

  NewNameList() = default;
  explicit NewNameList(std::span<const std::uint8_t> file) : file_(file) {}

  // Records, the header included (entry 0 unused).
  std::size_t size() const { return file_.size() / kNameRecordSize; }
  // REQUIRES: record < size().
  Name operator[](std::size_t record) const {
    return {withoutTrailingNuls(storedNameIn(file_, record))};
  }

 private:
  std::span<const std::uint8_t> file_;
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
  NewNameList newNames;
  // Records 1 ("NAME") and, with '5', 2 ("USA"), which the run puts in itself.
  std::size_t seededNames = 1;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_LOG_H_
