// The preview of a dry run: the change report that a run with the same
// choices would write, as treskavine-preview-YYYYMMDD-HHMMSS.txt outside the
// data directory, the one file a dry run writes.
#ifndef TRESKAVINE_RUN_PREVIEW_FILE_H_
#define TRESKAVINE_RUN_PREVIEW_FILE_H_

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_system.h"

namespace treskavine {

// Where the preview goes: `currentDirectory`, unless it is the data
// directory `dataPath` or cannot be written; then `homeDirectory`, under the
// same two conditions; nothing when neither will do.
std::optional<std::string> previewFolderFor(const std::string& dataPath,
                                            const std::string& currentDirectory,
                                            const std::string& homeDirectory);

// "treskavine-preview-YYYYMMDD-HHMMSS.txt" in the local time of `now`;
// attempt 2 on gives "...-HHMMSS-2.txt", "-3.txt" and so on.
std::string previewFileName(std::time_t now, int attempt);

// Creates the preview in `folder` exclusively and without following a link
// (mode 0644 less the umask), taking the next -2, -3 ... while the name
// exists, writes `contents` and returns the file's path. Throws IoError.
std::string writePreviewFile(FileSystem& fileSystem, const std::string& folder, std::time_t now,
                             std::string_view contents);

// `text` when it fits in `columns`, else "..." and its last characters, so
// that the end of a long path stays in view.
std::string cutAtFront(const std::string& text, std::size_t columns);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_PREVIEW_FILE_H_
