// Builders shared by the tests: records with chosen slots, name files with
// chosen names.
#ifndef TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_
#define TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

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

// A NameText as read from the name file: `name` followed by NULs to 17.
NameText nameText(const std::string& name);
// `name` without the trailing NULs, for readable expectations.
std::string visible(const NameText& name);

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_BUILDERS_H_
