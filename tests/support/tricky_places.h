// A data set made to trip a second run: every place slot holds, at any
// level, one of a list of names that the edits and the tests of the level
// above must see alike in both runs (state forms, county terms with
// punctuation, names of 16 and 17 characters, case variants, foreign places).
#ifndef TRESKAVINE_TESTS_SUPPORT_TRICKY_PLACES_H_
#define TRESKAVINE_TESTS_SUPPORT_TRICKY_PLACES_H_

#include <cstdint>

#include "storage/data_directory.h"

namespace treskavine::testing {

// 400 individuals and 200 marriages, every slot filled at random from the
// list (or left empty); the same seed gives the same bytes.
DataFiles trickyPlaceFiles(std::uint32_t seed);

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_TRICKY_PLACES_H_
