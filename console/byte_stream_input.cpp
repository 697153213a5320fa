/*
 * Turns a stream of bytes into keys and lines. readKey and readLine both draw on nextByte, which
 * refills one shared buffer and remembers between calls whether an LF still belongs to a CR
 * already taken.
 */
#include "console/byte_stream_input.h"

#include "console/console.h"

namespace treskavine {

namespace {
constexpr int kCtrlBreakByte = 3;
constexpr int kLineFeed = '\n';
constexpr int kCarriageReturn = '\r';
}  // namespace

int ByteStreamInput::nextByte() {
  for (;;) {
    if (position_ == buffer_.size()) {
      if (ended_ || !fill_(buffer_) || buffer_.empty()) {
        ended_ = true;
        return -1;
      }
      position_ = 0;
    }
    const int byte = static_cast<unsigned char>(buffer_[position_++]);
    const bool skip = lineFeedToSkip_ && byte == kLineFeed;
    // Cleared by whatever byte comes next, so one LF at most is dropped: "a", CR, LF, LF reads as
    // "a" and an empty line.
    lineFeedToSkip_ = false;
    if (!skip) return byte;
  }
}

std::optional<int> ByteStreamInput::readKey() {
  const int byte = nextByte();
  if (byte < 0) return std::nullopt;
  if (byte == kCtrlBreakByte) onBreak_();
  return byte;
}

std::optional<std::string> ByteStreamInput::readLine() {
  std::string line;
  bool anyByte = false;
  for (;;) {
    const int byte = nextByte();
    if (byte < 0) {
      if (!anyByte) return std::nullopt;
      break;
    }
    anyByte = true;
    if (byte == kCtrlBreakByte) onBreak_();
    if (byte == kLineFeed) break;
    if (byte == kCarriageReturn) {
      lineFeedToSkip_ = true;
      break;
    }
    // Bytes past the limit are still consumed, or they would turn up as the next line.
    if (line.size() < kLineInputLimit) line += static_cast<char>(byte);
  }
  return line;
}

void ByteStreamInput::discard() {
  buffer_.clear();
  position_ = 0;
}

}  // namespace treskavine
