// The screen operations of a console as the byte stream of a VT100-type
// terminal (xterm and its kin), shared by the terminal console and the
// stream console. Output is collected in one buffer and written at once at
// flush(), so that a screen appears whole.
//
// The cursor is followed as a DOS screen moves it (dos_cursor.h): a character written in
// column 80 moves the cursor to column 1 of the next row at once (a terminal
// would wait at column 80 for the next character, so the line end is sent
// right there), and a line end or wrap on row 25 scrolls. Bytes of a UTF-8
// character after the first take no column. A control character in a text
// would act on the terminal instead of showing; it is shown as '?'.
//
// No alternate screen, no mouse reporting, no colours are ever asked for.
#ifndef TRESKAVINE_CONSOLE_ESCAPE_OUTPUT_H_
#define TRESKAVINE_CONSOLE_ESCAPE_OUTPUT_H_

#include <string>
#include <string_view>

#include "console/dos_cursor.h"

namespace treskavine {

// The sequences sent. Positions in a CSI H are row;column, both from 1.
inline constexpr std::string_view kEraseScreen = "\x1b[2J";   // ED 2: erase the whole screen
inline constexpr std::string_view kCursorHome = "\x1b[H";     // CUP without numbers: row 1, col 1
inline constexpr std::string_view kShowCursor = "\x1b[?25h";  // DECTCEM set: cursor visible
inline constexpr std::string_view kLineEnd = "\r\n";          // CR to column 1, LF a row down

class EscapeOutput {
 public:
  // "fd" must stay open while this object is in use; it is not closed.
  explicit EscapeOutput(int fd) : fd_(fd) {}
  EscapeOutput(const EscapeOutput&) = delete;
  EscapeOutput& operator=(const EscapeOutput&) = delete;

  void clearScreen();
  // A position outside the 80 x 25 screen is ignored, as DOS ignores it
  // (the scripted console of the tests refuses it instead).
  void moveTo(int column, int row);
  void write(std::string_view text);
  void lineEnd();
  // Blanks the cell before the cursor and leaves the cursor on it, going
  // back over the start of a row to column 80 of the row above.
  void eraseBack();
  // Adds a sequence that does not move the cursor, such as kShowCursor.
  void writeSequence(std::string_view sequence) { buffer_ += sequence; }

  // Writes the buffer; throws IoError on a failed write (the buffer is then
  // dropped).
  void flush();
  // The same for a destructor or a signal's last words: never throws;
  // returns whether everything was written.
  bool flushQuietly() noexcept;

  int column() const { return cursor_.column; }
  int row() const { return cursor_.row; }
  std::string_view buffered() const { return buffer_; }

 private:
  void nextRow();
  // Writes buffer_; returns 0 or the errno of the failed write.
  int writeBuffer() noexcept;

  int fd_;
  std::string buffer_;
  DosCursor cursor_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_ESCAPE_OUTPUT_H_
