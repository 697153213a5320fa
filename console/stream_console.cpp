#include "console/stream_console.h"

#include <unistd.h>

#include <cerrno>

#include "console/error_locations.h"
#include "storage/io_error.h"

namespace treskavine {

namespace {

constexpr int kLineFeed = '\n';
constexpr int kCarriageReturn = '\r';

}  // namespace

void StreamConsole::discardInput() {
  input_.clear();
  position_ = 0;
}

bool StreamConsole::fill() {
  if (ended_) return false;
  char bytes[4096];
  for (;;) {
    waitForInput(inputFd_, -1);
    const ssize_t n = ::read(inputFd_, bytes, sizeof bytes);
    if (n > 0) {
      input_.assign(bytes, static_cast<std::size_t>(n));
      position_ = 0;
      return true;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      throw IoError{errorNumberOf(errno, false), kLocationConsoleRead};
    }
  }
}

int StreamConsole::nextByte() {
  for (;;) {
    if (position_ == input_.size() && !fill()) return -1;
    const int byte = static_cast<unsigned char>(input_[position_++]);
    const bool skip = lineFeedToSkip_ && byte == kLineFeed;
    lineFeedToSkip_ = false;
    if (!skip) return byte;
  }
}

int StreamConsole::readKey() {
  checkBreak();
  output_.flush();
  const int byte = nextByte();
  if (byte < 0) throw InputEnded{};
  if (byte == kCtrlC) breakNow();
  return byte;
}

std::string StreamConsole::readLine(std::size_t capacity) {
  checkBreak();
  output_.flush();
  std::string line;
  bool anyByte = false;
  for (;;) {
    const int byte = nextByte();
    if (byte < 0) {
      if (!anyByte) throw InputEnded{};
      break;
    }
    anyByte = true;
    if (byte == kCtrlC) breakNow();
    if (byte == kLineFeed) break;
    if (byte == kCarriageReturn) {
      lineFeedToSkip_ = true;
      break;
    }
    if (line.size() < kLineInputLimit) line += static_cast<char>(byte);
  }
  output_.write(line);
  output_.lineEnd();
  output_.flush();
  if (line.size() > capacity) line.resize(capacity);
  return line;
}

}  // namespace treskavine
