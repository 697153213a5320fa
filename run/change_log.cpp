/*
 * Builds and looks up the table of where each old name went. The passes' cells are taken over
 * whole; finishName and finishForm then go through the records in ascending order while placed_
 * counts the forms, so that each record's `last` becomes the end of its forms and the start of the
 * next record's. placeForms moves the form cells into that order, and only then may joinForm add
 * to them.
 */
#include "run/change_log.h"

#include <cassert>
#include <utility>

namespace treskavine {

OldNameMap::OldNameMap() {
  texts_.stored.resize(1);
  texts_.cutShort.resize(1);
}

OldNameMap::OldNameMap(OldNameTexts texts) : texts_(std::move(texts)) {}

void OldNameMap::takeCells(std::vector<RecordRefs> names, std::vector<FormCell> forms,
                           std::vector<std::uint64_t> emptied) {
  names_ = std::move(names);
  forms_ = std::move(forms);
  emptied_ = std::move(emptied);
  placed_ = 0;
  // Record 0 has no forms, and its `last` is where those of record 1 begin.
  if (!names_.empty()) names_[0].last = 0;
}

void OldNameMap::finishName(std::size_t record, std::uint32_t count) {
  RecordRefs& name = names_[record];
  name.count = count;
  name.last = placed_;
}

void OldNameMap::finishForm(std::size_t record, std::uint32_t form, std::string_view text,
                            const RecordRefs& records) {
  Apart apart;
  const std::string_view ownText = read(record);
  // Text that is the old name's own characters is known by its address, without comparing
  // characters.
  if (!(text.data() == ownText.data() && text.size() == ownText.size()) &&
      withoutTrailingNuls(text) != ownText) {
    apart.text = static_cast<std::uint32_t>(formTexts_.size());
    formTexts_.emplace_back(text);
  }
  // The last record met is no part of what the map gives.
  RecordRefs& name = names_[record];
  if (records.count != name.count || records.first != name.first) {
    apart.records = static_cast<std::uint32_t>(formRecords_.size());
    formRecords_.push_back(records);
  }
  FormCell& entry = forms_[form];
  entry.flags = 0;
  // From here `link` is the form's place by name, until placeForms puts the form number there.
  entry.link = placed_++;
  entry.index = kNoForm;
  if (apart.text != kNoForm || apart.records != kNoForm) {
    entry.index = static_cast<std::uint32_t>(aparts_.size());
    aparts_.push_back(apart);
  }
  name.last = placed_;
}

void OldNameMap::placeForms() {
  assert(placed_ == forms_.size());
  // Read in the order first met and written by name: the writes do not
  // wait on each other.
  std::vector<FormCell> placed(forms_.size());
  for (std::uint32_t number = 0; number < forms_.size(); ++number) {
    const FormCell& form = forms_[number];
    // Form number 5 with link 2 goes to cell 2, and its link becomes 5.
    placed[form.link] = {form.newRecord, 0, number, form.index};
  }
  forms_ = std::move(placed);
}

void OldNameMap::joinForm(std::size_t record, std::uint32_t newRecord) {
  assert(joined_.empty() || joined_.back().record < record);
  // Numbers go on after those of the passes: with ten placed forms, 0 to 9, the first joined form
  // is 10.
  const auto number = static_cast<std::uint32_t>(forms_.size() + joined_.size());
  joined_.push_back({record, {static_cast<NamePointer>(newRecord), 0, number, kNoForm}});
}

const OldNameMap::Joined* OldNameMap::joinedTo(std::size_t record) const {
  const auto found =
      std::lower_bound(joined_.begin(), joined_.end(), record,
                       [](const Joined& joined, std::size_t r) { return joined.record < r; });
  return found != joined_.end() && found->record == record ? &*found : nullptr;
}

std::string_view OldNameMap::storedApart(std::size_t record) const {
  if (record >= texts_.stored.size()) {
    // With 100 stored names, record 103 is beyond[3].
    const auto& name = texts_.beyond[record - texts_.stored.size()];
    return withoutTrailingNuls(std::string_view(name.data(), name.size()));
  }
  const auto cut = std::lower_bound(
      texts_.cutNames.begin(), texts_.cutNames.end(), record,
      [](const OldNameTexts::CutName& name, std::size_t r) { return name.record < r; });
  // The search result is used unchecked: a record below stored.size() comes here only when marked
  // in cutShort, so it must have its entry in cutNames.
  return withoutTrailingNuls(std::string_view(cut->text.data(), cut->text.size()));
}

}  // namespace treskavine
