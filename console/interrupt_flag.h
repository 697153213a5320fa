// Ctrl-C as a signal. While an InterruptFlag lives, SIGINT only raises a
// flag, which the console looks at before each write and read and turns into
// Ctrl-Break there. A read that waits is cut short by the signal (the handler
// is installed without SA_RESTART), so a waiting prompt answers at once.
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

 private:
  struct sigaction previous_ {};
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_INTERRUPT_FLAG_H_
