// Windows system error codes in the file layer: which of them the layer
// passes on as errno values, since the callers tell those apart (a missing
// file, an existing name, a lock held elsewhere), and the DOS error number
// that each code is reported as.
//
// The codes are the numbers that GetLastError() returns; they are spelt out
// here so that the tables are the same, and tested, on every platform.
#ifndef TRESKAVINE_FAILURE_WINDOWS_ERRORS_H_
#define TRESKAVINE_FAILURE_WINDOWS_ERRORS_H_

#include <cstdint>

namespace treskavine {

// The system error codes named in the tables (winerror.h).
inline constexpr std::uint32_t kWinInvalidFunction = 1;
inline constexpr std::uint32_t kWinFileNotFound = 2;
inline constexpr std::uint32_t kWinPathNotFound = 3;
inline constexpr std::uint32_t kWinAccessDenied = 5;
inline constexpr std::uint32_t kWinNotSameDevice = 17;
inline constexpr std::uint32_t kWinWriteProtect = 19;
inline constexpr std::uint32_t kWinNotReady = 21;
inline constexpr std::uint32_t kWinCrc = 23;
inline constexpr std::uint32_t kWinSeek = 25;
inline constexpr std::uint32_t kWinWriteFault = 29;
inline constexpr std::uint32_t kWinReadFault = 30;
inline constexpr std::uint32_t kWinGeneralFailure = 31;
inline constexpr std::uint32_t kWinSharingViolation = 32;
inline constexpr std::uint32_t kWinLockViolation = 33;
inline constexpr std::uint32_t kWinHandleEof = 38;
inline constexpr std::uint32_t kWinHandleDiskFull = 39;
inline constexpr std::uint32_t kWinNotSupported = 50;
inline constexpr std::uint32_t kWinFileExists = 80;
inline constexpr std::uint32_t kWinDiskFull = 112;
inline constexpr std::uint32_t kWinCallNotImplemented = 120;
inline constexpr std::uint32_t kWinDirNotEmpty = 145;
inline constexpr std::uint32_t kWinAlreadyExists = 183;
inline constexpr std::uint32_t kWinTooManyLinks = 1142;

// What the Windows file system returns for `code`: the errno value of the
// same meaning where the callers test for it, else kWindowsErrorBase plus
// the code. Either way errorNumberOf gives the DOS number.
int fileSystemErrorOfWindowsCode(std::uint32_t code);

// The DOS error number of a system error code: FILE_NOT_FOUND 2,
// PATH_NOT_FOUND 3, ACCESS_DENIED, SHARING_VIOLATION and LOCK_VIOLATION 5
// (PAF may hold the file), HANDLE_EOF 100, DISK_FULL and HANDLE_DISK_FULL
// 101, WRITE_PROTECT 150, NOT_READY 152, CRC 154, SEEK 156, WRITE_FAULT 160,
// READ_FAULT 161, any other 162.
int errorNumberOfWindowsCode(std::uint32_t code);

}  // namespace treskavine

#endif  // TRESKAVINE_FAILURE_WINDOWS_ERRORS_H_
