// The large results of a run (the files read, the files and the change log
// the passes made) are held until the process ends instead of being freed
// one allocation at a time after the commit: the system takes the pages back
// at exit in one go, and the tail of a run is not spent in free(). A part
// that is one block or a few, such as the change log's name maps once the
// report is written, may still be let go early through the reference. The
// object stays reachable through a static pointer, so a leak checker does
// not count it; a process that runs the program more than once (the unit
// tests) frees the earlier one when the next comes.
#ifndef TRESKAVINE_RUN_KEPT_UNTIL_EXIT_H_
#define TRESKAVINE_RUN_KEPT_UNTIL_EXIT_H_

#include <utility>

namespace treskavine {

template <typename T>
T& keptUntilExit(T&& value) {
  static T* held = nullptr;
  T* next = new T(std::move(value));
  delete held;
  held = next;
  return *held;
}

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_KEPT_UNTIL_EXIT_H_
