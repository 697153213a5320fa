// The benchmark's closing tables in markdown: the run against its floor on
// the benchmark set (times, ratios, peak memory), and the time per record
// from the tenth of the set to the tenfold set, each against its target.
#ifndef TRESKAVINE_BENCH_SUMMARY_TABLE_H_
#define TRESKAVINE_BENCH_SUMMARY_TABLE_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace treskavine::bench {

// One repetition of one kind of run, with the floor timed beside it.
struct Sample {
  double runSeconds = 0;
  double floorSeconds = 0;
  std::uint64_t peakBytes = 0;
};

// What a kind of run is: set ("tenth", "set", "tenfold"), order ("random",
// "sorted") and edits ("no_edits", "edits").
struct RunKey {
  std::string set;
  std::string order;
  std::string edits;
  auto operator<=>(const RunKey&) const = default;
};

struct SummaryInputs {
  std::map<RunKey, std::vector<Sample>> samples;
  // By set name: the bytes of the three files and the records they hold.
  std::map<std::string, std::uint64_t> setBytes;
  std::map<std::string, std::uint64_t> setRecords;
  // The benchmark set, random, no edits: the program in a pseudo-terminal
  // and with its keys on a pipe, interleaved.
  std::vector<double> terminalSeconds;
  std::vector<double> pipedSeconds;
  std::string machine;  // one line: processor, CPUs, kernel, file system
  std::string command;  // how the figures were made
};

std::string summaryTables(const SummaryInputs& inputs);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_SUMMARY_TABLE_H_
