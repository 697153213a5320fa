/*
 * Checks the test support itself, first the emulator fed with fixed bytes, then whole sessions
 * running small shell commands. The session tests wait for some text before they look at cells,
 * settings or timing, because the program runs alongside the test and its output arrives at no
 * fixed moment.
 */
#include "support/terminal_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace treskavine::testing {
namespace {

using std::chrono::milliseconds;

// An upper bound, not a delay: a wait returns as soon as its condition holds.
constexpr milliseconds kWait{3000};

// Counts bytes, so it suits ASCII text of at most kScreenColumns characters; a longer one would
// make the unsigned difference wrap round.
std::string padded(const std::string& text) {
  return text + std::string(kScreenColumns - text.size(), ' ');
}

ProgramToRun shell(const std::string& command) { return {"/bin/sh", {"-c", command}, "", {}}; }

TEST(VirtualTerminal, RendersCursorMovesAtTheirCells) {
  VirtualTerminal terminal;
  // The line feed on row 25 scrolls the screen by one: TRESKAVINE moves from row 5 to 4, "last"
  // from 25 to 24, and "scrolled" lands on 25.
  terminal.feed("\x1b[2J\x1b[5;36HTRESKAVINE\x1b[25;1Hlast\r\nscrolled");
  // Column 36 leaves 35 blanks before the word; its 10 letters and 35 more blanks make up the 80
  // cells.
  EXPECT_EQ(terminal.row(4), std::string(35, ' ') + padded("TRESKAVINE").substr(0, 45));
  EXPECT_EQ(terminal.row(24), padded("last"));
  EXPECT_EQ(terminal.row(25), padded("scrolled"));
  EXPECT_EQ(terminal.cursor(), (CursorPosition{9, 25}));
  EXPECT_TRUE(terminal.shows("TRESKAVINE"));
  // Both words are on the screen, but on different rows.
  EXPECT_FALSE(terminal.shows("TRESKAVINE last"));
}

TEST(VirtualTerminal, ShowsUtf8AndNotesTheModesAskedFor) {
  VirtualTerminal terminal;
  terminal.feed("G\xc3\xa9n");
  // The accented letter is two bytes but one cell, so three cells are used, 77 are blank and the
  // cursor stands in column 4.
  EXPECT_EQ(terminal.row(1), "G\xc3\xa9n" + std::string(77, ' '));
  EXPECT_EQ(terminal.cursor(), (CursorPosition{4, 1}));
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_FALSE(terminal.alternateScreenRequested());
  EXPECT_FALSE(terminal.mouseReportRequested());
  // In order: hide the cursor, enter the alternate screen, report mouse buttons.
  terminal.feed("\x1b[?25l\x1b[?1049h\x1b[?1000h");
  EXPECT_FALSE(terminal.cursorVisible());
  EXPECT_TRUE(terminal.alternateScreenRequested());
  EXPECT_TRUE(terminal.mouseReportRequested());
}

TEST(TerminalSession, ShellOutputWithCursorMovesShowsAtTheRightCells) {
  TerminalSession session(
      shell("printf '\\033[2J\\033[3;10Hhello\\033[25;75Hend'; printf '\\033[12;40H'; sleep 0.2"));
  ASSERT_TRUE(session.waitForText("end", kWait)) << session.screenDump();
  EXPECT_EQ(session.screenRow(3), std::string(9, ' ') + padded("hello").substr(0, 71));
  EXPECT_EQ(session.screenRow(25), std::string(74, ' ') + "end   ");
  // "end" can show before the second printf has been read, so the cursor's last move needs a
  // little more time.
  session.settle(milliseconds(50));
  EXPECT_EQ(session.cursor(), (CursorPosition{40, 12}));
  EXPECT_EQ(session.waitForExit(kWait), 0);
}

TEST(TerminalSession, TheProgramHasAnEightyByTwentyFiveTerminal) {
  TerminalSession session(shell("stty size; test -t 0 && echo tty"));
  // stty prints rows before columns.
  EXPECT_TRUE(session.waitForText("25 80", kWait)) << session.screenDump();
  EXPECT_TRUE(session.waitForText("tty", kWait)) << session.screenDump();
  EXPECT_EQ(session.waitForExit(kWait), 0);
}

TEST(TerminalSession, TypedTextReachesTheProgram) {
  TerminalSession session(shell("printf 'name? '; read x; printf 'got:%s.' \"$x\"; exit 3"));
  ASSERT_TRUE(session.waitForText("name?", kWait));
  // The Enter key sends a carriage return, which the terminal's line mode turns into the newline
  // that `read` waits for.
  session.typeText("abc\r");
  // The echo of the typed letters cannot satisfy this, since it lacks the "got:" before them.
  EXPECT_TRUE(session.waitForText("got:abc.", kWait)) << session.screenDump();
  EXPECT_EQ(session.waitForExit(kWait), 3);
}

TEST(TerminalSession, WorkingDirectoryAndEnvironmentAreThoseGiven) {
  TerminalSession session({"/bin/sh",
                           {"-c", "printf '%s %s %s' \"$PWD\" \"$PROBE_VALUE\" \"$TERM\""},
                           "/tmp",
                           {"PROBE_VALUE=seven"}});
  EXPECT_TRUE(session.waitForText("/tmp seven xterm", kWait)) << session.screenDump();
  EXPECT_EQ(session.waitForExit(kWait), 0);
}

TEST(TerminalSession, WaitsAreBoundedAndASignalEndIsReported) {
  // The sleep outlasts the waits below, so they can end only by their timeouts.
  TerminalSession session(shell("printf 'up'; sleep 30"));
  ASSERT_TRUE(session.waitForText("up", kWait));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(session.waitForText("never shown", milliseconds(100)));
  EXPECT_EQ(session.waitForExit(milliseconds(100)), std::nullopt);
  // The two waits take about 200 ms together; the rest is room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500));
  session.sendSignal(SIGKILL);
  EXPECT_EQ(session.waitForExit(kWait), 128 + SIGKILL);
}

TEST(TerminalSession, AProgramThatCannotRunEndsWith127) {
  // The fork succeeds and only execve fails, so the constructor does not throw and the failure
  // shows as an exit status.
  TerminalSession session({"/nonexistent/program", {}, "", {}});
  EXPECT_EQ(session.waitForExit(kWait), 127);
}

TEST(TerminalSession, InitialSettingsAreALineModeTerminal) {
  TerminalSession session(shell("stty raw -echo; printf 'raw'; sleep 5"));
  EXPECT_TRUE(session.initialSettings().c_lflag & ICANON);
  EXPECT_TRUE(session.initialSettings().c_lflag & ECHO);
  // The word is printed after stty has finished, so the new settings are in place once it shows.
  ASSERT_TRUE(session.waitForText("raw", kWait));
  // The settings the program made are seen from the master side.
  EXPECT_FALSE(session.terminalSettings().c_lflag & ICANON);
  EXPECT_FALSE(session.terminalSettings().c_lflag & ECHO);
}

}  // namespace
}  // namespace treskavine::testing
