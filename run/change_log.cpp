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
  // A form number leaves the top bit of a name's `last` free.
  assert(forms.size() < kSeveralForms);
  names_ = std::move(names);
  forms_ = std::move(forms);
  emptied_ = std::move(emptied);
}

void OldNameMap::finishForm(std::size_t record, std::uint32_t form, std::string_view text,
                            const RecordRefs& records) {
  FormCell& entry = forms_[form];
  if (entry.earlier != kNoForm) names_[record].last |= kSeveralForms;
  Apart apart;
  const std::string_view ownText = read(record);
  if (!(text.data() == ownText.data() && text.size() == ownText.size()) &&
      withoutTrailingNuls(text) != ownText) {
    apart.text = static_cast<std::uint32_t>(formTexts_.size());
    formTexts_.emplace_back(text);
  }
  // The last record met is no part of what the map gives.
  const RecordRefs& own = names_[record];
  if (records.count != own.count || records.first != own.first) {
    apart.records = static_cast<std::uint32_t>(formRecords_.size());
    formRecords_.push_back(records);
  }
  entry.flags = 0;
  entry.index = kNoForm;
  if (apart.text != kNoForm || apart.records != kNoForm) {
    entry.index = static_cast<std::uint32_t>(aparts_.size());
    aparts_.push_back(apart);
  }
}

void OldNameMap::joinForm(std::size_t record, std::uint32_t newRecord) {
  if (record >= names_.size()) names_.resize(record + 1, RecordRefs{0, {}, kNoForm});
  RecordRefs& name = names_[record];
  joined_.push_back({static_cast<NamePointer>(newRecord), 0, name.last, kNoForm});
  name.last = static_cast<std::uint32_t>(forms_.size() + joined_.size() - 1);
}

std::string_view OldNameMap::stored(std::size_t record) const {
  if (record >= texts_.stored.size()) {
    const auto& name = texts_.beyond[record - texts_.stored.size()];
    return withoutTrailingNuls(std::string_view(name.data(), name.size()));
  }
  if (!texts_.cutShort[record]) return read(record);
  const auto cut = std::lower_bound(
      texts_.cutNames.begin(), texts_.cutNames.end(), record,
      [](const OldNameTexts::CutName& name, std::size_t r) { return name.record < r; });
  return withoutTrailingNuls(std::string_view(cut->text.data(), cut->text.size()));
}

}  // namespace treskavine
