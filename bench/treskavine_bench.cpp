// treskavine_bench: the shipped program from its start to its exit against
// the floor of a durable copy of its files, on the benchmark set (65,535
// names, individuals and marriages), a tenth of it and ten times its
// records; names in random and in sorted order, with no edits and with
// edits 1, 3 and 5. Every repetition runs every kind of run once, in a
// shuffled order, each with the floor timed beside it; the closing tables
// take medians.
//
//   --work_dir=DIR     where the data sets and the runs' copies go, on the
//                      disk to be measured (default /tmp/treskavine-bench);
//                      the data sets stay there for the next run
//   --program=PATH     the treskavine binary (default: the one built beside)
//   --repetitions=N    repetitions of every kind of run (default 7)
//   --sets=LIST        of tenth,set,tenfold (default all three)
//   --terminal=0       skip the pseudo-terminal runs
//   --table_out=FILE   also write the markdown tables to FILE
#include <sched.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_files.h"
#include "bench/data_sets.h"
#include "bench/program_runs.h"
#include "bench/summary_table.h"
#include "run/check_command.h"

#ifndef TRESKAVINE_PROGRAM
#define TRESKAVINE_PROGRAM "treskavine"
#endif

namespace treskavine::bench {

namespace {

using datamaker::NameOrder;

struct Settings {
  std::string workDir = "/tmp/treskavine-bench";
  std::string program = TRESKAVINE_PROGRAM;
  std::string tableOut;
  int repetitions = 7;
  std::vector<std::string> sets = {"tenth", "set", "tenfold"};
  bool terminal = true;
};

struct RunKind {
  SetShape shape;
  NameOrder order;
  EditSet edits;
  RunKey key;
};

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

// Once for each kind of run, untimed: the run measured must be a run that
// did its work.
void requireDoneRun(const std::string& folder) {
  if (!hasBackupFolder(folder)) throw std::runtime_error("the program made no backup folder");
  std::ostringstream report;
  if (checkDataDirectory(folder, report) != kCheckSound) {
    throw std::runtime_error("the new files fail the check:\n" + report.str());
  }
}

std::string fileSystemName(const std::string& path) {
  struct statfs status {};
  if (::statfs(path.c_str(), &status) != 0) return "unknown file system";
  switch (static_cast<unsigned long>(status.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "file system 0x%lx",
                    static_cast<unsigned long>(status.f_type));
      return text;
    }
  }
}

std::string machineLine(const std::string& workDir) {
  std::string processor = "unknown processor";
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.starts_with("model name")) {
      processor = line.substr(line.find(':') + 2);
      break;
    }
  }
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int cpus = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  utsname system{};
  ::uname(&system);
  return processor + ", " + std::to_string(cpus) + " of " +
         std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, Linux " + system.release + ", " +
         fileSystemName(workDir) + " (" + workDir + ")";
}

bool takeSettings(int argc, char** argv, Settings& settings) {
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
    } else if (auto r = value("--repetitions=")) {
      settings.repetitions = std::max(1, std::atoi(r->c_str()));
    } else if (auto s = value("--sets=")) {
      settings.sets.clear();
      std::stringstream list(*s);
      for (std::string name; std::getline(list, name, ',');) settings.sets.push_back(name);
    } else if (auto m = value("--terminal=")) {
      settings.terminal = *m != "0" && *m != "false";
    } else {
      std::cerr << "treskavine_bench: unknown argument " << argument << "\n";
      return false;
    }
  }
  return true;
}

int benchMain(int argc, char** argv) {
  Settings settings;
  if (!takeSettings(argc, argv, settings)) return 2;
  const std::string program = std::filesystem::absolute(settings.program).string();
  const WorkFolder work(std::filesystem::absolute(settings.workDir).string());
  SummaryInputs inputs;
  inputs.machine = machineLine(work.path());
  if (inputs.machine.find("tmpfs") != std::string::npos) {
    std::cerr << "treskavine_bench: " << work.path()
              << " is on tmpfs; the figures will not be those of a disk\n";
  }
  std::string command = "treskavine_bench --repetitions=" + std::to_string(settings.repetitions);
  if (settings.sets.size() != 3) {
    command += " --sets=";
    for (const std::string& set : settings.sets) command += set + ",";
    command.pop_back();
  }
  inputs.command = command;

  try {
    std::vector<RunKind> kinds;
    for (const SetShape& shape : kSetShapes) {
      if (std::find(settings.sets.begin(), settings.sets.end(), shape.name) ==
          settings.sets.end()) {
        continue;
      }
      inputs.setBytes[shape.name] = work.threeFileBytes(shape, NameOrder::kRandom);
      inputs.setRecords[shape.name] = shape.records();
      for (const NameOrder order : {NameOrder::kRandom, NameOrder::kSorted}) {
        for (const EditSet edits : {EditSet::kNone, EditSet::kAll}) {
          kinds.push_back(
              {shape, order, edits,
               RunKey{shape.name, std::string(nameOf(order)), std::string(nameOf(edits))}});
        }
      }
    }

    const std::string run = work.scratch("run");
    const std::string floor = work.scratch("floor");
    std::mt19937 shuffle(1);
    std::vector<bool> verified(kinds.size(), false);
    for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
      std::vector<std::size_t> order(kinds.size());
      for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), shuffle);
      for (const std::size_t k : order) {
        const RunKind& kind = kinds[k];
        const std::string set = work.dataSet(kind.shape, kind.order);
        copyFolderSynced(set, run);
        removeTreeSynced(floor);
        Sample sample;
        // The floor goes first in one repetition and second in the next.
        const auto timeRun = [&] {
          const ProcessRun done =
              runProgramPiped(program, dialogueKeys(run, kind.edits, "\n") + "\n");
          sample.runSeconds = done.seconds;
          sample.peakBytes = done.peakBytes;
        };
        if (repetition % 2 == 1) timeRun();
        sample.floorSeconds = durableCopy(set, floor);
        if (repetition % 2 == 0) timeRun();
        if (!verified[k]) {
          requireDoneRun(run);
          verified[k] = true;
        }
        inputs.samples[kind.key].push_back(sample);
        std::cout << kind.key.set << "/" << kind.key.order << "/" << kind.key.edits << " run "
                  << sample.runSeconds * 1e3 << " ms, floor " << sample.floorSeconds * 1e3
                  << " ms, peak " << sample.peakBytes / 1024 << " KiB\n"
                  << std::flush;
      }
    }

    if (settings.terminal &&
        std::find(settings.sets.begin(), settings.sets.end(), "set") != settings.sets.end()) {
      const std::string set = work.dataSet(kBenchmarkSet, NameOrder::kRandom);
      for (int repetition = 0; repetition < settings.repetitions; ++repetition) {
        copyFolderSynced(set, run);
        inputs.terminalSeconds.push_back(runProgramInTerminal(program, run));
        copyFolderSynced(set, run);
        inputs.pipedSeconds.push_back(
            runProgramPiped(program, dialogueKeys(run, EditSet::kNone, "\n") + "\n").seconds);
      }
    }
    removeTreeSynced(run);
    removeTreeSynced(floor);
  } catch (const std::exception& error) {
    std::cerr << "treskavine_bench: " << error.what() << "\n";
    return 1;
  }

  const std::string table = summaryTables(inputs);
  std::cout << "\n" << table;
  if (!settings.tableOut.empty()) std::ofstream(settings.tableOut) << table;
  return 0;
}

}  // namespace

}  // namespace treskavine::bench

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == treskavine::bench::kLaunchFlag) {
    return treskavine::bench::launchMain(argv[2]);
  }
  return treskavine::bench::benchMain(argc, argv);
}
