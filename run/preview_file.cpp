/*
 * Finds a folder for the preview of a dry run, names the file and writes it. The folder is chosen
 * during the opening dialogue, while the file is created only after the passes, so a folder that
 * has become unusable in between shows up as an IoError from the writing. cutAtFront stands apart
 * from this and shortens paths for message rows.
 */
#include "run/preview_file.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <span>

#include "failure/error_locations.h"
#include "failure/io_error.h"
#include "storage/file_operations.h"
#include "text/local_time.h"

namespace treskavine {

namespace {

// Bounds the search for a free name: the plain name, then the suffixes -2 to -1000.
constexpr int kMostAttempts = 1000;

// Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be taken
// in the native narrow encoding, which on Windows may differ.
std::filesystem::path pathOf(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool isDataDirectory(const std::string& folder, const std::string& dataPath) {
  // Compares the directories themselves and not their spelling, so a link to the data directory is
  // recognised too. A failed comparison counts as "not the same" and leaves the decision to
  // writableFolder.
  std::error_code error;
  return std::filesystem::equivalent(pathOf(folder), pathOf(dataPath), error) && !error;
}

bool writableFolder(const std::string& folder) {
  std::error_code error;
  return std::filesystem::is_directory(pathOf(folder), error) && mayCreateEntriesIn(folder);
}

}  // namespace

std::optional<std::string> previewFolderFor(const std::string& dataPath,
                                            const std::string& currentDirectory,
                                            const std::string& homeDirectory) {
  // The order is the preference. An empty name is passed over before it reaches the file system.
  for (const std::string* folder : {&currentDirectory, &homeDirectory}) {
    if (folder->empty() || isDataDirectory(*folder, dataPath)) continue;
    if (writableFolder(*folder)) return *folder;
  }
  return std::nullopt;
}

std::string previewFileName(std::time_t now, int attempt) {
  std::string name = "treskavine-preview-" + localTimeStamp(now);
  if (attempt > 1) name.append("-").append(std::to_string(attempt));
  return name + ".txt";
}

std::string writePreviewFile(FileSystem& fileSystem, const std::string& folder, std::time_t now,
                             std::string_view contents) {
  const std::string prefix = directoryPrefix(folder);
  OpenedFile held = openDirectoryPath(fileSystem, prefix);
  if (held.error != 0) throw IoError{errorNumberOf(held.error, true), kLocationPreviewCreate};
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    const std::string name = previewFileName(now, attempt);
    const std::string path = prefix + name;
    // O_EXCL makes the check for an existing file and the creation one step, so an earlier preview
    // is not overwritten, even by two runs in the same second. The name is opened relative to the
    // held directory.
    OpenedFile file =
        openFile(fileSystem, held.descriptor.get(), name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (file.error == EEXIST) continue;
    // Only a taken name is worth another attempt; other errors end the search at once.
    if (file.error != 0) {
      throw IoError{errorNumberOf(file.error, true), kLocationPreviewCreate};
    }
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
    if (const int written = writeAll(fileSystem, file.descriptor.get(), bytes); written != 0) {
      throw IoError{errorNumberOf(written, true), kLocationPreviewWrite};
    }
    // Some file systems report a failed write only at the close, so the path is returned only
    // after this has succeeded.
    if (const int closed = file.descriptor.close(); closed != 0) {
      throw IoError{errorNumberOf(closed, true), kLocationPreviewClose};
    }
    return path;
  }
  throw IoError{errorNumberOf(EEXIST, true), kLocationPreviewCreate};
}

std::string cutAtFront(const std::string& text, std::size_t columns) {
  if (text.size() <= columns) return text;
  // `columns` must be at least 3, or the unsigned subtraction wraps round. A text of 20 characters
  // cut to 10 keeps its last 7 behind the "...".
  return "..." + text.substr(text.size() - (columns - 3));
}

}  // namespace treskavine
