#include "console/escape_console.h"

namespace treskavine {

EscapeConsole::~EscapeConsole() { output_.flushQuietly(); }

void EscapeConsole::clearScreen() {
  checkBreak();
  output_.clearScreen();
}

void EscapeConsole::moveTo(int column, int row) {
  checkBreak();
  output_.moveTo(column, row);
}

void EscapeConsole::write(std::string_view text) {
  checkBreak();
  output_.write(text);
}

void EscapeConsole::lineEnd() {
  checkBreak();
  output_.lineEnd();
}

void EscapeConsole::flush() {
  checkBreak();
  output_.flush();
}

void EscapeConsole::checkBreak() {
  if (interrupt_.take()) breakNow();
}

void EscapeConsole::breakNow() {
  discardInput();
  output_.write("^C");
  output_.lineEnd();
  output_.flush();
  throw BreakPressed{};
}

}  // namespace treskavine
