// Where the uses of every old name went, as the passes gather it: compact
// while they run, and moved into the change log's map of old names once
// they are over.
//
// A slot touches, of its old name, the count and last record of the records
// that use it (8 bytes: those of every name of a file fit in 512 KiB) and
// the new record its carried-over form went to (2 bytes); the first five
// records are written apart, only while there are fewer. As long as every
// use of a name was carried over unchanged, the records of that form are
// the name's own, and are not counted twice: they are counted apart from
// the first use that went elsewhere. The other forms of a name, the ones
// the edits made, are kept in one array by form number (the order forms
// were first met over the whole run), so that a pass never follows a
// pointer to a name's own list, and no form's text is made before the
// passes are over.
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

  // The new record that old name `old` goes to when carried over unchanged;
  // 0 until carriedOverTo() set it.
  NamePointer unchangedPointer(NamePointer old) const { return hot_[old].unchangedPointer; }
  // Old name `old`, as it is stored, goes to new record `pointer`: its form
  // for that record, found or made, becomes the one countUnchanged() counts in.
  // REQUIRES: pointer != 0, and unchangedPointer(old) == 0.
  void carriedOverTo(NamePointer old, NamePointer pointer);

  // Asks for what a use of old name `old` touches to be brought into the
  // cache, ahead of the use; any pointer, those past the file included (a
  // deleted record may hold one).
  void prefetch(NamePointer old) const {
    if (old < hot_.size()) __builtin_prefetch(hot_.data() + old);
  }

  // Each use of an old name is counted by one of the three below: the
  // record in hand, `record` as RecordRefs count it, uses `old` ...
  // ... carried over unchanged.
  // REQUIRES: unchangedPointer(old) != 0.
  void countUnchanged(NamePointer old, std::uint32_t record) {
    Hot& hot = hot_[old];
    add(hot.records, rest_[old].first, record);
    if (hot.apart) {
      Apart& apart = aparts_[apartOf(rest_[old])];
      add(apart.unchanged, apart.shown, record);
    }
  }
  // ... in `form`, which an edit made.
  // REQUIRES: `form` is a form of `old`.
  void countForm(NamePointer old, std::uint32_t form, std::uint32_t record) {
    const Form& f = forms_[form];
    if (isCarriedOver(f)) {
      countUnchanged(old, record);
      return;
    }
    countApart(old);
    add(hot_[old].records, rest_[old].first, record);
    edits_[f.index].records.add(record);
  }
  // ... at a level four that the USA removal emptied.
  void countEmptied(NamePointer old, std::uint32_t record) {
    countApart(old);
    add(hot_[old].records, rest_[old].first, record);
    if (emptied_.empty()) emptied_.resize(hot_.size());
    ++emptied_[old];
  }

  // The form of old name `old` that went into new record `pointer` as
  // `name`, the edits' result: found or made, as its form number.
  std::uint32_t editedForm(NamePointer old, NamePointer pointer, const NameText& name);

  // Forms made so far: the number the next one gets.
  std::size_t formCount() const { return forms_.size(); }

  // The records, emptied uses and forms of every old name into `names`,
  // which holds the names of the old file: the tallies' cells become the
  // map's, and the tallies are gone.
  void moveInto(OldNameMap& names) &&;

 private:
  static constexpr std::uint32_t kNoForm = ~0u;

  // A RecordRefs kept in two parts: the count and the last record met,
  // which every use touches, and the first five met, written only while
  // there are fewer than five.
  struct Count {
    std::uint32_t count = 0;
    std::uint32_t last = 0;
  };
  using Shown = std::array<std::uint32_t, RecordRefs::kShown>;
  static void add(Count& count, Shown& shown, std::uint32_t record) {
    RecordRefs::add(count.count, count.last, shown, record);
  }
  static RecordRefs recordRefs(const Count& count, const Shown& shown);

  // What every use of an old name touches: 12 bytes, so that those of
  // every name of a file take 768 KiB.
  struct Hot {
    Count records;                     // the records that use the name
    NamePointer unchangedPointer = 0;  // 0 until carriedOverTo()
    // Set at the first use that is not carried over unchanged: until then
    // the records of the carried-over form are `records` itself.
    bool apart = false;
  };
  static_assert(sizeof(Hot) == 12);

  // The rest of an old name's tally is the change log's cell for the name
  // (OldNameMap::takeCells), which it becomes once the passes are over:
  // `first` the first five records, `last` its form made last (kNoForm for
  // none; the others through Form::link) and, while the passes run,
  // `count` its index in aparts_ once Hot::apart.
  using Rest = RecordRefs;
  static std::uint32_t& apartOf(Rest& rest) { return rest.count; }
  static std::uint32_t apartOf(const Rest& rest) { return rest.count; }

  // The records of the form a name is carried over in, once they are
  // counted apart from the name's.
  struct Apart {
    Count unchanged;
    Shown shown;
  };

  // Before a use that the carried-over form does not count: the records
  // so far are all the form's.
  void countApart(NamePointer old) {
    Hot& hot = hot_[old];
    if (hot.apart) return;
    setApart(old, hot.records, rest_[old].first);
  }
  void setApart(NamePointer old, const Count& unchanged, const Shown& shown);
  // A form is the change log's cell for it (OldNameMap::takeCells), which
  // it becomes once the passes are over: its new record, `link` the form
  // of the same old name made before it (or kNoForm), and while the passes
  // run, `flags` whether it is the form its old name is carried over in
  // (its records are then the name's `unchanged`), `index` its index in
  // edits_ for a form that an edit made, else kNoForm: a form made by
  // carrying over has the old name's own text, made when the passes are
  // over.
  using Form = OldNameMap::FormCell;
  static bool isCarriedOver(const Form& form) { return form.flags != 0; }

  // A form that an edit made: its text as visibleStoredName gives it, held
  // in place, and its records until it is the form its old name is carried
  // over in.
  struct EditedForm {
    NameChars<kStoredNameLength> text;
    RecordRefs records;
  };
  static_assert(sizeof(EditedForm) == 48);

  // The form of `old` for new record `pointer`, kNoForm when there is none.
  std::uint32_t findForm(NamePointer old, NamePointer pointer) const;
  std::uint32_t addForm(NamePointer old, NamePointer pointer, std::uint32_t edit);

  // By old record number.
  std::vector<Hot> hot_;
  std::vector<Rest> rest_;
  std::vector<Apart> aparts_;
  std::vector<Form> forms_;        // by form number
  std::vector<EditedForm> edits_;  // by Form::edit
  // By old record number; empty until a use is emptied, which only the USA
  // removal does.
  std::vector<std::uint64_t> emptied_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_NAME_USES_H_
