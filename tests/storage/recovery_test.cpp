// Recovery meets journals that this program did not write as it writes them,
// or a folder that changed after a kill. Each case lays a data directory and,
// beside it, another folder ("outside") that a journal may try to reach; the
// recovery runs in a child process with a watchdog, so that an open that
// waits (a FIFO as the journal) fails the case instead of hanging the tests.
// A refused journal changes nothing: neither the data directory (the journal
// is kept) nor the folder outside it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <string>

#include "storage/commit.h"
#include "storage/commit_scenario.h"
#include "storage/crc32.h"
#include "storage/fault_injection.h"
#include "storage/journal.h"
#include "storage/storage_test_support.h"

namespace treskavine {
namespace {

using testing::CommitScenario;
using testing::describeDifference;
using testing::snapshotTree;
using testing::TempDirectory;
using testing::Tree;
using testing::writeFile;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A journal body with its end line, so that its checksum holds.
std::string sealed(const std::string& body) {
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08" PRIx32, crc32(body));
  return body + "end " + crc + "\n";
}

// A journal of the scenario's commit as this program writes it, before its
// commit point.
Journal scenarioJournal(const CommitScenario& scenario) {
  Journal journal;
  journal.backup = scenario.backup;
  journal.staging = scenario.backup + ".partial";
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "marr2.dat"}) {
    journal.installs.push_back(
        {name, std::string("treskavine-new-") + name, 92, 0x01020304u, JournalFile{name, 0, 0}});
  }
  journal.aside.push_back({"ALPHA.DAT", 28, 0x0a0b0c0du});
  journal.added.push_back({"changes.txt", 10, 0x05060708u});
  journal.discarded.push_back({"Name2.tmp", 1, 0x01u});
  return journal;
}

void writeJournal(const std::string& dir, const std::string& text) {
  writeFile(dir + std::string(kJournalName), bytesOf(text));
}

// What the recovery in the child did: its outcome, or the refusal and its
// reason, or the error; "hung" when the watchdog had to end it.
std::string recoverWithWatchdog(const std::string& dir) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(channel[0]);
    std::string result;
    try {
      PosixFileSystem posix;
      switch (recoverInterruptedRun(posix, dir)) {
        case RecoveryOutcome::kNothingToDo:
          result = "nothing to do";
          break;
        case RecoveryOutcome::kCompleted:
          result = "completed";
          break;
        case RecoveryOutcome::kUndone:
          result = "undone";
          break;
      }
    } catch (const RecoveryRefused& refused) {
      result = std::string(refused.kind == RecoveryRefused::Kind::kNotOurs ? "not ours: "
                                                                           : "changed: ") +
               refused.reason;
    } catch (const IoError& error) {
      result = "error " + std::to_string(error.number);
    }
    if (::write(channel[1], result.data(), result.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string result;
  pollfd watched{channel[0], POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool hung = true;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::poll(&watched, 1, 100) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
    if (n <= 0) {
      hung = false;
      break;
    }
    result.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  if (hung) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return hung ? "hung" : result;
}

// The scenario's commit, killed just before its first new file takes an old
// one's place: the journal is committed, ALPHA.DAT is in the staging folder.
void killAtFirstInstall(const CommitScenario& scenario, const std::string& dir) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem posix;
    FaultInjectingFileSystem killing(posix, *parseFaultPlan("kill:install"));
    try {
      scenario.commit(killing, dir);
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

struct CraftedCase {
  const char* what;
  // Lays the journal (and whatever goes with it) in `dir`; `outside` is a
  // folder beside it holding files a journal may try to reach.
  std::function<void(const CommitScenario& scenario, const std::string& dir,
                     const std::string& outside)>
      lay;
  std::string expected;  // the recovery's result
};

const std::string kNotOurs = "not ours: treskavine.journal names a file it may not touch";
const std::string kNotThisVersion = "not ours: treskavine.journal was not written by this version";

std::vector<CraftedCase> craftedCases() {
  return {
      {"a staging folder that is a link to another folder",
       [](const CommitScenario& scenario, const std::string& dir, const std::string& outside) {
         const Journal journal = scenarioJournal(scenario);
         ASSERT_EQ(::symlink(outside.c_str(), (dir + journal.staging).c_str()), 0);
         writeJournal(dir, encodeJournal(journal) + std::string(kCommitRecord));
       },
       kNotOurs},
      {"a file added to the staging folder that names a data file",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         Journal journal = scenarioJournal(scenario);
         journal.added = {{"INDIV2.DAT", 10, 0}};
         ASSERT_EQ(::mkdir((dir + journal.staging).c_str(), 0755), 0);
         writeJournal(dir, encodeJournal(journal));
       },
       kNotOurs},
      {"a discarded file that names a data file",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         Journal journal = scenarioJournal(scenario);
         journal.installs.clear();
         journal.discarded = {{"marr2.dat", 0, 0}};
         writeJournal(dir, encodeJournal(journal) + std::string(kCommitRecord));
       },
       kNotOurs},
      {"a staging folder outside the data directory",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         Journal journal = scenarioJournal(scenario);
         journal.staging = "../outside";
         writeJournal(dir, encodeJournal(journal));
       },
       kNotOurs},
      {"an install whose temporary name is a file of the user's",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         Journal journal = scenarioJournal(scenario);
         journal.installs[1].temporary = "NOTES.TXT";
         writeJournal(dir, encodeJournal(journal));
       },
       kNotOurs},
      {"an unknown line under a checksum that holds",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         writeJournal(dir, sealed("treskavine journal 1\nstaging " + scenario.backup +
                                  ".partial\nbackup " + scenario.backup + "\nrewind all\n"));
       },
       kNotThisVersion},
      {"a journal of a newer version",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         writeJournal(dir, sealed("treskavine journal 2\nstaging " + scenario.backup +
                                  ".partial\nbackup " + scenario.backup + "\n"));
       },
       kNotThisVersion},
      {"a FIFO as the journal",
       [](const CommitScenario&, const std::string& dir, const std::string&) {
         ASSERT_EQ(::mkfifo((dir + std::string(kJournalName)).c_str(), 0644), 0);
       },
       "not ours: treskavine.journal is not a regular file"},
      {"a folder as the journal",
       [](const CommitScenario&, const std::string& dir, const std::string&) {
         ASSERT_EQ(::mkdir((dir + std::string(kJournalName)).c_str(), 0755), 0);
       },
       "not ours: treskavine.journal is not a regular file"},
      {"a link as the journal",
       [](const CommitScenario& scenario, const std::string& dir, const std::string& outside) {
         writeJournal(outside, encodeJournal(scenarioJournal(scenario)));
         ASSERT_EQ(::symlink((outside + std::string(kJournalName)).c_str(),
                             (dir + std::string(kJournalName)).c_str()),
                   0);
       },
       "not ours: treskavine.journal is a link"},
      {"a journal far larger than any this program writes",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         std::string body = "treskavine journal 1\nstaging " + scenario.backup +
                            ".partial\nbackup " + scenario.backup + "\n";
         while (body.size() < 200'000) body += "discard Name2.tmp 1 00000001\n";
         writeJournal(dir, sealed(body));
       },
       kNotThisVersion},
      {"ALPHA.DAT made again by PAF after a kill past the commit point",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         killAtFirstInstall(scenario, dir);
         writeFile(dir + "ALPHA.DAT", bytesOf("PAF's index, built again"));
       },
       "changed: ALPHA.DAT was changed after it; see treskavine(1), RECOVERY"},
      {"an old data file changed by the user after a kill past the commit point",
       [](const CommitScenario& scenario, const std::string& dir, const std::string&) {
         killAtFirstInstall(scenario, dir);
         writeFile(dir + "marr2.dat", bytesOf("saved by PAF"));
       },
       "changed: MARR2.DAT was changed after it; see treskavine(1), RECOVERY"},
  };
}

TEST(RecoverInterruptedRun, AJournalNotOursOrAChangedFolderIsRefusedAndNothingIsTouched) {
  const CommitScenario scenario;
  for (const CraftedCase& c : craftedCases()) {
    SCOPED_TRACE(c.what);
    TempDirectory scratch;
    const std::string dir = scratch.path() + "paf/";
    const std::string outside = scratch.path() + "outside/";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    scenario.lay(dir);
    scenario.lay(outside);
    c.lay(scenario, dir, outside);
    const Tree before = snapshotTree(dir);
    const Tree outsideBefore = snapshotTree(outside);

    EXPECT_EQ(recoverWithWatchdog(dir), c.expected);
    EXPECT_EQ(snapshotTree(outside), outsideBefore)
        << describeDifference(outsideBefore, snapshotTree(outside));
    EXPECT_EQ(snapshotTree(dir), before) << describeDifference(before, snapshotTree(dir));
  }
}

// The cases above refuse for what was changed, not for the kill itself: the
// same kill, the folder left alone, is finished.
TEST(RecoverInterruptedRun, ARunKilledPastItsCommitPointIsFinished) {
  const CommitScenario scenario;
  TempDirectory scratch;
  scenario.lay(scratch.path());
  killAtFirstInstall(scenario, scratch.path());
  EXPECT_EQ(recoverWithWatchdog(scratch.path()), "completed");
  EXPECT_EQ(snapshotTree(scratch.path()), scenario.after)
      << describeDifference(scenario.after, snapshotTree(scratch.path()));
}

}  // namespace
}  // namespace treskavine
