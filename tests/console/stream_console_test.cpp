/*
 * Runs a StreamConsole between two pipes and checks how it splits input into keys and lines, when
 * its output leaves the buffer, and what Ctrl-Break and failing descriptors do. A test fills the
 * input pipe with send(), reads through console() and collects the result with written().
 * Everything happens on one thread, so a read needs its bytes sent, or the input closed,
 * beforehand; otherwise it would wait with nobody left to wake it.
 */
#include "console/stream_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "failure/error_locations.h"
#include "failure/io_error.h"

namespace treskavine {
namespace {

// A stream console between two pipes: the test writes what the console
// reads, and reads what it wrote.
class StreamConsoleTest : public ::testing::Test {
 protected:
  StreamConsoleTest() {
    if (pipe(input_) != 0 || pipe(output_) != 0) throw std::runtime_error("pipe");
    // Lets written() stop when the pipe is empty. The console still holds the write end, so a
    // blocking read would wait there instead of reporting an end.
    fcntl(output_[0], F_SETFL, O_NONBLOCK);
  }
  ~StreamConsoleTest() override {
    // The console goes first, while the descriptors it was given are still open.
    console_.reset();
    closeInput();
    close(input_[0]);
    close(output_[0]);
    close(output_[1]);
  }

  StreamConsole& console() {
    // Built at first use and then kept, so that what it remembers between reads, such as a CR just
    // seen, carries over within a test.
    if (!console_) console_ = std::make_unique<StreamConsole>(input_[0], output_[1]);
    return *console_;
  }
  void send(std::string_view bytes) {
    ASSERT_EQ(::write(input_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeInput() {
    if (input_[1] >= 0) close(input_[1]);
    // Marks the end as closed, so the destructor can call this again after a test did without
    // closing a descriptor number twice.
    input_[1] = -1;
  }
  // Returns what arrived since the last call: reading stops at an empty pipe, and the bytes taken
  // are gone from it.
  std::string written() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(output_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }

 private:
  int input_[2];
  int output_[2];
  std::unique_ptr<StreamConsole> console_;
};

TEST_F(StreamConsoleTest, KeysAreTheBytesOfTheInput) {
  // The explicit lengths matter for the second string: it starts with a zero byte, at which a
  // plain C string would end.
  send(std::string("\x10q\xe9\x1b", 4) + std::string("\0;", 2));
  closeInput();
  EXPECT_EQ(console().readKey(), 16);
  EXPECT_EQ(console().readKey(), 'q');
  EXPECT_EQ(console().readKey(), 0xE9);
  EXPECT_EQ(console().readKey(), 27);
  // A function key scripted as 0 and its scan code.
  EXPECT_EQ(console().readKey(), 0);
  EXPECT_EQ(console().readKey(), 59);
  EXPECT_THROW(console().readKey(), InputEnded);
  EXPECT_THROW(console().readKey(), InputEnded);
}

TEST_F(StreamConsoleTest, ALineEndsAtCrLfOrCrLfCountedOnce) {
  send("one\rtwo\nthree\r\nfour\n\rfive");
  closeInput();
  EXPECT_EQ(console().readLine(255), "one");
  EXPECT_EQ(console().readLine(255), "two");
  EXPECT_EQ(console().readLine(255), "three");
  EXPECT_EQ(console().readLine(255), "four");
  // In "four\n\r" the LF ends the line first. A CR after an LF is not the second half of a pair,
  // so it ends an empty line.
  EXPECT_EQ(console().readLine(255), "");
  // The last line has no line end.
  EXPECT_EQ(console().readLine(255), "five");
  EXPECT_THROW(console().readLine(255), InputEnded);
}

TEST_F(StreamConsoleTest, CrLfSplitOverTwoReadsIsOneLineEnd) {
  send("abc\r");
  EXPECT_EQ(console().readLine(255), "abc");
  send("\ndef\r");
  EXPECT_EQ(console().readLine(255), "def");
  // Also when a key is read next.
  send("\n7");
  // The LF belongs to the CR that ended "def", so the key read skips it and gets the 7.
  EXPECT_EQ(console().readKey(), '7');
  // An LF that does not follow a line-ending CR is a line end of its own.
  send("\n");
  EXPECT_EQ(console().readLine(255), "");
}

TEST_F(StreamConsoleTest, ALineKeepsTheInputLimitAndReturnsTheCapacity) {
  send(std::string(200, 'x') + "\nabcdefgh\n");
  EXPECT_EQ(console().readLine(255), std::string(kLineInputLimit, 'x'));
  // The capacity cuts only what is returned; all eight letters are still echoed below.
  EXPECT_EQ(console().readLine(5), "abcde");
  // The echo shows what was typed, up to the limit (wrapping after column
  // 80), and ends the line.
  EXPECT_EQ(written(), std::string(80, 'x') + "\r\n" + std::string(kLineInputLimit - 80, 'x') +
                           "\r\nabcdefgh\r\n");
}

TEST_F(StreamConsoleTest, OutputIsWrittenBeforeAReadAndAtFlush) {
  console().clearScreen();
  console().moveTo(10, 5);
  console().write("Enter drive:\\path\\  of PAF data files ");
  EXPECT_EQ(written(), "");
  send("x");
  EXPECT_EQ(console().readKey(), 'x');
  // moveTo(10, 5) takes the column first, but the escape sequence has the row first, hence 5;10.
  EXPECT_EQ(written(), "\x1b[2J\x1b[H\x1b[5;10HEnter drive:\\path\\  of PAF data files ");
  console().lineEnd();
  console().flush();
  EXPECT_EQ(written(), "\r\n");
}

TEST_F(StreamConsoleTest, ByteThreeIsCtrlBreakAndEmptiesWhatWasTypedAhead) {
  send(
      "ab\x03"
      "cd\nmore\n");
  EXPECT_EQ(console().readKey(), 'a');
  console().write("shown");
  EXPECT_THROW(console().readLine(255), BreakPressed);
  EXPECT_EQ(written(), "shown^C\r\n");
  closeInput();
  // The break also dropped "cd" and "more", so this read finds the end of the input and not a
  // line.
  EXPECT_THROW(console().readLine(255), InputEnded);
}

TEST_F(StreamConsoleTest, ByteThreeAtAKeyReadIsCtrlBreak) {
  send("\x03z");
  EXPECT_THROW(console().readKey(), BreakPressed);
  EXPECT_EQ(written(), "^C\r\n");
}

TEST_F(StreamConsoleTest, SigintIsCtrlBreakAtTheNextWrite) {
  console().write("before");
  // The write above has already built the console; with no handler in place SIGINT would end the
  // test program. raise() returns only after the handler has run, so the next write finds the
  // signal noted.
  raise(SIGINT);
  EXPECT_THROW(console().write("after"), BreakPressed);
  EXPECT_EQ(written(), "before^C\r\n");
  // Taken once: the console goes on if asked to.
  console().write("x");
  console().flush();
  EXPECT_EQ(written(), "x");
}

TEST_F(StreamConsoleTest, AFailedReadIsAnInputOutputFailure) {
  // A directory can be opened for reading, but read() on it fails, which gives a reliable read
  // error.
  const int directory = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  {
    StreamConsole console(directory, STDERR_FILENO);
    try {
      console.readKey();
      ADD_FAILURE() << "no IoError";
    } catch (const IoError& error) {
      EXPECT_EQ(error.number, kErrorGeneralFailure);  // EISDIR
      EXPECT_EQ(error.location, kLocationConsoleRead);
    }
  }
  close(directory);
}

TEST_F(StreamConsoleTest, AFailedWriteIsAnInputOutputFailure) {
  // This device can be opened, but each write to it fails as if the disk were full.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  {
    StreamConsole console(STDIN_FILENO, full);
    // Only fills the buffer, so the failure comes out at flush() and not here.
    console.write("lost");
    EXPECT_THROW(console.flush(), IoError);
  }
  close(full);
}

}  // namespace
}  // namespace treskavine
