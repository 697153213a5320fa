// Ctrl-C, and the signals that end a program on a terminal, held back while
// the commit replaces the data files: ending in the middle would hide a run
// that has happened (or leave it for the next start to finish). While a
// BreakHold lives, SIGINT, SIGTERM and SIGHUP wait (POSIX: blocked); on
// Windows a Ctrl-C or Ctrl-Break is kept for later, and closing the console
// (or a logoff or shutdown) waits for the hold to end, within the few
// seconds that Windows allows, before the process ends as it would have.
#ifndef TRESKAVINE_CONSOLE_BREAK_HOLD_H_
#define TRESKAVINE_CONSOLE_BREAK_HOLD_H_

#include <utility>

#include "console/console.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace treskavine {

class BreakHold {
 public:
  BreakHold();
  // Ends the hold as release() does, dropping a Ctrl-C that came.
  ~BreakHold();
  BreakHold(const BreakHold&) = delete;
  BreakHold& operator=(const BreakHold&) = delete;

  // Ends the hold. Returns whether a Ctrl-C (SIGINT, Ctrl-Break) came while
  // it lasted; it is taken, and the caller answers it. A SIGTERM or SIGHUP
  // that came is delivered now and ends the process as it would have.
  bool release();

 private:
  bool held_ = true;
#ifndef _WIN32
  sigset_t previous_{};
#endif
};

// Runs `work` (which returns an exit status) under a BreakHold. A Ctrl-C that
// came meanwhile is answered once what `work` wrote stands on the console:
// "^C", and BreakPressed, as a Ctrl-C at any other moment.
template <typename Work>
int runHoldingBreak(Console& console, Work&& work) {
  BreakHold hold;
  const int status = std::forward<Work>(work)();
  console.flush();
  if (hold.release()) {
    console.write("^C");
    console.lineEnd();
    console.flush();
    throw BreakPressed{};
  }
  return status;
}

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_BREAK_HOLD_H_
