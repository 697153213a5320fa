// The text console that the dialogue talks to: an 80 x 25 screen written at
// the cursor, single keys without echo, and edited lines with echo.
//
// Implementations: a raw-mode terminal, a byte stream for a standard input
// that is not a terminal, and a scripted console for tests. Positions are
// column, row, both from 1.
#ifndef TRESKAVINE_CONSOLE_CONSOLE_H_
#define TRESKAVINE_CONSOLE_CONSOLE_H_

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace treskavine {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Lines are read with echo, at most this many characters.
inline constexpr std::size_t kLineInputLimit = 126;

// The size of the window that shows the screen, in character cells.
struct WindowSize {
  int columns;
  int rows;
};

// Thrown by a console when Ctrl-Break (Ctrl-C) was pressed: the caller writes
// nothing more and ends the program with status 255.
struct BreakPressed {};

// Thrown when the input ends where a key or a line is needed.
struct InputEnded {};

class Console {
 public:
  virtual ~Console() = default;

  virtual void clearScreen() = 0;
  virtual void moveTo(int column, int row) = 0;
  // Writes `text` at the cursor; the cursor moves right past it.
  virtual void write(std::string_view text) = 0;
  // Moves the cursor to column 1 of the next row; the screen scrolls at the
  // bottom.
  virtual void lineEnd() = 0;
  // One key without echo. A key without a character code (function and
  // cursor keys) arrives as two calls: 0, then its PC scan code.
  virtual int readKey() = 0;
  // An edited line with echo, ended by Enter; keeps the first `capacity`
  // characters of what was typed (at most kLineInputLimit are taken).
  virtual std::string readLine(std::size_t capacity) = 0;
  // Shows everything written so far (a terminal may buffer).
  virtual void flush() {}
  // The window's size where the console can tell it (a terminal; the
  // Windows console's window, not its buffer); nothing for a byte stream.
  virtual std::optional<WindowSize> windowSize() const { return std::nullopt; }
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_CONSOLE_H_
