/*
 * Outside Windows, isatty() is asked about standard input alone, so redirected output still gets
 * the terminal console while the keys come from a terminal.
 */
#include "console/standard_console.h"

#ifdef _WIN32
#include "console/windows_console.h"
#else
#include <unistd.h>

#include "console/stream_console.h"
#include "console/terminal_console.h"
#endif

namespace treskavine {

std::unique_ptr<Console> makeStandardConsole() {
#ifdef _WIN32
  return makeWindowsConsole();
#else
  if (isatty(STDIN_FILENO) == 1) {
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO);
  }
  return std::make_unique<StreamConsole>(STDIN_FILENO, STDOUT_FILENO);
#endif
}

}  // namespace treskavine
