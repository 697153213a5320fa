/*
 * Turns an errno value, or a Windows code carried above kWindowsErrorBase, into a DOS error
 * number, and formats a number with its location as the report line.
 */
#include "failure/io_error.h"

#include <cerrno>
#include <cstdio>

#include "failure/windows_errors.h"

namespace treskavine {

namespace {

struct ErrnoMapping {
  int errnoValue;
  int number;
};

// EIO is told apart by the direction of the transfer, below.
constexpr ErrnoMapping kErrnoMappings[] = {
    {ENOENT, kErrorFileNotFound}, {ENOTDIR, kErrorPathNotFound}, {EACCES, kErrorAccessDenied},
    {EPERM, kErrorAccessDenied},  {ENOSPC, kErrorWriteFailed},   {EROFS, kErrorWriteProtected},
};

}  // namespace

int errorNumberOf(int errnoValue, bool writing) {
  if (errnoValue >= kWindowsErrorBase) {
    // A sharing violation, code 32, arrives as 0x10020 and comes out as 5.
    return errorNumberOfWindowsCode(static_cast<std::uint32_t>(errnoValue - kWindowsErrorBase));
  }
  if (errnoValue == EIO) return writing ? kErrorWriteFault : kErrorReadFault;
  for (const ErrnoMapping& m : kErrnoMappings) {
    if (m.errnoValue == errnoValue) return m.number;
  }
  // Any errno value without a row above, such as EEXIST, is reported as 162.
  return kErrorGeneralFailure;
}

std::string runtimeErrorReport(const IoError& error) {
  char line[64];
  // The remainder holds the number to three digits; location 0x0C000001 prints as 0C00:0001.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", error.number % 1000,
                static_cast<unsigned>(error.location >> 16),
                static_cast<unsigned>(error.location & 0xFFFF));
  return line;
}

}  // namespace treskavine
