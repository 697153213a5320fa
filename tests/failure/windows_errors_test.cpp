/*
 * Checks how Windows error codes become the error numbers of DOS that the program reports, and the
 * errno values its storage code tests. A code is first turned into a file system error: an errno
 * value where one fits, otherwise the code added to kWindowsErrorBase. errorNumberOf then turns
 * that into the number, and the direct conversion must agree with these two steps. The codes are
 * the project's own constants, so only the comparison with the system's needs windows.h.
 */
#include "failure/windows_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "failure/io_error.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace treskavine {
namespace {

#ifdef _WIN32
// The codes spelt out in windows_errors.h are the system's own.
static_assert(kWinInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(kWinFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(kWinPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(kWinAccessDenied == ERROR_ACCESS_DENIED);
static_assert(kWinNotSameDevice == ERROR_NOT_SAME_DEVICE);
static_assert(kWinWriteProtect == ERROR_WRITE_PROTECT);
static_assert(kWinNotReady == ERROR_NOT_READY);
static_assert(kWinCrc == ERROR_CRC);
static_assert(kWinSeek == ERROR_SEEK);
static_assert(kWinWriteFault == ERROR_WRITE_FAULT);
static_assert(kWinReadFault == ERROR_READ_FAULT);
static_assert(kWinGeneralFailure == ERROR_GEN_FAILURE);
static_assert(kWinSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(kWinLockViolation == ERROR_LOCK_VIOLATION);
static_assert(kWinHandleEof == ERROR_HANDLE_EOF);
static_assert(kWinHandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(kWinNotSupported == ERROR_NOT_SUPPORTED);
static_assert(kWinFileExists == ERROR_FILE_EXISTS);
static_assert(kWinDiskFull == ERROR_DISK_FULL);
static_assert(kWinCallNotImplemented == ERROR_CALL_NOT_IMPLEMENTED);
static_assert(kWinDirNotEmpty == ERROR_DIR_NOT_EMPTY);
static_assert(kWinAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(kWinTooManyLinks == ERROR_TOO_MANY_LINKS);
#endif

// A code as the Windows file system passes it on, then as the run-time
// error report gives it, on a read and on a write.
TEST(WindowsErrors, SystemCodesGiveTheNumbersOfDos) {
  // The last row guards against taking only the low half of a code: 0x80070005 ends in 5, the
  // value of ERROR_ACCESS_DENIED, yet must give 162 and not 5.
  static const struct {
    const char* name;
    std::uint32_t code;
    int number;
  } cases[] = {
      {"FILE_NOT_FOUND", kWinFileNotFound, 2},
      {"PATH_NOT_FOUND", kWinPathNotFound, 3},
      {"ACCESS_DENIED", kWinAccessDenied, 5},
      {"SHARING_VIOLATION (PAF holds the file)", kWinSharingViolation, 5},
      {"LOCK_VIOLATION", kWinLockViolation, 5},
      {"HANDLE_EOF", kWinHandleEof, 100},
      {"DISK_FULL", kWinDiskFull, 101},
      {"HANDLE_DISK_FULL", kWinHandleDiskFull, 101},
      {"WRITE_PROTECT", kWinWriteProtect, 150},
      {"NOT_READY", kWinNotReady, 152},
      {"CRC", kWinCrc, 154},
      {"SEEK", kWinSeek, 156},
      {"WRITE_FAULT", kWinWriteFault, 160},
      {"READ_FAULT", kWinReadFault, 161},
      {"GEN_FAILURE", kWinGeneralFailure, 162},
      {"FILE_EXISTS", kWinFileExists, 162},
      {"NOT_SAME_DEVICE", kWinNotSameDevice, 162},
      {"INVALID_PARAMETER", 87, 162},
      {"a code beyond 16 bits", 0x8007'0005, 162},
  };
  for (const auto& c : cases) {
    // For these codes the number must not depend on whether the call was a read or a write.
    const int passed = fileSystemErrorOfWindowsCode(c.code);
    EXPECT_EQ(errorNumberOf(passed, false), c.number) << c.name << " on a read";
    EXPECT_EQ(errorNumberOf(passed, true), c.number) << c.name << " on a write";
    EXPECT_EQ(errorNumberOfWindowsCode(c.code), c.number) << c.name;
  }
}

// The storage code tells these apart by their errno values: a name that is
// absent or present, a folder not empty, and the refusals of a hard link
// that make the commit copy instead.
TEST(WindowsErrors, CodesThatCallersTestArriveAsErrnoValues) {
  // Codes may share an errno value: access denied and a sharing violation both arrive as EACCES,
  // and both give 5 above. A missing file and a missing path stay apart as ENOENT and ENOTDIR,
  // because their numbers are 2 and 3.
  static const struct {
    std::uint32_t code;
    int errnoValue;
  } cases[] = {
      {kWinFileNotFound, ENOENT},     {kWinPathNotFound, ENOTDIR},      {kWinAccessDenied, EACCES},
      {kWinSharingViolation, EACCES}, {kWinFileExists, EEXIST},         {kWinAlreadyExists, EEXIST},
      {kWinDirNotEmpty, ENOTEMPTY},   {kWinDiskFull, ENOSPC},           {kWinWriteProtect, EROFS},
      {kWinNotSameDevice, EXDEV},     {kWinTooManyLinks, EMLINK},       {kWinNotSupported, ENOTSUP},
      {kWinInvalidFunction, ENOTSUP}, {kWinCallNotImplemented, ENOSYS},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileSystemErrorOfWindowsCode(c.code), c.errnoValue) << c.code;
  // These codes travel as themselves, moved up by the base, so that errorNumberOf can still tell
  // them apart: not ready must end as 152 and CRC as 154.
  for (const std::uint32_t code : {kWinNotReady, kWinCrc, kWinSeek, kWinReadFault, kWinHandleEof}) {
    EXPECT_EQ(fileSystemErrorOfWindowsCode(code), kWindowsErrorBase + static_cast<int>(code))
        << code;
  }
}

}  // namespace
}  // namespace treskavine
