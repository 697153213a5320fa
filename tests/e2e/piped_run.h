// End-to-end support for runs of the real program with standard input a pipe:
// the whole dialogue is given as bytes, the output is captured (and can be
// rendered as the 80 x 25 screen a terminal would show), and the data
// directory is compared, entry by entry and byte for byte, with what it held
// before and with what a complete run leaves.
#ifndef TRESKAVINE_TESTS_E2E_PIPED_RUN_H_
#define TRESKAVINE_TESTS_E2E_PIPED_RUN_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/paf_data_maker.h"

namespace treskavine::testing {

struct PipedProgram {
  std::string path = TRESKAVINE_BINARY;
  std::vector<std::string> arguments;
  // Standard input, all of it; the pipe is closed after its last byte.
  std::string input;
  // NAME=VALUE entries put over the test's environment, from which
  // TRESKAVINE_FAULT is always taken out first.
  std::vector<std::string> environment;
  // A fault plan (storage/fault_injection.h). When set, the run is made by
  // treskavine-faults, the test build of the program with fault injection
  // at its file seam, in place of `path`, with the plan in TRESKAVINE_FAULT.
  std::string faultPlan;
  // Empty: the test's own working directory.
  std::string workingDirectory;
  // Run as this user and group (set in the child before exec; needs root).
  std::optional<uid_t> user;
  std::optional<gid_t> group;
};

struct PipedRun {
  std::optional<int> exitStatus;  // set when the program exited
  std::optional<int> signal;      // set when a signal ended it
  bool timedOut = false;          // killed by the harness after the timeout
  std::string output;             // standard output
  std::string errors;             // standard error

  bool exited(int status) const { return exitStatus == status; }
  // "exit 5", "signal 9" or "timed out", the screen the output leaves and
  // the standard error, for failure messages.
  std::string describe() const;
};

// Runs the program to its end. The child is killed (SIGKILL) when it has not
// ended within `timeout`. Throws std::runtime_error when it cannot be started;
// a program that cannot be executed exits with 127.
PipedRun runPiped(const PipedProgram& program, std::chrono::milliseconds timeout);

// Menu keys that switch on a county, a state and a USA edit and begin: '1'
// with county levels 2, 3, 2; '3' with state levels 3, 4, 3; '5'; '7'.
inline constexpr const char* kEditKeys =
    "1232"
    "3343"
    "5"
    "7";

// The dialogue of a whole run on `directory` (which ends in '/'): Enter at
// the title, Ctrl-P, the path, then `menuKeys` in the edit menu (ending in
// '7' or 'Q'), then Enter at the exit prompt.
std::string dialogueScript(const std::string& directory, const std::string& menuKeys);
// A start that only opens `directory` and quits in the edit menu; Enter for
// the report of a recovered run comes first (the menu ignores it when there
// was nothing to recover).
std::string reopenScript(const std::string& directory);

// The screen that a terminal would show after `output`: rows 1 to 25, each
// of 80 cells.
std::vector<std::string> renderScreen(const std::string& output);

// One entry of a directory tree.
struct EntrySnapshot {
  bool directory = false;
  std::vector<std::uint8_t> bytes;  // regular files
  mode_t mode = 0;                  // permission bits
  bool operator==(const EntrySnapshot&) const = default;
};
// Every entry under a directory, by its path relative to it ("a/b").
using DirectorySnapshot = std::map<std::string, EntrySnapshot>;

DirectorySnapshot snapshotOf(const std::string& directory);
// The entries with their sizes, one a line, for failure messages.
std::string describe(const DirectorySnapshot& snapshot);
// What `actual` holds that `expected` does not, lacks or holds otherwise, one
// entry a line; "" when they are equal.
std::string differences(const DirectorySnapshot& expected, const DirectorySnapshot& actual);

// treskavine-backup-YYYYMMDD-HHMMSS, perhaps with -2, -3 ...
bool isBackupFolderName(const std::string& name);
// The backup folders directly in `directory`, in name order (a "-2" folder
// after the folder of the same second).
std::vector<std::string> backupFolders(const std::string& directory);
// A directory's path without its trailing '/', as a fault plan names it.
std::string withoutSlash(const std::string& path);

// Checks that `after` is what a complete run leaves of `before`: the three
// data files under the names and with the permissions they had (the contents
// are not compared here), one backup folder holding exactly the data files
// and ALPHA.DAT of `before`, byte for byte, and the change report, ALPHA.DAT
// and NAME2.TMP gone, every other entry of `before` unchanged, and nothing
// more. Returns "" when it is so, else
// what is wrong. `backupFolder` receives the folder's name.
std::string replacementProblems(const DirectorySnapshot& before, const DirectorySnapshot& after,
                                std::string* backupFolder = nullptr);

// The file check's verdict on `directory`, with its report when not sound.
std::string checkProblems(const std::string& directory);

// A small set of the data maker (40 names, 12 individuals, 6 marriages, its
// edge cases and an ALPHA.DAT) for runs whose every file operation a test
// follows.
datamaker::PafDataSet smallRunDataSet(std::uint64_t seed);

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_E2E_PIPED_RUN_H_
