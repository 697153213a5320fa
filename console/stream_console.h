// The console when standard input is not a terminal (a script, a pipe, a
// file): keys and lines are read from it as bytes, so that the dialogue can
// be driven without a person. The screen goes out as on a terminal.
//
// A key is one byte, its value the key code (a script gives a function key
// as byte 0 followed by the scan code). A line is the bytes up to CR, LF or
// CR LF, which count as one line end even when the LF comes in a later read;
// at most kLineInputLimit bytes of it are kept, and the line is echoed with
// a line end as a terminal would show it. A last line without a line end is
// a line. Byte 3 is Ctrl-Break, as Ctrl-C on a terminal; so is SIGINT. The
// end of input where a key or a line is needed throws InputEnded.
#ifndef TRESKAVINE_CONSOLE_STREAM_CONSOLE_H_
#define TRESKAVINE_CONSOLE_STREAM_CONSOLE_H_

#include <string>

#include "console/byte_stream_input.h"
#include "console/escape_console.h"

namespace treskavine {

class StreamConsole final : public EscapeConsole {
 public:
  // Both descriptors must stay open while the console lives; they are not
  // closed.
  StreamConsole(int inputFd, int outputFd)
      : EscapeConsole(outputFd),
        inputFd_(inputFd),
        input_([this](std::string& bytes) { return fill(bytes); }, [this] { breakNow(); }) {}

  int readKey() override;
  std::string readLine(std::size_t capacity) override;

 private:
  void discardInput() override { input_.discard(); }
  // Reads more bytes of the stream into `bytes`; false at its end.
  bool fill(std::string& bytes);

  int inputFd_;
  ByteStreamInput input_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_STREAM_CONSOLE_H_
