#include "console/interrupt_flag.h"

namespace treskavine {

namespace {

volatile sig_atomic_t interruptRaised = 0;

extern "C" void raiseInterruptFlag(int) { interruptRaised = 1; }

}  // namespace

InterruptFlag::InterruptFlag() {
  struct sigaction action {};
  action.sa_handler = raiseInterruptFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  interruptRaised = 0;
  sigaction(SIGINT, &action, &previous_);
}

InterruptFlag::~InterruptFlag() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptFlag::take() noexcept {
  if (interruptRaised == 0) return false;
  interruptRaised = 0;
  return true;
}

}  // namespace treskavine
