// Where the uses of every old name went, as the passes gather it: compact
// while they run, and moved into the change log's OldNameUse entries once
// they are over.
//
// A slot that carries its name over unchanged touches only the line of its
// old name: the records that use the name, the records of the form it is
// carried over in, and the new record that form went to, one 64-byte line
// by old record number. The other forms of a name, the ones the edits made,
// are kept in one array by form number (the order forms were first met over
// the whole run), so that a pass never follows a pointer to a name's own
// list, and no form's text is made before the passes are over.
#ifndef TRESKAVINE_RUN_NAME_USES_H_
#define TRESKAVINE_RUN_NAME_USES_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "run/change_log.h"

namespace treskavine {

// A name without its trailing NULs, as the change report shows it.
std::string visibleName(std::string_view name);
// The 16 characters that a new record stores of `name`, without trailing NULs.
std::string visibleStoredName(const NameText& name);

class NameUses {
 public:
  // A tally for the old names that a pointer reaches: records 1 to
  // min(oldNameCount, 65536) - 1.
  explicit NameUses(std::size_t oldNameCount);

  // The record in hand, `record` as RecordRefs count it, uses old name `old`.
  void countRecord(NamePointer old, std::uint32_t record) { lines_[old].records.add(record); }

  // The new record that old name `old` goes to when carried over unchanged;
  // 0 until carriedOverTo() set it.
  NamePointer unchangedPointer(NamePointer old) const { return lines_[old].unchangedPointer; }
  // Old name `old`, as it is stored, goes to new record `pointer`: its form
  // for that record, found or made, becomes the one countUnchanged() counts in.
  // REQUIRES: pointer != 0, and unchangedPointer(old) == 0.
  void carriedOverTo(NamePointer old, NamePointer pointer);
  // REQUIRES: unchangedPointer(old) != 0.
  void countUnchanged(NamePointer old, std::uint32_t record) { lines_[old].unchanged.add(record); }

  // The form of old name `old` that went into new record `pointer` as
  // `name`, the edits' result: found or made, as its form number.
  std::uint32_t editedForm(NamePointer old, NamePointer pointer, const NameText& name);
  // REQUIRES: `form` is a form of `old`.
  void countForm(NamePointer old, std::uint32_t form, std::uint32_t record) {
    Form& f = forms_[form];
    (f.inLine ? lines_[old].unchanged : f.records).add(record);
  }

  // A use of `old` whose level four the USA removal emptied.
  void countEmptied(NamePointer old) {
    if (emptied_.empty()) emptied_.resize(lines_.size());
    ++emptied_[old];
  }

  // Forms made so far: the number the next one gets.
  std::size_t formCount() const { return forms_.size(); }

  // The records, forms (in the order first met) and emptied uses of old
  // name `old` into `use`.
  // REQUIRES: `oldNames` is the file the passes read; `old` is reached.
  void moveInto(NamePointer old, OldNameUse& use, const OldNameFile& oldNames);

 private:
  static constexpr std::uint32_t kNoForm = ~0u;

  // RecordRefs in 28 bytes. A count fits in 32 bits: a record counts once,
  // and RecordRefs tells the records of each file apart by 31 bits.
  struct Refs {
    std::uint32_t count = 0;
    std::array<std::uint32_t, RecordRefs::kShown> first{};
    std::uint32_t last = 0;

    void add(std::uint32_t record) {
      if (count != 0 && last == record) return;
      if (count < RecordRefs::kShown) first[count] = record;
      ++count;
      last = record;
    }
    RecordRefs recordRefs() const;
  };

  // All that a slot carried over unchanged touches, and the way to the
  // other forms of the name: 28 + 28 + 2 + 1 + 1 + 4 bytes.
  struct alignas(64) Line {
    Refs records;                      // every record that uses the old name
    Refs unchanged;                    // the records of the form it is carried over in
    NamePointer unchangedPointer = 0;  // the new record of that form
    // The name's one form is the one it is carried over in (lastForm), as
    // for most names: moveInto needs no more than the line.
    bool carriedOverOnly = false;
    std::uint8_t unused = 0;
    std::uint32_t lastForm = kNoForm;  // its forms, through Form::earlier
  };
  static_assert(sizeof(Line) == 64);

  struct Form {
    NamePointer newRecord;
    // Its records are those of the line of its old name (it is the form the
    // name is carried over in), not `records`.
    bool inLine;
    std::uint32_t earlier;  // the form of the same old name made before it, or kNoForm
    // The index of its text in texts_, or kNoForm for a form made by carrying
    // over, whose text is the old name's own and is made when the passes are over.
    std::uint32_t text;
    Refs records;
  };

  // The form of `old` for new record `pointer`, kNoForm when there is none.
  std::uint32_t findForm(NamePointer old, NamePointer pointer) const;
  std::uint32_t addForm(NamePointer old, NamePointer pointer, std::uint32_t text);

  std::vector<Line> lines_;         // by old record number
  std::vector<Form> forms_;         // by form number
  std::vector<std::string> texts_;  // of the forms the edits made, as visibleStoredName gives it
  // By old record number; empty until a use is emptied, which only the USA
  // removal does.
  std::vector<std::size_t> emptied_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_NAME_USES_H_
