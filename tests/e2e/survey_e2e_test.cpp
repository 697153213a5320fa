// treskavine --survey on whole data directories: the demo data and the data
// maker's defaults give their answers, nothing in the folder changes, and the
// survey reads read-only files and a directory that a run holds.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/piped_run.h"
#include "support/temp_directory.h"
#include "support/terminal_session.h"
#include "tools/paf_data_maker.h"

namespace treskavine::testing {
namespace {

using namespace std::chrono_literals;

// Runs the program through pipes, with no terminal, for at most 20 seconds. When `user` and
// `group` are given, they are handed on as the identity to run under.
PipedRun survey(const std::string& dir, std::optional<uid_t> user = std::nullopt,
                std::optional<gid_t> group = std::nullopt) {
  PipedProgram program;
  program.arguments = {"--survey", dir};
  program.user = user;
  program.group = group;
  return runPiped(program, 20s);
}

// The output from the line "Suggested answers:" on.
std::string closing(const std::string& output) {
  // A missing heading gives "", so the caller's comparison fails and shows the difference. Calling
  // substr() with npos would throw instead.
  const std::size_t at = output.find("Suggested answers:");
  return at == std::string::npos ? "" : output.substr(at);
}

TEST(SurveyEndToEnd, DemoDataGetsItsAnswersAndStaysUnchanged) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), datamaker::makeDemoDataSet());
  // The snapshot is taken after the data is written and before the survey, so a difference can
  // only come from the survey's run.
  const DirectorySnapshot before = snapshotOf(dir.path());
  const PipedRun run = survey(dir.path());
  EXPECT_TRUE(run.exited(0)) << run.describe();
  // The three numbers are the levels for birth and death, christening and burial, in the order in
  // which the edit menu asks for them. The USA line belongs to this set, where two of the states
  // stand at level four.
  EXPECT_EQ(closing(run.output),
            "Suggested answers: counties 2 3 3, states 3 4 4\n"
            "USA at level four (edits 5, 6) looks only at places whose state stands at level 3\n");
  EXPECT_TRUE(run.output.starts_with("Places in " + dir.path() + " (nothing was changed)\n"));
  EXPECT_EQ(differences(before, snapshotOf(dir.path())), "");
}

TEST(SurveyEndToEnd, DataMakerDefaultsGetTheStandardAnswers) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), datamaker::DataSetOptions{});
  const DirectorySnapshot before = snapshotOf(dir.path());
  const PipedRun run = survey(dir.path());
  EXPECT_TRUE(run.exited(0)) << run.describe();
  // The comparison covers everything to the end of the output, so it also proves that the line
  // about USA is absent when all states stand at level 3.
  EXPECT_EQ(closing(run.output), "Suggested answers: counties 2 2 2, states 3 3 3\n");
  EXPECT_EQ(differences(before, snapshotOf(dir.path())), "");
}

// Root passes over permission bits: as root the survey runs as the user
// nobody, over files handed to that user.
TEST(SurveyEndToEnd, ReadsReadOnlyFilesInAReadOnlyDirectory) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), datamaker::makeDemoDataSet());
  // This run on writable files supplies the text that the read-only run has to repeat.
  const PipedRun writable = survey(dir.path());
  ASSERT_TRUE(writable.exited(0)) << writable.describe();

  std::optional<uid_t> user;
  std::optional<gid_t> group;
  if (geteuid() == 0) {
    // getpwnam() returns a pointer to storage that later calls may overwrite, so both ids are
    // copied at once.
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root, and no user nobody";
    user = nobody->pw_uid;
    group = nobody->pw_gid;
  }
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    if (user) {
      ASSERT_EQ(lchown(entry.path().c_str(), *user, *group), 0);
    }
    // By default permissions() replaces the whole mode, which takes away every write bit.
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read);
  }
  if (user) {
    ASSERT_EQ(lchown(dir.path().c_str(), *user, *group), 0);
  }
  // Read and execute let the owner list the directory and open its files, but not create or delete
  // entries.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const DirectorySnapshot before = snapshotOf(dir.path());

  const PipedRun readOnly = survey(dir.path(), user, group);
  // Write permission is given back before the checks, because the entries of a directory cannot be
  // removed without it.
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_TRUE(readOnly.exited(0)) << readOnly.describe();
  EXPECT_EQ(readOnly.output, writable.output);
  EXPECT_EQ(differences(before, snapshotOf(dir.path())), "");
}

TEST(SurveyEndToEnd, TakesNoLockSoARunCanHoldTheDirectory) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), datamaker::makeDemoDataSet());
  // The lock is taken on the directory itself. O_CLOEXEC keeps the descriptor out of the started
  // program, which would otherwise share this lock.
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes the call fail at once if the lock is taken, where it would otherwise block the
  // test. The lock is held until the survey has ended.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);  // as a run at its menu holds it
  const PipedRun run = survey(dir.path());
  ::close(held);
  EXPECT_TRUE(run.exited(0)) << run.describe();
  const std::string answers = closing(run.output);
  EXPECT_EQ(answers.substr(0, answers.find('\n')),
            "Suggested answers: counties 2 3 3, states 3 4 4");
}

TEST(SurveyEndToEnd, OnATerminalTheOutputIsThePipedText) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), datamaker::makeDemoDataSet());
  const PipedRun piped = survey(dir.path());
  ASSERT_TRUE(piped.exited(0)) << piped.describe();

  TerminalSession session(ProgramToRun{TRESKAVINE_BINARY, {"--survey", dir.path()}, "", {}});
  ASSERT_EQ(session.waitForExit(20s), 0) << session.screenDump();
  std::string shown = session.output();
  // The terminal turns each "\n" into "\r\n". With the "\r" gone the text must equal the piped
  // output exactly, so colour codes or cursor movements would fail the test.
  std::erase(shown, '\r');  // the terminal's own line ends
  EXPECT_EQ(shown, piped.output);
}

}  // namespace
}  // namespace treskavine::testing
