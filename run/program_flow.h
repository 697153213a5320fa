// One run of the program from start to exit: the opening dialogue, the edit
// menu, the check of the data files, the two passes in memory, the commit
// that replaces the files as one step, the closing report and the exit
// prompt.
#ifndef TRESKAVINE_RUN_PROGRAM_FLOW_H_
#define TRESKAVINE_RUN_PROGRAM_FLOW_H_

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "storage/commit.h"

namespace treskavine {

struct ProgramEnvironment {
  std::string homeDirectory;
  // The folder the program was started in; a dry run writes its preview
  // there (or in the home directory).
  std::string currentDirectory;
  // A dry run: the whole dialogue, nothing written in the data directory, the
  // change report written as a preview file.
  bool dryRun = false;
  // The time that names the backup folder.
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

// Exit statuses besides the error numbers of the run-time error report.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitCannotGoOn = 1;  // input ended, or the name file would be too large
inline constexpr int kExitBreak = 255;

// The lines below the run-time error report of a commit that left its
// journal for the next start: that start finishes or undoes `what` ("run",
// "restore"), and PAF must not write into the half-replaced set before.
std::vector<std::string> unfinishedCommitLines(const CommitUnfinished& unfinished,
                                               const std::string& what);

// Runs the dialogue and returns the exit status.
int runProgram(Console& console, const ProgramEnvironment& environment);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_PROGRAM_FLOW_H_
