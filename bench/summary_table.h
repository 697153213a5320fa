// The benchmark's closing table: the median time of every benchmark, and the
// ratios that the performance targets are set in, each against its target.
#ifndef TRESKAVINE_BENCH_SUMMARY_TABLE_H_
#define TRESKAVINE_BENCH_SUMMARY_TABLE_H_

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace treskavine::bench {

// Benchmark names, "WholeRun/large/random/no_edits" and the like; the table
// looks its figures up by them.
std::string wholeRunName(const char* size, const char* order, const char* edits);
std::string ioFloorName(const char* size);
std::string programRunName(const char* where);  // "terminal" or "dev_null"

// Shows the runs as the console reporter does and keeps the time per
// iteration of every repetition that did not fail, or the median that
// Google Benchmark computed when it passes on only the aggregates.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  explicit CollectingReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override;

  // Whether any benchmark reported a time (not so with --benchmark_list_tests).
  bool empty() const { return seconds_.empty() && medians_.empty(); }

  // Seconds per iteration, the median over the repetitions.
  std::optional<double> medianSeconds(const std::string& name) const;

 private:
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, double> medians_;
};

struct PeakMemoryFigure {
  std::string run;                   // e.g. "large, random, no edits"
  std::uint64_t peakBytes = 0;       // ru_maxrss of the child
  std::uint64_t parentBytes = 0;     // the parent's resident size at the fork
  std::uint64_t threeFileBytes = 0;  // NAME2.DAT + INDIV2.DAT + MARR2.DAT
};

struct SummaryInputs {
  const CollectingReporter* times = nullptr;
  // Bytes of the three files of each size, by name ("small", ...).
  std::map<std::string, std::uint64_t> setBytes;
  std::vector<PeakMemoryFigure> peakMemory;
};

// The two tables in markdown: the times, then the targets.
std::string summaryTables(const SummaryInputs& inputs);

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_SUMMARY_TABLE_H_
