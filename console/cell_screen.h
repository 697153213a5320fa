// The 80 x 25 text screen as cells, for a console that draws it by cells
// (the Windows console API) rather than as a byte stream: each write changes
// the cells and the cursor here, and the console copies the rows that
// changed to the real screen at once, so that a screen appears whole.
//
// The cursor moves by the rules of dos_cursor.h, as in EscapeOutput
// (escape_output.h), so that both consoles show the same screen for the same
// calls: a character
// written in column 80 moves the cursor to column 1 of the next row, a line
// end or wrap on row 25 scrolls the screen up one row, a position outside
// the screen is ignored, a control character shows as '?', and the bytes of
// a UTF-8 character fill one cell (one that is not UTF-8, or lies beyond the
// 16-bit range, shows as U+FFFD).
#ifndef TRESKAVINE_CONSOLE_CELL_SCREEN_H_
#define TRESKAVINE_CONSOLE_CELL_SCREEN_H_

#include <array>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/dos_cursor.h"

namespace treskavine {

class CellScreen {
 public:
  // A blank screen, the cursor at column 1 of row 1, every row changed.
  CellScreen();

  void clear();
  void moveTo(int column, int row);
  void write(std::string_view text);
  void lineEnd();
  // Blanks the cell before the cursor and leaves the cursor on it, going
  // back over the start of a row to column 80 of the row above.
  void eraseBack();

  int column() const { return cursor_.column; }
  int row() const { return cursor_.row; }
  // The 80 cells of `row` (1 to 25), UTF-16 units.
  std::u16string_view rowCells(int row) const;
  // Sets what `row` shows without marking it changed: the screen as the
  // console held it before the program began. Cells past 80 are dropped,
  // missing ones are blank.
  void loadRow(int row, std::u16string_view cells);

  bool rowChanged(int row) const { return changed_[static_cast<std::size_t>(row - 1)]; }
  void markUnchanged() { changed_.fill(false); }

 private:
  char16_t& cell(int column, int row);
  void nextRow();
  // The cell of a UTF-8 character from all its bytes.
  static char16_t decoded(std::string_view bytes);

  std::array<char16_t, kScreenColumns * kScreenRows> cells_;
  std::array<bool, kScreenRows> changed_;
  DosCursor cursor_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_CELL_SCREEN_H_
