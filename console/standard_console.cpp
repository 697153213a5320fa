#include "console/standard_console.h"

#include <unistd.h>

#include "console/stream_console.h"
#include "console/terminal_console.h"

namespace treskavine {

std::unique_ptr<Console> makeStandardConsole() {
  if (isatty(STDIN_FILENO) == 1) {
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO);
  }
  return std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace treskavine
