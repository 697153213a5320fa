// The console of the program on Windows (cmd, PowerShell, Windows Terminal),
// chosen by what the standard handles are.
//
// Keys: when standard input is a console, single keys come from
// ReadConsoleInput without echo (windows_keys.h: a key without a character
// arrives as 0 and its PC scan code), and a line is edited as on a terminal
// (line_editor.h) with its echo on the screen. Otherwise keys and lines are
// bytes of standard input, as the POSIX stream console reads them: a line
// ends at CR, LF or CR LF, byte 3 is Ctrl-Break, the end of input where a
// key or a line is needed throws InputEnded.
//
// Screen: when standard output is a console, the 80 x 25 screen is the top
// left of the console's window as the program starts, drawn by cells with
// the console API (screen_grid.h) whenever the program flushes or reads.
// Otherwise the screen goes out as the POSIX consoles send it, a byte stream
// of escape sequences (escape_output.h).
//
// Ctrl-Break and Ctrl-C: a handler installed by SetConsoleCtrlHandler raises
// a flag, which the console looks at before each write and read; a console
// waiting for a key or a line stops waiting. Then what was typed ahead is
// dropped, "^C" and a line end are shown, and BreakPressed is thrown.
//
// The console's input mode and the handler are restored when the console is
// destroyed and at exit().
#ifndef TRESKAVINE_CONSOLE_WINDOWS_CONSOLE_H_
#define TRESKAVINE_CONSOLE_WINDOWS_CONSOLE_H_

#include <memory>

#include "console/console.h"

namespace treskavine {

// Only one may live at a time. Throws IoError when the console cannot be set
// up.
std::unique_ptr<Console> makeWindowsConsole();

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_WINDOWS_CONSOLE_H_
