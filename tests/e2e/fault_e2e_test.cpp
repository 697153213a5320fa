// The real program under fault injection, and two programs on one data
// directory.
//
// A whole run with edits on makes a fixed sequence of file operations. Each
// of them in turn is made to fail (ENOSPC, EIO, EACCES, EROFS), or the
// program is killed just before it, or the power is cut there (everything
// not yet made durable dropped, or only part of it kept). Each such run, in
// a fresh copy of the data directory, must end with the run-time error
// report and its number, with the report of an undone commit, or not at all
// (a kill); a start after it must then find either the old files exactly as
// they were, or the new files exactly as an uninterrupted run makes them with
// one complete backup folder, and never anything else.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <thread>
#include <tuple>

#include "e2e/piped_run.h"
#include "failure/error_locations.h"
#include "storage/journal.h"
#include "support/builders.h"
#include "support/temp_directory.h"
#include "support/terminal_session.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::DirectorySnapshot;
using testing::PipedProgram;
using testing::PipedRun;
using testing::smallRunDataSet;
using testing::TempDirectory;

constexpr auto kRunTimeout = 30s;
using testing::kEditKeys;

PipedRun runWithPlan(const std::string& directory, const std::string& plan) {
  PipedProgram program;
  program.input = testing::dialogueScript(directory, kEditKeys);
  program.faultPlan = plan;
  return testing::runPiped(program, kRunTimeout);
}

// --- What a run under a fault did. ---

enum class RunEnd {
  kErrorReport,   // "Runtime error NNN at XXXX:XXXX." and NNN as status
  kCommitUndone,  // the commit failed and was undone; status 0
  kFinished,      // the fault was one the run may pass over; status 0
  kRefused,       // the test for INDIV2.DAT failed; the dialogue began again
  kKilled,        // SIGKILL at the fault
};

const char* nameOf(RunEnd end) {
  switch (end) {
    case RunEnd::kErrorReport:
      return "error report";
    case RunEnd::kCommitUndone:
      return "commit undone";
    case RunEnd::kFinished:
      return "finished";
    case RunEnd::kRefused:
      return "directory refused";
    case RunEnd::kKilled:
      return "killed";
  }
  return "?";
}

struct FailureErrno {
  const char* name;
  int firstNumber;  // the error number it maps to
  int otherNumber;  // EIO: 160 on a write, 161 on a read
};

constexpr FailureErrno kFailureErrnos[] = {
    {"ENOSPC", 101, 101},
    {"EIO", 160, 161},
    {"EACCES", 5, 5},
    {"EROFS", 150, 150},
};

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct JudgedRun {
  std::optional<RunEnd> end;  // nothing: the run ended in a way it must not
  LocationUnit unit{};        // of an error report
};

JudgedRun judgeFailedRun(const PipedRun& run, const FailureErrno& failure) {
  static const std::regex report("Runtime error ([0-9]{3}) at ([0-9A-F]{4}):([0-9A-F]{4})\\.\r\n");
  std::smatch match;
  if (std::regex_search(run.output, match, report)) {
    const int number = std::stoi(match[1].str());
    const bool mapped = number == failure.firstNumber || number == failure.otherNumber;
    if (!mapped || !run.exited(number)) return {};
    const auto unit = static_cast<LocationUnit>(std::stoi(match[2].str(), nullptr, 16));
    // Past the commit point the new files are partly in place: the user is
    // told that the next start finishes the run, and to keep PAF away.
    const bool toldUnfinished =
        holds(run.output,
              "The run will be finished the next time TRESKAVINE is started on this folder.\r\n"
              "Do not open PAF on this folder before that.\r\n");
    if (toldUnfinished != (unit == LocationUnit::kCommitFinish)) return {};
    return {RunEnd::kErrorReport, unit};
  }
  if (holds(run.output, "Error in either erasing or killing\r\n") &&
      holds(run.output, "Your files are as they were.\r\n") && run.exited(0)) {
    return {RunEnd::kCommitUndone};
  }
  if (holds(run.output, "FINISHED") && holds(run.output, "Your old files are saved in ") &&
      run.exited(0)) {
    return {RunEnd::kFinished};
  }
  // A failure at the path prompt: not found, or found but refused ("Data
  // Files in PATH cannot be changed").
  const bool refused = holds(run.output, "Data Files not found in ") ||
                       std::regex_search(run.output, std::regex("Data Files in [^\r]* cannot be "));
  if (refused && holds(run.output, "The input ended before the dialogue was answered") &&
      run.exited(1)) {
    return {RunEnd::kRefused};
  }
  return {};
}

// --- What the directory holds afterwards. ---

enum class Left { kOldFiles, kNewFiles };

struct ReferenceSets {
  DirectorySnapshot before;
  // The three data files as an uninterrupted run leaves them.
  std::map<std::string, std::vector<std::uint8_t>> newDataFiles;
};

// The old files, the new files, or nothing (with what is wrong).
std::optional<Left> judgeDirectory(const std::string& directory, const ReferenceSets& reference,
                                   std::string& problems) {
  const DirectorySnapshot now = testing::snapshotOf(directory);
  if (now == reference.before) return Left::kOldFiles;
  std::string wrong = testing::replacementProblems(reference.before, now);
  for (const auto& [name, bytes] : reference.newDataFiles) {
    const auto entry = now.find(name);
    if (entry != now.end() && entry->second.bytes != bytes) {
      wrong += name + " differs from an uninterrupted run's\n";
    }
  }
  if (wrong.empty()) wrong = testing::checkProblems(directory);
  if (wrong.empty()) return Left::kNewFiles;
  problems = "the directory holds neither the old files nor the new ones.\nAgainst the old:\n" +
             testing::differences(reference.before, now) + "Against the new:\n" + wrong +
             "Entries:\n" + testing::describe(now);
  return std::nullopt;
}

// Which of the two the way a run ended allows; nothing: either.
std::optional<Left> requiredLeft(const JudgedRun& judged) {
  switch (*judged.end) {
    case RunEnd::kCommitUndone:
    case RunEnd::kRefused:
      return Left::kOldFiles;
    case RunEnd::kFinished:
      return Left::kNewFiles;
    case RunEnd::kKilled:
      return std::nullopt;
    case RunEnd::kErrorReport:
      switch (judged.unit) {
        case LocationUnit::kCommitFinish:
          return Left::kNewFiles;  // past the commit point: the next start finishes
        case LocationUnit::kReadDataFiles:
        case LocationUnit::kCommitPrepare:
        case LocationUnit::kRecovery:
          return Left::kOldFiles;
        default:
          return std::nullopt;
      }
  }
  return std::nullopt;
}

// A start that only opens the directory and quits, which finishes or undoes
// an interrupted commit; then the verdict on what the directory holds,
// which must be `required` when set. Returns "" when all is well.
std::string restartAndJudge(const std::string& directory, const ReferenceSets& reference,
                            std::optional<Left> required, std::optional<Left>& left) {
  PipedProgram reopen;
  reopen.input = testing::reopenScript(directory);
  const PipedRun restart = testing::runPiped(reopen, kRunTimeout);
  if (!restart.exited(0) || !holds(restart.output, "User Terminated")) {
    return "the start after it failed: " + restart.describe() + "\nEntries:\n" +
           testing::describe(testing::snapshotOf(directory));
  }
  std::string problems;
  left = judgeDirectory(directory, reference, problems);
  if (!left) return problems;
  if (required && *required != *left) {
    return std::string("it should have left the ") +
           (*required == Left::kOldFiles ? "old" : "new") + " files, but left the others";
  }
  return "";
}

// --- One fault point. ---

struct FaultMode {
  std::string label;  // "ENOSPC", "kill", "power cut (drop)"
  std::string kind;   // "fail", "kill", "power cut"
  const FailureErrno* failure = nullptr;
  bool powerCut = false;
  bool keepPart = false;
};

std::string planFor(const FaultMode& mode, std::uint64_t operation, const std::string& directory) {
  const std::string n = std::to_string(operation);
  if (mode.failure != nullptr) return "fail:" + n + ":" + mode.failure->name;
  if (!mode.powerCut) return "kill:" + n;
  if (!mode.keepPart) return "powercut:" + n + ":drop:" + testing::withoutSlash(directory);
  return "powercut:" + n + ":part:" + std::to_string(operation * 7919 + 13) + ":" +
         testing::withoutSlash(directory);
}

struct CaseResult {
  std::optional<RunEnd> end;
  std::optional<Left> left;
  std::string problems;  // empty when the case passed
};

CaseResult runFaultCase(const FaultMode& mode, std::uint64_t operation,
                        const datamaker::PafDataSet& data, const ReferenceSets& reference) {
  CaseResult result;
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), data);
  const std::string plan = planFor(mode, operation, dir.path());

  const PipedRun faulted = runWithPlan(dir.path(), plan);
  JudgedRun judged;
  if (mode.failure != nullptr) {
    judged = judgeFailedRun(faulted, *mode.failure);
  } else if (faulted.signal == SIGKILL) {
    judged.end = RunEnd::kKilled;
  }
  if (!judged.end) {
    result.problems = "the run ended in a way it must not: " + faulted.describe();
    return result;
  }
  result.end = judged.end;
  if (*judged.end == RunEnd::kCommitUndone &&
      !(testing::snapshotOf(dir.path()) == reference.before)) {
    result.problems = "it told the user the files are as they were, but they are not:\n" +
                      testing::differences(reference.before, testing::snapshotOf(dir.path()));
    return result;
  }
  result.problems = restartAndJudge(dir.path(), reference, requiredLeft(judged), result.left);
  if (!result.problems.empty()) {
    result.problems += "\nThe run under the fault (" + plan + "): " + faulted.describe();
  }
  return result;
}

// Runs work(0) to work(count - 1) on a few threads; each is one or a few
// child processes that wait on nothing but themselves.
template <typename Work>
void runInParallel(std::size_t count, Work work) {
  std::size_t next = 0;
  std::mutex lock;
  auto worker = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (next == count) return;
        i = next++;
      }
      work(i);
    }
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < workers; ++i) threads.emplace_back(worker);
  for (std::thread& t : threads) t.join();
}

std::uint64_t readCount(const std::string& file) {
  std::ifstream in(file);
  std::uint64_t count = 0;
  in >> count;
  return count;
}

// The data set, the files an uninterrupted run makes of it, and the number
// of file operations of that run.
struct Baseline {
  // Small, with every edge case and ALPHA.DAT: the count of file operations
  // does not grow with the data, and every operation of the commit is there.
  datamaker::PafDataSet data = smallRunDataSet(11);
  ReferenceSets reference;
  std::uint64_t operations = 0;
};

void makeBaseline(Baseline& baseline) {
  TempDirectory dir;
  TempDirectory countFile;
  datamaker::writePafDataSet(dir.path(), baseline.data);
  baseline.reference.before = testing::snapshotOf(dir.path());
  ASSERT_EQ(baseline.reference.before.size(), 4u) << testing::describe(baseline.reference.before);
  const PipedRun run = runWithPlan(dir.path(), "count:" + countFile.path() + "count");
  ASSERT_TRUE(run.exited(0)) << run.describe();
  ASSERT_TRUE(holds(run.output, "FINISHED")) << run.describe();
  const DirectorySnapshot after = testing::snapshotOf(dir.path());
  ASSERT_EQ(testing::replacementProblems(baseline.reference.before, after), "")
      << testing::describe(after);
  ASSERT_EQ(testing::checkProblems(dir.path()), "");
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
    ASSERT_NE(after.at(name).bytes, baseline.reference.before.at(name).bytes) << name;
    baseline.reference.newDataFiles[name] = after.at(name).bytes;
  }
  baseline.operations = readCount(countFile.path() + "count");
  ASSERT_GT(baseline.operations, 0u);
}

// The errnos other than ENOSPC are tried at every operation too, except
// under AddressSanitizer, where every start of the program costs several
// times as much: there they are tried at one operation in three (ENOSPC,
// kills and power cuts still at every one).
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kOtherErrnoStride = 3;
#else
constexpr std::uint64_t kOtherErrnoStride = 1;
#endif
// Recovery is cut short at each of its operations both by a kill and by a
// power cut; under AddressSanitizer by one of the two in turn.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBothCutsAtEveryRecoveryOperation = false;
#else
constexpr bool kBothCutsAtEveryRecoveryOperation = true;
#endif

TEST(FaultInjectionEndToEnd, EveryFailureKillAndPowerCutLeavesTheOldFilesOrTheNewOnes) {
  Baseline baseline;
  makeBaseline(baseline);
  if (HasFatalFailure()) return;
  const std::uint64_t count = baseline.operations;

  // The count is exact: a kill at the last operation strikes, one past it
  // never comes.
  {
    TempDirectory dir;
    datamaker::writePafDataSet(dir.path(), baseline.data);
    EXPECT_EQ(runWithPlan(dir.path(), "kill:" + std::to_string(count)).signal, SIGKILL);
  }
  {
    TempDirectory dir;
    datamaker::writePafDataSet(dir.path(), baseline.data);
    const PipedRun past = runWithPlan(dir.path(), "kill:" + std::to_string(count + 1));
    EXPECT_TRUE(past.exited(0)) << past.describe();
  }

  std::vector<FaultMode> modes;
  for (const FailureErrno& failure : kFailureErrnos) {
    modes.push_back({failure.name, "fail", &failure});
  }
  modes.push_back({"kill", "kill"});
  modes.push_back({"power cut (drop)", "power cut", nullptr, true, false});
  modes.push_back({"power cut (keep part)", "power cut", nullptr, true, true});
  struct FaultCase {
    const FaultMode* mode;
    std::uint64_t operation;
  };
  std::vector<FaultCase> cases;
  for (const FaultMode& mode : modes) {
    const bool strided = mode.failure != nullptr && mode.label != "ENOSPC";
    for (std::uint64_t n = 1; n <= count; n += strided ? kOtherErrnoStride : 1) {
      cases.push_back({&mode, n});
    }
  }
  std::vector<CaseResult> results(cases.size());
  runInParallel(cases.size(), [&](std::size_t i) {
    try {
      results[i] =
          runFaultCase(*cases[i].mode, cases[i].operation, baseline.data, baseline.reference);
    } catch (const std::exception& e) {
      results[i].problems = e.what();
    }
  });

  // Tally and report.
  std::map<std::string, std::map<std::string, int>> tally;  // mode -> outcome -> runs
  std::map<std::string, int> pointsOfKind;
  std::map<std::string, int> pointsOfMode;
  int failures = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CaseResult& r = results[i];
    const std::string& label = cases[i].mode->label;
    ++pointsOfKind[cases[i].mode->kind];
    ++pointsOfMode[label];
    if (!r.problems.empty()) {
      ++failures;
      if (failures <= 10) {
        ADD_FAILURE() << label << " at operation " << cases[i].operation << ": " << r.problems;
      }
      ++tally[label]["WRONG"];
      continue;
    }
    ++tally[label][std::string(nameOf(*r.end)) + ", then " +
                   (*r.left == Left::kOldFiles ? "old files" : "new files")];
  }
  EXPECT_EQ(failures, 0) << "fault points that left anything but the old or the new files";

  std::cout << "file operations of an uninterrupted run: " << count << "\n"
            << "fault points: fail " << pointsOfKind["fail"] << " (";
  const char* separator = "";
  for (const FailureErrno& failure : kFailureErrnos) {
    std::cout << separator << failure.name << " " << pointsOfMode[failure.name];
    separator = ", ";
  }
  if (kOtherErrnoStride > 1) {
    std::cout << "; EIO, EACCES, EROFS at one operation in " << kOtherErrnoStride;
  }
  std::cout << "), kill " << pointsOfKind["kill"] << ", power cut " << pointsOfKind["power cut"]
            << " (drop " << pointsOfMode["power cut (drop)"] << ", keep part "
            << pointsOfMode["power cut (keep part)"] << ")\n";
  for (const FaultMode& mode : modes) {
    std::cout << "  " << mode.label << ":";
    for (const auto& [outcome, runs] : tally[mode.label]) {
      std::cout << " " << runs << " " << outcome << ";";
    }
    std::cout << "\n";
  }
  std::cout << "runs that left anything but the old or the new files: " << failures << "\n";
}

// Whether a kill at `operation` leaves a journal, and whether it holds the
// commit record.
std::optional<bool> journalCommittedAfterKill(const Baseline& baseline, std::uint64_t operation) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), baseline.data);
  runWithPlan(dir.path(), "kill:" + std::to_string(operation));
  const std::string journal = dir.path() + std::string(kJournalName);
  if (!std::filesystem::exists(journal)) return std::nullopt;
  std::ifstream in(journal, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::optional<DecodedJournal> decoded = decodeJournal(text);
  return decoded && decoded->committed;
}

// Recovery itself may be cut short. A run is killed just before it writes
// the commit record (recovery then undoes it), or just after (recovery
// finishes it); the start that recovers is killed, or the power cut, at
// each of its own operations; and the start after that must still find the
// old files in the first case and the new ones in the second.
TEST(FaultInjectionEndToEnd, AKillOrPowerCutDuringRecoveryIsRecoveredFromToo) {
  Baseline baseline;
  makeBaseline(baseline);
  if (HasFatalFailure()) return;

  // From the end down: the last kill point that leaves a committed journal
  // is met first, then the one before it leaves an uncommitted one.
  std::optional<std::uint64_t> lastUncommitted;
  std::optional<std::uint64_t> firstCommitted;
  for (std::uint64_t n = baseline.operations; n >= 1 && !lastUncommitted; --n) {
    const std::optional<bool> committed = journalCommittedAfterKill(baseline, n);
    if (!committed) continue;
    if (*committed) {
      firstCommitted = n;
    } else {
      lastUncommitted = n;
    }
  }
  ASSERT_TRUE(lastUncommitted && firstCommitted) << "no kill point leaves a journal";

  // The input ends at the Enter that the report of the recovery waits for:
  // a completed run is said to be so, never that nothing was changed.
  for (const auto& [kill, told, ending] :
       {std::tuple{*firstCommitted, " was completed.",
                   "The input ended before the dialogue was answered.\r\nThe interrupted run was "
                   "completed.\r\n"},
        std::tuple{*lastUncommitted, " was undone; your files are as they were.",
                   "The input ended before the dialogue was answered. Nothing was changed.\r\n"}}) {
    SCOPED_TRACE("input ends after a kill at operation " + std::to_string(kill));
    TempDirectory dir;
    datamaker::writePafDataSet(dir.path(), baseline.data);
    ASSERT_EQ(runWithPlan(dir.path(), "kill:" + std::to_string(kill)).signal, SIGKILL);
    PipedProgram program;
    program.input = "\n\x10" + dir.path() + "\n";
    const PipedRun run = testing::runPiped(program, kRunTimeout);
    EXPECT_TRUE(run.exited(1)) << run.describe();
    // Row 12 (a long path is shortened to fit the row).
    const std::string row = testing::renderScreen(run.output)[11];
    EXPECT_TRUE(row.starts_with("An interrupted run in ") && holds(row, told)) << run.describe();
    EXPECT_TRUE(holds(run.output, ending)) << run.describe();
  }

  const struct {
    std::uint64_t kill;
    Left left;
    const char* recovery;
  } interrupted[] = {
      {*lastUncommitted, Left::kOldFiles, " was undone"},
      {*firstCommitted, Left::kNewFiles, " was completed"},
  };
  const FaultMode modes[] = {
      {"kill", "kill"},
      {"power cut (drop)", "power cut", nullptr, true, false},
  };
  for (const auto& point : interrupted) {
    SCOPED_TRACE("killed at operation " + std::to_string(point.kill));
    auto killedRun = [&](const std::string& directory) {
      datamaker::writePafDataSet(directory, baseline.data);
      const PipedRun run = runWithPlan(directory, "kill:" + std::to_string(point.kill));
      if (run.signal != SIGKILL) throw std::runtime_error("not killed: " + run.describe());
    };
    // The operations of the start that recovers.
    std::uint64_t operations = 0;
    {
      TempDirectory dir;
      TempDirectory countFile;
      killedRun(dir.path());
      PipedProgram reopen;
      reopen.input = testing::reopenScript(dir.path());
      reopen.faultPlan = "count:" + countFile.path() + "count";
      const PipedRun run = testing::runPiped(reopen, kRunTimeout);
      ASSERT_TRUE(run.exited(0)) << run.describe();
      ASSERT_TRUE(holds(run.output, point.recovery)) << run.describe();
      operations = readCount(countFile.path() + "count");
      ASSERT_GT(operations, 0u);
    }
    const std::size_t cutsPerOperation = kBothCutsAtEveryRecoveryOperation ? 2 : 1;
    std::vector<std::string> problems(cutsPerOperation * operations);
    runInParallel(problems.size(), [&](std::size_t i) {
      const FaultMode& mode = modes[i % 2];
      const std::uint64_t m = i / cutsPerOperation + 1;
      try {
        TempDirectory dir;
        killedRun(dir.path());
        PipedProgram reopen;
        reopen.input = testing::reopenScript(dir.path());
        reopen.faultPlan = planFor(mode, m, dir.path());
        const PipedRun cut = testing::runPiped(reopen, kRunTimeout);
        if (cut.signal != SIGKILL) {
          problems[i] = "the recovering start was not killed: " + cut.describe();
          return;
        }
        std::optional<Left> left;
        problems[i] = restartAndJudge(dir.path(), baseline.reference, point.left, left);
      } catch (const std::exception& e) {
        problems[i] = e.what();
      }
      if (!problems[i].empty()) {
        problems[i] =
            mode.label + " at operation " + std::to_string(m) + " of recovery: " + problems[i];
      }
    });
    int failures = 0;
    for (const std::string& p : problems) {
      if (p.empty()) continue;
      if (++failures <= 10) ADD_FAILURE() << p;
    }
    EXPECT_EQ(failures, 0);
    std::cout << "killed at operation " << point.kill << " (recovery" << point.recovery
              << "): recovery cut short at each of its " << operations << " operations, "
              << (kBothCutsAtEveryRecoveryOperation ? "by a kill and by a power cut"
                                                    : "by a kill or a power cut in turn")
              << "\n";
  }
}

// --- The shipped program. ---

// The shipped program holds no fault injection: a plan in its environment
// changes nothing, while the same plan given to treskavine-faults strikes.
TEST(ShippedProgram, TakesNoFaultPlanFromTheEnvironment) {
  TempDirectory countFile;
  const std::string countPath = countFile.path() + "count";
  // Each plan for the data directory it is given.
  const std::function<std::string(const std::string&)> plans[] = {
      [](const std::string&) { return std::string("kill:1"); },
      [](const std::string&) { return std::string("failfrom:1:EIO"); },
      [](const std::string& dir) { return "powercut:1:drop:" + testing::withoutSlash(dir); },
      [&](const std::string&) { return "count:" + countPath; },
  };
  for (const auto& planFor : plans) {
    TempDirectory dir;
    const std::string plan = planFor(dir.path());
    SCOPED_TRACE(plan);
    datamaker::writePafDataSet(dir.path(), smallRunDataSet(11));
    const DirectorySnapshot before = testing::snapshotOf(dir.path());
    PipedProgram shipped;
    shipped.input = testing::dialogueScript(dir.path(), kEditKeys);
    shipped.environment = {"TRESKAVINE_FAULT=" + plan};
    const PipedRun run = testing::runPiped(shipped, kRunTimeout);
    EXPECT_TRUE(run.exited(0) && holds(run.output, "FINISHED")) << run.describe();
    EXPECT_EQ(testing::replacementProblems(before, testing::snapshotOf(dir.path())), "");
    EXPECT_FALSE(std::filesystem::exists(countPath));

    TempDirectory again;
    datamaker::writePafDataSet(again.path(), smallRunDataSet(11));
    const PipedRun faulted = runWithPlan(again.path(), planFor(again.path()));
    if (plan.starts_with("count:")) {
      EXPECT_GT(readCount(countPath), 0u) << faulted.describe();
    } else {
      EXPECT_FALSE(faulted.exited(0)) << faulted.describe();
    }
  }
}

// --- One run at a time. ---

constexpr auto kWait = 10000ms;

using testing::rowText;

// Title, Ctrl-P and the path, typed into a program in a terminal, whose
// working directory is `workingDirectory`.
std::unique_ptr<testing::TerminalSession> startAndType(const std::string& workingDirectory,
                                                       const std::string& path) {
  auto session = std::make_unique<testing::TerminalSession>(
      testing::ProgramToRun{TRESKAVINE_BINARY, {}, workingDirectory, {}});
  if (!session->waitForText("Press <ENTER> to continue", kWait)) return session;
  session->typeText("\r");
  if (!session->waitForText("<Q>uit to terminate", kWait)) return session;
  session->typeText("\x10");
  if (!session->waitForText("of PAF data files", kWait)) return session;
  session->typeText(path + "\r");
  return session;
}

TEST(OneRunAtATime, ASecondProgramIsToldTheDirectoryIsInUseAndChangesNothing) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), smallRunDataSet(11));
  const DirectorySnapshot before = testing::snapshotOf(dir.path());

  // The first program holds the directory at its edit menu.
  auto first = startAndType("/", dir.path());
  ASSERT_TRUE(first->waitForText("Enter the number of your choice.", kWait)) << first->screenDump();

  // The second names the same directory another way, so the row fits.
  auto second = startAndType(dir.path(), ".");
  ASSERT_TRUE(second->waitForText("are in use by another run", kWait)) << second->screenDump();
  ASSERT_TRUE(second->waitForText("Press <ENTER> to continue", kWait)) << second->screenDump();
  EXPECT_EQ(second->screenRow(12), rowText(22, "Data Files in ./ are in use by another run"))
      << second->screenDump();
  EXPECT_EQ(second->screenRow(5), rowText(36, "TRESKAVINE")) << "a new cycle begins";
  second->typeText("\r");
  ASSERT_TRUE(second->waitForText("<Q>uit to terminate", kWait)) << second->screenDump();
  second->typeText("Q");
  ASSERT_TRUE(second->waitForText("Press <ENTER> to exit to DOS", kWait)) << second->screenDump();
  second->typeText("\r");
  EXPECT_EQ(second->waitForExit(kWait), 0);
  EXPECT_EQ(testing::snapshotOf(dir.path()), before) << "the second program changed something";

  // The first goes on undisturbed.
  first->typeText(kEditKeys);
  ASSERT_TRUE(first->waitForText("Press <ENTER> to exit to DOS", kWait)) << first->screenDump();
  first->typeText("\r");
  EXPECT_EQ(first->waitForExit(kWait), 0);
  EXPECT_EQ(testing::replacementProblems(before, testing::snapshotOf(dir.path())), "");
  EXPECT_EQ(testing::checkProblems(dir.path()), "");
}

TEST(OneRunAtATime, TheLockDiesWithAKilledProgramAndLeavesNothingBehind) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), smallRunDataSet(11));
  const DirectorySnapshot before = testing::snapshotOf(dir.path());
  {
    auto first = startAndType("/", dir.path());
    ASSERT_TRUE(first->waitForText("Enter the number of your choice.", kWait))
        << first->screenDump();
    first->sendSignal(SIGKILL);
    EXPECT_EQ(first->waitForExit(kWait), 128 + SIGKILL);
  }
  EXPECT_EQ(testing::snapshotOf(dir.path()), before) << "a lock or other file was left behind";

  PipedProgram next;
  next.input = testing::dialogueScript(dir.path(), kEditKeys);
  const PipedRun run = testing::runPiped(next, kRunTimeout);
  EXPECT_TRUE(run.exited(0)) << run.describe();
  EXPECT_FALSE(holds(run.output, "in use by another run")) << run.describe();
  EXPECT_EQ(testing::replacementProblems(before, testing::snapshotOf(dir.path())), "");
  EXPECT_EQ(testing::checkProblems(dir.path()), "");
}

// A run killed after its commit point is completed by the next start, whose
// screen names the backup folder below the message, with a long path cut at
// the front so that the message keeps to row 12.
TEST(RecoveryScreen, ACompletedRunNamesItsBackupFolderAndALongPathIsCutAtTheFront) {
  Baseline baseline;
  makeBaseline(baseline);
  if (HasFatalFailure()) return;
  std::optional<std::uint64_t> committedKill;
  for (std::uint64_t n = baseline.operations; n >= 1 && !committedKill; --n) {
    const std::optional<bool> committed = journalCommittedAfterKill(baseline, n);
    if (committed && *committed) committedKill = n;
  }
  ASSERT_TRUE(committedKill) << "no kill point leaves a committed journal";

  TempDirectory root;
  const std::string dir = root.path() + std::string(70, 'p') + "/";
  datamaker::writePafDataSet(dir, baseline.data);
  const PipedRun killed = runWithPlan(dir, "kill:" + std::to_string(*committedKill));
  ASSERT_EQ(killed.signal, SIGKILL) << killed.describe();

  PipedProgram reopen;
  reopen.input = testing::reopenScript(dir);
  const PipedRun run = testing::runPiped(reopen, kRunTimeout);
  ASSERT_TRUE(run.exited(0)) << run.describe();
  std::vector<std::string> backups;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (testing::isBackupFolderName(name)) backups.push_back(name);
  }
  ASSERT_EQ(backups.size(), 1u);

  // The screen as the recovery report leaves it, before Enter.
  const std::string prompt = "Press <ENTER> to continue";
  const std::size_t shown = run.output.find(prompt, run.output.find("An interrupted run in "));
  ASSERT_NE(shown, std::string::npos) << run.describe();
  const std::vector<std::string> screen =
      testing::renderScreen(run.output.substr(0, shown + prompt.size()));
  const std::string message = "An interrupted run in " + dir + " was completed.";
  ASSERT_GT(message.size(), 79u);
  const std::string cut =
      "An interrupted run in ..." + dir.substr(dir.size() - (79 - 25 - 15)) + " was completed.";
  EXPECT_EQ(cut.size(), 79u);
  EXPECT_EQ(screen[11], rowText(1, cut)) << run.describe();
  EXPECT_EQ(screen[12], rowText(1, "Your old files are saved in " + backups[0]));
  EXPECT_EQ(screen[13], rowText(28, prompt));
  EXPECT_EQ(testing::checkProblems(dir), "");
}

}  // namespace
}  // namespace treskavine
