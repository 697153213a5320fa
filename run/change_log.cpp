#include "run/change_log.h"

namespace treskavine {

OldNameMap::OldNameMap() : names_(1) {}

void OldNameMap::add(std::string_view name) {
  Name& added = names_.emplace_back();
  added.stored = NameChars<kNameFieldLength>(name);
  added.formsEnd = static_cast<std::uint32_t>(forms_.size());
}

void OldNameMap::add(std::string_view stored, std::string_view read) {
  add(stored);
  Name& name = names_.back();
  if (withoutTrailingNuls(read) != name.stored.text()) {
    name.readDiffers = true;
    reads_.push_back(
        {static_cast<std::uint32_t>(names_.size() - 1), NameChars<kStoredNameLength>(read)});
  }
}

void OldNameMap::setUses(const RecordRefs& records, std::uint64_t emptied) {
  names_.back().records = records;
  if (emptied != 0) {
    emptied_.resize(names_.size());
    emptied_.back() = emptied;
  }
}

void OldNameMap::addForm(std::uint32_t newRecord, std::string_view text, std::uint32_t order,
                         const RecordRefs& records) {
  Name& name = names_.back();
  FormEntry entry{newRecord, order, kOwn, kOwn};
  if (withoutTrailingNuls(text) != read(names_.size() - 1)) {
    entry.text = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
  }
  if (!(records == name.records)) {
    entry.records = static_cast<std::uint32_t>(formRecords_.size());
    formRecords_.push_back(records);
  }
  forms_.push_back(entry);
  ++name.formsEnd;
}

void OldNameMap::reserve(std::size_t records, std::size_t forms) {
  names_.reserve(records);
  forms_.reserve(forms);
}

std::string_view OldNameMap::readApart(std::size_t record) const {
  const auto found =
      std::lower_bound(reads_.begin(), reads_.end(), record,
                       [](const Read& read, std::size_t r) { return read.record < r; });
  return found->text.text();
}

}  // namespace treskavine
