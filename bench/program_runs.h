// Whole runs of the real program binary, to weigh what its progress display
// costs: one inside a pseudo-terminal of 80 by 25, one with standard output
// sent to /dev/null (the program then reads its keys from standard input).
//
// Both answer the same dialogue: Enter at the title screen, Ctrl-P at the
// warning, the data path, '7' at the edit menu (no edits) and Enter at the
// exit prompt. Both return the seconds from the start of the process to its
// end, and throw std::runtime_error when it does not exit with status 0.
#ifndef TRESKAVINE_BENCH_PROGRAM_RUNS_H_
#define TRESKAVINE_BENCH_PROGRAM_RUNS_H_

#include <string>

namespace treskavine::bench {

// `dataPath` is the folder to type at the path prompt.
double runProgramInTerminal(const std::string& program, const std::string& dataPath);
double runProgramToDevNull(const std::string& program, const std::string& dataPath);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_PROGRAM_RUNS_H_
