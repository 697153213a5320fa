// The real terminal console in a pseudo-terminal: the console probe is run
// as the program would be, keys are typed into the pty, and the screen is
// read through the terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>

#include "console/escape_output.h"
#include "console/terminal_console.h"
#include "support/builders.h"
#include "support/terminal_session.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::CursorPosition;
using testing::ProgramToRun;
using testing::TerminalSession;

constexpr auto kWait = 5000ms;

using testing::rowText;

ProgramToRun probe(std::vector<std::string> arguments) {
  return {CONSOLE_PROBE, std::move(arguments), "", {}};
}

// The pty's settings are those it had before the program started.
void expectRestored(const TerminalSession& session) {
  const termios now = session.terminalSettings();
  const termios& before = session.initialSettings();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  for (const int c : {VINTR, VQUIT, VSUSP, VERASE, VKILL, VEOF, VMIN, VTIME}) {
    EXPECT_EQ(now.c_cc[c], before.c_cc[c]) << "c_cc[" << c << "]";
  }
  EXPECT_TRUE(session.terminal().cursorVisible());
}

void expectRawMode(const TerminalSession& session) {
  const termios now = session.terminalSettings();
  EXPECT_FALSE(now.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(now.c_iflag & IXON);
}

TEST(ConsoleEndToEnd, KeysArriveInRawModeAsPcCodes) {
  TerminalSession session(probe({"keys", "8"}));
  ASSERT_TRUE(session.waitForText("codes:", kWait)) << session.screenDump();
  expectRawMode(session);
  session.typeText("\x10");         // Ctrl-P
  session.typeKey("\x1bOP");        // F1
  session.typeKey("\x1b[A");        // Up
  session.typeKey("\x1bx");         // Alt-x: swallowed
  session.typeKey("\x1b[1;5A");     // Ctrl-Up: swallowed
  session.typeKey("\x1b[<0;5;5M");  // a mouse click: swallowed
  session.typeKey("\x1b");          // Esc alone
  ASSERT_TRUE(session.waitForText("codes: 16 0 59 0 72 27", kWait)) << session.screenDump();
  session.typeText("q\x1a");  // Ctrl-Z is a key, not a suspend
  ASSERT_TRUE(session.waitForText("done", kWait)) << session.screenDump();
  EXPECT_EQ(session.screenRow(1), rowText(1, "ready"));
  EXPECT_EQ(session.screenRow(2), rowText(1, "codes: 16 0 59 0 72 27 113 26"));
  EXPECT_EQ(session.waitForExit(kWait), 0);
  expectRestored(session);
  EXPECT_FALSE(session.terminal().alternateScreenRequested());
  EXPECT_FALSE(session.terminal().mouseReportRequested());
}

TEST(ConsoleEndToEnd, ALineIsEditedWithBackspaceAndEsc) {
  TerminalSession session(probe({"line", "255"}));
  ASSERT_TRUE(session.waitForText("Path:", kWait)) << session.screenDump();
  EXPECT_EQ(session.cursor(), (CursorPosition{16, 5}));
  session.typeText(
      "abc\x7f"
      "d");
  ASSERT_TRUE(session.waitForText("Path: abd", kWait)) << session.screenDump();
  session.typeKey("\x1b");
  session.settle(3 * std::chrono::milliseconds(kEscapeWaitMilliseconds));
  EXPECT_EQ(session.screenRow(5), rowText(10, "Path: ")) << session.screenDump();
  EXPECT_EQ(session.cursor(), (CursorPosition{16, 5}));
  session.typeText("xy\x08z");
  session.typeKey("\x1b[D");  // Left: nothing in a line
  session.typeText("\r");
  ASSERT_TRUE(session.waitForText("done", kWait)) << session.screenDump();
  EXPECT_EQ(session.screenRow(5), rowText(10, "Path: xz"));
  EXPECT_EQ(session.screenRow(6), rowText(1, "[xz]"));
  EXPECT_EQ(session.waitForExit(kWait), 0);
  expectRestored(session);
}

TEST(ConsoleEndToEnd, CtrlCAtAPromptShowsCaretCAndEndsWith255) {
  TerminalSession session(probe({"line", "255"}));
  ASSERT_TRUE(session.waitForText("Path:", kWait)) << session.screenDump();
  // The terminal empties its input queue at Ctrl-C, as the keyboard buffer
  // is emptied: keys typed ahead and not yet read are gone. So Ctrl-C goes
  // only after the program has echoed the line so far.
  session.typeText("ab");
  ASSERT_TRUE(session.waitForText("Path: ab", kWait)) << session.screenDump();
  session.typeText("\x03");
  EXPECT_EQ(session.waitForExit(kWait), 255);
  EXPECT_EQ(session.screenRow(5), rowText(10, "Path: ab^C")) << session.screenDump();
  EXPECT_EQ(session.cursor(), (CursorPosition{1, 6}));
  expectRestored(session);
}

TEST(ConsoleEndToEnd, CtrlCWhileBusyEndsAtTheNextWriteWith255) {
  TerminalSession session(probe({"busy"}));
  ASSERT_TRUE(session.waitForText("busy", kWait)) << session.screenDump();
  session.typeText("\x03");
  EXPECT_EQ(session.waitForExit(kWait), 255);
  EXPECT_TRUE(session.terminal().shows("^C")) << session.screenDump();
  expectRestored(session);
}

TEST(ConsoleEndToEnd, SigtermAndSighupRestoreTheTerminalAndEndTheProgram) {
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    TerminalSession session(probe({"wait"}));
    ASSERT_TRUE(session.waitForText("waiting", kWait)) << session.screenDump();
    expectRawMode(session);
    session.sendSignal(signalNumber);
    EXPECT_EQ(session.waitForExit(kWait), 128 + signalNumber);
    expectRestored(session);
    // The last thing sent shows the cursor.
    EXPECT_TRUE(session.output().ends_with(kShowCursor)) << signalNumber;
  }
}

// An exception that nothing catches ends the program through std::terminate
// and abort(), which run no exit handler: the terminal is restored all the
// same.
TEST(ConsoleEndToEnd, AnUncaughtExceptionRestoresTheTerminal) {
  TerminalSession session(probe({"uncaught"}));
  ASSERT_TRUE(session.waitForText("raw", kWait)) << session.screenDump();
  EXPECT_EQ(session.waitForExit(kWait), 128 + SIGABRT);
  expectRestored(session);
}

TEST(ConsoleEndToEnd, AnInputThatIsNotATerminalIsReadAsBytes) {
  const std::string command = std::string("printf 'typed\\r\\n' | ") + CONSOLE_PROBE + " line 255";
  TerminalSession session({"/bin/sh", {"-c", command}, "", {}});
  ASSERT_TRUE(session.waitForText("done", kWait)) << session.screenDump();
  EXPECT_EQ(session.screenRow(5), rowText(10, "Path: typed"));
  EXPECT_EQ(session.screenRow(6), rowText(1, "[typed]"));
  EXPECT_EQ(session.waitForExit(kWait), 0);
  // The terminal was never touched.
  expectRestored(session);
}

TEST(ConsoleEndToEnd, TheEndOfAnInputThatIsNotATerminalEndsTheRead) {
  const std::string command = std::string("printf '\\020' | ") + CONSOLE_PROBE + " keys 2";
  TerminalSession session({"/bin/sh", {"-c", command}, "", {}});
  EXPECT_EQ(session.waitForExit(kWait), 1);
  EXPECT_EQ(session.screenRow(2), rowText(1, "codes: 16")) << session.screenDump();
  EXPECT_EQ(session.screenRow(3), rowText(1, "input ended"));
  EXPECT_TRUE(session.terminal().shows("input ended")) << session.screenDump();
}

}  // namespace
}  // namespace treskavine
