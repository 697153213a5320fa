#include "run/name_uses.h"

#include <algorithm>
#include <utility>

namespace treskavine {

std::string visibleName(std::string_view name) { return std::string(withoutTrailingNuls(name)); }

std::string visibleStoredName(const NameText& name) {
  const StoredName stored = storedNameOf(name);
  return visibleName(std::string_view(stored.data(), stored.size()));
}

NameUses::NameUses(std::size_t oldNameCount) {
  const std::size_t reached = std::min<std::size_t>(oldNameCount, std::size_t{kMaxNamePointer} + 1);
  hot_.resize(reached);
  rest_.resize(reached, Rest{0, {}, kNoForm});
  // Most names are carried over in one form: room for those, reserved
  // only, so that no form is copied as the array grows.
  forms_.reserve(reached);
}

RecordRefs NameUses::recordRefs(const Count& count, const Shown& shown) {
  RecordRefs refs;
  refs.count = count.count;
  std::copy(shown.begin(), shown.end(), refs.first.begin());
  refs.last = count.last;
  return refs;
}

std::uint32_t NameUses::findForm(NamePointer old, NamePointer pointer) const {
  for (std::uint32_t f = rest_[old].last; f != kNoForm; f = forms_[f].link) {
    if (forms_[f].newRecord == pointer) return f;
  }
  return kNoForm;
}

std::uint32_t NameUses::addForm(NamePointer old, NamePointer pointer, std::uint32_t edit) {
  const auto number = static_cast<std::uint32_t>(forms_.size());
  Rest& rest = rest_[old];
  forms_.push_back({pointer, 0, rest.last, edit});
  rest.last = number;
  return number;
}

void NameUses::setApart(NamePointer old, const Count& unchanged, const Shown& shown) {
  Rest& rest = rest_[old];
  if (!hot_[old].apart) {
    hot_[old].apart = true;
    apartOf(rest) = static_cast<std::uint32_t>(aparts_.size());
    aparts_.emplace_back();
  }
  aparts_[apartOf(rest)] = {unchanged, shown};
}

void NameUses::carriedOverTo(NamePointer old, NamePointer pointer) {
  std::uint32_t form = findForm(old, pointer);
  if (form == kNoForm) {
    form = addForm(old, pointer, kNoForm);
  } else {
    // An edit met earlier went to the same record: its records so far are
    // the form's.
    const RecordRefs& records = edits_[forms_[form].index].records;
    setApart(old, {records.count, records.last}, records.first);
  }
  forms_[form].flags = 1;
  hot_[old].unchangedPointer = pointer;
}

std::uint32_t NameUses::editedForm(NamePointer old, NamePointer pointer, const NameText& name) {
  const std::uint32_t form = findForm(old, pointer);
  if (form != kNoForm) return form;
  const StoredName stored = storedNameOf(name);
  edits_.push_back(
      {NameChars<kStoredNameLength>(std::string_view(stored.data(), stored.size())), {}});
  return addForm(old, pointer, static_cast<std::uint32_t>(edits_.size() - 1));
}

void NameUses::moveInto(OldNameMap& names) && {
  const std::size_t reached = hot_.size();
  names.takeCells(std::move(rest_), std::move(forms_), std::move(emptied_));
  // The forms lie in the order first met, not by name: those of a name
  // some way on are fetched while this one is done.
  constexpr std::size_t kAhead = 16;
  std::vector<std::uint32_t> formsOfName;
  for (std::size_t p = 1; p < reached; ++p) {
    if (p + kAhead < reached) {
      const std::uint32_t ahead = names.nameCell(p + kAhead).last;
      if (ahead != kNoForm) __builtin_prefetch(&names.formCell(ahead));
    }
    const RecordRefs& cell = names.nameCell(p);
    const Hot& hot = hot_[p];
    const std::uint32_t last = cell.last;
    // The records of the form the name is carried over in, before the
    // cell becomes the map's.
    const RecordRefs unchanged =
        hot.apart ? recordRefs(aparts_[apartOf(cell)].unchanged, aparts_[apartOf(cell)].shown)
                  : recordRefs(hot.records, cell.first);
    names.finishName(p, hot.records.count);
    if (last == kNoForm) continue;
    // The forms are linked from the last made back: in the order first met
    // from the end of the list.
    formsOfName.clear();
    for (std::uint32_t f = last; f != kNoForm; f = names.formCell(f).link) formsOfName.push_back(f);
    // A form made by carrying over has the old name's own text, as the
    // passes read it.
    const std::string_view ownText = names.read(p);
    for (auto f = formsOfName.rbegin(); f != formsOfName.rend(); ++f) {
      const Form& form = names.formCell(*f);
      const std::uint32_t edit = form.index;
      names.finishForm(p, *f, edit == kNoForm ? ownText : edits_[edit].text.text(),
                       isCarriedOver(form) ? unchanged : edits_[edit].records);
    }
  }
  // The tallies go before the forms are put in their places, which takes
  // room for a second array of them.
  // (Assigning {} would keep their room: it is the assignment of an empty
  // list.)
  hot_ = std::vector<Hot>();
  aparts_ = std::vector<Apart>();
  edits_ = std::vector<EditedForm>();
  names.placeForms();
}

}  // namespace treskavine
