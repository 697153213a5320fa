// The console on a terminal: keys one at a time without echo, lines edited
// with echo, the screen drawn with escape sequences.
//
// The terminal is put into raw mode made from the settings found at start:
// no echo, no line editing by the terminal, no flow control, no output
// processing, eight-bit bytes, each byte handed over as it arrives. Those
// settings come back, with the cursor shown, in the destructor, at exit()
// while a console lives, and on SIGTERM and SIGHUP, whose handlers restore
// the terminal and then end the process by the same signal.
//
// Ctrl-C: the terminal keeps turning Ctrl-C into SIGINT (ISIG stays on, with
// Ctrl-C as the interrupt character and the quit and suspend characters
// switched off, so Ctrl-\ and Ctrl-Z are keys). A Ctrl-C typed while the
// program is busy and reads no key is then seen at the next write at once,
// without polling the keyboard. A SIGINT sent from elsewhere, and a byte 3
// that arrives anyway, count the same: Ctrl-Break.
//
// Keys: function and cursor keys are decoded from the terminal's escape
// sequences (key_decoder.h) into 0 and the PC scan code; a lone ESC is Esc
// once kEscapeWaitMilliseconds pass without a further byte.
//
// Only one TerminalConsole may live at a time (the signal handlers restore
// its terminal).
#ifndef TRESKAVINE_CONSOLE_TERMINAL_CONSOLE_H_
#define TRESKAVINE_CONSOLE_TERMINAL_CONSOLE_H_

#include <termios.h>

#include <optional>
#include <string>

#include "console/escape_console.h"
#include "console/key_decoder.h"

namespace treskavine {

// How long a lone ESC waits for the rest of a sequence. A terminal sends a
// sequence in one write, so its bytes come together; a person does not type
// a letter within this time after Esc.
inline constexpr int kEscapeWaitMilliseconds = 100;

class TerminalConsole final : public EscapeConsole {
 public:
  // REQUIRES: "inputFd" is a terminal. Both descriptors must stay open while
  // the console lives; they are not closed. Throws IoError when the
  // terminal's settings cannot be read or set, std::logic_error when another
  // TerminalConsole lives.
  TerminalConsole(int inputFd, int outputFd);
  ~TerminalConsole() override;

  int readKey() override;
  std::string readLine(std::size_t capacity) override;
  std::optional<WindowSize> windowSize() const override;

 private:
  void discardInput() override;
  // The next key that gives codes; swallowed sequences are skipped.
  KeyDecoding nextKey();
  // Waits up to `milliseconds` (-1: no limit) for bytes and appends them to
  // input_; false when none came in time.
  bool readInput(int milliseconds);

  int inputFd_;
  struct sigaction previousTerminate_ {};
  struct sigaction previousHangUp_ {};
  // Bytes read and not yet decoded.
  std::string input_;
  // The scan code of a function or cursor key whose 0 was returned.
  std::optional<int> pendingScanCode_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_TERMINAL_CONSOLE_H_
