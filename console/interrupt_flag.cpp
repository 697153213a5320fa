#include "console/interrupt_flag.h"

#include <fcntl.h>
#include <unistd.h>

namespace treskavine {

namespace {

volatile sig_atomic_t interruptRaised = 0;
// The pipe that the handler writes into: made once, kept for the process.
int wakePipe[2] = {-1, -1};

extern "C" void raiseInterruptFlag(int) {
  interruptRaised = 1;
  const char byte = 1;
  // The pipe is non-blocking: when it is full, a wake-up is there anyway.
  [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1);
}

void makeWakePipeOnce() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe) != 0) return;
  for (const int fd : wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void emptyWakePipe() {
  char bytes[64];
  while (::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

InterruptFlag::InterruptFlag() {
  makeWakePipeOnce();
  interruptRaised = 0;
  emptyWakePipe();
  struct sigaction action {};
  action.sa_handler = raiseInterruptFlag;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read returns EINTR
  sigaction(SIGINT, &action, &previous_);
}

InterruptFlag::~InterruptFlag() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptFlag::take() noexcept {
  if (interruptRaised == 0) return false;
  interruptRaised = 0;
  emptyWakePipe();
  return true;
}

int InterruptFlag::wakeFd() const noexcept { return wakePipe[0]; }

}  // namespace treskavine
