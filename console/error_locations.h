// Locations that the run-time error report names for failures of the
// console, shown as XXXX:XXXX. Unit 0C00 is the console. These numbers tell a
// developer where a run failed; keep them unique.
#ifndef TRESKAVINE_CONSOLE_ERROR_LOCATIONS_H_
#define TRESKAVINE_CONSOLE_ERROR_LOCATIONS_H_

#include "storage/io_error.h"

namespace treskavine {

inline constexpr ErrorLocation kLocationConsoleWrite = 0x0C00'0001;
inline constexpr ErrorLocation kLocationConsoleRead = 0x0C00'0002;
inline constexpr ErrorLocation kLocationTerminalSettings = 0x0C00'0003;

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_ERROR_LOCATIONS_H_
