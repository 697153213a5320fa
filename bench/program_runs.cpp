#include "bench/program_runs.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace treskavine::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kCtrlP = 16;
// A run of the large set takes about a second; this is only a guard
// against a dialogue that never ends.
constexpr auto kRunTimeout = std::chrono::seconds(120);

// A screen text the dialogue waits at, and what a user types there.
struct Answer {
  std::string_view waitFor;
  std::string keys;
};

std::vector<Answer> dialogueFor(const std::string& dataPath, std::string_view lineEnd) {
  const std::string end(lineEnd);
  return {
      {"Press <ENTER> to continue", end},    {"<Q>uit to terminate", std::string(1, kCtrlP)},
      {"of PAF data files", dataPath + end}, {"Enter the number of your choice.", "7"},
      {"Press <ENTER> to exit to DOS", end},
  };
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw std::runtime_error(std::string("write to the program: ") + std::strerror(errno));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void requireCleanExit(pid_t child, const std::string& how) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(
        "the program " + how + " ended with status " +
        std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)));
  }
}

[[noreturn]] void execProgram(const std::string& program) {
  ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

}  // namespace

double runProgramInTerminal(const std::string& program, const std::string& dataPath) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const Clock::time_point start = Clock::now();
  const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) throw std::runtime_error("forkpty: " + std::string(std::strerror(errno)));
  if (child == 0) {
    ::setenv("TERM", "xterm", 1);
    execProgram(program);
  }

  // The keys of each answer go out once its screen text has come in, so
  // that none is typed before the terminal is in raw mode; the output is
  // read as it comes, so the program never waits for the terminal.
  const std::vector<Answer> dialogue = dialogueFor(dataPath, "\r");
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
  requireCleanExit(child, "in a terminal");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (next != dialogue.size()) {
    throw std::runtime_error("the program in a terminal ended before its dialogue was done");
  }
  return seconds;
}

double runProgramToDevNull(const std::string& program, const std::string& dataPath) {
  std::string keys;
  for (const Answer& answer : dialogueFor(dataPath, "\n")) keys += answer.keys;
  int keyPipe[2];
  if (::pipe2(keyPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  // A few dozen bytes: the pipe holds them all before the program starts.
  writeAll(keyPipe[1], keys);
  ::close(keyPipe[1]);

  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull < 0 || ::dup2(keyPipe[0], STDIN_FILENO) < 0 || ::dup2(devNull, STDOUT_FILENO) < 0) {
      ::_exit(126);
    }
    execProgram(program);
  }
  ::close(keyPipe[0]);
  requireCleanExit(child, "with its output sent to /dev/null");
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace treskavine::bench
