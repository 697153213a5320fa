// The one failure value of the program, below every other unit: the file
// layer, the console and the program flow throw it, and the first input or
// output failure ends the run with "Runtime error NNN at XXXX:XXXX." and NNN
// as exit status. The locations are in failure/error_locations.h.
#ifndef TRESKAVINE_FAILURE_IO_ERROR_H_
#define TRESKAVINE_FAILURE_IO_ERROR_H_

#include <cstdint>
#include <string>

namespace treskavine {

// Error numbers as DOS and its run time gave them. These numbers are shown
// to the user and are the exit status: they must not change.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorReadPastEnd = 100;
inline constexpr int kErrorWriteFailed = 101;
inline constexpr int kErrorWriteProtected = 150;
inline constexpr int kErrorWriteFault = 160;
inline constexpr int kErrorReadFault = 161;
inline constexpr int kErrorGeneralFailure = 162;

// Where a failure happened, shown as two groups of four hex digits: the
// high half names the unit, the low half the operation within it.
using ErrorLocation = std::uint32_t;

struct IoError {
  int number;
  ErrorLocation location;
  // For a fault of a data file found before anything was written, which
  // file and what is wrong with it, as one line for the user
  // ("NAME2.DAT ends in a partial record (13 bytes)."); empty otherwise.
  std::string detail{};
};

// On Windows the file layer passes a system error code that has no errno
// value of its own as kWindowsErrorBase plus the code
// (failure/windows_errors.h); errno values are far below it.
inline constexpr int kWindowsErrorBase = 0x1'0000;

// Maps an errno value to the error number; `writing` tells EIO on a write
// (160) from EIO on a read (161). A Windows code above kWindowsErrorBase
// maps as errorNumberOfWindowsCode gives it.
int errorNumberOf(int errnoValue, bool writing);

// "Runtime error 005 at 0002:0010."
std::string runtimeErrorReport(const IoError& error);

}  // namespace treskavine

#endif  // TRESKAVINE_FAILURE_IO_ERROR_H_
