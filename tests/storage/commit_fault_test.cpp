// The proof that a commit is all or nothing: it is interrupted at every one
// of its file operations in turn, by a failure, by SIGKILL and by a power
// cut, and after the next start's recovery the data directory must hold
// exactly the old set or exactly the new set, nothing else.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <iostream>

#include "storage/commit.h"
#include "storage/commit_scenario.h"
#include "storage/fault_injection.h"
#include "storage/power_cut.h"
#include "storage/storage_test_support.h"

namespace treskavine {
namespace {

using testing::CommitScenario;
using testing::describeDifference;
using testing::ForwardingFileSystem;
using testing::makeTree;
using testing::NoHardLinksFileSystem;
using testing::snapshotTree;
using testing::TempDirectory;
using testing::Tree;

// fsync(2) left out underneath: the power-cut model decides what is durable
// from the syncs the commit asks for, and a kill or a failure loses nothing
// of the page cache, so the real syncs only cost time. They are counted.
class NoDiskSyncFileSystem final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int sync(int) override { return 0; }
};

enum class Found { kOldSet, kNewSet, kOther };

struct Tally {
  int points = 0;
  int oldSet = 0;
  int newSet = 0;
  void add(Found found) {
    ++points;
    if (found == Found::kOldSet) ++oldSet;
    if (found == Found::kNewSet) ++newSet;
  }
};

// Every file byte-identical to before and nothing else, or the new set
// exactly: ALPHA.DAT and NAME2.TMP gone, one complete backup folder.
Found judge(const CommitScenario& scenario, const std::string& path, const std::string& what) {
  const Tree tree = snapshotTree(path);
  if (tree == scenario.before) return Found::kOldSet;
  if (tree == scenario.after) return Found::kNewSet;
  ADD_FAILURE() << what << ": neither the old set nor the new set.\nAgainst the old set:\n"
                << describeDifference(scenario.before, tree) << "Against the new set:\n"
                << describeDifference(scenario.after, tree);
  return Found::kOther;
}

// What PAF would meet if started before the next start of this program: a
// new data file must never stand beside ALPHA.DAT, the index of the old
// names.
void expectNoStaleIndexBesideNewFiles(const CommitScenario& scenario, const std::string& path,
                                      const std::string& what) {
  const Tree tree = snapshotTree(path);
  if (tree.count("ALPHA.DAT") == 0) return;
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "marr2.dat"}) {
    const auto found = tree.find(name);
    if (found == tree.end() || found->second.bytes == scenario.before.at(name).bytes) continue;
    ADD_FAILURE() << what << ": " << name << " has changed while ALPHA.DAT is still there";
  }
}

// The next start: recovery through the real file system (less the syncs).
RecoveryOutcome recover(const std::string& path, const std::string& what) {
  PosixFileSystem posix;
  NoDiskSyncFileSystem noSync(posix);
  try {
    return recoverInterruptedRun(noSync, path);
  } catch (const IoError& error) {
    ADD_FAILURE() << what << ": recovery failed: " << runtimeErrorReport(error);
    return RecoveryOutcome::kNothingToDo;
  }
}

// Which file system the commit meets: one with hard links, or one without.
struct Layer {
  const char* name;
  bool hardLinks;
};
constexpr Layer kLayers[] = {{"hard links", true}, {"no hard links", false}};

// The file system stack: fault injection on top, then the layer, then the
// given base.
struct Stack {
  Stack(FileSystem& base, const Layer& layer, FaultPlan plan, PowerCutFileSystem* powerCut)
      : noLinks(base),
        injector(layer.hardLinks ? base : static_cast<FileSystem&>(noLinks), std::move(plan),
                 powerCut) {}
  NoHardLinksFileSystem noLinks;
  FaultInjectingFileSystem injector;
};

std::uint64_t operationsOfAWholeCommit(const CommitScenario& scenario, const Layer& layer) {
  TempDirectory scratch;
  scenario.lay(scratch.path());
  PosixFileSystem posix;
  NoDiskSyncFileSystem noSync(posix);
  Stack stack(noSync, layer, FaultPlan{}, nullptr);
  EXPECT_EQ(scenario.commit(stack.injector, scratch.path()), scenario.backup);
  EXPECT_EQ(judge(scenario, scratch.path(), "uninterrupted"), Found::kNewSet);
  return stack.injector.operations();
}

// Runs `body` in a child process, so that it may be killed; returns the
// wait status.
int inChild(const std::function<int()>& body) {
  std::cout.flush();
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 99;
    try {
      code = body();
    } catch (...) {
      code = 98;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

bool killed(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL; }

TEST(CommitUnderFaults, EveryFailedOperationLeavesTheOldSetOrTheNewSet) {
  const CommitScenario scenario;
  for (const Layer& layer : kLayers) {
    const std::uint64_t count = operationsOfAWholeCommit(scenario, layer);
    Tally tally;
    for (const char* errnoName : {"ENOSPC", "EIO", "EACCES", "EROFS"}) {
      for (std::uint64_t n = 1; n <= count; ++n) {
        const std::string what =
            std::string(layer.name) + ", fail:" + std::to_string(n) + ":" + errnoName;
        TempDirectory scratch;
        scenario.lay(scratch.path());
        PosixFileSystem posix;
        NoDiskSyncFileSystem noSync(posix);
        Stack stack(noSync, layer, *parseFaultPlan("fail:" + std::to_string(n) + ":" + errnoName),
                    nullptr);
        enum { kDone, kUndone, kFailed } ending = kDone;
        try {
          scenario.commit(stack.injector, scratch.path());
        } catch (const CommitUndone& undone) {
          ending = kUndone;
          EXPECT_NE(undone.cause.number, 0) << what;
        } catch (const IoError&) {
          ending = kFailed;
        }
        ASSERT_TRUE(stack.injector.struck()) << what;
        // The commit's own word must be true before any recovery runs.
        if (ending == kDone) {
          EXPECT_EQ(judge(scenario, scratch.path(), what), Found::kNewSet);
        }
        if (ending == kUndone) {
          EXPECT_EQ(judge(scenario, scratch.path(), what), Found::kOldSet);
        }
        const RecoveryOutcome recovery = recover(scratch.path(), what);
        if (ending != kFailed) {
          EXPECT_EQ(recovery, RecoveryOutcome::kNothingToDo) << what;
        } else {
          EXPECT_NE(recovery, RecoveryOutcome::kNothingToDo) << what;
        }
        tally.add(judge(scenario, scratch.path(), what));
      }
    }
    std::cout << "[ fault    ] " << layer.name << ": " << tally.points
              << " failure points (4 errnos x " << count << " operations): " << tally.oldSet
              << " left the old set, " << tally.newSet << " the new set\n";
    EXPECT_EQ(tally.oldSet + tally.newSet, tally.points);
    EXPECT_GT(tally.oldSet, 0);
    EXPECT_GT(tally.newSet, 0);
  }
}

TEST(CommitUnderFaults, AFileSystemThatFailsForGoodLeavesWorkThatTheNextStartEnds) {
  const CommitScenario scenario;
  for (const Layer& layer : kLayers) {
    const std::uint64_t count = operationsOfAWholeCommit(scenario, layer);
    Tally tally;
    for (std::uint64_t n = 1; n <= count; ++n) {
      const std::string what = std::string(layer.name) + ", failfrom:" + std::to_string(n);
      TempDirectory scratch;
      scenario.lay(scratch.path());
      PosixFileSystem posix;
      NoDiskSyncFileSystem noSync(posix);
      Stack stack(noSync, layer, *parseFaultPlan("failfrom:" + std::to_string(n) + ":EIO"),
                  nullptr);
      try {
        scenario.commit(stack.injector, scratch.path());
        // Only when the failures began after the journal was removed.
        EXPECT_EQ(judge(scenario, scratch.path(), what), Found::kNewSet);
        EXPECT_FALSE(snapshotTree(scratch.path()).count("treskavine.journal")) << what;
      } catch (const CommitUndone&) {
        // Only when nothing had been written yet.
        EXPECT_EQ(judge(scenario, scratch.path(), what), Found::kOldSet);
      } catch (const IoError&) {
        EXPECT_NE(recover(scratch.path(), what), RecoveryOutcome::kNothingToDo) << what;
      }
      recover(scratch.path(), what);
      tally.add(judge(scenario, scratch.path(), what));
    }
    std::cout << "[ fault    ] " << layer.name << ": " << tally.points
              << " points of lasting failure: " << tally.oldSet << " left the old set, "
              << tally.newSet << " the new set\n";
    EXPECT_EQ(tally.oldSet + tally.newSet, tally.points);
  }
}

TEST(CommitUnderFaults, AKillAtEveryOperationLeavesTheOldSetOrTheNewSet) {
  const CommitScenario scenario;
  for (const Layer& layer : kLayers) {
    const std::uint64_t count = operationsOfAWholeCommit(scenario, layer);
    Tally tally;
    for (std::uint64_t n = 1; n <= count; ++n) {
      const std::string what = std::string(layer.name) + ", kill:" + std::to_string(n);
      TempDirectory scratch;
      scenario.lay(scratch.path());
      const int status = inChild([&] {
        PosixFileSystem posix;
        NoDiskSyncFileSystem noSync(posix);
        Stack stack(noSync, layer, *parseFaultPlan("kill:" + std::to_string(n)), nullptr);
        scenario.commit(stack.injector, scratch.path());
        return 0;
      });
      ASSERT_TRUE(killed(status)) << what << ": status " << status;
      expectNoStaleIndexBesideNewFiles(scenario, scratch.path(), what);
      recover(scratch.path(), what);
      tally.add(judge(scenario, scratch.path(), what));
    }
    std::cout << "[ fault    ] " << layer.name << ": " << tally.points
              << " kill points: " << tally.oldSet << " left the old set, " << tally.newSet
              << " the new set\n";
    EXPECT_EQ(tally.oldSet + tally.newSet, tally.points);
    EXPECT_GT(tally.oldSet, 0);
    EXPECT_GT(tally.newSet, 0);
  }
}

// A power cut just before operation n (n = count + 1: just after the
// commit returned), in a child that then dies.
int cutPowerInChild(const CommitScenario& scenario, const TempDirectory& scratch,
                    const Layer& layer, std::uint64_t n, PowerCutVariant variant,
                    std::uint64_t seed) {
  return inChild([&] {
    PosixFileSystem posix;
    NoDiskSyncFileSystem noSync(posix);
    PowerCutFileSystem powerCut(noSync, scratch.root());
    FaultPlan plan;
    plan.mode = FaultPlan::Mode::kPowerCut;
    plan.operation = n;
    plan.variant = variant;
    plan.seed = seed;
    plan.path = scratch.root();
    Stack stack(powerCut, layer, plan, &powerCut);
    scenario.commit(stack.injector, scratch.path());
    powerCut.cutPower(variant, seed);
    ::kill(::getpid(), SIGKILL);
    return 0;
  });
}

constexpr std::uint64_t kPartSeeds = 4;

TEST(CommitUnderFaults, APowerCutAtEveryOperationLeavesTheOldSetOrTheNewSet) {
  const CommitScenario scenario;
  for (const Layer& layer : kLayers) {
    const std::uint64_t count = operationsOfAWholeCommit(scenario, layer);
    Tally drop, part;
    for (std::uint64_t n = 1; n <= count + 1; ++n) {
      for (std::uint64_t seed = 0; seed <= kPartSeeds; ++seed) {
        const PowerCutVariant variant =
            seed == 0 ? PowerCutVariant::kDropUnsynced : PowerCutVariant::kKeepPart;
        const std::string what = std::string(layer.name) + ", powercut:" + std::to_string(n) +
                                 (seed == 0 ? ":drop" : ":part:" + std::to_string(seed));
        TempDirectory scratch;
        scenario.lay(scratch.path());
        const int status = cutPowerInChild(scenario, scratch, layer, n, variant, seed);
        ASSERT_TRUE(killed(status)) << what << ": status " << status;
        expectNoStaleIndexBesideNewFiles(scenario, scratch.path(), what);
        recover(scratch.path(), what);
        const Found found = judge(scenario, scratch.path(), what);
        (seed == 0 ? drop : part).add(found);
        // Once the commit has returned, its files are durable.
        if (n == count + 1) {
          EXPECT_EQ(found, Found::kNewSet) << what;
        }
      }
    }
    std::cout << "[ fault    ] " << layer.name << ": " << drop.points
              << " power-cut points, unsynced writes dropped: " << drop.oldSet
              << " left the old set, " << drop.newSet << " the new set\n";
    std::cout << "[ fault    ] " << layer.name << ": " << part.points
              << " power-cut points, unsynced writes kept in part (" << kPartSeeds
              << " seeds): " << part.oldSet << " left the old set, " << part.newSet
              << " the new set\n";
    EXPECT_EQ(drop.oldSet + drop.newSet, drop.points);
    EXPECT_EQ(part.oldSet + part.newSet, part.points);
    EXPECT_GT(drop.oldSet, 0);
    EXPECT_GT(drop.newSet, 0);
  }
}

// Recovery itself is cut short at each of its operations, then the start
// after that recovers again.
TEST(CommitUnderFaults, APowerCutDuringRecoveryIsRecoveredFromInTurn) {
  const CommitScenario scenario;
  const Layer& layer = kLayers[0];
  const std::uint64_t count = operationsOfAWholeCommit(scenario, layer);
  Tally tally;
  TempDirectory scratch;
  for (std::uint64_t n = 1; n <= count; ++n) {
    scratch.clear();
    scenario.lay(scratch.path());
    ASSERT_TRUE(
        killed(cutPowerInChild(scenario, scratch, layer, n, PowerCutVariant::kDropUnsynced, 0)))
        << "powercut:" << n;
    const Tree crashed = snapshotTree(scratch.path());
    for (std::uint64_t m = 1;; ++m) {
      const std::string what =
          "powercut:" + std::to_string(n) + ":drop, then recovery cut at " + std::to_string(m);
      scratch.clear();
      makeTree(scratch.path(), crashed);
      const PowerCutVariant variant =
          m % 2 == 0 ? PowerCutVariant::kKeepPart : PowerCutVariant::kDropUnsynced;
      const int status = inChild([&] {
        PosixFileSystem posix;
        NoDiskSyncFileSystem noSync(posix);
        PowerCutFileSystem powerCut(noSync, scratch.root());
        FaultPlan plan;
        plan.mode = FaultPlan::Mode::kPowerCut;
        plan.operation = m;
        plan.variant = variant;
        plan.seed = m;
        plan.path = scratch.root();
        FaultInjectingFileSystem injector(powerCut, plan, &powerCut);
        recoverInterruptedRun(injector, scratch.path());
        return 0;
      });
      // A recovery that ended before operation m: this n is done.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) break;
      ASSERT_TRUE(killed(status)) << what << ": status " << status;
      recover(scratch.path(), what);
      tally.add(judge(scenario, scratch.path(), what));
    }
  }
  std::cout << "[ fault    ] " << tally.points
            << " power-cut points inside recovery: " << tally.oldSet << " left the old set, "
            << tally.newSet << " the new set\n";
  EXPECT_EQ(tally.oldSet + tally.newSet, tally.points);
  EXPECT_GT(tally.points, 0);
}

}  // namespace
}  // namespace treskavine
