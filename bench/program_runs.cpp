#include "bench/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "bench/bench_files.h"
#include "bench/data_sets.h"

namespace treskavine::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kCtrlP = 16;
// A run of the tenfold set takes a few seconds; this is only a guard
// against a dialogue that never ends.
constexpr auto kRunTimeout = std::chrono::seconds(120);

[[noreturn]] void failWith(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A screen text the dialogue waits at, and what a user types there.
struct Answer {
  std::string_view waitFor;
  std::string keys;
};

std::vector<Answer> terminalDialogue(const std::string& dataPath) {
  return {
      {"Press <ENTER> to continue", "\r"},    {"<Q>uit to terminate", std::string(1, kCtrlP)},
      {"of PAF data files", dataPath + "\r"}, {"Enter the number of your choice.", "7"},
      {"Press <ENTER> to exit to DOS", "\r"},
  };
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failWith("write to the program");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits for `child`; returns its ru_maxrss in bytes.
std::uint64_t requireCleanExit(pid_t child, const std::string& what) {
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) failWith("wait4");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(
        what + " ended with status " +
        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
  }
  // ru_maxrss is in kilobytes on Linux.
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

[[noreturn]] void execProgram(const std::string& program) {
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

}  // namespace

ProcessRun runProgramPiped(const std::string& program, const std::string& keys) {
  int keyPipe[2];
  int reportPipe[2];
  if (::pipe2(keyPipe, O_CLOEXEC) != 0 || ::pipe2(reportPipe, O_CLOEXEC) != 0) failWith("pipe2");
  // A few dozen bytes: the pipe holds them all before the program starts.
  writeAll(keyPipe[1], keys);
  ::close(keyPipe[1]);

  // This process holds data sets and a forked child counts its pages in its
  // own peak, so a fresh copy of this binary runs the program (see
  // launchMain).
  const pid_t child = ::fork();
  if (child < 0) failWith("fork");
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull < 0 || ::dup2(keyPipe[0], STDIN_FILENO) < 0 || ::dup2(devNull, STDOUT_FILENO) < 0 ||
        ::dup2(reportPipe[1], kLaunchReportFd) < 0) {
      ::_exit(126);
    }
    ::execl("/proc/self/exe", "treskavine_bench", kLaunchFlag, program.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(keyPipe[0]);
  ::close(reportPipe[1]);
  std::string report;
  char buffer[128];
  for (;;) {
    const ssize_t n = ::read(reportPipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(reportPipe[0]);
  requireCleanExit(child, "the program with its keys on a pipe");
  ProcessRun run;
  std::istringstream fields(report);
  if (!(fields >> run.seconds >> run.peakBytes)) {
    throw std::runtime_error("no report from the launched program");
  }
  return run;
}

int launchMain(const char* program) {
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) return 125;
  if (child == 0) {
    ::close(kLaunchReportFd);
    execProgram(program);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 125;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!WIFEXITED(status)) return 128 + WTERMSIG(status);
  char report[64];
  const int n = std::snprintf(report, sizeof report, "%.9f %llu", seconds,
                              static_cast<unsigned long long>(usage.ru_maxrss) * 1024);
  if (::write(kLaunchReportFd, report, static_cast<std::size_t>(n)) != n) return 125;
  return WEXITSTATUS(status);
}

double runProgramInTerminal(const std::string& program, const std::string& dataPath) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) failWith("forkpty");
  if (child == 0) {
    ::setenv("TERM", "xterm", 1);
    execProgram(program);
  }

  // The keys of each answer go out once its screen text has come in, so
  // that none is typed before the terminal is in raw mode; the output is
  // read as it comes, so the program never waits for the terminal.
  const std::vector<Answer> dialogue = terminalDialogue(dataPath);
  std::size_t next = 0;
  std::string screen;
  std::size_t searchFrom = 0;
  const Clock::time_point deadline = start + kRunTimeout;
  for (;;) {
    if (Clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      ::close(master);
      throw std::runtime_error("the program in a terminal did not finish; it showed: " + screen);
    }
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) continue;
    char bytes[65536];
    const ssize_t n = ::read(master, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the program has closed the terminal
    screen.append(bytes, static_cast<std::size_t>(n));
    while (next < dialogue.size()) {
      const std::size_t at = screen.find(dialogue[next].waitFor, searchFrom);
      if (at == std::string::npos) break;
      searchFrom = at + dialogue[next].waitFor.size();
      writeAll(master, dialogue[next].keys);
      ++next;
    }
    // Only the unmatched tail is kept, so a long run's output does not pile up.
    if (searchFrom > 4096) {
      screen.erase(0, searchFrom);
      searchFrom = 0;
    }
  }
  ::close(master);
  requireCleanExit(child, "the program in a terminal");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (next != dialogue.size()) {
    throw std::runtime_error("the program in a terminal ended before its dialogue was done");
  }
  return seconds;
}

double durableCopy(const std::string& dataSet, const std::string& copy) {
  std::vector<std::string> arguments = {"cp"};
  for (const char* name : kThreeFiles) arguments.push_back(dataSet + "/" + name);
  arguments.push_back(copy + "/");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  if (::mkdir(copy.c_str(), 0777) != 0) failWith("mkdir " + copy);
  const pid_t child = ::fork();
  if (child < 0) failWith("fork");
  if (child == 0) {
    ::execvp("cp", argv.data());
    ::_exit(127);
  }
  requireCleanExit(child, "cp");
  for (const char* name : kThreeFiles) FileHandle(copy + "/" + name, O_RDONLY).sync();
  syncFolder(copy);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace treskavine::bench
