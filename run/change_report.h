// The change report, changes.txt, written into the backup folder of every run
// that replaces the files: what was chosen, the figures, every distinct edit
// of a name, the level-four pointers set or emptied, the unused names dropped
// and the case variants merged. Plain text, UTF-8, sorted for a reader.
#ifndef TRESKAVINE_RUN_CHANGE_REPORT_H_
#define TRESKAVINE_RUN_CHANGE_REPORT_H_

#include <ctime>
#include <string>

#include "places/edit_context.h"
#include "run/rebuild.h"

namespace treskavine {

inline constexpr const char* kChangeReportName = "changes.txt";

// A run's own report, or the preview of a dry run: the same lines but for
// the heading, which says that nothing was changed.
enum class ChangeReportKind { kRun, kPreview };

std::string writeChangeReport(std::time_t when, const std::string& dataPath,
                              const EditChoices& choices, const RebuildResult& result,
                              ChangeReportKind kind = ChangeReportKind::kRun);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_REPORT_H_
