// console_probe: a small program that drives the standard console the way
// the dialogue does, for the end-to-end tests of the console in a pty.
//
//   console_probe keys N    shows "ready", then the codes of N keys on row 2
//   console_probe line CAP  prompts at column 10 of row 5, reads a line of
//                           capacity CAP and shows it in brackets
//   console_probe wait      shows "waiting" and reads keys until it is ended
//   console_probe busy      writes a counter on row 5 until it is ended
//   console_probe uncaught  shows "raw", then throws what nothing catches,
//                           which ends the process through std::terminate
//
// Exit status: 0 when done, 255 after Ctrl-Break, 1 when the input ended,
// the error number after an input or output failure, 2 for a wrong call.
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "console/standard_console.h"
#include "failure/io_error.h"

namespace {

using treskavine::Console;

int showKeys(Console& console, int count) {
  console.clearScreen();
  console.write("ready");
  console.moveTo(1, 2);
  console.write("codes:");
  for (int i = 0; i < count; ++i) {
    std::string code = " ";
    code += std::to_string(console.readKey());
    console.write(code);
  }
  console.lineEnd();
  console.write("done");
  console.flush();
  return 0;
}

int showLine(Console& console, std::size_t capacity) {
  console.clearScreen();
  console.moveTo(10, 5);
  console.write("Path: ");
  const std::string line = console.readLine(capacity);
  console.write("[" + line + "]");
  console.lineEnd();
  console.write("done");
  console.flush();
  return 0;
}

int waitForKeys(Console& console) {
  console.clearScreen();
  console.write("waiting");
  for (;;) console.readKey();
}

int count(Console& console) {
  console.clearScreen();
  console.write("busy");
  console.flush();
  for (long n = 1;; ++n) {
    console.moveTo(47, 5);
    console.write(std::to_string(n));
    if (n % 1000 == 0) console.flush();
  }
}

int run(const std::string& mode, const char* argument) {
  const auto console = treskavine::makeStandardConsole();
  if (mode == "keys" && argument != nullptr) return showKeys(*console, std::atoi(argument));
  if (mode == "line" && argument != nullptr) return showLine(*console, std::atoi(argument));
  if (mode == "wait") return waitForKeys(*console);
  if (mode == "busy") return count(*console);
  if (mode == "uncaught") {
    console->clearScreen();
    console->write("raw");
    console->flush();
    throw std::logic_error("not caught");
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  try {
    // The console ends (and restores the terminal) before the status is
    // returned.
    return run(argv[1], argc >= 3 ? argv[2] : nullptr);
  } catch (const treskavine::BreakPressed&) {
    return 255;
  } catch (const treskavine::InputEnded&) {
    std::cout << "\r\ninput ended\r\n";
    return 1;
  } catch (const treskavine::IoError& error) {
    std::cout << treskavine::runtimeErrorReport(error) << "\r\n";
    return error.number;
  }
}
