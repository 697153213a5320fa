// Ctrl-C as a signal. While an InterruptFlag lives, SIGINT only raises a
// flag, which the console looks at before each write and read and turns into
// Ctrl-Break there. The handler also writes a byte into a pipe of its own, so
// that a console waiting for input can wait for that pipe too: a SIGINT that
// comes just before the wait begins still ends it (a flag alone would be
// seen only after the next key).
#ifndef TRESKAVINE_CONSOLE_INTERRUPT_FLAG_H_
#define TRESKAVINE_CONSOLE_INTERRUPT_FLAG_H_

#include <signal.h>

namespace treskavine {

class InterruptFlag {
 public:
  // Installs the handler; the one in place before comes back in the
  // destructor. Instances may nest; each must end before the one made
  // before it.
  InterruptFlag();
  ~InterruptFlag();
  InterruptFlag(const InterruptFlag&) = delete;
  InterruptFlag& operator=(const InterruptFlag&) = delete;

  // Whether a SIGINT came since the last call; lowers the flag.
  bool take() noexcept;
  // Readable while the flag is raised; for poll() beside the input.
  int wakeFd() const noexcept;

 private:
  struct sigaction previous_ {};
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_INTERRUPT_FLAG_H_
