// End-to-end test support: a program run in a pseudo-terminal of 80 columns
// by 25 rows, its output rendered by a real terminal emulator (libvterm), and
// keys typed into it as a person would.
//
// VirtualTerminal is the emulator alone: bytes in, cells and cursor out. It
// also notes the terminal modes that a program asks for, so a test can check
// that the program never asked for the alternate screen or mouse reports
// and left the cursor visible.
//
// TerminalSession starts the program on the slave side of a new pty, which
// becomes its controlling terminal (so Ctrl-C typed there is SIGINT to it),
// and reads the master side only while a test waits. Every wait is bounded
// by the timeout given; nothing waits without one.
#ifndef TRESKAVINE_TESTS_SUPPORT_TERMINAL_SESSION_H_
#define TRESKAVINE_TESTS_SUPPORT_TERMINAL_SESSION_H_

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_console.h"

struct VTerm;
struct VTermScreen;

namespace treskavine::testing {

class VirtualTerminal {
 public:
  VirtualTerminal();
  ~VirtualTerminal();
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void feed(std::string_view bytes);

  // Row `row` (from 1) as the terminal shows it: 80 cells, a blank for an
  // empty cell, UTF-8 for characters beyond ASCII.
  std::string row(int row) const;
  // All rows, numbered, with the cursor, for failure messages.
  std::string dump() const;
  // Whether the rendered screen shows `text` within one row.
  bool shows(std::string_view text) const;
  CursorPosition cursor() const;

  bool cursorVisible() const { return cursorVisible_; }
  bool alternateScreenRequested() const { return alternateScreenRequested_; }
  bool mouseReportRequested() const { return mouseReportRequested_; }

 private:
  friend struct VirtualTerminalCallbacks;

  VTerm* terminal_;
  VTermScreen* screen_;
  bool cursorVisible_ = true;
  bool alternateScreenRequested_ = false;
  bool mouseReportRequested_ = false;
};

struct ProgramToRun {
  std::string path;
  std::vector<std::string> arguments;
  // Empty: the test's own working directory.
  std::string workingDirectory;
  // NAME=VALUE entries put over the test's environment; TERM is xterm unless
  // given here.
  std::vector<std::string> environment;
  // The window size the pty reports to the program; the emulator that
  // renders the output stays 80 x 25.
  int columns = 80;
  int rows = 25;
};

class TerminalSession {
 public:
  // Starts the program; throws std::runtime_error when the pty cannot be
  // made or the process cannot be started. A program that cannot be run
  // ends with status 127.
  explicit TerminalSession(const ProgramToRun& program);
  // Kills the program (SIGKILL) if it still runs, and waits for it.
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Types `text` one byte at a time, reading the program's output between.
  // Esc followed by a letter would be one key (Alt); type Esc with typeKey
  // and wait for its effect.
  void typeText(std::string_view text);
  // Sends the bytes of one key (an escape sequence) in one write.
  void typeKey(std::string_view bytes);

  // Reads the output until a row of the rendered screen contains `text`;
  // false when the timeout passed first (or the program ended without it).
  bool waitForText(std::string_view text, std::chrono::milliseconds timeout);
  // Reads the output until the program has ended; its exit status, or 128
  // plus the signal that ended it; nothing when the timeout passed first.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  // Reads whatever output comes within `duration`.
  void settle(std::chrono::milliseconds duration);

  std::string screenRow(int row) const { return terminal_.row(row); }
  CursorPosition cursor() const { return terminal_.cursor(); }
  std::string screenDump() const { return terminal_.dump(); }
  const VirtualTerminal& terminal() const { return terminal_; }
  // Every byte the program wrote, for checks the screen cannot show.
  const std::string& output() const { return output_; }

  // The pty's settings as the program left them (the master and the slave
  // share them), and as they were before the program started.
  termios terminalSettings() const;
  const termios& initialSettings() const { return initialSettings_; }

  pid_t pid() const { return pid_; }
  void sendSignal(int signalNumber) const;

 private:
  // Reads output for at most `milliseconds`; false when no more can come.
  bool pump(int milliseconds);
  void reap(bool block);

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  bool outputEnded_ = false;
  termios initialSettings_{};
  VirtualTerminal terminal_;
  std::string output_;
};

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_TERMINAL_SESSION_H_
