/*
 * Turns a text into the padded 17-byte name field and derives the two name keys from such a field.
 */
#include "tools/data_maker/name_field.h"

#include <cstring>
#include <stdexcept>

namespace treskavine::datamaker {

NameField fieldOf(std::string_view text) {
  NameField field;
  std::uint8_t pad = ' ';
  // One trailing NUL is dropped before the length check, so 17 characters and the marker still
  // fit; further NULs count as text.
  if (!text.empty() && text.back() == '\0') {
    pad = 0;
    text.remove_suffix(1);
  }
  if (text.size() > kNameFieldLength) throw std::logic_error("name longer than 17 bytes");
  field.fill(pad);
  std::memcpy(field.data(), text.data(), text.size());
  return field;
}

NameField checkKeyOf(const NameField& field) { return keyOfNameBytes(field); }

std::string rebuildKeyOf(const NameField& field) {
  NameRecord record{};
  std::memcpy(record.data() + kNameOffset, field.data(), field.size());
  const NameKey key = keyOfStoredName(nameTextOf(record));
  return std::string(key.begin(), key.begin() + kStoredNameLength);
}

}  // namespace treskavine::datamaker
