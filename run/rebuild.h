// The individual and the marriage pass, in memory: every name that an
// undeleted record uses is carried (through the edit stage) into a new name
// tree, and every slot is rewritten to its new record number.
#ifndef TRESKAVINE_RUN_REBUILD_H_
#define TRESKAVINE_RUN_REBUILD_H_

#include <cstdint>

#include "places/edit_context.h"
#include "run/change_log.h"
#include "storage/data_directory.h"

namespace treskavine {

// What the passes report as they go; the program flow shows it on screen.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  virtual void individualRecord(std::uint32_t rin) = 0;
  virtual void marriagePassBegins() = 0;
  virtual void marriageRecord(std::uint32_t mrin) = 0;
};

// The checks made before anything is written: every record file holds whole
// records (error 100 otherwise), and every slot of an undeleted record that
// a pass will read points below the record count of NAME2.DAT (error 100).
// Throws IoError.
void checkDataFiles(const DataFiles& files);

struct RebuildResult {
  // The new files; INDIV2.DAT and MARR2.DAT are the buffers they were read
  // into, rewritten.
  DataFiles newFiles;
  std::size_t oldNameCount = 0;  // records of NAME2.DAT, header included
  std::size_t newNameCount = 0;  // records of the new name file, header included
  bool marriagePassRan = false;
  // Its new names are those of newFiles.names, viewed in place: a copy or
  // a move of the result views its own.
  ChangeLog changes;

  RebuildResult() = default;
  RebuildResult(const RebuildResult& other) { *this = other; }
  RebuildResult(RebuildResult&& other) noexcept { *this = std::move(other); }
  RebuildResult& operator=(const RebuildResult& other);
  RebuildResult& operator=(RebuildResult&& other) noexcept;
};

// Whether MARR2.DAT holds at least 2 whole records.
bool marriagePassRuns(const DataFiles& files);

// Takes the files over: the record files are rewritten in their own buffers,
// which become the result's, and the name file's bytes are dropped once
// read (a caller that needs the old files again passes a copy).
// REQUIRES: checkDataFiles(files) passed. Throws NameFileFull when the new
// name file would need more than 65535 names.
RebuildResult rebuildDataFiles(DataFiles files, const EditChoices& choices, PassProgress& progress);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_REBUILD_H_
