/*
 * Runs a CellScreen of 25 rows by 80 columns through its calls and compares the resulting cells
 * and cursor with expected ones. Expected rows come from at(), actual ones from rowText(), both as
 * UTF-8 strings, so a mismatch prints as readable text. The later tests cover the changed-row
 * marks and, outside Windows, play random calls into a CellScreen and an EscapeOutput side by
 * side, where a VirtualTerminal interprets the escape bytes and must end up with the same picture.
 */
#include "console/cell_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/windows_keys.h"

#ifndef _WIN32
#include "console/escape_output.h"
#include "support/terminal_session.h"
#endif

namespace treskavine {
namespace {

// A row's cells as UTF-8, 80 of them.
std::string rowText(const CellScreen& screen, int row) {
  Utf8FromUtf16 utf8;
  std::string text;
  for (const char16_t cell : screen.rowCells(row)) text += utf8.take(cell);
  return text;
}

// A row of 80 cells with `text` from `column`; the bytes of a UTF-8
// character fill one cell.
std::string at(int column, const std::string& text) {
  // Columns count from 1, so text in column 78 needs 77 blanks before it.
  std::string row(static_cast<std::size_t>(column - 1), ' ');
  row += text;
  int cells = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and add no cell, so the two bytes C3 BC count
  // once. The text must end by column 80, because a longer one makes 80 - cells negative and the
  // padding length below huge.
  for (const char c : row) cells += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 0 : 1;
  row.append(static_cast<std::size_t>(80 - cells), ' ');
  return row;
}

// Column and row count from 1; the defaulted comparison lets one check cover both.
struct Cursor {
  int column;
  int row;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

Cursor cursorOf(const CellScreen& screen) { return {screen.column(), screen.row()}; }

TEST(CellScreen, WritesAtTheCursorAndWrapsAtColumn80) {
  CellScreen screen;
  // Columns 78 to 80 take a, b and c; d and e go to columns 1 and 2 of row 4, which leaves the
  // cursor in column 3.
  screen.moveTo(78, 3);
  screen.write("abcde");
  EXPECT_EQ(rowText(screen, 3), at(78, "abc"));
  EXPECT_EQ(rowText(screen, 4), at(1, "de"));
  EXPECT_EQ(cursorOf(screen), (Cursor{3, 4}));

  // A text that ends in column 80 leaves the cursor on the next row.
  screen.moveTo(79, 6);
  screen.write("xy");
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 7}));
}

TEST(CellScreen, LineEndAndWrapOnTheLastRowScrollTheScreen) {
  CellScreen screen;
  screen.moveTo(1, 1);
  screen.write("first");
  // The line end on row 25 moves every row up by one: "first" leaves the screen, "last" goes to
  // row 24, and the cursor stays on the new blank row 25.
  screen.moveTo(1, 25);
  screen.write("last");
  screen.lineEnd();
  EXPECT_EQ(rowText(screen, 1), at(1, ""));
  EXPECT_EQ(rowText(screen, 24), at(1, "last"));
  EXPECT_EQ(rowText(screen, 25), at(1, ""));
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 25}));

  // Filling the last cell scrolls at once, without waiting for another character, so z is already
  // on row 24 and "last" on row 23.
  screen.moveTo(80, 25);
  screen.write("z");
  EXPECT_EQ(rowText(screen, 24), at(80, "z"));
  EXPECT_EQ(rowText(screen, 23), at(1, "last"));
}

TEST(CellScreen, PositionsOutsideTheScreenAreIgnored) {
  CellScreen screen;
  screen.moveTo(5, 5);
  // Each pair is one step past a single bound. The cursor has to stay at 5,5, so a bad position is
  // dropped whole and not moved to the nearest edge.
  for (const auto& [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) {
    screen.moveTo(column, row);
    EXPECT_EQ(cursorOf(screen), (Cursor{5, 5})) << column << "," << row;
  }
}

TEST(CellScreen, ControlCharactersShowAsQuestionMarksAndUtf8FillsOneCell) {
  CellScreen screen;
  // The literal is split because a hex escape takes in every hex digit that follows, and c is one.
  screen.write(
      "a\tb\x7f"
      "c");
  EXPECT_EQ(rowText(screen, 1), at(1, "a?b?c"));
  screen.moveTo(1, 2);
  // Twelve bytes make nine characters, so the cursor ends in column 10.
  screen.write("M\xc3\xbcller \xe2\x82\xac.");
  EXPECT_EQ(rowText(screen, 2), at(1, "M\xc3\xbcller \xe2\x82\xac."));
  EXPECT_EQ(cursorOf(screen), (Cursor{10, 2}));
  // Bytes that are not UTF-8, and a character beyond 16 bits, fill one cell
  // each with U+FFFD; a continuation byte with nothing before it none.
  screen.moveTo(1, 3);
  // The lead byte E9 is cut short by b, and C3 by the end of the text. Both have their replacement
  // cell by the time write returns.
  screen.write(
      "\x82"
      "a\xe9"
      "b\xf0\x9f\x98\x80"
      "c\xc3");
  EXPECT_EQ(rowText(screen, 3), at(1,
                                   "a\xef\xbf\xbd"
                                   "b\xef\xbf\xbd"
                                   "c\xef\xbf\xbd"));
}

TEST(CellScreen, EraseBackGoesOverTheStartOfARow) {
  CellScreen screen;
  // x and y fill columns 79 and 80, and z wraps to row 5. The first erase blanks z; the second
  // starts in column 1, so it goes back to column 80 of row 4 and blanks y.
  screen.moveTo(79, 4);
  screen.write("xyz");
  screen.eraseBack();
  EXPECT_EQ(rowText(screen, 5), at(1, ""));
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 5}));
  screen.eraseBack();
  EXPECT_EQ(rowText(screen, 4), at(79, "x"));
  EXPECT_EQ(cursorOf(screen), (Cursor{80, 4}));
  screen.moveTo(1, 1);
  screen.eraseBack();
  EXPECT_EQ(cursorOf(screen), (Cursor{1, 1}));
}

TEST(CellScreen, TellsWhichRowsChanged) {
  CellScreen screen;
  screen.loadRow(2, u"as the console held it");
  // Makes the loaded contents the state that later changes are measured against; the cells
  // themselves stay.
  screen.markUnchanged();
  EXPECT_EQ(rowText(screen, 2), at(1, "as the console held it"));
  screen.moveTo(3, 7);
  screen.write("x");
  // Moving the cursor alone must not mark row 9 as changed.
  screen.moveTo(1, 9);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(screen.rowChanged(row), row == 7) << row;
  }
  screen.markUnchanged();
  // A clear marks all 25 rows, including those that were blank before it.
  screen.clear();
  EXPECT_EQ(rowText(screen, 2), at(1, ""));
  for (int row = 1; row <= kScreenRows; ++row) EXPECT_TRUE(screen.rowChanged(row)) << row;
}

#ifndef _WIN32
// The cell screen of the Windows console and the escape sequences of the
// POSIX consoles, as a real terminal shows them, agree on every cell and on
// the cursor after any sequence of calls.
TEST(CellScreen, ShowsWhatATerminalShowsForTheEscapeOutput) {
  // The lengths aim at the wrap: 79 stops one cell short of a full row, and 161 is two full rows
  // and one cell.
  const std::vector<std::string> texts = {"a",
                                          "hello",
                                          std::string(79, 'w'),
                                          "\t",
                                          "\xc3\xa9t\xc3\xa9",
                                          "x\x01y",
                                          std::string(161, 'L')};
  // The fixed seed and the plain remainders below give the same calls on every run and with every
  // standard library, so a failure can be repeated.
  std::mt19937 random(1996);
  for (int round = 0; round < 40; ++round) {
    CellScreen cells;
    // Nothing here calls flush; the bytes are read from buffered(), so no real descriptor is
    // needed.
    EscapeOutput escapes(-1);
    testing::VirtualTerminal terminal;
    std::string calls;
    for (int step = 0; step < 60; ++step) {
      const unsigned choice = random() % 10;
      if (choice == 0) {
        cells.clear();
        escapes.clearScreen();
        calls += "clear; ";
      } else if (choice <= 3) {
        // Gives columns 0 to 81 and rows 0 to 26, one step outside on each side, so ignored moves
        // are mixed in too.
        const int column = static_cast<int>(random() % 82);
        const int row = static_cast<int>(random() % 27);
        cells.moveTo(column, row);
        escapes.moveTo(column, row);
        calls += "moveTo " + std::to_string(column) + "," + std::to_string(row) + "; ";
      } else if (choice <= 6) {
        const std::string& text = texts[random() % texts.size()];
        cells.write(text);
        escapes.write(text);
        calls += "write " + std::to_string(text.size()) + "; ";
      } else if (choice <= 8) {
        cells.lineEnd();
        escapes.lineEnd();
        calls += "lineEnd; ";
      } else {
        cells.eraseBack();
        escapes.eraseBack();
        calls += "eraseBack; ";
      }
    }
    // The terminal gets the whole round at once, so only the final screen is compared; the
    // recorded calls tell how it came about.
    terminal.feed(escapes.buffered());
    for (int row = 1; row <= kScreenRows; ++row) {
      ASSERT_EQ(rowText(cells, row), terminal.row(row)) << "row " << row << " after " << calls;
    }
    ASSERT_EQ(cursorOf(cells), (Cursor{terminal.cursor().column, terminal.cursor().row})) << calls;
  }
}
#endif

}  // namespace
}  // namespace treskavine
