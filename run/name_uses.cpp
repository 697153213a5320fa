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
  rest_.resize(reached);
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
  for (std::uint32_t f = rest_[old].lastForm; f != kNoForm; f = forms_[f].earlier) {
    if (forms_[f].newRecord == pointer) return f;
  }
  return kNoForm;
}

std::uint32_t NameUses::addForm(NamePointer old, NamePointer pointer, std::uint32_t edit) {
  const auto number = static_cast<std::uint32_t>(forms_.size());
  Rest& rest = rest_[old];
  forms_.push_back({pointer, false, rest.lastForm, edit});
  rest.lastForm = number;
  hot_[old].carriedOverOnly = false;
  return number;
}

void NameUses::setApart(NamePointer old, const Count& unchanged, const Shown& shown) {
  Rest& rest = rest_[old];
  if (!hot_[old].apart) {
    hot_[old].apart = true;
    rest.apart = static_cast<std::uint32_t>(aparts_.size());
    aparts_.emplace_back();
  }
  aparts_[rest.apart] = {unchanged, shown};
}

void NameUses::carriedOverTo(NamePointer old, NamePointer pointer) {
  Rest& rest = rest_[old];
  std::uint32_t form = findForm(old, pointer);
  if (form == kNoForm) {
    const bool first = rest.lastForm == kNoForm;
    form = addForm(old, pointer, kNoForm);
    hot_[old].carriedOverOnly = first;
  } else {
    // An edit met earlier went to the same record: its records so far are
    // the form's.
    const RecordRefs& records = edits_[forms_[form].edit].records;
    setApart(old, {records.count, records.last}, records.first);
  }
  forms_[form].isCarriedOver = true;
  hot_[old].unchangedPointer = pointer;
}

std::uint32_t NameUses::editedForm(NamePointer old, NamePointer pointer, const NameText& name) {
  const std::uint32_t form = findForm(old, pointer);
  if (form != kNoForm) return form;
  edits_.push_back({visibleStoredName(name), {}});
  return addForm(old, pointer, static_cast<std::uint32_t>(edits_.size() - 1));
}

void NameUses::moveInto(NamePointer old, OldNameMap& names) {
  const Rest& rest = rest_[old];
  names.setUses(recordRefs(hot_[old].records, rest.records), emptied_.empty() ? 0 : emptied_[old]);
  // A form made by carrying over has the old name's own text, as the
  // passes read it.
  const std::string_view ownText = names.read(old);
  if (hot_[old].carriedOverOnly) {
    names.addForm(hot_[old].unchangedPointer, ownText, rest.lastForm, unchangedRefs(old));
    return;
  }
  // The forms are linked from the last made back: in the order first met
  // from the end of the list.
  formsOfName_.clear();
  for (std::uint32_t f = rest.lastForm; f != kNoForm; f = forms_[f].earlier) {
    formsOfName_.push_back(f);
  }
  for (auto f = formsOfName_.rbegin(); f != formsOfName_.rend(); ++f) {
    const Form& form = forms_[*f];
    names.addForm(form.newRecord, form.edit == kNoForm ? ownText : edits_[form.edit].text, *f,
                  form.isCarriedOver ? unchangedRefs(old) : edits_[form.edit].records);
  }
}

}  // namespace treskavine
