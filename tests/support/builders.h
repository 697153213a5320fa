// Builders shared by the tests: records with chosen slots, name files with
// chosen names.
#ifndef TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_
#define TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"

namespace treskavine::testing {

struct SlotPointer {
  int slot;
  NamePointer pointer;
};

IndividualRecord makeIndividualRecord(std::initializer_list<SlotPointer> slots, char mark = ' ');
MarriageRecord makeMarriageRecord(std::initializer_list<SlotPointer> slots, char mark = ' ');

// A NameRecord whose name field holds `name` padded with blanks to 17
// characters (longer names are cut), links 0.
NameRecord makeNameRecord(const std::string& name);

// The bytes of a name file: a header record 0, then one record per name, so
// names[i] is record i + 1.
std::vector<std::uint8_t> makeNameFileBytes(const std::vector<std::string>& names);
OldNameFile makeOldNameFile(const std::vector<std::string>& names);

// Appends the bytes of `record` to a record file.
template <typename Record>
void appendRecord(std::vector<std::uint8_t>& file, const Record& record) {
  const std::size_t size = file.size();
  file.resize(size + record.size());
  std::copy(record.begin(), record.end(), file.begin() + static_cast<std::ptrdiff_t>(size));
}

// The lines of `text`, without their '\n'.
std::vector<std::string> linesOf(const std::string& text);

// A screen row of 80 columns that holds `text` from `column` on.
std::string rowText(int column, const std::string& text);

// A NameText as read from the name file: `name` followed by NULs to 17.
NameText nameText(const std::string& name);
// `name` without the trailing NULs, for readable expectations.
std::string visible(const NameText& name);

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_
