// The editing of a line typed at the terminal, apart from the screen: which
// keys add a character, which erase, which end the line, and which are
// ignored. The terminal console echoes what each step reports.
//
// Enter (CR or LF) ends the line. Backspace (8, or 127 as most terminals send
// it) erases the last character, Esc erases the whole line. Other control
// characters are ignored, as are characters past kLineInputLimit bytes. A
// UTF-8 character counts as one character on the screen and is added or
// erased whole; one that would not fit within the limit is ignored whole.
#ifndef TRESKAVINE_CONSOLE_LINE_EDITOR_H_
#define TRESKAVINE_CONSOLE_LINE_EDITOR_H_

#include <cstddef>
#include <string>

namespace treskavine {

// The byte that Ctrl-C gives where the console does not turn it into an event
// (a terminal in raw mode, a Windows console reading key events); here, as in
// DOS, Ctrl-Break.
inline constexpr int kCtrlC = 3;

class LineEditor {
 public:
  enum class Edit { kIgnored, kAdded, kErased, kEnded };
  struct Step {
    Edit edit;
    // For kErased: how many screen cells to blank, going back.
    std::size_t erasedCells;
  };

  // REQUIRES: 0 <= code <= 255, a key with a character code (keys that
  // arrive as 0 and a scan code are not given to the editor).
  Step take(int code);

  // Whether a UTF-8 character has begun and is still to be completed: its
  // echo waits for its last byte.
  bool characterPending() const { return continuationsDue_ > 0 && !droppingCharacter_; }

  // The bytes typed so far (after the Enter, the line).
  const std::string& text() const { return text_; }

 private:
  // Bytes still to come of a UTF-8 character begun, and whether they are
  // taken or dropped with their ignored first byte.
  std::size_t continuationsDue_ = 0;
  bool droppingCharacter_ = false;
  std::string text_;
};

// The line read of a console that takes keys one by one and echoes them.
// `nextCode` gives the code of the next key, or kTwoCodeKey for a function or
// cursor key, which does nothing in a line. Every character added is written
// to `screen` once its UTF-8 bytes are whole, an erasure blanks its cells
// going back, Enter writes a line end and flushes. Ctrl-C calls `onBreak`,
// which does not return. The line is cut to `capacity` bytes.
inline constexpr int kTwoCodeKey = -1;
template <typename NextCode, typename Screen, typename OnBreak>
std::string readEchoedLine(std::size_t capacity, NextCode nextCode, Screen& screen,
                           OnBreak onBreak) {
  LineEditor editor;
  // The bytes of a UTF-8 character are echoed together, once it is whole.
  std::string echo;
  for (;;) {
    const int code = nextCode();
    if (code == kTwoCodeKey) continue;
    if (code == kCtrlC) onBreak();
    const LineEditor::Step step = editor.take(code);
    if (step.edit == LineEditor::Edit::kAdded) echo += static_cast<char>(code);
    if (!editor.characterPending() && !echo.empty()) {
      screen.write(echo);
      echo.clear();
    }
    if (step.edit == LineEditor::Edit::kErased) {
      for (std::size_t i = 0; i < step.erasedCells; ++i) screen.eraseBack();
    }
    if (step.edit == LineEditor::Edit::kEnded) {
      screen.lineEnd();
      screen.flush();
      std::string line = editor.text();
      if (line.size() > capacity) line.resize(capacity);
      return line;
    }
  }
}

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_LINE_EDITOR_H_
