// The console of the program: the terminal when standard input is one, else
// the byte stream of standard input. Both write the screen to standard
// output. On Windows it is the Windows console (windows_console.h).
#ifndef TRESKAVINE_CONSOLE_STANDARD_CONSOLE_H_
#define TRESKAVINE_CONSOLE_STANDARD_CONSOLE_H_

#include <memory>

#include "console/console.h"

namespace treskavine {

// Throws IoError when the terminal cannot be set up.
std::unique_ptr<Console> makeStandardConsole();

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_STANDARD_CONSOLE_H_
