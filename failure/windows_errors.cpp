#include "failure/windows_errors.h"

#include <cerrno>

#include "failure/io_error.h"

namespace treskavine {

namespace {

// DOS's numbers for critical device errors that POSIX has no errno for.
constexpr int kErrorDriveNotReady = 152;
constexpr int kErrorDataCrc = 154;
constexpr int kErrorSeek = 156;

struct CodeMapping {
  std::uint32_t code;
  int value;
};

// Codes the callers of the file system recognise by their errno value: a
// name that is not there, one that is, a refusal, a full disk, a folder not
// empty, and the refusals of a hard link that send the commit to copying.
constexpr CodeMapping kErrnoOfCode[] = {
    {kWinFileNotFound, ENOENT},       {kWinPathNotFound, ENOTDIR},  {kWinAccessDenied, EACCES},
    {kWinSharingViolation, EACCES},   {kWinLockViolation, EACCES},  {kWinFileExists, EEXIST},
    {kWinAlreadyExists, EEXIST},      {kWinDirNotEmpty, ENOTEMPTY}, {kWinDiskFull, ENOSPC},
    {kWinHandleDiskFull, ENOSPC},     {kWinWriteProtect, EROFS},    {kWinNotSameDevice, EXDEV},
    {kWinTooManyLinks, EMLINK},       {kWinNotSupported, ENOTSUP},  {kWinInvalidFunction, ENOTSUP},
    {kWinCallNotImplemented, ENOSYS},
};

constexpr CodeMapping kDosNumberOfCode[] = {
    {kWinFileNotFound, kErrorFileNotFound},
    {kWinPathNotFound, kErrorPathNotFound},
    {kWinAccessDenied, kErrorAccessDenied},
    {kWinSharingViolation, kErrorAccessDenied},
    {kWinLockViolation, kErrorAccessDenied},
    {kWinHandleEof, kErrorReadPastEnd},
    {kWinDiskFull, kErrorWriteFailed},
    {kWinHandleDiskFull, kErrorWriteFailed},
    {kWinWriteProtect, kErrorWriteProtected},
    {kWinNotReady, kErrorDriveNotReady},
    {kWinCrc, kErrorDataCrc},
    {kWinSeek, kErrorSeek},
    {kWinWriteFault, kErrorWriteFault},
    {kWinReadFault, kErrorReadFault},
};

}  // namespace

int fileSystemErrorOfWindowsCode(std::uint32_t code) {
  for (const CodeMapping& m : kErrnoOfCode) {
    if (m.code == code) return m.value;
  }
  // System error codes stay below 16000; anything beyond is no file error.
  return kWindowsErrorBase + static_cast<int>(code <= 0xFFFF ? code : kWinGeneralFailure);
}

int errorNumberOfWindowsCode(std::uint32_t code) {
  for (const CodeMapping& m : kDosNumberOfCode) {
    if (m.code == code) return m.value;
  }
  return kErrorGeneralFailure;
}

}  // namespace treskavine
