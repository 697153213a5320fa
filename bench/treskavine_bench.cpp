// treskavine_bench: the whole run without the terminal on the small, medium
// and large data sets (names in random and in sorted order, with no edits
// and with every edit on), the I/O floor beside it, the real program inside
// a pseudo-terminal and with its output sent to /dev/null, and the peak
// memory of large runs. Ends with a markdown table of the figures and of the
// ratios that the performance targets are set in.
//
// Besides Google Benchmark's own flags:
//   --work_dir=DIR     where the data sets and the runs' copies go, on the
//                      disk to be measured (default /tmp/treskavine-bench);
//                      the data sets stay there for the next run
//   --program=PATH     the treskavine binary (default: the one built beside)
//   --table_out=FILE   also write the markdown table to FILE
//   --peak_memory=0    skip the peak memory runs
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_files.h"
#include "bench/data_sets.h"
#include "bench/peak_memory.h"
#include "bench/program_runs.h"
#include "bench/summary_table.h"
#include "bench/whole_run.h"

#ifndef TRESKAVINE_PROGRAM
#define TRESKAVINE_PROGRAM "treskavine"
#endif

namespace treskavine::bench {

namespace {

using Clock = std::chrono::steady_clock;
using datamaker::NameOrder;

struct Settings {
  std::string workDir = "/tmp/treskavine-bench";
  std::string program = TRESKAVINE_PROGRAM;
  std::string tableOut;
  bool peakMemory = true;
};

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void skip(benchmark::State& state, const std::exception& error) {
  state.SkipWithError(error.what());
}

// Whether a run has committed in `folder`: it then holds a backup folder.
bool hasBackupFolder(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory() &&
        entry.path().filename().string().starts_with("treskavine-backup-")) {
      return true;
    }
  }
  return false;
}

void wholeRun(benchmark::State& state, const WorkFolder& work, SetShape shape, NameOrder order,
              EditSet edits) {
  try {
    const std::string set = work.dataSet(shape, order);
    const std::string run = work.scratch("run");
    const EditChoices choices = choicesOf(edits);
    bool verified = false;
    for (auto _ : state) {
      copyFolderSynced(set, run);
      const Clock::time_point start = Clock::now();
      const WholeRunOutcome outcome = runWithoutTerminal(run + "/", choices);
      state.SetIterationTime(secondsSince(start));
      if (!verified) {
        // Once, untimed: the run measured must be a run that did its work.
        const CheckOutcome check = checkAfterRun(run);
        if (!check.sound) {
          throw std::runtime_error("the new files fail the check:\n" + check.report);
        }
        if (!std::filesystem::is_directory(run + "/" + outcome.backupFolder)) {
          throw std::runtime_error("no backup folder " + outcome.backupFolder);
        }
        if (edits == EditSet::kNone && outcome.newNameCount >= outcome.oldNameCount) {
          throw std::runtime_error("the rebuild dropped no unused name");
        }
        verified = true;
      }
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(work.threeFileBytes(shape, order)));
  } catch (const std::exception& error) {
    skip(state, error);
  }
}

void ioFloorRun(benchmark::State& state, const WorkFolder& work, SetShape shape) {
  try {
    const std::string set = work.dataSet(shape, NameOrder::kRandom);
    const std::string out = work.scratch("floor");
    // Once, untimed: a run without edits, for the size of its change report.
    copyFolderSynced(set, out);
    const std::size_t reportBytes =
        runWithoutTerminal(out + "/", choicesOf(EditSet::kNone)).changeReportBytes;
    std::uint64_t written = 0;
    for (auto _ : state) {
      removeTreeSynced(out);
      std::filesystem::create_directories(out);
      syncFolder(work.path());
      const Clock::time_point start = Clock::now();
      written = ioFloor(set, out, reportBytes);
      state.SetIterationTime(secondsSince(start));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(work.threeFileBytes(
                                                     shape, NameOrder::kRandom)));
    state.counters["written_MB"] = static_cast<double>(written) / (1024.0 * 1024.0);
  } catch (const std::exception& error) {
    skip(state, error);
  }
}

void programRun(benchmark::State& state, const WorkFolder& work, const std::string& program,
                bool inTerminal) {
  try {
    const std::string set = work.dataSet(kLargeSet, NameOrder::kRandom);
    const std::string run = work.scratch("program");
    for (auto _ : state) {
      copyFolderSynced(set, run);
      state.SetIterationTime(inTerminal ? runProgramInTerminal(program, run)
                                        : runProgramToDevNull(program, run));
      if (!hasBackupFolder(run)) throw std::runtime_error("the program made no backup folder");
    }
  } catch (const std::exception& error) {
    skip(state, error);
  }
}

void registerBenchmarks(const WorkFolder& work, const Settings& settings) {
  for (const SetShape& shape : kSetShapes) {
    for (const NameOrder order : {NameOrder::kRandom, NameOrder::kSorted}) {
      for (const EditSet edits : {EditSet::kNone, EditSet::kAll}) {
        const std::string name = wholeRunName(shape.name, std::string(nameOf(order)).c_str(),
                                              std::string(nameOf(edits)).c_str());
        benchmark::RegisterBenchmark(name.c_str(), wholeRun, work, shape, order, edits)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
      }
    }
    benchmark::RegisterBenchmark(ioFloorName(shape.name).c_str(), ioFloorRun, work, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(programRunName("terminal").c_str(), programRun, work,
                               settings.program, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(programRunName("dev_null").c_str(), programRun, work,
                               settings.program, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
}

std::vector<PeakMemoryFigure> measureLargeRuns(const WorkFolder& work) {
  std::vector<PeakMemoryFigure> figures;
  const std::string run = work.scratch("peak");
  for (const NameOrder order : {NameOrder::kRandom, NameOrder::kSorted}) {
    for (const EditSet edits : {EditSet::kNone, EditSet::kAll}) {
      copyFolderSynced(work.dataSet(kLargeSet, order), run);
      const PeakMemory peak = measurePeakMemory(run + "/", choicesOf(edits));
      PeakMemoryFigure figure;
      figure.run = std::string("large, ") + std::string(nameOf(order)) + ", " +
                   (edits == EditSet::kAll ? "all edits" : "no edits");
      figure.peakBytes = peak.childPeakBytes;
      figure.parentBytes = peak.parentResidentBytes;
      figure.threeFileBytes = work.threeFileBytes(kLargeSet, order);
      figures.push_back(figure);
    }
  }
  removeTreeSynced(run);
  return figures;
}

// Takes this program's own flags out of argv; returns false on one it does
// not know.
bool takeSettings(int& argc, char** argv, Settings& settings) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const auto value = [&](std::string_view flag) -> std::optional<std::string> {
      if (!argument.starts_with(flag)) return std::nullopt;
      return std::string(argument.substr(flag.size()));
    };
    if (auto v = value("--work_dir=")) {
      settings.workDir = *v;
    } else if (auto p = value("--program=")) {
      settings.program = *p;
    } else if (auto t = value("--table_out=")) {
      settings.tableOut = *t;
    } else if (auto m = value("--peak_memory=")) {
      settings.peakMemory = *m != "0" && *m != "false";
    } else {
      if (argument.starts_with("--") && !argument.starts_with("--benchmark_")) {
        std::cerr << "treskavine_bench: unknown flag " << argument << "\n";
        return false;
      }
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return true;
}

int benchMain(int argc, char** argv) {
  Settings settings;
  if (!takeSettings(argc, argv, settings)) return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  const WorkFolder work(settings.workDir);
  SummaryInputs inputs;
  try {
    // The peak memory runs come first, while this process has read nothing.
    if (settings.peakMemory) inputs.peakMemory = measureLargeRuns(work);
    for (const SetShape& shape : kSetShapes) {
      inputs.setBytes[shape.name] = work.threeFileBytes(shape, NameOrder::kRandom);
    }
  } catch (const std::exception& error) {
    std::cerr << "treskavine_bench: " << error.what() << "\n";
    return 1;
  }

  registerBenchmarks(work, settings);
  // Colours only on a terminal, so that a log or a pipe gets plain text.
  CollectingReporter reporter(isatty(STDOUT_FILENO) == 1 ? benchmark::ConsoleReporter::OO_Defaults
                                                         : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* scratch : {"run", "floor", "program"}) removeTreeSynced(work.scratch(scratch));

  if (reporter.empty()) return 0;
  inputs.times = &reporter;
  const std::string table = summaryTables(inputs);
  std::cout << "\n" << table;
  if (!settings.tableOut.empty()) std::ofstream(settings.tableOut) << table;
  return 0;
}

}  // namespace

}  // namespace treskavine::bench

int main(int argc, char** argv) { return treskavine::bench::benchMain(argc, argv); }
