// Peak memory of one whole run, measured in a child process of its own.
#ifndef TRESKAVINE_BENCH_PEAK_MEMORY_H_
#define TRESKAVINE_BENCH_PEAK_MEMORY_H_

#include <cstdint>
#include <string>

#include "places/edit_context.h"

namespace treskavine::bench {

struct PeakMemory {
  // ru_maxrss of the child that made the run, in bytes.
  std::uint64_t childPeakBytes = 0;
  // The parent's resident size when it forked. A forked child starts with
  // the parent's pages counted as its own, so its peak is never below this;
  // the parent therefore forks while it holds no data set in memory.
  std::uint64_t parentResidentBytes = 0;
};

// Runs runWithoutTerminal on `path` (ending in '/') in a forked child.
// Throws std::runtime_error when the child's run fails.
PeakMemory measurePeakMemory(const std::string& path, const EditChoices& choices);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_PEAK_MEMORY_H_
