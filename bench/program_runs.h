// Whole runs of real processes, timed from the start of the process to its
// end: the treskavine binary with its keys on a pipe and its screen output
// sent to /dev/null, the same inside a pseudo-terminal of 80 by 25, and the
// floor a run is measured against.
//
// Each throws std::runtime_error when its process does not exit with
// status 0.
#ifndef TRESKAVINE_BENCH_PROGRAM_RUNS_H_
#define TRESKAVINE_BENCH_PROGRAM_RUNS_H_

#include <cstdint>
#include <string>

namespace treskavine::bench {

struct ProcessRun {
  double seconds = 0;
  std::uint64_t peakBytes = 0;  // ru_maxrss of the process
};

// `keys` are all written to the program's standard input, a pipe, before it
// starts (see dialogueKeys); its standard output goes to /dev/null.
ProcessRun runProgramPiped(const std::string& program, const std::string& keys);

// runProgramPiped starts the program from a fresh copy of this binary run
// as `treskavine_bench --launch PROGRAM`: a forked process counts its
// parent's pages in its peak memory, and a fresh binary holds none. The
// launcher times the program, writes "SECONDS PEAK_BYTES" to descriptor
// kLaunchReportFd and exits with its status.
inline constexpr const char* kLaunchFlag = "--launch";
inline constexpr int kLaunchReportFd = 3;
int launchMain(const char* program);

// The dialogue of a run without edits on `dataPath`, each answer typed once
// its screen text has come in.
double runProgramInTerminal(const std::string& program, const std::string& dataPath);

// The floor: `cp` of NAME2.DAT, INDIV2.DAT and MARR2.DAT of `dataSet` into
// the new folder `copy` (made here, on the same file system; its parent
// exists), then an fsync of each copy and of `copy`. Returns the seconds
// from the mkdir to the last fsync.
double durableCopy(const std::string& dataSet, const std::string& copy);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_PROGRAM_RUNS_H_
