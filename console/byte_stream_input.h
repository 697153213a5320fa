// Keys and lines read as bytes from a stream that is not a console (a script,
// a pipe, a file), the same on every platform.
//
// A key is one byte. A line is the bytes up to CR, LF or CR LF, which count
// as one line end even when the LF comes in a later read; at most
// kLineInputLimit bytes of it are kept. A last line without a line end is a
// line. Byte 3 is Ctrl-Break.
#ifndef TRESKAVINE_CONSOLE_BYTE_STREAM_INPUT_H_
#define TRESKAVINE_CONSOLE_BYTE_STREAM_INPUT_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace treskavine {

class ByteStreamInput {
 public:
  // `fill` puts the next bytes of the stream into its argument and returns
  // false at the end of the stream; `onBreak` is called for byte 3 and does
  // not return.
  ByteStreamInput(std::function<bool(std::string&)> fill, std::function<void()> onBreak)
      : fill_(std::move(fill)), onBreak_(std::move(onBreak)) {}

  // The next key (0 to 255); nothing at the end of input.
  std::optional<int> readKey();
  // The next line, cut to kLineInputLimit; nothing at the end of input
  // before its first byte.
  std::optional<std::string> readLine();
  // Drops the bytes read ahead (Ctrl-Break empties the keyboard buffer).
  void discard();

 private:
  // The next byte, or -1 at the end; an LF right after the CR that ended a
  // line is passed over.
  int nextByte();

  std::function<bool(std::string&)> fill_;
  std::function<void()> onBreak_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
  bool lineFeedToSkip_ = false;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_BYTE_STREAM_INPUT_H_
