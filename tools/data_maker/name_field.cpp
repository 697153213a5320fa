#include "tools/data_maker/name_field.h"

#include <cstring>
#include <stdexcept>

namespace treskavine::datamaker {

NameField fieldOf(std::string_view text) {
  NameField field;
  std::uint8_t pad = ' ';
  if (!text.empty() && text.back() == '\0') {
    pad = 0;
    text.remove_suffix(1);
  }
  if (text.size() > kNameFieldLength) throw std::logic_error("name longer than 17 bytes");
  field.fill(pad);
  std::memcpy(field.data(), text.data(), text.size());
  return field;
}

// The key by which the name file is ordered: a to z upper-cased.
NameField checkKeyOf(const NameField& field) {
  NameField key = field;
  for (std::uint8_t& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  }
  return key;
}

// The key under which a rebuild stores the name: trailing blanks made NUL,
// cut to 16 characters, a to z upper-cased. Two names with the same rebuild
// key share one record of the rebuilt name file.
std::string rebuildKeyOf(const NameField& field) {
  NameRecord record{};
  std::memcpy(record.data() + kNameOffset, field.data(), field.size());
  NameText text = nameTextOf(record);
  text.resize(kStoredNameLength);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace treskavine::datamaker
