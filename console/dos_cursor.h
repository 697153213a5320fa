// The cursor of the 80 x 25 screen as DOS moves it, for the consoles that
// draw it (escape_output.h for a terminal, cell_screen.h for a Windows
// console buffer): a character written in column 80 takes the cursor to
// column 1 of the next row, a line end or that wrap on row 25 scrolls the
// screen, a position off the screen is ignored, and erasing back from column
// 1 goes to column 80 of the row above (not above row 1).
#ifndef TRESKAVINE_CONSOLE_DOS_CURSOR_H_
#define TRESKAVINE_CONSOLE_DOS_CURSOR_H_

#include "console/console.h"

namespace treskavine {

struct DosCursor {
  int column = 1;
  int row = 1;

  void home() { column = row = 1; }

  // Whether (column, row) is on the screen; the cursor goes there when so.
  bool moveTo(int toColumn, int toRow) {
    if (toColumn < 1 || toColumn > kScreenColumns || toRow < 1 || toRow > kScreenRows) {
      return false;
    }
    column = toColumn;
    row = toRow;
    return true;
  }

  // After a character is put in the cursor's cell: true when it was column
  // 80, so that the cursor is to go to the next row (nextRow) before the next
  // character or at the end of the text; else the cursor moves one column on.
  bool advance() {
    if (column == kScreenColumns) return true;
    ++column;
    return false;
  }

  // Column 1 of the next row; false when the cursor was on row 25 and stays
  // there: the screen scrolls up one row.
  bool nextRow() {
    column = 1;
    if (row == kScreenRows) return false;
    ++row;
    return true;
  }

  // Moves to the cell before the cursor: false (and no move) at column 1 of
  // row 1.
  bool back() {
    if (column > 1) {
      --column;
    } else if (row > 1) {
      column = kScreenColumns;
      --row;
    } else {
      return false;
    }
    return true;
  }
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_DOS_CURSOR_H_
