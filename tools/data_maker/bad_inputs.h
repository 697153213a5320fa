// The bad inputs: each adds exactly one fault (or edge) to a sound data set.
#ifndef TRESKAVINE_TOOLS_DATA_MAKER_BAD_INPUTS_H_
#define TRESKAVINE_TOOLS_DATA_MAKER_BAD_INPUTS_H_

#include "tools/data_maker/random.h"
#include "tools/data_maker/record_plans.h"
#include "tools/paf_data_maker.h"

namespace treskavine::datamaker {

// Puts `bad` into the files of `set`; kTooManyNames is made by the options
// and left alone here. Throws std::invalid_argument when the files leave no
// room for it.
void applyBadInput(BadInput bad, PafDataSet& set, Rng& rng);

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_DATA_MAKER_BAD_INPUTS_H_
