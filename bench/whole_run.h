// What the benchmarks time: the program's whole run without the terminal,
// and the I/O floor beside it.
#ifndef TRESKAVINE_BENCH_WHOLE_RUN_H_
#define TRESKAVINE_BENCH_WHOLE_RUN_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "places/edit_context.h"

namespace treskavine::bench {

struct WholeRunOutcome {
  std::string backupFolder;
  std::size_t changeReportBytes = 0;  // changes.txt in the backup folder
  std::size_t oldNameCount = 0;       // header included
  std::size_t newNameCount = 0;
};

// The run as the program makes it once the edit menu is done, less the
// screens: the look for an interrupted run, the probe (which takes the
// lock), reading the three files, the check, the rebuild, the change report
// and the commit that puts it into the backup folder.
// `path` ends in '/'. Throws std::runtime_error on any failure, with the
// program's own report in it.
WholeRunOutcome runWithoutTerminal(const std::string& path, const EditChoices& choices);

// Whether the data files in `path` pass the file check of --check, with
// what it reported when they do not.
struct CheckOutcome {
  bool sound = false;
  std::string report;
};
CheckOutcome checkAfterRun(const std::string& path);

// The I/O floor of a run on the files in `dataSet` (no trailing '/'): reads
// NAME2.DAT, INDIV2.DAT and MARR2.DAT whole, and writes the same number of
// bytes into the empty folder `out` (no trailing '/') with the syncs of a
// commit on a file system with hard links (storage/commit.cpp): a journal
// written and synced and the folder synced; a backup folder made and the
// folder synced; a change report of `changeReportBytes` written into it and
// synced; each of the three files written and synced; the backup folder and
// the folder synced; the commit record appended and synced; the three files
// and the backup folder renamed into place, the folder synced, the journal
// removed and the folder synced again. That is 6 file and 6 folder syncs.
// Returns the bytes written.
std::uint64_t ioFloor(const std::string& dataSet, const std::string& out,
                      std::size_t changeReportBytes);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_WHOLE_RUN_H_
