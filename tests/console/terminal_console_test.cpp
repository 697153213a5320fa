/*
 * Checks a TerminalConsole on a pseudo-terminal: the settings it changes and puts back, the
 * decoding of escape sequences, line editing with echo, Ctrl-Break and the cases it refuses. Bytes
 * typed into the master side reach the console through the slave side; drain() collects the answer
 * and feeds it to a VirtualTerminal, whose rows and cursor are then compared. So drain() has to
 * run before the screen is looked at. Where control keys or escape sequences are typed, the
 * console is built first, so that raw mode is on when they arrive.
 */
#include "console/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "failure/error_locations.h"
#include "failure/io_error.h"
#include "support/terminal_session.h"

namespace treskavine {
namespace {

using testing::CursorPosition;
using testing::VirtualTerminal;

// Fills the text up with blanks to the width of a whole row. It counts bytes, so it suits only
// text of one byte per cell, and text longer than a row would make the unsigned subtraction wrap
// around.
std::string padded(const std::string& text) {
  return text + std::string(kScreenColumns - text.size(), ' ');
}

// A terminal console on the slave side of a pty of this process; the test
// types into the master side and renders what comes out of it.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  TerminalConsoleTest() {
    winsize size{};
    size.ws_row = kScreenRows;
    size.ws_col = kScreenColumns;
    // The size is passed because a pty opened without one reports zero rows and columns.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      throw std::runtime_error("openpty");
    }
    tcgetattr(slave_, &before_);
  }
  ~TerminalConsoleTest() override {
    // Ending the console puts the terminal settings back, which needs the slave side still open.
    console_.reset();
    close(slave_);
    close(master_);
  }

  // Building the console switches the terminal to raw mode, so some tests call this just for that
  // effect.
  TerminalConsole& console() {
    if (!console_) console_ = std::make_unique<TerminalConsole>(slave_, slave_);
    return *console_;
  }
  void endConsole() { console_.reset(); }

  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Types `bytes` after `delay`, from another thread, while the console
  // waits.
  std::thread typeLater(std::string bytes, std::chrono::milliseconds delay) {
    // The bytes are copied because the parameter is gone before the thread writes them. The caller
    // has to join the thread: destroying it unjoined would end the program, and it uses master_.
    return std::thread([this, bytes, delay] {
      std::this_thread::sleep_for(delay);
      [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    });
  }
  // Waits until what was typed has reached the console's side.
  void awaitTyped() {
    // poll() leaves the bytes where they are for the console to read. The two-second limit turns
    // lost input into a failure instead of a hang.
    pollfd ready{slave_, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 2000), 1);
  }
  // Everything the console has sent so far, also fed to `screen`.
  std::string drain() {
    std::string bytes;
    pollfd ready{master_, POLLIN, 0};
    // Silence for 30 ms counts as the end. While slave_ is open the master side reports no end of
    // file, so there is nothing else to wait for.
    while (poll(&ready, 1, 30) == 1) {
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, n);
    }
    screen.feed(bytes);
    return bytes;
  }
  std::vector<int> readKeys(std::size_t count) {
    std::vector<int> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back(console().readKey());
    return keys;
  }

  termios before_{};
  int slave_ = -1;
  VirtualTerminal screen;

 private:
  int master_ = -1;
  std::unique_ptr<TerminalConsole> console_;
};

TEST_F(TerminalConsoleTest, RawModeWhileItLivesAndTheSettingsComeBackAfter) {
  // If the terminal did not start in line mode, the checks for raw mode below would prove nothing.
  ASSERT_TRUE(before_.c_lflag & ICANON);
  console();
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | IEXTEN));
  // Signals stay on so that Ctrl-C, set as VINTR below, raises SIGINT even while nothing is being
  // read. The quit and suspend characters are disabled, so those keys come through as plain bytes.
  EXPECT_TRUE(raw.c_lflag & ISIG);
  EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL | ISTRIP));
  EXPECT_FALSE(raw.c_oflag & OPOST);
  EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // A read waits for at least one byte and has no time limit of its own.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VINTR], 3);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);

  // Left unflushed on purpose: ending the console has to send it.
  console().write("bye");
  endConsole();
  termios after{};
  tcgetattr(slave_, &after);
  EXPECT_EQ(after.c_lflag, before_.c_lflag);
  EXPECT_EQ(after.c_iflag, before_.c_iflag);
  EXPECT_EQ(after.c_oflag, before_.c_oflag);
  EXPECT_EQ(after.c_cflag, before_.c_cflag);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.c_cc), NCCS),
            std::string(reinterpret_cast<const char*>(before_.c_cc), NCCS));
  // What was written left first, then the cursor is shown.
  EXPECT_EQ(drain(), "bye" + std::string(kShowCursor));
}

TEST_F(TerminalConsoleTest, KeysArriveAsPcKeyCodes) {
  console();
  type("\x10");          // Ctrl-P
  type("\x1bOP");        // F1
  type("\x1b[A");        // Up
  type("\x1bx");         // Alt-x: swallowed
  type("\x1b[1;5A");     // Ctrl-Up: swallowed
  type("\x1b[<0;3;4M");  // a mouse report: swallowed
  type("q\x7f\x1b[24~\x1b[6~");
  // Ctrl-P gives 16, F1 gives 0 and 59, Up gives 0 and 72; the three swallowed sequences give
  // nothing, then come q, DEL and F12 as 0 and 134. The tenth code is only the first half of Page
  // Down, so the console must keep its 81 for the next call.
  EXPECT_EQ(readKeys(10), (std::vector<int>{16, 0, 59, 0, 72, 'q', 127, 0, 134, 0}));
  EXPECT_EQ(console().readKey(), 81);
}

TEST_F(TerminalConsoleTest, EscAloneIsDecidedByTheWait) {
  console();
  // The rest of a sequence that comes soon after its ESC still belongs to it.
  type("\x1b");
  // The 20 ms must stay shorter than kEscapeWaitMilliseconds, or the ESC would be given out alone.
  std::thread rest = typeLater("[B", std::chrono::milliseconds(20));
  EXPECT_EQ(readKeys(2), (std::vector<int>{0, 80}));
  rest.join();
  // A letter that comes long after Esc is a key of its own.
  type("\x1b");
  std::thread letter = typeLater("x", std::chrono::milliseconds(kEscapeWaitMilliseconds * 3));
  EXPECT_EQ(readKeys(2), (std::vector<int>{27, 'x'}));
  letter.join();
}

TEST_F(TerminalConsoleTest, ALineIsEditedWithEchoAndEndedByEnter) {
  console().clearScreen();
  console().moveTo(10, 5);
  console().write("Path: ");
  type(
      "abc\x7f"
      "d\x1b");
  // Esc is Esc only when nothing follows it at once.
  std::thread rest =
      typeLater("xy\x1bOP\x01\x1b[Dz\r", std::chrono::milliseconds(kEscapeWaitMilliseconds * 3));
  // DEL turns "abc" into "ab", d makes it "abd" and Esc erases it all. Of the later keys F1,
  // Ctrl-A and Left change nothing, which leaves x, y and z.
  EXPECT_EQ(console().readLine(255), "xyz");
  rest.join();
  drain();
  // The prompt starts in column 10, so nine blanks come before it and 71 cells are left. Blanks
  // after "xyz" show that the erased letters are gone from the screen too.
  EXPECT_EQ(screen.row(5), std::string(9, ' ') + padded("Path: xyz").substr(0, 71))
      << screen.dump();
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 6}));
}

TEST_F(TerminalConsoleTest, LineFeedEndsALineToo) {
  type("ab\nc\r");
  EXPECT_EQ(console().readLine(255), "ab");
  EXPECT_EQ(console().readLine(255), "c");
}

TEST_F(TerminalConsoleTest, ALineTakesAtMostTheInputLimitAndReturnsTheCapacity) {
  console().clearScreen();
  console().moveTo(48, 5);
  type(std::string(130, 'x') + "\r");
  EXPECT_EQ(console().readLine(255), std::string(kLineInputLimit, 'x'));
  drain();
  // From column 48 there is room for 33 letters on this row; 80 fill the next and 13 are left, 126
  // in all. The last four of the 130 typed were neither kept nor echoed.
  EXPECT_EQ(screen.row(5), std::string(47, ' ') + std::string(33, 'x'));
  EXPECT_EQ(screen.row(6), std::string(80, 'x'));
  EXPECT_EQ(screen.row(7), padded(std::string(13, 'x')));
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 8}));

  type("abcdef\r");
  EXPECT_EQ(console().readLine(3), "abc");
}

TEST_F(TerminalConsoleTest, BackspaceGoesBackOverTheStartOfARow) {
  console().clearScreen();
  console().moveTo(78, 3);
  // a, b and c fill columns 78 to 80 and d wraps to row 4. The first DEL removes d, the second has
  // to climb back to column 80 of row 3 for c, and the third removes b.
  type("abcd\x7f\x7f\x7f\r");
  EXPECT_EQ(console().readLine(255), "a");
  drain();
  EXPECT_EQ(screen.row(3), std::string(77, ' ') + "a  ") << screen.dump();
  EXPECT_EQ(screen.row(4), std::string(80, ' '));
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 4}));
}

TEST_F(TerminalConsoleTest, AUtf8CharacterIsEchoedAndErasedWhole) {
  console().clearScreen();
  type("G\xc3\xa9n\x7f\x7fx\r");
  EXPECT_EQ(console().readLine(255), "Gx");
  type("\xc3\xa9\r");
  EXPECT_EQ(console().readLine(255), "\xc3\xa9");
  drain();
  EXPECT_EQ(screen.row(1), padded("Gx"));
  // The character is two bytes but one cell, so 79 blanks follow it; padded() would add one too
  // few.
  EXPECT_EQ(screen.row(2), "\xc3\xa9" + std::string(79, ' '));
}

TEST_F(TerminalConsoleTest, SigintIsCtrlBreakAtTheNextWrite) {
  console().write("counting");
  raise(SIGINT);
  EXPECT_THROW(console().write("1"), BreakPressed);
  drain();
  EXPECT_EQ(screen.row(1), padded("counting^C"));
  EXPECT_EQ(screen.cursor(), (CursorPosition{1, 2}));
}

TEST_F(TerminalConsoleTest, SigintEndsAWaitingReadAndEmptiesTheTypedAheadKeys) {
  console();
  type("abc");
  awaitTyped();
  // Taken here because pthread_self() inside the lambda would name the other thread. The signal
  // has to go to the thread that reads, or it might not interrupt the wait.
  const pthread_t reader = pthread_self();
  std::thread interrupter([reader] {
    // Gives the read time to echo "abc" and start waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pthread_kill(reader, SIGINT);
  });
  console().moveTo(1, 10);
  // The typed-ahead keys are there, but the line is not ended: the read
  // waits until the signal comes.
  EXPECT_THROW(console().readLine(255), BreakPressed);
  interrupter.join();
  drain();
  EXPECT_EQ(screen.row(10), padded("abc^C")) << screen.dump();
  type("z");
  // Getting z first shows that "abc" was thrown away with the break.
  EXPECT_EQ(console().readKey(), 'z');
}

TEST_F(TerminalConsoleTest, AFailedWriteIsAnInputOutputFailure) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    // Input is the real terminal, so construction succeeds and only the output fails.
    TerminalConsole console(slave_, full);
    console.write("lost");
    try {
      console.flush();
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      EXPECT_EQ(error.number, kErrorWriteFailed);
      EXPECT_EQ(error.location, kLocationConsoleWrite);
    }
  }
  close(full);
}

TEST_F(TerminalConsoleTest, SomethingThatIsNotATerminalIsRefused) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  try {
    TerminalConsole refused(fds[0], fds[1]);
    ADD_FAILURE() << "a pipe taken for a terminal";
  } catch (const IoError& error) {
    EXPECT_EQ(error.location, kLocationTerminalSettings);
  }
  close(fds[0]);
  close(fds[1]);
  // Nothing was left in use.
  type("k");
  // Had the refused console kept its claim as the only one alive, building this one would throw
  // std::logic_error.
  EXPECT_EQ(console().readKey(), 'k');
}

TEST_F(TerminalConsoleTest, OnlyOneLivesAtATime) {
  console();
  EXPECT_THROW(TerminalConsole(slave_, slave_), std::logic_error);
  // The refused one did not undo the raw mode of the first.
  termios now{};
  tcgetattr(slave_, &now);
  EXPECT_FALSE(now.c_lflag & ICANON);
}

}  // namespace
}  // namespace treskavine
