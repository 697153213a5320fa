// The 17 name bytes of a NameRecord as the data maker handles them, and the
// two keys of a name: the one the name file is ordered by and the one a
// rebuild merges names by.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_NAME_FIELD_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_NAME_FIELD_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "paf/name_file.h"
#include "paf/records.h"

namespace treskavine::datamaker {

// The 17 name bytes of a NameRecord.
using NameField = std::array<std::uint8_t, kNameFieldLength>;

// A name as the tables write it: padded with blanks to 17 bytes, or, when
// the text ends in a NUL, with NULs (the NUL itself is only the marker).
NameField fieldOf(std::string_view text);

// The key by which the name file is ordered: a to z upper-cased.
NameField checkKeyOf(const NameField& field);

// The key under which a rebuild stores the name (keyOfStoredName of the name
// as read), as a text of 16 bytes. Two names with the same rebuild
// key share one record of the rebuilt name file.
std::string rebuildKeyOf(const NameField& field);

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_NAME_FIELD_H_
