/*
 * Runs a program with its standard streams on pipes, feeds it a prepared script of input and
 * collects what it writes until both output pipes close or time runs out. The captured output can
 * then be replayed through a virtual terminal to give the screen as text rows. The rest judges
 * what a run did to a directory: a snapshot taken before and one taken after are compared, with an
 * expected state derived from the first. The comparing functions return text, and an empty string
 * means that nothing was wrong.
 */
#include "e2e/piped_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "run/change_report.h"
#include "run/check_command.h"
#include "storage/file_operations.h"
#include "support/terminal_session.h"

extern char** environ;

namespace treskavine::testing {

namespace {

constexpr const char* kFaultVariable = "TRESKAVINE_FAULT";

// The child's environment: the test's, less TRESKAVINE_FAULT, with the
// program's own entries put over it.
std::vector<std::string> childEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = nameOf(entry);
    // A fault plan set in the test's own environment must not leak into a run; only entries in
    // extra can bring the variable back.
    if (name == kFaultVariable) continue;
    // Inherited entries that extra also names are left out, so that the child never finds two
    // values for one name from these two sources.
    if (std::any_of(extra.begin(), extra.end(),
                    [&](const std::string& x) { return nameOf(x) == name; })) {
      continue;
    }
    entries.push_back(entry);
  }
  entries.insert(entries.end(), extra.begin(), extra.end());
  return entries;
}

// The pointers lead into the strings themselves, so texts must outlive the result and stay
// unchanged while it is in use. The closing null is the end mark that execve needs.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& t : texts) pointers.push_back(t.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Setting the descriptor to -1 makes a second call harmless and also serves as the mark for a
// finished stream in the polling loop.
void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::string PipedRun::describe() const {
  std::ostringstream text;
  if (timedOut) {
    text << "timed out";
  } else if (signal) {
    text << "signal " << *signal;
  } else if (exitStatus) {
    text << "exit " << *exitStatus;
  }
  text << "; the screen it left:\n";
  const std::vector<std::string> rows = renderScreen(output);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Blank rows are skipped but the numbering still counts them, so the numbers printed are true
    // screen rows: text on rows 1 and 12 alone appears as " 1|" and "12|".
    if (rows[i].find_first_not_of(' ') == std::string::npos) continue;
    text << (i + 1 < 10 ? " " : "") << i + 1 << "|" << rows[i] << "\n";
  }
  if (!errors.empty()) text << "standard error:\n" << errors;
  return text.str();
}

PipedRun runPiped(const PipedProgram& program, std::chrono::milliseconds timeout) {
  // A program that ends before it has read all its input must not take the
  // test down with SIGPIPE; the write then fails with EPIPE.
  static const bool pipeSignalIgnored = [] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    return sigaction(SIGPIPE, &ignore, nullptr) == 0;
  }();
  (void)pipeSignalIgnored;

  std::vector<std::string> argumentTexts = {program.path};
  std::vector<std::string> extraEnvironment = program.environment;
  // A fault plan switches to the fault binary, and program.path is then not used. The first
  // argument is also the path given to execve, so replacing it changes what runs.
  if (!program.faultPlan.empty()) {
    argumentTexts[0] = TRESKAVINE_FAULTS_BINARY;
    extraEnvironment.push_back(std::string(kFaultVariable) + "=" + program.faultPlan);
  }
  argumentTexts.insert(argumentTexts.end(), program.arguments.begin(), program.arguments.end());
  // All strings and pointer arrays are built before the fork, because allocating memory in the
  // child is not async-signal-safe.
  std::vector<std::string> environmentTexts = childEnvironment(extraEnvironment);
  const std::vector<char*> argv = pointersTo(argumentTexts);
  const std::vector<char*> envp = pointersTo(environmentTexts);

  int input[2];
  int output[2];
  int errors[2];
  // O_CLOEXEC closes the original pipe ends at exec, while the copies made by dup2 stay open.
  // Without it the child would hold the write end of its own input and never see end of file.
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    if (!program.workingDirectory.empty() && chdir(program.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    // Groups must change before the user: once setuid has given up root, the process may no longer
    // set them. Status 126 marks a failed preparation and 127 a failed exec.
    if (program.group && (setgroups(0, nullptr) != 0 || setgid(*program.group) != 0)) _exit(126);
    if (program.user && setuid(*program.user) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  int toChild = input[1];
  int fromChild[2] = {output[0], errors[0]};
  // A blocking write of a long input could stall here while the child stalls on a full output
  // pipe, each waiting for the other.
  fcntl(toChild, F_SETFL, O_NONBLOCK);

  PipedRun run;
  std::string* const received[2] = {&run.output, &run.errors};
  std::size_t written = 0;
  // With nothing to send, closing at once gives the child end of file on its first read.
  if (program.input.empty()) closeIfOpen(toChild);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fromChild[0] >= 0 || fromChild[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is cut to whole milliseconds, so a remainder below one millisecond already
    // counts as timed out.
    if (left.count() <= 0) {
      run.timedOut = true;
      break;
    }
    // A closed descriptor (-1) is passed over by poll.
    pollfd fds[3] = {{fromChild[0], POLLIN, 0}, {fromChild[1], POLLIN, 0}, {toChild, POLLOUT, 0}};
    const int ready = poll(fds, 3, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    // An interrupted or expired poll goes back to the top, where the time left is worked out
    // afresh.
    if (ready <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN: a hang-up without data makes read return 0,
      // which closes the stream and lets the loop end.
      if (fromChild[i] < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fromChild[i], buffer, sizeof buffer);
      if (n > 0) {
        received[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        closeIfOpen(fromChild[i]);
      }
    }
    if (toChild >= 0 && fds[2].revents != 0) {
      const ssize_t n =
          ::write(toChild, program.input.data() + written, program.input.size() - written);
      // A pipe may take only part of the data. Of 10 bytes, a first write of 6 leaves written at
      // 6, and the next one starts there with 4 to go.
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closing after the last byte is what tells the child that its input has ended. A full pipe
      // or an interruption is just tried again on a later round.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == program.input.size()) {
        closeIfOpen(toChild);
      }
    }
  }
  closeIfOpen(toChild);
  closeIfOpen(fromChild[0]);
  closeIfOpen(fromChild[1]);
  // The kill must come before waitpid, which would otherwise wait for a child that may never end.
  if (run.timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Neither status nor signal is filled in, so the SIGKILL sent above is not mistaken for the
  // program's own end.
  if (run.timedOut) return run;
  if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string dialogueScript(const std::string& directory, const std::string& menuKeys) {
  return "\n\x10" + directory + "\n" + menuKeys + "\n";
}

// The same bytes as dialogueScript gives for the menu keys "\nQ".
std::string reopenScript(const std::string& directory) { return "\n\x10" + directory + "\n\nQ\n"; }

std::vector<std::string> renderScreen(const std::string& output) {
  VirtualTerminal terminal;
  terminal.feed(output);
  std::vector<std::string> rows;
  // Terminal rows count from 1 but the vector from 0, so screen row 25 is element 24.
  for (int row = 1; row <= 25; ++row) rows.push_back(terminal.row(row));
  return rows;
}

DirectorySnapshot snapshotOf(const std::string& directory) {
  namespace fs = std::filesystem;
  DirectorySnapshot snapshot;
  const fs::path root(directory);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    EntrySnapshot e;
    struct stat status {};
    // lstat describes a symbolic link itself rather than its target, so a link is recorded as
    // neither file nor directory.
    if (lstat(entry.path().c_str(), &status) != 0) {
      throw std::runtime_error("cannot stat " + entry.path().string());
    }
    e.mode = status.st_mode & 07777;
    e.directory = S_ISDIR(status.st_mode);
    if (S_ISREG(status.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + entry.path().string());
      e.bytes.assign(std::istreambuf_iterator<char>(in), {});
    } else if (!e.directory) {
      e.mode |= 0100000;  // neither file nor directory: never equal to one
    }
    // Keys are relative to the root, so snapshots of two different directories can be compared.
    // The root itself has no entry.
    snapshot[fs::relative(entry.path(), root).string()] = std::move(e);
  }
  return snapshot;
}

std::string describe(const DirectorySnapshot& snapshot) {
  std::ostringstream text;
  for (const auto& [name, entry] : snapshot) {
    text << "  " << name;
    if (entry.directory) {
      text << "/";
    } else {
      text << " (" << entry.bytes.size() << " bytes)";
    }
    // The switch back to decimal matters because the stream keeps its base, and the next entry's
    // byte count would come out in octal.
    text << " mode " << std::oct << entry.mode << std::dec << "\n";
  }
  if (snapshot.empty()) text << "  (empty)\n";
  return text.str();
}

// The first pass finds extra and changed entries, the second those that are gone. Equal snapshots
// give an empty string.
std::string differences(const DirectorySnapshot& expected, const DirectorySnapshot& actual) {
  std::ostringstream text;
  for (const auto& [name, entry] : actual) {
    const auto e = expected.find(name);
    if (e == expected.end()) {
      text << "left behind: " << name << "\n";
    } else if (!(e->second == entry)) {
      text << "not as expected: " << name << "\n";
    }
  }
  for (const auto& [name, entry] : expected) {
    if (actual.count(name) == 0) text << "missing: " << name << "\n";
  }
  return text.str();
}

bool isBackupFolderName(const std::string& name) {
  static const std::regex pattern("treskavine-backup-[0-9]{8}-[0-9]{6}(-[0-9]+)?");
  // The whole name must match, and only the number of digits is checked:
  // "treskavine-backup-99999999-999999-2" passes, while one more letter at the end fails.
  return std::regex_match(name, pattern);
}

std::vector<std::string> backupFolders(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (isBackupFolderName(name)) names.push_back(name);
  }
  // Directory iteration has no set order, so sorting makes the result repeatable. The order is
  // textual: suffix "-10" comes before "-2".
  std::sort(names.begin(), names.end());
  return names;
}

// Drops the last character whatever it is, so the path must end in a slash. An empty path stays
// empty.
std::string withoutSlash(const std::string& path) { return path.substr(0, path.size() - 1); }

std::string replacementProblems(const DirectorySnapshot& before, const DirectorySnapshot& after,
                                std::string* backupFolder) {
  auto isOneOf = [](const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](const char* n) { return equalsIgnoringCase(name, n); });
  };
  std::ostringstream problems;
  std::vector<std::string> folders;
  for (const auto& [name, entry] : after) {
    // Only a top-level folder that was absent before counts, so backups from earlier runs are not
    // taken for this one's.
    if (name.find('/') == std::string::npos && entry.directory && isBackupFolderName(name) &&
        before.count(name) == 0) {
      folders.push_back(name);
    }
  }
  if (folders.size() != 1) {
    problems << folders.size() << " backup folders\n";
    return problems.str();
  }
  const std::string& folder = folders.front();
  if (backupFolder != nullptr) *backupFolder = folder;

  DirectorySnapshot expected;
  // Taken from the later snapshot, so the folder's own mode is accepted as it is.
  expected[folder] = after.at(folder);
  // The change report, whose text names the time and the directory.
  const std::string report = folder + "/" + kChangeReportName;
  const auto written = after.find(report);
  if (written == after.end() || written->second.directory || written->second.bytes.empty()) {
    problems << "no change report " << report << "\n";
  } else {
    expected[report] = written->second;
  }
  for (const auto& [name, entry] : before) {
    const bool topLevel = name.find('/') == std::string::npos;
    // Each of these files must be in the backup folder with its old bytes and mode. If name2.dat
    // had mode 0640 and now has 0600, the comparison reports it as not as expected.
    if (topLevel && isOneOf(name, {"name2.dat", "indiv2.dat", "marr2.dat"})) {
      expected[folder + "/" + name] = entry;
      if (after.count(name) == 0 || after.at(name).directory) {
        problems << name << " is missing\n";
      } else {
        // The new file keeps the old one's permission bits; its contents
        // are the caller's to judge.
        expected[name] = after.at(name);
        expected[name].mode = entry.mode;
      }
    } else if (topLevel && isOneOf(name, {"alpha.dat"})) {
      // Expected only inside the backup folder, so a copy still at the top level is reported as
      // left behind.
      expected[folder + "/" + name] = entry;
    } else if (topLevel && isOneOf(name, {"name2.tmp"})) {
      // Removed by the run.
    } else {
      // Everything else must be unchanged, including older backup folders and files of the same
      // names in subdirectories.
      expected[name] = entry;
    }
  }
  problems << differences(expected, after);
  return problems.str();
}

std::string checkProblems(const std::string& directory) {
  std::ostringstream report;
  const int verdict = checkDataDirectory(directory, report);
  if (verdict == kCheckSound) return "";
  return "file check gives " + std::to_string(verdict) + ":\n" + report.str();
}

// Only the seed varies between calls; the counts and switches stay fixed.
datamaker::PafDataSet smallRunDataSet(std::uint64_t seed) {
  datamaker::DataSetOptions options;
  options.names = 40;
  options.individuals = 12;
  options.marriages = 6;
  options.seed = seed;
  options.edgeCases = true;
  options.writeAlpha = true;
  return datamaker::makePafDataSet(options);
}

}  // namespace treskavine::testing
