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
  lines_.resize(reached);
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

std::uint32_t NameUses::findForm(NamePointer old, NamePointer pointer) const {
  for (std::uint32_t f = lines_[old].lastForm; f != kNoForm; f = forms_[f].earlier) {
    if (forms_[f].newRecord == pointer) return f;
  }
  return kNoForm;
}

std::uint32_t NameUses::addForm(NamePointer old, NamePointer pointer, std::uint32_t text) {
  const auto number = static_cast<std::uint32_t>(forms_.size());
  Line& line = lines_[old];
  forms_.push_back({pointer, false, line.lastForm, text, {}});
  line.lastForm = number;
  line.carriedOverOnly = false;
  return number;
}

void NameUses::carriedOverTo(NamePointer old, NamePointer pointer) {
  Line& line = lines_[old];
  std::uint32_t form = findForm(old, pointer);
  if (form == kNoForm) {
    const bool first = line.lastForm == kNoForm;
    form = addForm(old, pointer, kNoForm);
    line.carriedOverOnly = first;
  } else {
    // An edit met earlier went to the same record: its records so far are
    // the form's.
    line.unchanged = forms_[form].records;
  }
  forms_[form].inLine = true;
  line.unchangedPointer = pointer;
}

std::uint32_t NameUses::editedForm(NamePointer old, NamePointer pointer, const NameText& name) {
  const std::uint32_t form = findForm(old, pointer);
  if (form != kNoForm) return form;
  texts_.push_back(visibleStoredName(name));
  return addForm(old, pointer, static_cast<std::uint32_t>(texts_.size() - 1));
}

void NameUses::moveInto(NamePointer old, OldNameUse& use, const OldNameFile& oldNames) {
  const Line& line = lines_[old];
  use.records = line.records.recordRefs();
  if (!emptied_.empty()) use.emptied = emptied_[old];
  if (line.carriedOverOnly) {
    use.forms.push_back({line.unchangedPointer, visibleStoredName(oldNames.readNameText(old)),
                         line.lastForm, line.unchanged.recordRefs()});
    return;
  }
  for (std::uint32_t f = line.lastForm; f != kNoForm; f = forms_[f].earlier) {
    const Form& form = forms_[f];
    std::string text = form.text == kNoForm ? visibleStoredName(oldNames.readNameText(old))
                                            : std::move(texts_[form.text]);
    const Refs& records = form.inLine ? line.unchanged : form.records;
    use.forms.push_back({form.newRecord, std::move(text), f, records.recordRefs()});
  }
  std::reverse(use.forms.begin(), use.forms.end());
}

}  // namespace treskavine
