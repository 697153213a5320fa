// The world changed behind the program's back: while it works, another
// program writes to a data file or the typed path is made to name another
// family's folder; after a kill past the commit point, the user changes an
// old file before the next start. treskavine-faults pauses (or is killed) at
// a named step of the commit (storage/fault_injection.h), the test acts, and
// the run goes on. Each case expects the program to refuse, or to keep to the
// folder it holds, and to say so; nothing outside the data directory and no
// change of the user's is ever lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/piped_run.h"
#include "support/temp_directory.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::DirectorySnapshot;
using testing::PipedProgram;
using testing::PipedRun;
using testing::smallRunDataSet;
using testing::TempDirectory;

constexpr auto kRunTimeout = 60s;
constexpr const char* kEditKeys =
    "1232"
    "5"
    "7";

// Another program's write into a file, in place: one byte of the last
// record, the size unchanged (as PAF saves a record).
void writeInPlace(const std::string& path) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekg(-2, std::ios::end);
  const char old = static_cast<char>(file.get());
  file.seekp(-2, std::ios::end);
  file.put(static_cast<char>(old ^ 0x20));
}

// Runs the program with a pause plan in a thread; when it waits at the
// step, `act` runs, then the program goes on.
PipedRun runPausedAt(const std::string& directory, const std::string& step,
                     const std::string& marker, const std::function<void()>& act) {
  PipedProgram program;
  program.input = testing::dialogueScript(directory, kEditKeys);
  program.faultPlan = "pause:" + step + ":" + marker;
  PipedRun run;
  std::thread runner([&] { run = testing::runPiped(program, kRunTimeout); });
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  bool paused = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(marker)) {
      paused = true;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (paused) {
    act();
    std::filesystem::remove(marker);
  }
  runner.join();
  EXPECT_TRUE(paused) << "the program never reached the step " << step;
  return run;
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool holdsBackupFolder(const DirectorySnapshot& snapshot) {
  for (const auto& [name, entry] : snapshot) {
    if (entry.directory && testing::isBackupFolderName(name)) return true;
  }
  return false;
}

// Rows 12 and 13 of the screen that the output leaves.
std::string messageRows(const PipedRun& run) {
  const std::vector<std::string> screen = testing::renderScreen(run.output);
  return screen[11] + "\n" + screen[12];
}

std::string trimmed(const std::string& row) {
  const std::size_t first = row.find_first_not_of(' ');
  const std::size_t last = row.find_last_not_of(' ');
  return first == std::string::npos ? "" : row.substr(first, last - first + 1);
}

struct WorldChange {
  const char* what;
  std::function<void(const std::string& root, const std::string& dir)> check;
};

const WorldChange kChanges[] = {
    {"the path re-pointed to another family's folder while the run works",
     [](const std::string& root, const std::string& dir) {
       const std::string moved = root + "moved/";
       datamaker::writePafDataSet(dir, smallRunDataSet(5));
       const DirectorySnapshot before = testing::snapshotOf(dir);
       DirectorySnapshot other;
       const PipedRun run = runPausedAt(dir, "staging", root + "marker", [&] {
         std::filesystem::rename(dir, moved);
         datamaker::writePafDataSet(dir, smallRunDataSet(6));
         other = testing::snapshotOf(dir);
       });
       EXPECT_TRUE(run.exited(0) && holds(run.output, "FINISHED")) << run.describe();
       // The other family's folder is as it was; the folder the run holds,
       // wherever it went, is the one rewritten.
       EXPECT_EQ(testing::differences(other, testing::snapshotOf(dir)), "");
       EXPECT_EQ(testing::replacementProblems(before, testing::snapshotOf(moved)), "");
     }},
    {"an old file written by another program between the read and the commit point",
     [](const std::string& root, const std::string& dir) {
       datamaker::writePafDataSet(dir, smallRunDataSet(7));
       DirectorySnapshot changed;
       const PipedRun run = runPausedAt(dir, "staging", root + "marker", [&] {
         writeInPlace(dir + "INDIV2.DAT");
         changed = testing::snapshotOf(dir);
         changed.erase("treskavine.journal");  // the run's own, while it works
       });
       EXPECT_TRUE(run.exited(1)) << run.describe();
       EXPECT_TRUE(holds(run.output, "Error in either erasing or killing")) << run.describe();
       EXPECT_TRUE(holds(run.output, "Your files are as they were.")) << run.describe();
       EXPECT_TRUE(holds(run.output, "INDIV2.DAT was changed by another program during the run."))
           << run.describe();
       EXPECT_TRUE(holds(run.output, "Press <ENTER> to exit to DOS")) << run.describe();
       // The other program's change is kept; nothing else is there.
       EXPECT_EQ(testing::differences(changed, testing::snapshotOf(dir)), "");
     }},
    {"an old file changed by the user after a kill past the commit point",
     [](const std::string& root, const std::string& dir) {
       (void)root;
       datamaker::writePafDataSet(dir, smallRunDataSet(8));
       PipedProgram killed;
       killed.input = testing::dialogueScript(dir, kEditKeys);
       killed.faultPlan = "kill:install";
       const PipedRun first = testing::runPiped(killed, kRunTimeout);
       ASSERT_EQ(first.signal, SIGKILL) << first.describe();
       writeInPlace(dir + "INDIV2.DAT");
       const DirectorySnapshot interrupted = testing::snapshotOf(dir);

       // The start after it: the path, and the input ends in the new cycle
       // that the refusal begins.
       PipedProgram next;
       next.input = "\n\x10" + dir + "\n";
       const PipedRun run = testing::runPiped(next, kRunTimeout);
       EXPECT_TRUE(run.exited(1)) << run.describe();
       const std::vector<std::string> screen = testing::renderScreen(run.output);
       EXPECT_EQ(trimmed(screen[11]), "An interrupted run in " + dir + " cannot be finished")
           << messageRows(run);
       EXPECT_EQ(trimmed(screen[12]),
                 "INDIV2.DAT was changed after it; see treskavine(1), RECOVERY")
           << messageRows(run);
       // Nothing changed: the journal is kept, the user's INDIV2.DAT too.
       EXPECT_EQ(testing::differences(interrupted, testing::snapshotOf(dir)), "");
       EXPECT_FALSE(holdsBackupFolder(testing::snapshotOf(dir)));
     }},
};

// The process id that a paused program wrote into its marker.
pid_t pausedProcess(const std::string& marker) {
  std::ifstream in(marker);
  int pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

// A signal that comes while the commit works waits for its end: the run is
// finished and says so in full, then the signal takes effect.
struct HeldSignal {
  int signal;
  const char* what;
};

TEST(WorldChangeEndToEnd, ASignalDuringTheCommitWaitsForItsEnd) {
  for (const HeldSignal held : {HeldSignal{SIGINT, "Ctrl-C"}, HeldSignal{SIGTERM, "SIGTERM"},
                                HeldSignal{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(held.what);
    TempDirectory root;
    const std::string dir = root.path() + "paf/";
    datamaker::writePafDataSet(dir, smallRunDataSet(9));
    const DirectorySnapshot before = testing::snapshotOf(dir);
    const std::string marker = root.path() + "marker";
    const PipedRun run = runPausedAt(dir, "staging", marker, [&] {
      const pid_t pid = pausedProcess(marker);
      ASSERT_GT(pid, 0);
      ASSERT_EQ(::kill(pid, held.signal), 0);
      std::this_thread::sleep_for(50ms);
    });
    EXPECT_EQ(testing::replacementProblems(before, testing::snapshotOf(dir)), "");
    const std::size_t finished = run.output.find("Your old files are saved in ");
    if (finished == std::string::npos) {
      ADD_FAILURE() << "no closing report\n" << run.describe();
      continue;
    }
    EXPECT_FALSE(holds(run.output, "Press <ENTER> to exit to DOS")) << run.describe();
    if (held.signal == SIGINT) {
      EXPECT_TRUE(run.exited(255)) << run.describe();
      EXPECT_NE(run.output.find("^C", finished), std::string::npos) << run.describe();
    } else {
      EXPECT_EQ(run.signal, held.signal) << run.describe();
    }
  }
}

// The same for a restore: its commit ends, the lines that say so stand,
// then ^C and status 255.
TEST(WorldChangeEndToEnd, ACtrlCDuringARestoreWaitsForItsEnd) {
  TempDirectory root;
  const std::string dir = root.path() + "paf/";
  datamaker::writePafDataSet(dir, smallRunDataSet(10));
  PipedProgram first;
  first.input = testing::dialogueScript(dir, kEditKeys);
  ASSERT_TRUE(testing::runPiped(first, kRunTimeout).exited(0));
  std::string folder;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (testing::isBackupFolderName(entry.path().filename().string())) {
      folder = entry.path().filename().string();
    }
  }
  ASSERT_FALSE(folder.empty());

  PipedProgram restore;
  restore.arguments = {"--restore", dir + folder};
  restore.input = "y";
  const std::string marker = root.path() + "marker";
  restore.faultPlan = "pause:staging:" + marker;
  PipedRun run;
  std::thread runner([&] { run = testing::runPiped(restore, kRunTimeout); });
  const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
  while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  const pid_t pid = pausedProcess(marker);
  EXPECT_GT(pid, 0) << "the program never reached the step staging";
  if (pid > 0) ::kill(pid, SIGINT);
  std::this_thread::sleep_for(50ms);
  std::filesystem::remove(marker);
  runner.join();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(run.exited(255)) << run.describe();
  const std::size_t done = run.output.find("The files they replaced are saved in ");
  ASSERT_NE(done, std::string::npos) << run.describe();
  EXPECT_NE(run.output.find("^C", done), std::string::npos) << run.describe();
}

TEST(WorldChangeEndToEnd, AChangeBehindTheProgramsBackIsRefusedOrLeftAlone) {
  for (const WorldChange& change : kChanges) {
    SCOPED_TRACE(change.what);
    TempDirectory root;
    change.check(root.path(), root.path() + "paf/");
  }
}

}  // namespace
}  // namespace treskavine
