// The real program on data directories it cannot use or should not trust:
// files and folders it may not write, a directory that goes away, a name
// file that is a folder, and every kind of bad contents the data maker makes
// and a few more. Each run must end cleanly (the run-time error report with
// its number, or a message and a new cycle of the dialogue) and change
// nothing, or make files that the file check passes, with the old ones kept.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "e2e/piped_run.h"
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
using testing::TempDirectory;

constexpr auto kRunTimeout = 60s;
using testing::kEditKeys;

using testing::rowText;

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

datamaker::PafDataSet smallDataSet(datamaker::BadInput bad = datamaker::BadInput::kNone) {
  datamaker::DataSetOptions options;
  options.names = 60;
  options.individuals = 20;
  options.marriages = 8;
  options.seed = 23;
  options.edgeCases = true;
  options.bad = bad;
  return datamaker::makePafDataSet(options);
}

// "Runtime error NNN at XXXX:XXXX." in the output: NNN, or nothing.
std::optional<int> reportedError(const PipedRun& run) {
  static const std::regex report("Runtime error ([0-9]{3}) at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  std::smatch match;
  if (!std::regex_search(run.output, match, report)) return std::nullopt;
  return std::stoi(match[1].str());
}

std::string reportLine(const PipedRun& run) {
  const std::size_t start = run.output.find("Runtime error ");
  if (start == std::string::npos) return "";
  return run.output.substr(start, run.output.find('\r', start) - start);
}

// The lines written after the run-time error report, each from column 1.
std::vector<std::string> linesAfterReport(const PipedRun& run) {
  std::vector<std::string> lines;
  std::size_t start = run.output.find("Runtime error ");
  if (start == std::string::npos) return lines;
  start = run.output.find("\r\n", start);
  while (start != std::string::npos && start + 2 < run.output.size()) {
    start += 2;
    const std::size_t end = run.output.find("\r\n", start);
    lines.push_back(run.output.substr(start, end - start));
    start = end;
  }
  return lines;
}

// --- Who runs the program where permissions matter. ---

// Root passes over permission bits, so as root the program runs as the user
// nobody, over files handed to that user; anyone else runs it as themselves.
struct RunAs {
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  std::string unavailable;  // why it cannot be done, when it cannot
};

RunAs permissionBoundUser() {
  if (geteuid() != 0) return {};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) return {std::nullopt, std::nullopt, "running as root, and no user nobody"};
  return {nobody->pw_uid, nobody->pw_gid, ""};
}

// Gives the whole tree to the user the program runs as.
void handOver(const std::string& directory, const RunAs& runAs) {
  if (!runAs.user) return;
  namespace fs = std::filesystem;
  auto give = [&](const fs::path& p) {
    if (lchown(p.c_str(), *runAs.user, *runAs.group) != 0) {
      throw std::runtime_error("cannot hand " + p.string() + " over");
    }
  };
  give(directory);
  for (const auto& entry : fs::recursive_directory_iterator(directory)) give(entry.path());
}

// Whether that user is really refused a file without write permission
// (a process with CAP_DAC_OVERRIDE is not).
bool permissionsBind(const RunAs& runAs) {
  TempDirectory dir;
  dir.write("probe", {1});
  handOver(dir.path(), runAs);
  chmod((dir.path() + "probe").c_str(), 0444);
  const std::string path = dir.path() + "probe";
  const pid_t pid = fork();
  if (pid == 0) {
    if (runAs.group && (setgroups(0, nullptr) != 0 || setgid(*runAs.group) != 0)) _exit(2);
    if (runAs.user && setuid(*runAs.user) != 0) _exit(2);
    _exit(open(path.c_str(), O_RDWR) < 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

PipedRun runAsUser(const RunAs& runAs, const std::string& workingDirectory,
                   const std::string& input) {
  PipedProgram program;
  program.input = input;
  program.workingDirectory = workingDirectory;
  program.user = runAs.user;
  program.group = runAs.group;
  return testing::runPiped(program, kRunTimeout);
}

// Why permissions cannot be tested here; "" when they can.
std::string whyPermissionsCannotBeTested(const RunAs& runAs) {
  if (!runAs.unavailable.empty()) return runAs.unavailable;
  if (!permissionsBind(runAs)) return "permission bits do not bind the user the program runs as";
  return "";
}

// --- Files and directories that cannot be used. ---

TEST(UnusableDataDirectory, FilesOrAFolderThatCannotBeChangedAreToldAtThePathPrompt) {
  const RunAs runAs = permissionBoundUser();
  if (const std::string why = whyPermissionsCannotBeTested(runAs); !why.empty()) {
    GTEST_SKIP() << why;
  }
  const struct {
    const char* entry;  // "" for the folder itself
    mode_t mode;
    const char* why;
  } cases[] = {
      {"INDIV2.DAT", 0444, "INDIV2.DAT is read-only"},
      {"INDIV2.DAT", 0000, "access to INDIV2.DAT is denied"},
      {"NAME2.DAT", 0444, "NAME2.DAT is read-only"},
      {"NAME2.DAT", 0000, "access to NAME2.DAT is denied"},
      {"MARR2.DAT", 0444, "MARR2.DAT is read-only"},
      {"", 0555, "the folder is read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TempDirectory dir;
    datamaker::writePafDataSet(dir.path(), smallDataSet());
    handOver(dir.path(), runAs);
    // Taken before the file is shut, when the test can still read it.
    const DirectorySnapshot before = testing::snapshotOf(dir.path());
    const std::string shut = dir.path() + c.entry;
    struct stat original {};
    ASSERT_EQ(stat(shut.c_str(), &original), 0);
    const mode_t originalMode = original.st_mode & 07777;
    ASSERT_EQ(chmod(shut.c_str(), c.mode), 0);

    // The input ends at the next title screen, which is drawn over the
    // message: the screen then shows both.
    const PipedRun run = runAsUser(runAs, dir.path(), "\n\x10.\n");
    EXPECT_TRUE(run.exited(1)) << run.describe();
    const std::vector<std::string> screen = testing::renderScreen(run.output);
    EXPECT_EQ(screen[11], rowText(22, "Data Files in ./ cannot be changed")) << run.describe();
    EXPECT_EQ(screen[12], rowText(22, c.why)) << run.describe();
    EXPECT_EQ(screen[4], rowText(36, "TRESKAVINE")) << "a new cycle begins";
    ASSERT_EQ(chmod(shut.c_str(), originalMode), 0);
    EXPECT_EQ(testing::differences(before, testing::snapshotOf(dir.path())), "");
  }
}

TEST(UnusableDataDirectory, ADirectoryMovedAfterThePromptIsTheOneTheRunWorksOn) {
  TempDirectory root;
  const std::string dir = root.path() + "paf/";
  const std::string moved = root.path() + "moved/";
  datamaker::writePafDataSet(dir, smallDataSet());
  const DirectorySnapshot before = testing::snapshotOf(dir);

  testing::TerminalSession session(testing::ProgramToRun{TRESKAVINE_BINARY, {}, "", {}});
  ASSERT_TRUE(session.waitForText("Press <ENTER> to continue", 10s)) << session.screenDump();
  session.typeText("\r\x10");
  ASSERT_TRUE(session.waitForText("of PAF data files", 10s)) << session.screenDump();
  session.typeText(dir + "\r");
  ASSERT_TRUE(session.waitForText("Enter the number of your choice.", 10s)) << session.screenDump();
  std::filesystem::rename(dir, moved);
  session.typeText(kEditKeys);
  ASSERT_TRUE(session.waitForText("FINISHED", 10s)) << session.screenDump();
  ASSERT_TRUE(session.waitForText("Press <ENTER>", 10s)) << session.screenDump();
  session.typeText("\r");
  const std::optional<int> status = session.waitForExit(10s);
  ASSERT_TRUE(status.has_value()) << session.screenDump();
  EXPECT_EQ(*status, 0);
  // The folder held open since the prompt is the one rewritten, wherever it
  // went; nothing appears under the path that was typed.
  EXPECT_FALSE(std::filesystem::exists(dir)) << "the program made the directory again";
  const DirectorySnapshot after = testing::snapshotOf(moved);
  EXPECT_NE(testing::differences(before, after), "");
  bool backedUp = false;
  for (const auto& entry : std::filesystem::directory_iterator(moved)) {
    backedUp = backedUp || entry.path().filename().string().starts_with("treskavine-backup-");
  }
  EXPECT_TRUE(backedUp);
}

// --- Bad contents. ---

enum class Expected {
  kErrorReport,  // the run-time error report with `number`, nothing changed
  kRefused,      // a message and no run (the dialogue may begin again): exit 1
  kRebuilt,      // new files that the file check passes, the old ones kept
};

struct BadCase {
  std::string input;
  std::function<void(const std::string& dir)> make;
  Expected expected;
  int number = 0;            // kErrorReport: the error number
  std::string message = "";  // kRefused: a text the output holds
  // kErrorReport: the line below the report that names the file and the
  // fault, as a regular expression.
  std::string fault = "";
  // kRebuilt: an entry, besides ALPHA.DAT and NAME2.TMP, that the run removes.
  std::string removed = "";
  // Files too large to read for a snapshot: the entries' kinds and sizes are
  // compared instead.
  bool huge = false;
  // kRefused: the path prompt begins again, `message` on row 13 below "Data
  // Files in DIR cannot be used".
  bool atPathPrompt = false;
};

// The kind and size of every entry of a directory, links not followed.
std::map<std::string, std::pair<mode_t, off_t>> kindsAndSizesOf(const std::string& directory) {
  std::map<std::string, std::pair<mode_t, off_t>> entries;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    struct stat status {};
    if (lstat(entry.path().c_str(), &status) != 0) throw std::runtime_error("cannot stat");
    entries[entry.path().filename().string()] = {status.st_mode, status.st_size};
  }
  return entries;
}

// Replaces `file` of `dir` by what `plant` makes at its path.
std::function<void(const std::string&)> replaced(
    std::function<void(const std::string&)> sound, const char* file,
    std::function<void(const std::string& path)> plant) {
  return [sound, file, plant](const std::string& d) {
    sound(d);
    std::filesystem::remove(d + file);
    plant(d + file);
  };
}

// Whether this process may make device nodes (root outside a restricted
// container).
bool canMakeDevices() {
  TempDirectory dir;
  return mknod((dir.path() + "null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
}

std::vector<std::uint8_t> randomBytes(std::mt19937& random, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random() & 0xFF);
  return bytes;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<BadCase> badCases() {
  using datamaker::BadInput;
  std::vector<BadCase> cases;
  auto maker = [](BadInput bad) {
    return [bad](const std::string& d) {
      if (bad == BadInput::kTooManyNames) {
        datamaker::DataSetOptions options;
        options.bad = bad;
        options.marriages = 10;
        datamaker::writePafDataSet(d, datamaker::makePafDataSet(options));
      } else {
        datamaker::writePafDataSet(d, smallDataSet(bad));
      }
    };
  };
  const std::string pastTheEnd =
      "(INDIV2|MARR2)\\.DAT record [0-9]+ points past the end of NAME2\\.DAT\\.";
  auto partial = [](const char* file) {
    return std::string(file) + "\\.DAT ends in a partial record \\([0-9]+ bytes?\\)\\.";
  };
  const struct {
    BadInput bad;
    Expected expected;
    int number;
    const char* message;
    std::string fault;
  } made[] = {
      {BadInput::kPartialNameRecord, Expected::kErrorReport, 100, "", partial("NAME2")},
      {BadInput::kPartialIndividualRecord, Expected::kErrorReport, 100, "", partial("INDIV2")},
      {BadInput::kPartialMarriageRecord, Expected::kErrorReport, 100, "", partial("MARR2")},
      {BadInput::kPointerAtEnd, Expected::kErrorReport, 100, "", pastTheEnd},
      {BadInput::kPointerPastEnd, Expected::kErrorReport, 100, "", pastTheEnd},
      {BadInput::kEmptyIndividuals, Expected::kRebuilt, 0, "", ""},
      {BadInput::kIndividualsHeaderOnly, Expected::kRebuilt, 0, "", ""},
      {BadInput::kMarriagesHeaderOnly, Expected::kRebuilt, 0, "", ""},
      {BadInput::kTooManyNames, Expected::kRefused, 0, "Too many names", ""},
  };
  for (const auto& m : made) {
    cases.push_back({"maker: " + std::string(datamaker::nameOf(m.bad)), maker(m.bad), m.expected,
                     m.number, m.message, m.fault});
  }
  const auto sound = maker(BadInput::kNone);
  cases.push_back({"NAME2.DAT missing",
                   [sound](const std::string& d) {
                     sound(d);
                     std::filesystem::remove(d + "NAME2.DAT");
                   },
                   Expected::kErrorReport, 2, "", "NAME2\\.DAT is missing\\."});
  cases.push_back({"MARR2.DAT missing",
                   [sound](const std::string& d) {
                     sound(d);
                     std::filesystem::remove(d + "MARR2.DAT");
                   },
                   Expected::kErrorReport, 2, "", "MARR2\\.DAT is missing\\."});
  cases.push_back({"INDIV2.DAT missing",
                   [sound](const std::string& d) {
                     sound(d);
                     std::filesystem::remove(d + "INDIV2.DAT");
                   },
                   Expected::kRefused, 0, "Data Files not found in "});
  // A data file that is no regular file of the directory: refused at the
  // path prompt, nothing opened (a FIFO opened for reading would wait for
  // ever), no link followed.
  const auto makeDirectory = [](const std::string& p) { std::filesystem::create_directory(p); };
  const auto makeFifo = [](const std::string& p) {
    if (mkfifo(p.c_str(), 0644) != 0) throw std::runtime_error("cannot make a FIFO");
  };
  const auto linkTo = [](std::string target) {
    return [target](const std::string& p) { std::filesystem::create_symlink(target, p); };
  };
  // A link to a copy of the file elsewhere in the directory.
  const auto linkToCopy = [](const std::string& p) {
    std::filesystem::copy_file(p + ".orig", p);
    std::filesystem::rename(p, p + ".real");
    std::filesystem::create_symlink(p + ".real", p);
  };
  const struct {
    const char* what;
    const char* file;
    std::function<void(const std::string&)> plant;
    const char* reason;
  } unusable[] = {
      {"INDIV2.DAT a directory", "INDIV2.DAT", makeDirectory, "INDIV2.DAT is not a regular file"},
      {"NAME2.DAT a directory", "NAME2.DAT", makeDirectory, "NAME2.DAT is not a regular file"},
      {"MARR2.DAT a directory", "MARR2.DAT", makeDirectory, "MARR2.DAT is not a regular file"},
      {"INDIV2.DAT a FIFO", "INDIV2.DAT", makeFifo, "INDIV2.DAT is not a regular file"},
      {"NAME2.DAT a FIFO", "NAME2.DAT", makeFifo, "NAME2.DAT is not a regular file"},
      {"MARR2.DAT a FIFO", "MARR2.DAT", makeFifo, "MARR2.DAT is not a regular file"},
      {"INDIV2.DAT a link to a file", "INDIV2.DAT", linkToCopy, "INDIV2.DAT is a link"},
      {"NAME2.DAT a link to a file", "NAME2.DAT", linkToCopy, "NAME2.DAT is a link"},
      {"MARR2.DAT a link to /dev/zero", "MARR2.DAT", linkTo("/dev/zero"), "MARR2.DAT is a link"},
      {"NAME2.DAT a link to a directory", "NAME2.DAT", linkTo("/"), "NAME2.DAT is a link"},
      {"INDIV2.DAT a dangling link", "INDIV2.DAT", linkTo("/nonexistent/INDIV2.DAT"),
       "INDIV2.DAT is a link"},
  };
  for (const auto& u : unusable) {
    const std::string file = u.file;
    const auto plant = u.plant;
    cases.push_back({u.what,
                     [sound, file, plant](const std::string& d) {
                       sound(d);
                       std::filesystem::rename(d + file, d + file + ".orig");
                       plant(d + file);
                       std::filesystem::remove(d + file + ".orig");
                     },
                     Expected::kRefused, 0, u.reason, "", "", false, true});
  }
  if (canMakeDevices()) {
    cases.push_back({"MARR2.DAT a character device",
                     replaced(sound, "MARR2.DAT",
                              [](const std::string& p) {
                                if (mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
                                  throw std::runtime_error("cannot make a device");
                                }
                              }),
                     Expected::kRefused, 0, "MARR2.DAT is not a regular file", "", "", false,
                     true});
  } else {
    std::cout << "skipped \"MARR2.DAT a character device\": no device nodes can be made here\n";
  }
  // 92 GiB of nothing, whole records of INDIV2.DAT: more than the memory of
  // the machine, and not a byte of the disk.
  constexpr off_t kHugeSize = off_t{92} << 30;
  cases.push_back({"INDIV2.DAT a sparse file of 92 GiB",
                   [sound](const std::string& d) {
                     sound(d);
                     if (truncate((d + "INDIV2.DAT").c_str(), kHugeSize) != 0) {
                       throw std::runtime_error("cannot make a sparse file");
                     }
                   },
                   Expected::kRefused, 0,
                   "INDIV2.DAT holds " + std::to_string(kHugeSize) +
                       " bytes, too many to hold in memory.\r\nNothing was changed.",
                   "", "", true});
  cases.push_back({"empty NAME2.DAT",
                   [sound](const std::string& d) {
                     sound(d);
                     writeFile(d + "NAME2.DAT", {});
                   },
                   Expected::kErrorReport, 100, "", pastTheEnd});
  cases.push_back({"random bytes, whole records",
                   [](const std::string& d) {
                     std::mt19937 random(7);
                     writeFile(d + "NAME2.DAT", randomBytes(random, 21 * 40));
                     writeFile(d + "INDIV2.DAT", randomBytes(random, 92 * 15));
                     writeFile(d + "MARR2.DAT", randomBytes(random, 28 * 6));
                   },
                   Expected::kErrorReport, 100, "", pastTheEnd});
  cases.push_back({"random bytes, not whole records",
                   [](const std::string& d) {
                     std::mt19937 random(8);
                     writeFile(d + "NAME2.DAT", randomBytes(random, 1000));
                     writeFile(d + "INDIV2.DAT", randomBytes(random, 1500));
                     writeFile(d + "MARR2.DAT", randomBytes(random, 333));
                   },
                   // 1000 bytes are 47 records and 13 bytes.
                   Expected::kErrorReport, 100, "",
                   "NAME2\\.DAT ends in a partial record \\(13 bytes\\)\\."});
  cases.push_back({"random bytes in ALPHA.DAT",
                   [sound](const std::string& d) {
                     sound(d);
                     std::mt19937 random(9);
                     writeFile(d + "ALPHA.DAT", randomBytes(random, 777));
                   },
                   Expected::kRebuilt});
  cases.push_back({"NAME2.TMP already present",
                   [sound](const std::string& d) {
                     sound(d);
                     writeFile(d + "NAME2.TMP", std::vector<std::uint8_t>(21 * 3, 'x'));
                   },
                   Expected::kRebuilt});
  cases.push_back({"a stray treskavine-new-NAME2.DAT, no journal",
                   [sound](const std::string& d) {
                     sound(d);
                     writeFile(d + "treskavine-new-NAME2.DAT", std::vector<std::uint8_t>(42, 'x'));
                   },
                   // Recovery acts only on what a journal names: it stays.
                   Expected::kRebuilt});
  cases.push_back({"NAME2.DAT and name2.dat",
                   [sound](const std::string& d) {
                     sound(d);
                     std::filesystem::copy_file(d + "NAME2.DAT", d + "name2.dat");
                   },
                   Expected::kRefused, 0, "Two files differ only in letter case"});
  cases.push_back({"lower-case file names",
                   [](const std::string& d) {
                     datamaker::DataSetOptions options;
                     options.edgeCases = true;
                     options.lowerCaseFileNames = true;
                     datamaker::writePafDataSet(d, datamaker::makePafDataSet(options));
                   },
                   Expected::kRebuilt});
  cases.push_back({"a foreign treskavine.journal",
                   [sound](const std::string& d) {
                     sound(d);
                     writeFile(d + "treskavine.journal", {'n', 'o', 't', '\n'});
                   },
                   // Not a journal, so taken for one torn as it was written.
                   Expected::kRebuilt, 0, "", "", "treskavine.journal"});
  return cases;
}

// What the run did, in one line for the table.
std::string whatItDid(const PipedRun& run, const std::string& directory) {
  const std::vector<std::string> screen = testing::renderScreen(run.output);
  std::string did;
  if (const std::string line = reportLine(run); !line.empty()) {
    did = line;
    for (const std::string& below : linesAfterReport(run)) did += " / " + below;
  } else if (run.output.find("FINISHED") != std::string::npos) {
    for (const std::string& row : screen) {
      if (row.find("records ") != std::string::npos) did = "rebuilt: " + trimmed(row);
    }
  } else {
    // The message may since have been cleared from the screen: take its
    // line from the output.
    for (const char* message :
         {"Data Files not found in ", "Data Files in ", "Two files differ only in letter case",
          "Too many names", "too many to hold in memory"}) {
      std::size_t start = run.output.find(message);
      if (start == std::string::npos) continue;
      // From the start of its line ("INDIV2.DAT holds ... too many ...").
      const std::size_t lineStart = run.output.find_last_of("\n", start);
      if (lineStart != std::string::npos && std::string_view(message).starts_with("too many")) {
        start = lineStart + 1;
      }
      const std::size_t end = run.output.find_first_of("\r\x1b", start);
      did = "refused: " + run.output.substr(start, end - start);
      if (did.ends_with(" cannot be used")) {
        const std::size_t next = run.output.find_first_not_of("\r\n", end);
        const std::size_t reason = run.output.find('H', next) + 1;  // after the cursor move
        did +=
            " / " + run.output.substr(reason, run.output.find_first_of("\r\x1b", reason) - reason);
      }
      break;
    }
  }
  if (run.output.find("An interrupted run in ") != std::string::npos) {
    const bool undone = run.output.find(" was undone") != std::string::npos;
    did = std::string("told of an interrupted run ") + (undone ? "undone" : "completed") +
          ", then " + did;
  }
  if (did.empty()) did = "?";
  for (std::size_t p = did.find(directory); p != std::string::npos; p = did.find(directory)) {
    did.replace(p, directory.size(), "DIR/");
  }
  std::ostringstream status;
  if (run.exitStatus) status << ", exit " << *run.exitStatus;
  if (run.signal) status << ", signal " << *run.signal;
  if (run.timedOut) status << ", timed out";
  return did + status.str();
}

TEST(BadInputEndToEnd, EveryBadInputEndsCleanlyOrGivesFilesTheCheckPasses) {
  std::vector<std::pair<std::string, std::string>> table;
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.input);
    TempDirectory dir;
    c.make(dir.path());
    const auto kindsBefore = kindsAndSizesOf(dir.path());
    const DirectorySnapshot before = c.huge ? DirectorySnapshot{} : testing::snapshotOf(dir.path());
    PipedProgram program;
    // An Enter first for a recovery report; the menu passes over it.
    program.input = "\n\x10" + dir.path() + "\n\n" + kEditKeys + "\n";
    // The timeout is the watchdog: a run that waits on a FIFO fails.
    const PipedRun run = testing::runPiped(program, kRunTimeout);
    EXPECT_FALSE(run.timedOut) << run.describe();
    const DirectorySnapshot after = c.huge ? DirectorySnapshot{} : testing::snapshotOf(dir.path());
    std::string did = whatItDid(run, dir.path());

    switch (c.expected) {
      case Expected::kErrorReport: {
        EXPECT_EQ(reportedError(run), c.number) << run.describe();
        EXPECT_TRUE(run.exited(c.number)) << run.describe();
        EXPECT_EQ(testing::differences(before, after), "");
        EXPECT_EQ(kindsAndSizesOf(dir.path()), kindsBefore);
        // Below the report: the file and its fault, that nothing was
        // changed, and for bad contents where the check tells more.
        std::vector<std::string> expected = {"", "Nothing was changed."};
        if (c.number == 100) {
          expected.push_back("Run treskavine --check " + dir.path() + " for the details.");
        }
        std::vector<std::string> below = linesAfterReport(run);
        ASSERT_EQ(below.size(), expected.size()) << run.describe();
        EXPECT_TRUE(std::regex_match(below[0], std::regex(c.fault))) << below[0];
        below[0] = "";
        EXPECT_EQ(below, expected);
        break;
      }
      case Expected::kRefused:
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.describe();
        EXPECT_TRUE(run.exited(1)) << run.describe();
        EXPECT_EQ(testing::differences(before, after), "");
        EXPECT_EQ(kindsAndSizesOf(dir.path()), kindsBefore);
        if (c.atPathPrompt) {
          // The screen as the message left it, before the next cycle.
          const std::size_t shown = run.output.find(c.message);
          const std::vector<std::string> screen =
              testing::renderScreen(run.output.substr(0, shown + c.message.size()));
          EXPECT_EQ(screen[11], rowText(22, "Data Files in " + dir.path() + " cannot be used"));
          EXPECT_EQ(screen[12], rowText(22, c.message));
        }
        break;
      case Expected::kRebuilt: {
        EXPECT_TRUE(run.exited(0)) << run.describe();
        EXPECT_NE(run.output.find("FINISHED"), std::string::npos) << run.describe();
        DirectorySnapshot kept = before;
        if (!c.removed.empty()) {
          EXPECT_EQ(kept.erase(c.removed), 1u);
        }
        EXPECT_EQ(testing::replacementProblems(kept, after), "") << testing::describe(after);
        EXPECT_EQ(testing::checkProblems(dir.path()), "");
        break;
      }
    }
    if (after == before) {
      did += "; files unchanged";
    } else {
      did += "; new files pass the file check, the old ones are in the backup folder";
      for (const auto& [name, entry] : before) {
        const bool keptInBackup = name == "ALPHA.DAT" || name == "alpha.dat";
        if (after.count(name) == 0 && !keptInBackup) did += "; " + name + " removed";
      }
    }
    table.emplace_back(c.input, did);
  }
  std::cout << "bad input -> what the program did:\n";
  for (const auto& [input, did] : table) std::cout << "  " << input << " -> " << did << "\n";
}

}  // namespace
}  // namespace treskavine
