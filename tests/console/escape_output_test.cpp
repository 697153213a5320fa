/*
 * Checks the bytes that EscapeOutput sends, the cursor position it keeps for itself, and the
 * picture those bytes produce. Calls collect in a buffer until flush writes them to the
 * descriptor, here usually the write end of an OutputPipe, from which take() fetches them. The
 * bytes are then compared literally or fed to a VirtualTerminal, whose screen is held against a
 * ScreenGrid that received the same operations. The remaining tests cover erasing, control
 * characters, UTF-8, failed writes and moves outside the screen.
 */
#include "console/escape_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "failure/error_locations.h"
#include "failure/io_error.h"
#include "support/scripted_console.h"
#include "support/terminal_session.h"

namespace treskavine {
namespace {

using testing::CursorPosition;
using testing::ScreenGrid;
using testing::VirtualTerminal;

// A pipe whose read end collects what the output wrote.
class OutputPipe {
 public:
  OutputPipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
    // The write end stays open in this process, so a blocking read of the empty pipe would never
    // return. With O_NONBLOCK it fails instead, which ends the loop in take().
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  // The tests declare the pipe before the EscapeOutput, so the output is destroyed first and never
  // outlives its descriptor.
  ~OutputPipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int writeEnd() const { return fds_[1]; }
  // Removes what it returns, so a second call gives only bytes written since. One thread both
  // writes and reads, so whatever is flushed before a take() has to fit in the pipe's own buffer,
  // or the write would block for good.
  std::string take() {
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
  }

 private:
  int fds_[2];
};

// One recorded call. The kind decides which fields count: column and row for kMove, text for
// kWrite, none for the other two.
struct Op {
  enum Kind { kClear, kMove, kWrite, kLineEnd } kind;
  int column = 0;
  int row = 0;
  std::string text;
};

Op clearOp() { return {Op::kClear, 0, 0, ""}; }
Op moveOp(int column, int row) { return {Op::kMove, column, row, ""}; }
Op writeOp(std::string text) { return {Op::kWrite, 0, 0, std::move(text)}; }
Op lineEndOp() { return {Op::kLineEnd, 0, 0, ""}; }

// Gives each operation to both sides in the same order, so the grid holds the expected picture for
// what the output sends.
void apply(const std::vector<Op>& ops, ScreenGrid& grid, EscapeOutput& output) {
  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::kClear:
        grid.clear();
        output.clearScreen();
        break;
      case Op::kMove:
        grid.moveTo(op.column, op.row);
        output.moveTo(op.column, op.row);
        break;
      case Op::kWrite:
        grid.write(op.text);
        output.write(op.text);
        break;
      case Op::kLineEnd:
        grid.lineEnd();
        output.lineEnd();
        break;
    }
  }
}

TEST(EscapeOutput, SendsNamedSequencesOnlyAtFlush) {
  OutputPipe pipe;
  EscapeOutput output(pipe.writeEnd());
  output.clearScreen();
  output.moveTo(36, 5);
  output.write("TRESKAVINE");
  output.lineEnd();
  EXPECT_EQ(pipe.take(), "");
  output.flush();
  // The escape sequence has the row first, so moveTo(36, 5) becomes 5;36. The line end goes out as
  // carriage return and line feed, and the tracked position moves to column 1 of row 6.
  EXPECT_EQ(pipe.take(), "\x1b[2J\x1b[H\x1b[5;36HTRESKAVINE\r\n");
  EXPECT_EQ(output.buffered(), "");
  EXPECT_EQ(output.column(), 1);
  EXPECT_EQ(output.row(), 6);
}

// The terminal, fed what the output sends, must show what a DOS screen
// (the scripted console's grid) shows, cell for cell, cursor included.
TEST(EscapeOutput, TheTerminalShowsWhatADosScreenShows) {
  // The cases gather around the edges, where terminals and a plain grid of cells tend to differ.
  // In the 126-character case, for example, 33 characters fill columns 48 to 80 of row 5, 80 fill
  // row 6 and 13 begin row 7, so the "!" belongs in column 14.
  static const struct {
    const char* name;
    std::vector<Op> ops;
  } cases[] = {
      {"texts at positions",
       {clearOp(), moveOp(36, 5), writeOp("TRESKAVINE"), lineEndOp(), moveOp(31, 6),
        writeOp("Version"), lineEndOp(), writeOp("next")}},
      {"text ending in column 80, then a line end",
       {clearOp(), moveOp(71, 3), writeOp("0123456789"), lineEndOp(), writeOp("after")}},
      {"text running past column 80",
       {clearOp(), moveOp(48, 5), writeOp(std::string(126, 'p')), writeOp("!")}},
      {"line ends scroll at the bottom",
       {clearOp(), writeOp("first"), lineEndOp(), writeOp("second"), moveOp(1, 24), writeOp("24"),
        lineEndOp(), writeOp("25"), lineEndOp(), lineEndOp(), writeOp("new")}},
      {"a character in the last cell scrolls",
       {clearOp(), writeOp("top"), lineEndOp(), writeOp("keep"), moveOp(75, 25), writeOp("corner"),
        writeOp("x")}},
      {"a move ends a pending wrap",
       {clearOp(), moveOp(80, 2), writeOp("z"), moveOp(5, 2), writeOp("q")}},
      {"drawn over without a clear",
       {clearOp(), moveOp(22, 12), writeOp("Data Files not found in /x/"), lineEndOp(),
        moveOp(36, 5), writeOp("TRESKAVINE"), lineEndOp()}},
  };
  for (const auto& c : cases) {
    OutputPipe pipe;
    EscapeOutput output(pipe.writeEnd());
    ScreenGrid grid;
    apply(c.ops, grid, output);
    output.flush();
    VirtualTerminal terminal;
    terminal.feed(pipe.take());
    for (int r = 1; r <= kScreenRows; ++r) {
      EXPECT_EQ(terminal.row(r), grid.row(r)) << c.name << ", row " << r << "\n"
                                              << terminal.dump() << grid.dump();
    }
    EXPECT_EQ(terminal.cursor(), grid.cursor()) << c.name;
    // The output works out its position without asking the terminal, so its own count is compared
    // as well; a wrong count could go unnoticed in the picture until a later wrap.
    EXPECT_EQ((CursorPosition{output.column(), output.row()}), grid.cursor()) << c.name;
  }
}

TEST(EscapeOutput, EraseBackBlanksTheCellBeforeTheCursorAcrossARowStart) {
  OutputPipe pipe;
  EscapeOutput output(pipe.writeEnd());
  output.clearScreen();
  output.moveTo(78, 3);
  output.write("abcd");  // a b c in row 3 up to column 80, d in row 4
  output.eraseBack();    // d
  // The cursor is in column 1 of row 4 here, and a plain backspace does not climb to the row above
  // on a terminal without reverse wrap.
  output.eraseBack();    // c, in column 80 of row 3
  output.eraseBack();    // b
  output.flush();
  VirtualTerminal terminal;
  terminal.feed(pipe.take());
  EXPECT_EQ(terminal.row(3), std::string(77, ' ') + "a  ");
  EXPECT_EQ(terminal.row(4), std::string(80, ' '));
  EXPECT_EQ(terminal.cursor(), (CursorPosition{79, 3}));
  EXPECT_EQ(output.column(), 79);
  EXPECT_EQ(output.row(), 3);
  // At the top left corner nothing is before the cursor.
  output.moveTo(1, 1);
  // The flush above emptied the buffer, so the exact comparison shows that this erase adds no
  // bytes after the move.
  output.eraseBack();
  EXPECT_EQ(output.buffered(), "\x1b[1;1H");
}

TEST(EscapeOutput, ControlCharactersShowAsQuestionMarks) {
  OutputPipe pipe;
  EscapeOutput output(pipe.writeEnd());
  // The escape byte becomes a question mark, so the "[2J" after it prints as ordinary text and
  // clears nothing. Eleven characters are shown, which puts the cursor in column 12.
  output.write(
      "a\x1b[2Jb\r\n\x07\x7f"
      "c");
  output.flush();
  EXPECT_EQ(pipe.take(), "a?[2Jb????c");
  EXPECT_EQ(output.column(), 12);
}

TEST(EscapeOutput, AUtf8CharacterTakesOneColumnAndIsNotSplitByTheWrap) {
  OutputPipe pipe;
  EscapeOutput output(pipe.writeEnd());
  output.moveTo(79, 1);
  // Five bytes take three columns: the two accented letters fill 79 and 80, and x starts row 2
  // after an explicit line end. Counting bytes would wrap in the middle of a character.
  output.write("\xc3\xa9\xc3\xa9x");
  output.flush();
  EXPECT_EQ(pipe.take(), "\x1b[1;79H\xc3\xa9\xc3\xa9\r\nx");
  EXPECT_EQ(output.column(), 2);
  EXPECT_EQ(output.row(), 2);
}

TEST(EscapeOutput, AFailedWriteIsAnInputOutputFailure) {
  // This Linux device accepts the open but fails every write with ENOSPC.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EscapeOutput output(full);
  // Only fills the buffer; the error appears at the flush.
  output.write("lost");
  try {
    output.flush();
    ADD_FAILURE() << "no IoError";
  } catch (const IoError& error) {
    EXPECT_EQ(error.number, kErrorWriteFailed);  // ENOSPC
    EXPECT_EQ(error.location, kLocationConsoleWrite);
  }
  // The failed flush drops its bytes, so the next one does not try to send "lost" again.
  EXPECT_EQ(output.buffered(), "");
  output.write("again");
  // Reports the same failure through its result, without an exception.
  EXPECT_FALSE(output.flushQuietly());
  close(full);
}

TEST(EscapeOutput, AMoveOutsideTheScreenIsIgnored) {
  OutputPipe pipe;
  EscapeOutput output(pipe.writeEnd());
  output.moveTo(5, 6);
  for (const auto& [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    output.moveTo(column, row);
  }
  // Only the first move is in the buffer. A position limited to the edge would have added another
  // sequence, such as one for column 80 of row 1.
  EXPECT_EQ(output.buffered(), "\x1b[6;5H");
  EXPECT_EQ(output.column(), 5);
  EXPECT_EQ(output.row(), 6);
}

}  // namespace
}  // namespace treskavine
