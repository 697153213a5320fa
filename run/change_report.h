// The change report, changes.txt, written into the backup folder of every run
// that replaces the files: the program and its version, what was chosen, the
// figures (which add up, and say how), every distinct edit of a name, the
// level-four pointers set or emptied, the names cut to 16 characters, the old
// names merged into another's record (case variants apart), the old names
// kept in more than one form and the unused names dropped, each list sorted
// by the name before as the name key sorts it, each entry with the records
// (RINs, MRINs marked M) where it applies. Plain text, UTF-8. A dry run's
// preview is the same text from the same function.
#ifndef TRESKAVINE_RUN_CHANGE_REPORT_H_
#define TRESKAVINE_RUN_CHANGE_REPORT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "places/edit_context.h"
#include "run/rebuild.h"

namespace treskavine {

inline constexpr const char* kChangeReportName = "changes.txt";

// Why an old name shares its new record with the old name that made it: the
// first step after which the two are equal.
enum class MergeCause { kEdit, kCut, kLetterCase, kSameSpelling };
inline constexpr std::size_t kMergeCauseCount = 4;

// The second or a later old name of a new record.
struct MergedName {
  std::size_t oldRecord;
  std::uint32_t newRecord;
  std::size_t form;            // index into the old name's forms
  std::size_t firstOldRecord;  // the old name that made the new record
  MergeCause cause;
};

// The figures of the report, worked out from the change log's map of old
// name records to new records. They satisfy
//   oldNames = newNames - seededAlone + unused + emptied + merged - extraForms.
struct ChangeFigures {
  std::size_t oldNames = 0;     // records of the old NAME2.DAT after the header
  std::size_t newNames = 0;     // records of the new one after the header
  std::size_t seededAlone = 0;  // records the run puts in itself that no old name joins
  std::size_t unused = 0;       // old names no undeleted record uses
  std::size_t emptied = 0;      // old names whose every use the USA removal emptied
  std::size_t merged = 0;       // old names that share a new record with an earlier one
  std::array<std::size_t, kMergeCauseCount> mergedBy{};
  std::size_t keptInForms = 0;  // old names that went into more than one new record
  std::size_t extraForms = 0;   // the new records past the first of each of those
  std::vector<MergedName> mergedNames;
};

ChangeFigures changeFiguresOf(const RebuildResult& result);

// A run's own report, or the preview of a dry run: the same lines but for
// the heading, which says that nothing was changed.
enum class ChangeReportKind { kRun, kPreview };

std::string writeChangeReport(std::time_t when, const std::string& dataPath,
                              const EditChoices& choices, const RebuildResult& result,
                              ChangeReportKind kind = ChangeReportKind::kRun);
// The same report of a run whose change log serves it alone: the log's map
// of old names, its largest part, and its new names are let go (left empty)
// as soon as the parts of the report that read them are written, and the
// rest of the text is written without them.
std::string takeChangeReport(std::time_t when, const std::string& dataPath,
                             const EditChoices& choices, RebuildResult& result,
                             ChangeReportKind kind = ChangeReportKind::kRun);

// A text written in blocks of a fixed size. A text that grows in one string
// copies itself into ever larger ones and holds up to three times its size
// on the way; blocks never move, and are small enough to take the room that
// earlier work left free on the heap. The report is written in such texts
// and joined into one string only at its end.
class ChangeReportText {
 public:
  void append(std::string_view text);
  std::size_t size() const;
  // The whole text, appended to `text` or in a string of its own; each
  // block is let go once copied.
  void appendTo(std::string& text) &&;
  std::string joined() &&;

 private:
  static constexpr std::size_t kBlockSize = 16 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = kBlockSize;  // of the last block
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_REPORT_H_
