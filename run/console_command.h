// How a command that asks at the console (--restore, --prune) ends: refused,
// failed, left without an answer, or stopped with Ctrl-C.
#ifndef TRESKAVINE_RUN_CONSOLE_COMMAND_H_
#define TRESKAVINE_RUN_CONSOLE_COMMAND_H_

#include <string>

#include "console/console.h"
#include "failure/io_error.h"

namespace treskavine {

// One line of a command's report: the text, a line end, and the console
// flushed so that the line stands before anything that follows.
inline void writeLine(Console& console, const std::string& line) {
  console.write(line);
  console.lineEnd();
  console.flush();
}

// Reads the answer to a yes-or-no question: one key, echoed when printable,
// then a line end. Only Y or y says yes.
inline bool answeredYes(Console& console) {
  const int key = console.readKey();
  if (key > ' ' && key < 127) console.write(std::string(1, static_cast<char>(key)));
  console.lineEnd();
  return key == 'y' || key == 'Y';
}

// A refusal of the whole command, said in one line; nothing has been changed.
struct Refusal {
  std::string line;
};

// Exit status after Ctrl-C.
inline constexpr int kCommandBreak = 255;

// Runs `command`, which returns the exit status, and flushes the console. A
// Refusal is written with " Nothing was changed." and gives `notDone`; an
// IoError writes its run-time error report and gives its number; input that
// ends before a question is answered is said and gives `notDone`. Ctrl-C
// gives kCommandBreak, and a failure of the console itself while it reports
// the number of that failure.
template <typename Command>
int runConsoleCommand(Console& console, int notDone, Command command) {
  try {
    try {
      const int status = command();
      console.flush();
      return status;
    } catch (const Refusal& refusal) {
      writeLine(console, refusal.line + " Nothing was changed.");
      return notDone;
    } catch (const IoError& error) {
      writeLine(console, runtimeErrorReport(error));
      return error.number;
    } catch (const InputEnded&) {
      console.lineEnd();
      writeLine(console, "The input ended before the question was answered. Nothing was changed.");
      return notDone;
    }
  } catch (const BreakPressed&) {
    return kCommandBreak;
  } catch (const IoError& error) {
    return error.number;
  }
}

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CONSOLE_COMMAND_H_
