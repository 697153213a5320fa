/*
 * readKey() and readLine() flush the screen before taking input, so that a prompt is visible
 * during the wait, and turn an empty result of input_ into InputEnded.
 */
#include "console/stream_console.h"

#include <unistd.h>

#include <cerrno>

#include "failure/error_locations.h"
#include "failure/io_error.h"

namespace treskavine {

bool StreamConsole::fill(std::string& bytes) {
  char chunk[4096];
  for (;;) {
    // With no time limit, the wait cannot return false.
    waitForInput(inputFd_, -1);
    const ssize_t n = ::read(inputFd_, chunk, sizeof chunk);
    if (n > 0) {
      bytes.assign(chunk, static_cast<std::size_t>(n));
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw IoError{errorNumberOf(errno, false), kLocationConsoleRead};
    }
  }
}

int StreamConsole::readKey() {
  checkBreak();
  output_.flush();
  const std::optional<int> key = input_.readKey();
  if (!key) throw InputEnded{};
  return *key;
}

std::string StreamConsole::readLine(std::size_t capacity) {
  checkBreak();
  output_.flush();
  std::optional<std::string> line = input_.readLine();
  if (!line) throw InputEnded{};
  output_.write(*line);
  output_.lineEnd();
  output_.flush();
  // Cut after the echo: with capacity 3, HELLO is shown and HEL returned.
  if (line->size() > capacity) line->resize(capacity);
  return *line;
}

}  // namespace treskavine
