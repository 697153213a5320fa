// The file system seam on the Windows API.
//
// Descriptors are indexes into a table of handles. Files are opened with
// every sharing mode, as POSIX has no sharing modes: a PAF that holds a file
// without sharing makes the open fail with a sharing violation (error 5).
//
// A directory is held open without FILE_SHARE_DELETE, so that it cannot be
// renamed or removed while the run works in it, and its entries are named by
// its final path (GetFinalPathNameByHandle) with the entry name appended.
// Every entry is opened with FILE_FLAG_OPEN_REPARSE_POINT, a reparse point
// (a symbolic link, a junction) is refused as POSIX refuses a link under
// O_NOFOLLOW (ELOOP), and each opened file's final path must lie in the
// folder's: a name that leads anywhere else is refused the same way.
//
// Durability: FlushFileBuffers makes a file's data durable; a rename is made
// with MOVEFILE_WRITE_THROUGH, which returns once the move is on the disk.
// NTFS journals its directories itself and Windows has no call that flushes a
// directory's entries, so sync() of a directory does nothing and succeeds.
//
// The lock of a directory is a named mutex of the session whose name comes
// from the directory's volume serial number and file index, so that every way
// of writing the path ("D:", "D:\PAF\") finds the same lock. Windows drops it
// when the last handle closes, at the latest when the process ends.
#include <fcntl.h>
#include <windows.h>

#include <cerrno>
#include <cwchar>
#include <string_view>

#include "failure/windows_errors.h"
#include "storage/file_operations.h"
#include "storage/file_system.h"

namespace treskavine {

namespace {

int lastError() { return fileSystemErrorOfWindowsCode(GetLastError()); }

int errorOf(BOOL succeeded) { return succeeded ? 0 : lastError(); }

// UTF-8 as the program holds its texts; bytes that are not UTF-8 (a path
// typed in the console's code page and read as bytes) are taken in the ANSI
// code page.
std::wstring widened(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length == 0) {
    codePage = CP_ACP;
    length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, text.data(), size,
                      wide.data(), length);
  return wide;
}

std::string narrowed(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

bool isSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool isDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Where the names appended to `path` land: `path` itself when it names a
// directory ("D:\PAF\", "D:" for the current directory of D), else the
// directory before its last part, whose entries beginning with that part
// are meant ("AB" + "indiv2.dat" is ABINDIV2.DAT of the current directory).
struct ResolvedDirectory {
  std::string directory;  // empty for the current directory
  std::string namePrefix;
};

ResolvedDirectory resolveDirectory(const std::string& path) {
  if (path.empty() || isDirectory(widened(path))) return {path, ""};
  std::size_t split = path.size();
  while (split > 0 && !isSeparator(path[split - 1])) --split;
  return {path.substr(0, split), path.substr(split)};
}

std::wstring openableDirectory(const ResolvedDirectory& resolved) {
  return resolved.directory.empty() ? std::wstring(L".") : widened(resolved.directory);
}

OVERLAPPED overlappedAt(std::uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

// One transfer asks for at most this much, as DWORD counts bytes.
constexpr std::size_t kLargestTransfer = 0x4000'0000;

DWORD transferSize(std::size_t size) {
  return static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
}

FileStatus statusFrom(DWORD attributes, std::uint64_t size) {
  FileStatus status;
  status.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  status.directory = !status.link && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  status.regular =
      !status.link && (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  status.size = status.directory ? 0 : size;
  // The read-only attribute is all there is of POSIX's permission bits.
  status.mode = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  if (status.directory) status.mode |= 0111;
  return status;
}

// The path that the system gives an open handle, without a trailing '\\';
// empty when it gives none.
std::wstring finalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(length + 1);
  }
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

bool equalsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Whether the handle just opened is an entry of the folder whose final path
// is `folder`, and no reparse point.
int checkOpened(HANDLE handle, const std::wstring& folder) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information)) return lastError();
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return ELOOP;
  if (folder.empty()) return 0;
  const std::wstring path = finalPathOf(handle);
  const std::size_t slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos ||
      !equalsIgnoringCase(std::wstring_view(path).substr(0, slash), folder)) {
    return ELOOP;
  }
  return 0;
}

}  // namespace

struct WindowsFileSystem::Handles {
  struct Entry {
    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE lock = nullptr;
    bool directory = false;
    // A directory's final path, and the part of the names that a DOS path
    // such as "AB" put before each entry's.
    std::wstring folder;
    std::string namePrefix;
  };
  std::vector<Entry> entries;

  int add(Entry entry) {
    for (std::size_t fd = 0; fd < entries.size(); ++fd) {
      if (entries[fd].file == INVALID_HANDLE_VALUE) {
        entries[fd] = std::move(entry);
        return static_cast<int>(fd);
      }
    }
    entries.push_back(std::move(entry));
    return static_cast<int>(entries.size() - 1);
  }

  Outcome<std::wstring> pathIn(int directory, const std::string& name);

  Entry* find(int fd) {
    if (fd < 0 || static_cast<std::size_t>(fd) >= entries.size()) return nullptr;
    Entry& entry = entries[static_cast<std::size_t>(fd)];
    return entry.file == INVALID_HANDLE_VALUE ? nullptr : &entry;
  }
};

WindowsFileSystem::WindowsFileSystem() : handles_(std::make_unique<Handles>()) {}

WindowsFileSystem::~WindowsFileSystem() {
  for (Handles::Entry& entry : handles_->entries) {
    if (entry.lock != nullptr) CloseHandle(entry.lock);
    if (entry.file != INVALID_HANDLE_VALUE) CloseHandle(entry.file);
  }
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// A held folder may be read and written in, never renamed or removed.
constexpr DWORD kShareFolder = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

// The path of the entry `name` of `directory`; an error when `directory` is
// no directory that this file system opened.
Outcome<std::wstring> WindowsFileSystem::Handles::pathIn(int directory, const std::string& name) {
  if (directory == kCurrentDirectory) return {widened(name), 0};
  const Entry* entry = find(directory);
  if (entry == nullptr || !entry->directory) return {std::wstring(), EBADF};
  if (name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
    return {std::wstring(), EINVAL};
  }
  return {entry->folder + L'\\' + widened(entry->namePrefix + name), 0};
}

Outcome<int> WindowsFileSystem::openDirectory(const std::string& path) {
  const ResolvedDirectory resolved = resolveDirectory(path);
  HANDLE handle = CreateFileW(openableDirectory(resolved).c_str(), GENERIC_READ, kShareFolder,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, lastError()};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    return {-1, ENOTDIR};
  }
  Handles::Entry entry;
  entry.file = handle;
  entry.directory = true;
  entry.folder = finalPathOf(handle);
  entry.namePrefix = resolved.namePrefix;
  if (entry.folder.empty()) {
    const int error = lastError();
    CloseHandle(handle);
    return {-1, error};
  }
  return {handles_->add(std::move(entry)), 0};
}

Outcome<int> WindowsFileSystem::openAt(int directory, const std::string& name, int flags, mode_t) {
  const Outcome<std::wstring> path = handles_->pathIn(directory, name);
  if (!path.ok()) return {-1, path.error};
  std::wstring folder;
  if (const Handles::Entry* parent = handles_->find(directory); parent != nullptr) {
    folder = parent->folder;
  }
  if ((flags & O_DIRECTORY) != 0) {
    HANDLE handle =
        CreateFileW(path.value.c_str(), GENERIC_READ, kShareFolder, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {-1, lastError()};
    BY_HANDLE_FILE_INFORMATION information{};
    int error = checkOpened(handle, folder);
    if (error == 0 && (!GetFileInformationByHandle(handle, &information) ||
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)) {
      error = ENOTDIR;
    }
    Handles::Entry entry;
    entry.file = handle;
    entry.directory = true;
    entry.folder = finalPathOf(handle);
    if (error == 0 && entry.folder.empty()) error = lastError();
    if (error != 0) {
      CloseHandle(handle);
      return {-1, error};
    }
    return {handles_->add(std::move(entry)), 0};
  }
  DWORD access = GENERIC_READ;
  if ((flags & O_ACCMODE) == O_WRONLY) access = GENERIC_WRITE;
  if ((flags & O_ACCMODE) == O_RDWR) access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  if ((flags & O_CREAT) != 0) {
    if ((flags & O_EXCL) != 0) {
      disposition = CREATE_NEW;
    } else {
      disposition = (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    }
  } else if ((flags & O_TRUNC) != 0) {
    disposition = TRUNCATE_EXISTING;
  }
  HANDLE handle = CreateFileW(path.value.c_str(), access, kShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {-1, lastError()};
  if (const int error = checkOpened(handle, folder); error != 0) {
    CloseHandle(handle);
    return {-1, error};
  }
  Handles::Entry entry;
  entry.file = handle;
  return {handles_->add(std::move(entry)), 0};
}

int WindowsFileSystem::close(int fd) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return EBADF;
  if (entry->lock != nullptr) CloseHandle(entry->lock);
  const int error = errorOf(CloseHandle(entry->file));
  *entry = Handles::Entry{};
  return error;
}

Outcome<std::size_t> WindowsFileSystem::readAt(int fd, std::span<std::uint8_t> buffer,
                                               std::uint64_t offset) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return {0, EBADF};
  OVERLAPPED at = overlappedAt(offset);
  DWORD read = 0;
  if (!ReadFile(entry->file, buffer.data(), transferSize(buffer.size()), &read, &at)) {
    // At or past the end a read with an offset fails so; POSIX reads 0 bytes.
    if (GetLastError() == ERROR_HANDLE_EOF) return {0, 0};
    return {0, lastError()};
  }
  return {read, 0};
}

Outcome<std::size_t> WindowsFileSystem::writeAt(int fd, std::span<const std::uint8_t> data,
                                                std::uint64_t offset) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return {0, EBADF};
  OVERLAPPED at = overlappedAt(offset);
  DWORD written = 0;
  if (!WriteFile(entry->file, data.data(), transferSize(data.size()), &written, &at)) {
    return {0, lastError()};
  }
  return {written, 0};
}

int WindowsFileSystem::sync(int fd) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return EBADF;
  if (entry->directory) return 0;
  return errorOf(FlushFileBuffers(entry->file));
}

Outcome<FileStatus> WindowsFileSystem::status(int fd) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return {{}, EBADF};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(entry->file, &information)) return {{}, lastError()};
  const std::uint64_t size =
      (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
  FileStatus status = statusFrom(information.dwFileAttributes, size);
  status.device = information.dwVolumeSerialNumber;
  status.fileId = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
  status.linkCount = information.nNumberOfLinks;
  return {status, 0};
}

Outcome<FileStatus> WindowsFileSystem::statusAt(int directory, const std::string& name) {
  const Outcome<std::wstring> path = handles_->pathIn(directory, name);
  if (!path.ok()) return {{}, path.error};
  // The attributes of the entry itself: a reparse point is not followed.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.value.c_str(), GetFileExInfoStandard, &data)) {
    return {{}, lastError()};
  }
  const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return {statusFrom(data.dwFileAttributes, size), 0};
}

int WindowsFileSystem::changeMode(int fd, mode_t mode) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return EBADF;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(entry->file, &information)) return lastError();
  DWORD attributes = information.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL};
  if ((mode & 0200) == 0) {
    attributes |= FILE_ATTRIBUTE_READONLY;
  } else {
    attributes &= ~DWORD{FILE_ATTRIBUTE_READONLY};
  }
  if (attributes == information.dwFileAttributes) return 0;
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return errorOf(SetFileInformationByHandle(entry->file, FileBasicInfo, &basic, sizeof basic));
}

int WindowsFileSystem::changeOwner(int fd, uid_t, gid_t) {
  // Windows files have no owner of this kind; the process never asks for
  // one (processIsSuperuser() is false).
  return handles_->find(fd) == nullptr ? EBADF : 0;
}

int WindowsFileSystem::renameAt(int fromDirectory, const std::string& from, int toDirectory,
                                const std::string& to, bool replace) {
  const Outcome<std::wstring> source = handles_->pathIn(fromDirectory, from);
  const Outcome<std::wstring> target = handles_->pathIn(toDirectory, to);
  if (!source.ok()) return source.error;
  if (!target.ok()) return target.error;
  const DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  return errorOf(MoveFileExW(source.value.c_str(), target.value.c_str(), how));
}

int WindowsFileSystem::linkAt(int fromDirectory, const std::string& existing, int toDirectory,
                              const std::string& newName) {
  const Outcome<std::wstring> source = handles_->pathIn(fromDirectory, existing);
  const Outcome<std::wstring> target = handles_->pathIn(toDirectory, newName);
  if (!source.ok()) return source.error;
  if (!target.ok()) return target.error;
  // A hard link to a reparse point would be a second link, not a file.
  const DWORD attributes = GetFileAttributesW(source.value.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return ELOOP;
  }
  return errorOf(CreateHardLinkW(target.value.c_str(), source.value.c_str(), nullptr));
}

int WindowsFileSystem::unlinkAt(int directory, const std::string& name) {
  const Outcome<std::wstring> path = handles_->pathIn(directory, name);
  if (!path.ok()) return path.error;
  return errorOf(DeleteFileW(path.value.c_str()));
}

int WindowsFileSystem::makeDirectoryAt(int directory, const std::string& name, mode_t) {
  const Outcome<std::wstring> path = handles_->pathIn(directory, name);
  if (!path.ok()) return path.error;
  return errorOf(CreateDirectoryW(path.value.c_str(), nullptr));
}

int WindowsFileSystem::removeDirectoryAt(int directory, const std::string& name) {
  const Outcome<std::wstring> path = handles_->pathIn(directory, name);
  if (!path.ok()) return path.error;
  return errorOf(RemoveDirectoryW(path.value.c_str()));
}

Outcome<std::vector<std::string>> WindowsFileSystem::listDirectory(int directory) {
  const Handles::Entry* entry = handles_->find(directory);
  if (entry == nullptr || !entry->directory) return {{}, EBADF};
  const std::string prefix = entry->namePrefix;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((entry->folder + L"\\*").c_str(), &found);
  Outcome<std::vector<std::string>> result;
  if (search == INVALID_HANDLE_VALUE) {
    // A directory with no entries at all (a drive's empty root).
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return result;
    result.error = lastError();
    return result;
  }
  do {
    const std::string name = narrowed(found.cFileName);
    if (name == "." || name == "..") continue;
    if (!startsWithIgnoringCase(name, prefix)) continue;
    if (name.size() == prefix.size()) continue;
    result.value.push_back(name.substr(prefix.size()));
  } while (FindNextFileW(search, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) result.error = lastError();
  FindClose(search);
  return result;
}

int WindowsFileSystem::lockExclusive(int fd) {
  Handles::Entry* entry = handles_->find(fd);
  if (entry == nullptr) return EBADF;
  if (entry->lock != nullptr) return 0;
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(entry->file, &information)) return lastError();
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\treskavine-lock-%08lX-%08lX%08lX",
                static_cast<unsigned long>(information.dwVolumeSerialNumber),
                static_cast<unsigned long>(information.nFileIndexHigh),
                static_cast<unsigned long>(information.nFileIndexLow));
  HANDLE lock = CreateMutexW(nullptr, FALSE, name);
  if (lock == nullptr) return lastError();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(lock);
    return EWOULDBLOCK;
  }
  entry->lock = lock;
  return 0;
}

std::string directoryPrefix(const std::string& directory) {
  if (directory.size() <= 2 || isSeparator(directory.back())) return directory;
  return directory + '\\';
}

bool processIsSuperuser() { return false; }

std::uint64_t physicalMemorySize() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return status.ullTotalPhys;
}

bool mayCreateEntriesIn(const std::string&) { return true; }
bool mayCreateEntriesIn(int) { return true; }

void killThisProcess() {
  // The exit status that a shell shows for a process killed by SIGKILL.
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) Sleep(INFINITE);
}

}  // namespace treskavine
