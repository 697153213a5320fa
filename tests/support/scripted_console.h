// A console for unit tests of the dialogue: an 80 x 25 screen of cells that
// behaves as a DOS text screen, and a script of keys and lines that the
// program reads in order.
//
// Every read records the cursor and a copy of the screen as they stood at the
// moment of the read, so a test can check "the cursor waits right after the
// prompt" and the screen that the user saw when a key was asked for.
//
// Screen rules: text is written at the cursor and the cursor moves right; a
// character written in column 80 moves the cursor to column 1 of the next
// row; a line end moves it to column 1 of the next row; either scrolls the
// screen up one row when the cursor leaves row 25. Bytes are stored as they
// are written, control characters included.
//
// Script rules: readKey takes the next scripted key, readLine the next
// scripted line; the end of the script throws InputEnded. A key read where a
// line is scripted (or the reverse) is a fault of the test or of the program
// and throws ScriptMismatch. A scripted Ctrl-Break makes the read that meets
// it write "^C" and a line end and throw BreakPressed, as a terminal does.
// readLine echoes what was typed (at most kLineInputLimit characters) and a
// line end, as Enter does on a DOS screen.
#ifndef TRESKAVINE_TESTS_SUPPORT_SCRIPTED_CONSOLE_H_
#define TRESKAVINE_TESTS_SUPPORT_SCRIPTED_CONSOLE_H_

#include <array>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/console.h"
#include "failure/io_error.h"

namespace treskavine::testing {

struct CursorPosition {
  int column;
  int row;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// Printed by GoogleTest in failure messages.
std::ostream& operator<<(std::ostream& out, const CursorPosition& position);

// The 80 x 25 cells and the cursor, with the DOS screen rules above.
class ScreenGrid {
 public:
  ScreenGrid();

  void clear();
  // REQUIRES: 1 <= column <= 80, 1 <= row <= 25 (else std::out_of_range).
  void moveTo(int column, int row);
  void write(std::string_view text);
  void lineEnd();

  // Row `row` (from 1) as 80 characters, blanks where nothing was written.
  std::string row(int row) const;
  CursorPosition cursor() const { return cursor_; }
  // All 25 rows, each cut after its last non-blank and numbered, for failure
  // messages.
  std::string dump() const;

 private:
  void advanceRow();

  std::array<std::string, kScreenRows> rows_;
  CursorPosition cursor_{1, 1};
};

// A read made by the program, with the screen as it stood at that moment.
struct ScriptedRead {
  enum class Kind { kKey, kLine };
  Kind kind;
  // The capacity passed to readLine; 0 for a key.
  std::size_t capacity;
  CursorPosition cursor;
  ScreenGrid screen;
};

struct ScriptMismatch : std::logic_error {
  using std::logic_error::logic_error;
};

class ScriptedConsole final : public Console {
 public:
  ScriptedConsole() = default;
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;

  // The script, in the order the program is to read it. Each returns *this
  // so that a script reads as one chain.
  ScriptedConsole& key(int code);
  ScriptedConsole& keys(std::initializer_list<int> codes);
  // Each character of `text` as one key (its byte value, 0 to 255).
  ScriptedConsole& typeKeys(std::string_view text);
  // A line as typed before Enter (without the Enter).
  ScriptedConsole& line(std::string text);
  // Ctrl-Break, met by the next read.
  ScriptedConsole& ctrlBreak();
  // Ctrl-Break found at the `count`-th call of write (from 1, counted over
  // the whole run): that write shows nothing of its text, writes "^C" and a
  // line end and throws BreakPressed.
  ScriptedConsole& ctrlBreakAtWrite(std::size_t count);
  // The `count`-th call of write (from 1) fails with `error`, writing nothing.
  ScriptedConsole& failAtWrite(std::size_t count, IoError error);

  void clearScreen() override;
  void moveTo(int column, int row) override;
  void write(std::string_view text) override;
  void lineEnd() override;
  int readKey() override;
  std::string readLine(std::size_t capacity) override;
  void flush() override { ++flushes_; }
  std::optional<WindowSize> windowSize() const override { return windowSize_; }
  // The window size the console reports; none unless set.
  void setWindowSize(WindowSize size) { windowSize_ = size; }

  std::string row(int row) const { return screen_.row(row); }
  CursorPosition cursor() const { return screen_.cursor(); }
  const ScreenGrid& screen() const { return screen_; }

  // Every read made so far, in order; read(i) is the i-th (from 0).
  const std::vector<ScriptedRead>& reads() const { return reads_; }
  const ScriptedRead& read(std::size_t index) const { return reads_.at(index); }
  // The reads of one kind only, in order.
  std::vector<ScriptedRead> keyReads() const;
  std::vector<ScriptedRead> lineReads() const;

  // Script items not read yet.
  std::size_t unreadItems() const { return script_.size(); }
  std::size_t clearCount() const { return clears_; }
  std::size_t writeCount() const { return writes_; }
  std::size_t flushCount() const { return flushes_; }

 private:
  struct BreakItem {};
  using Item = std::variant<int, std::string, BreakItem>;

  // Records the read, then takes the next item; throws on the end of the
  // script or on a Ctrl-Break.
  Item take(ScriptedRead::Kind kind, std::size_t capacity);
  [[noreturn]] void breakNow();

  ScreenGrid screen_;
  std::deque<Item> script_;
  std::vector<ScriptedRead> reads_;
  std::size_t clears_ = 0;
  std::size_t writes_ = 0;
  std::size_t flushes_ = 0;
  std::optional<std::size_t> breakAtWrite_;
  std::optional<std::size_t> failAtWrite_;
  IoError writeError_{};
  std::optional<WindowSize> windowSize_;
};

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_SUPPORT_SCRIPTED_CONSOLE_H_
