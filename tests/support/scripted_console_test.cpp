/*
 * Each test drives a fresh console and compares cells, cursor or records with values worked out by
 * hand. The early tests cover the grid (wrapping, scrolling, clearing, bounds), the middle ones
 * the script and its recorded reads, and the last ones breaks, failed writes and the dump. Where a
 * whole row is compared, the expected string has 80 characters, because row() keeps trailing
 * blanks.
 */
#include "support/scripted_console.h"

#include <gtest/gtest.h>

#include <string>

namespace treskavine::testing {
namespace {

// The text must not be longer than a row: the unsigned subtraction would wrap to a huge count.
std::string padded(const std::string& text) {
  return text + std::string(kScreenColumns - text.size(), ' ');
}

TEST(ScriptedConsole, WritesAtTheCursorAndMovesItRight) {
  ScriptedConsole console;
  console.moveTo(36, 5);
  console.write("TRESKAVINE");
  // 35 blanks cover columns 1 to 35, and the padded text is cut to the 45 columns left. Ten
  // letters from column 36 put the cursor at 46.
  EXPECT_EQ(console.row(5), std::string(35, ' ') + padded("TRESKAVINE").substr(0, 45));
  EXPECT_EQ(console.cursor(), (CursorPosition{46, 5}));
  EXPECT_EQ(console.row(4), std::string(80, ' '));
}

TEST(ScriptedConsole, LineEndGoesToColumnOneOfTheNextRow) {
  ScriptedConsole console;
  console.moveTo(20, 3);
  console.write("abc");
  console.lineEnd();
  console.write("d");
  EXPECT_EQ(console.cursor(), (CursorPosition{2, 4}));
  EXPECT_EQ(console.row(4), padded("d"));
}

TEST(ScriptedConsole, WritingInColumnEightyWrapsToTheNextRow) {
  ScriptedConsole console;
  console.moveTo(79, 2);
  console.write("xyz");
  // Index 78 is column 79, so this takes the last two cells of the row.
  EXPECT_EQ(console.row(2).substr(78), "xy");
  EXPECT_EQ(console.row(3), padded("z"));
  EXPECT_EQ(console.cursor(), (CursorPosition{2, 3}));
}

TEST(ScriptedConsole, ScrollsUpWhenTheCursorLeavesTheLastRow) {
  ScriptedConsole console;
  console.write("top");
  console.moveTo(1, 2);
  console.write("second");
  console.moveTo(1, 25);
  console.write("bottom");
  // Scrolls once: "top" is lost, "second" goes from row 2 to 1 and "bottom" from 25 to 24.
  console.lineEnd();
  EXPECT_EQ(console.row(1), padded("second"));
  EXPECT_EQ(console.row(24), padded("bottom"));
  EXPECT_EQ(console.row(25), std::string(80, ' '));
  EXPECT_EQ(console.cursor(), (CursorPosition{1, 25}));

  // A character in the last cell scrolls as well.
  console.moveTo(80, 25);
  // Lands in row 25, then the wrap scrolls it to 24 and pushes "bottom" on to 23.
  console.write("!");
  EXPECT_EQ(console.row(24), std::string(79, ' ') + "!");
  EXPECT_EQ(console.row(23), padded("bottom"));
  EXPECT_EQ(console.cursor(), (CursorPosition{1, 25}));
}

TEST(ScriptedConsole, ClearBlanksEveryRowAndHomesTheCursor) {
  ScriptedConsole console;
  console.moveTo(10, 10);
  console.write("text");
  console.clearScreen();
  for (int r = 1; r <= kScreenRows; ++r) EXPECT_EQ(console.row(r), std::string(80, ' '));
  EXPECT_EQ(console.cursor(), (CursorPosition{1, 1}));
  EXPECT_EQ(console.clearCount(), 1u);
}

TEST(ScriptedConsole, MoveOutsideTheScreenIsAFault) {
  ScriptedConsole console;
  // Each of the four calls breaks one bound while the other coordinate is valid, so no check can
  // hide behind another.
  EXPECT_THROW(console.moveTo(0, 1), std::out_of_range);
  EXPECT_THROW(console.moveTo(81, 1), std::out_of_range);
  EXPECT_THROW(console.moveTo(1, 26), std::out_of_range);
  EXPECT_THROW(console.moveTo(1, 0), std::out_of_range);
}

TEST(ScriptedConsole, KeysAndLinesAreReadInScriptOrder) {
  ScriptedConsole console;
  // Queues six items. The 0 is an ordinary key and must be returned like the others, and 0xE9 must
  // not come back negative.
  console.key(16).keys({0, 59}).typeKeys("q\xE9").line("C:\\PAF\\");
  EXPECT_EQ(console.readKey(), 16);
  EXPECT_EQ(console.readKey(), 0);
  EXPECT_EQ(console.readKey(), 59);
  EXPECT_EQ(console.readKey(), 'q');
  EXPECT_EQ(console.readKey(), 0xE9);
  EXPECT_EQ(console.readLine(255), "C:\\PAF\\");
  EXPECT_EQ(console.unreadItems(), 0u);
  // Reaching the end changes nothing in the script, so both kinds of read keep throwing.
  EXPECT_THROW(console.readKey(), InputEnded);
  EXPECT_THROW(console.readLine(10), InputEnded);
}

TEST(ScriptedConsole, EachReadRecordsTheCursorAndTheScreenOfThatMoment) {
  ScriptedConsole console;
  console.key('Q').line("abc");
  console.moveTo(14, 14);
  console.write("Prompt ");
  // The result is dropped because only the record matters here. Seven characters from column 14
  // leave the cursor at 21.
  console.readKey();
  console.clearScreen();
  console.moveTo(10, 5);
  console.write("Path ");
  console.readLine(255);

  ASSERT_EQ(console.reads().size(), 2u);
  const ScriptedRead& keyRead = console.read(0);
  EXPECT_EQ(keyRead.kind, ScriptedRead::Kind::kKey);
  EXPECT_EQ(keyRead.cursor, (CursorPosition{21, 14}));
  EXPECT_EQ(keyRead.screen.row(14), std::string(13, ' ') + padded("Prompt ").substr(0, 67));
  // Row 5 is written after this read, so a blank here shows that the record holds a copy and not a
  // view of the live screen.
  EXPECT_EQ(keyRead.screen.row(5), std::string(80, ' '));

  const ScriptedRead& lineRead = console.read(1);
  EXPECT_EQ(lineRead.kind, ScriptedRead::Kind::kLine);
  EXPECT_EQ(lineRead.capacity, 255u);
  EXPECT_EQ(lineRead.cursor, (CursorPosition{15, 5}));
  EXPECT_EQ(lineRead.screen.row(14), std::string(80, ' '));
  EXPECT_EQ(console.keyReads().size(), 1u);
  EXPECT_EQ(console.lineReads().size(), 1u);
}

TEST(ScriptedConsole, ReadLineEchoesTheLineAndEndsIt) {
  ScriptedConsole console;
  console.line("hello");
  console.moveTo(5, 7);
  // The capacity shortens only the result; the checks below expect all five letters on the screen
  // and the cursor on the next row.
  EXPECT_EQ(console.readLine(3), "hel");
  EXPECT_EQ(console.row(7), std::string(4, ' ') + padded("hello").substr(0, 76));
  EXPECT_EQ(console.cursor(), (CursorPosition{1, 8}));
}

TEST(ScriptedConsole, ReadLineTakesAtMostTheInputLimit) {
  ScriptedConsole console;
  const std::string typed(200, 'x');
  // The same line twice, so that a different limit decides each time: the input limit when the
  // capacity is 255, the capacity when it is 17.
  console.line(typed).line(typed);
  EXPECT_EQ(console.readLine(255).size(), kLineInputLimit);
  EXPECT_EQ(console.readLine(17), std::string(17, 'x'));
}

TEST(ScriptedConsole, ReadOfTheWrongKindIsAMismatch) {
  ScriptedConsole console;
  console.line("abc").key('x');
  // This failed read uses up the line. If the line stayed queued, the next readLine would return
  // "abc" instead of throwing.
  EXPECT_THROW(console.readKey(), ScriptMismatch);
  EXPECT_THROW(console.readLine(5), ScriptMismatch);
}

TEST(ScriptedConsole, CtrlBreakWritesCaretCAndThrowsAtTheRead) {
  ScriptedConsole console;
  // The key after the break is there to show that it is discarded and never read.
  console.ctrlBreak().key('x');
  console.moveTo(1, 3);
  console.write("ab");
  EXPECT_THROW(console.readKey(), BreakPressed);
  EXPECT_EQ(console.row(3), padded("ab^C"));
  EXPECT_EQ(console.cursor(), (CursorPosition{1, 4}));
  // The keyboard buffer is emptied.
  EXPECT_EQ(console.unreadItems(), 0u);
}

TEST(ScriptedConsole, CtrlBreakOrFailureAtAChosenWrite) {
  {
    ScriptedConsole console;
    console.ctrlBreakAtWrite(2);
    console.write("one");
    // "one" was the first write, so this is the second. No letter of "two" appears, and "^C"
    // follows directly in columns 4 and 5.
    EXPECT_THROW(console.write("two"), BreakPressed);
    EXPECT_EQ(console.row(1), padded("one^C"));
  }
  {
    ScriptedConsole console;
    console.failAtWrite(1, IoError{kErrorWriteFault, 0x0C000001});
    try {
      console.write("lost");
      // FAIL() returns from the test, so a write that does not throw cannot reach the row checks
      // below.
      FAIL() << "no IoError";
    } catch (const IoError& error) {
      EXPECT_EQ(error.number, kErrorWriteFault);
      EXPECT_EQ(error.location, 0x0C000001u);
    }
    EXPECT_EQ(console.row(1), std::string(80, ' '));
    // The failure belongs to write number 1 alone. The cursor had not moved, so this text starts
    // in column 1.
    console.write("kept");
    EXPECT_EQ(console.row(1), padded("kept"));
  }
}

TEST(ScriptedConsole, DumpShowsNumberedRowsAndTheCursor) {
  ScriptedConsole console;
  console.moveTo(3, 2);
  console.write("hi");
  const std::string dump = console.screen().dump();
  // Blank rows print as the number and bar only, while the two blanks before "hi" stand for
  // columns 1 and 2.
  EXPECT_NE(dump.find(" 1|\n 2|  hi\n 3|\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("cursor (column 5, row 2)"), std::string::npos) << dump;
}

}  // namespace
}  // namespace treskavine::testing
