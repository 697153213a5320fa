#include "console/break_hold.h"

#ifdef _WIN32
#include <windows.h>

#include <atomic>
#else
#include <time.h>
#endif

namespace treskavine {

#ifdef _WIN32

namespace {

std::atomic<bool> breakDuringHold{false};
// Set while no hold lives: a closed console waits on it.
HANDLE holdEnded = nullptr;

// Runs on a thread of its own. Windows ends the process when the handler
// of a close, logoff or shutdown returns, or when it has waited five
// seconds (less for a shutdown): the wait stays within that.
BOOL WINAPI holdControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      breakDuringHold = true;
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      WaitForSingleObject(holdEnded, 4500);
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

BreakHold::BreakHold() {
  if (holdEnded == nullptr) holdEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(holdEnded);
  breakDuringHold = false;
  // Handlers are called last-registered first: this one answers before the
  // console's.
  SetConsoleCtrlHandler(holdControlEvent, TRUE);
}

bool BreakHold::release() {
  if (!held_) return false;
  held_ = false;
  SetConsoleCtrlHandler(holdControlEvent, FALSE);
  SetEvent(holdEnded);
  return breakDuringHold.exchange(false);
}

#else

BreakHold::BreakHold() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGTERM);
  sigaddset(&held, SIGHUP);
  sigprocmask(SIG_BLOCK, &held, &previous_);
}

bool BreakHold::release() {
  if (!held_) return false;
  held_ = false;
  bool interrupted = false;
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1) {
    // Taken here, so that the console's handler does not see it too.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    const timespec now{0, 0};
    interrupted = sigtimedwait(&interrupt, nullptr, &now) == SIGINT;
  }
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
  return interrupted;
}

#endif

BreakHold::~BreakHold() { release(); }

}  // namespace treskavine
