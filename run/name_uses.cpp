#include "run/name_uses.h"

#include <algorithm>
#include <utility>

namespace treskavine {

std::string visibleName(std::string_view name) {
  const std::size_t end = name.find_last_not_of('\0');
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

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

RecordRefs NameUses::Refs::recordRefs() const {
  RecordRefs refs;
  refs.count = count;
  std::copy(first.begin(), first.end(), refs.first.begin());
  refs.last = last;
  return refs;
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
    const Refs& records = edits_[forms_[form].edit].records;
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

void NameUses::moveInto(NamePointer old, OldNameUse& use, const OldNameFile& oldNames) {
  const Rest& rest = rest_[old];
  use.records = recordRefs(hot_[old].records, rest.records);
  if (!emptied_.empty()) use.emptied = emptied_[old];
  if (hot_[old].carriedOverOnly) {
    use.forms.push_back({hot_[old].unchangedPointer, visibleStoredName(oldNames.readNameText(old)),
                         rest.lastForm, unchangedRefs(old)});
    return;
  }
  for (std::uint32_t f = rest.lastForm; f != kNoForm; f = forms_[f].earlier) {
    const Form& form = forms_[f];
    std::string text = form.edit == kNoForm ? visibleStoredName(oldNames.readNameText(old))
                                            : std::move(edits_[form.edit].text);
    const RecordRefs records =
        form.isCarriedOver ? unchangedRefs(old) : edits_[form.edit].records.recordRefs();
    use.forms.push_back({form.newRecord, std::move(text), f, records});
  }
  std::reverse(use.forms.begin(), use.forms.end());
}

}  // namespace treskavine
