/*
 * Screen operations append bytes to buffer_ and move cursor_ by the same step, so that the two
 * agree; the descriptor gets nothing until writeBuffer() runs. eraseBack() relies on that tracked
 * position, because the terminal is not asked where its cursor is. flush() and flushQuietly()
 * share writeBuffer() and differ in how they tell a failure.
 */
#include "console/escape_output.h"

#ifndef _WIN32
#include <poll.h>
#endif
#include <unistd.h>

#include <cerrno>

#include "console/console.h"
#include "failure/error_locations.h"
#include "failure/io_error.h"

namespace treskavine {

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

}  // namespace

void EscapeOutput::clearScreen() {
  buffer_ += kEraseScreen;
  buffer_ += kCursorHome;
  cursor_.home();
}

void EscapeOutput::moveTo(int column, int row) {
  if (!cursor_.moveTo(column, row)) return;
  // CUP: CSI row ; column H. Our positions and the terminal's both count
  // from 1; only the order differs.
  buffer_ += "\x1b[";
  buffer_ += std::to_string(row);
  buffer_ += ';';
  buffer_ += std::to_string(column);
  buffer_ += 'H';
}

void EscapeOutput::write(std::string_view text) {
  bool wrapDue = false;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (isUtf8Continuation(c)) {
      buffer_ += byte;
      continue;
    }
    // The wrap waits for the next byte that starts a character, so that the continuation bytes of
    // the one in column 80 go out before the line end.
    if (wrapDue) {
      nextRow();
      wrapDue = false;
    }
    buffer_ += isControl(c) ? '?' : byte;
    wrapDue = cursor_.advance();
  }
  if (wrapDue) nextRow();
}

void EscapeOutput::lineEnd() { nextRow(); }

void EscapeOutput::nextRow() {
  buffer_ += kLineEnd;
  cursor_.nextRow();
}

void EscapeOutput::eraseBack() {
  // Works on a copy to find the target, such as column 80 of row 4 from column 1 of row 5; cursor_
  // itself changes in moveTo().
  DosCursor before = cursor_;
  if (!before.back()) return;
  const int column = before.column;
  const int row = before.row;
  moveTo(column, row);
  // The blank in column 80 leaves the terminal waiting to wrap; the move
  // back ends that wait.
  buffer_ += ' ';
  moveTo(column, row);
}

int EscapeOutput::writeBuffer() noexcept {
  std::size_t done = 0;
  int error = 0;
  while (done < buffer_.size()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A descriptor in non-blocking mode: wait until it takes more.
#ifndef _WIN32
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, -1) < 0 && errno != EINTR) {
        error = errno;
        break;
      }
#endif
    } else {
      // A write that returns 0 sets no errno, so EIO keeps the result from reading as success.
      error = n < 0 ? errno : EIO;
      break;
    }
  }
  // Emptied after a failure too, so that a later flush does not send the rest.
  buffer_.clear();
  return error;
}

void EscapeOutput::flush() {
  if (const int error = writeBuffer(); error != 0) {
    throw IoError{errorNumberOf(error, true), kLocationConsoleWrite};
  }
}

bool EscapeOutput::flushQuietly() noexcept { return writeBuffer() == 0; }

}  // namespace treskavine
