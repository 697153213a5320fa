/*
 * Forks a child that makes the run and reports its own peak memory as one line of text through a
 * pipe. The parent notes its resident size before the fork, reads the pipe to its end, reaps the
 * child and only then judges the text. Success or failure is told by the text alone, not by the
 * exit status.
 */
#include "bench/peak_memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

#include "bench/whole_run.h"

namespace treskavine::bench {

namespace {

std::uint64_t residentBytesOfThisProcess() {
  // The first two fields of statm are the total and the resident size, both counted in pages.
  std::ifstream statm("/proc/self/statm");
  std::uint64_t sizePages = 0;
  std::uint64_t residentPages = 0;
  statm >> sizePages >> residentPages;
  return residentPages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The child's whole life: the run, then its peak as "ok BYTES" or the
// failure as "error TEXT" on the pipe.
[[noreturn]] void childRun(int reportFd, const std::string& path, const EditChoices& choices) {
  std::string report;
  try {
    runWithoutTerminal(path, choices);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux.
    report = "ok " + std::to_string(static_cast<std::uint64_t>(usage.ru_maxrss) * 1024);
  } catch (const std::exception& error) {
    report = std::string("error ") + error.what();
  }
  writeAll(reportFd, report);
  ::_exit(0);
}

}  // namespace

PeakMemory measurePeakMemory(const std::string& path, const EditChoices& choices) {
  // Freed blocks go back to the system, so the child does not start with them.
  ::malloc_trim(0);
  PeakMemory result;
  result.parentResidentBytes = residentBytesOfThisProcess();

  int report[2];
  if (::pipe(report) != 0) throw std::runtime_error("pipe failed");
  // Text still in stdio buffers is copied by fork and could be printed a second time by the child.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork: " + std::string(std::strerror(errno)));
  if (child == 0) {
    ::close(report[0]);
    // This call never returns, so the code below runs in the parent only.
    childRun(report[1], path, choices);
  }
  ::close(report[1]);
  std::string text;
  char buffer[512];
  for (;;) {
    // The read reports the end only when no write end is open, hence the parent's close above.
    // Reading comes before waitpid because a child blocked on a full pipe would never exit.
    const ssize_t n = ::read(report[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that dies before reporting, for instance by a signal, leaves the text empty and ends
  // up here too.
  if (!text.starts_with("ok ")) {
    throw std::runtime_error("the measured run failed: " + (text.empty() ? "no report" : text));
  }
  result.childPeakBytes = std::stoull(text.substr(3));
  return result;
}

}  // namespace treskavine::bench
