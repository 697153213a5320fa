// The part that the terminal console and the stream console share: the
// screen written as escape sequences (EscapeOutput) to an output descriptor,
// and Ctrl-Break, looked for before every write and read.
//
// Ctrl-Break, when found, empties what was typed ahead, writes "^C" and a
// line end, shows everything written, and throws BreakPressed.
#ifndef TRESKAVINE_CONSOLE_ESCAPE_CONSOLE_H_
#define TRESKAVINE_CONSOLE_ESCAPE_CONSOLE_H_

#include "console/console.h"
#include "console/escape_output.h"
#include "console/interrupt_flag.h"
#include "console/line_editor.h"

namespace treskavine {

class EscapeConsole : public Console {
 public:
  // Writes what is still buffered; a failure there is not reported.
  ~EscapeConsole() override;
  EscapeConsole(const EscapeConsole&) = delete;
  EscapeConsole& operator=(const EscapeConsole&) = delete;

  void clearScreen() override;
  void moveTo(int column, int row) override;
  void write(std::string_view text) override;
  void lineEnd() override;
  void flush() override;

 protected:
  // "outputFd" must stay open while the console is in use.
  explicit EscapeConsole(int outputFd) : output_(outputFd) {}

  // Breaks when a SIGINT came since the last look.
  void checkBreak();
  // Waits until `inputFd` can be read, at most `milliseconds` (-1: no
  // limit); false when the time passed first. A SIGINT, also one that came
  // just before, ends the wait with Ctrl-Break. Throws IoError when the wait
  // fails.
  bool waitForInput(int inputFd, int milliseconds);
  [[noreturn]] void breakNow();
  // Drops the keys typed ahead, for Ctrl-Break.
  virtual void discardInput() = 0;

  EscapeOutput output_;

 private:
  InterruptFlag interrupt_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_ESCAPE_CONSOLE_H_
