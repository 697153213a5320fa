/*
 * Screen operations look for a pending SIGINT before output_ collects their bytes. waitForInput()
 * repeats that look around poll(), so a break also ends a wait for keys. Both paths meet in
 * breakNow(), which leaves by exception.
 */
#include "console/escape_console.h"

#include <poll.h>

#include <cerrno>

#include "failure/error_locations.h"
#include "failure/io_error.h"

namespace treskavine {

EscapeConsole::~EscapeConsole() { output_.flushQuietly(); }

void EscapeConsole::clearScreen() {
  checkBreak();
  output_.clearScreen();
}

void EscapeConsole::moveTo(int column, int row) {
  checkBreak();
  output_.moveTo(column, row);
}

void EscapeConsole::write(std::string_view text) {
  checkBreak();
  output_.write(text);
}

void EscapeConsole::lineEnd() {
  checkBreak();
  output_.lineEnd();
}

void EscapeConsole::flush() {
  checkBreak();
  output_.flush();
}

void EscapeConsole::checkBreak() {
  if (interrupt_.take()) breakNow();
}

bool EscapeConsole::waitForInput(int inputFd, int milliseconds) {
  for (;;) {
    checkBreak();
    pollfd ready[2] = {{inputFd, POLLIN, 0}, {interrupt_.wakeFd(), POLLIN, 0}};
    const int events = ::poll(ready, 2, milliseconds);
    if (events == 0) return false;
    if (events < 0) {
      if (errno != EINTR) throw IoError{errorNumberOf(errno, false), kLocationConsoleRead};
      // The next pass looks at the flag, then waits the full time again.
      continue;
    }
    // POLLHUP and POLLERR count as readable: the read tells what they mean.
    if (ready[0].revents != 0) return true;
  }
}

void EscapeConsole::breakNow() {
  discardInput();
  // Uses output_ directly, since write() of this class would look for a break again and could
  // re-enter here.
  output_.write("^C");
  output_.lineEnd();
  output_.flush();
  throw BreakPressed{};
}

}  // namespace treskavine
