/*
 * Keeps a text screen in memory as one array of UTF-16 units, row after row, with a changed flag
 * for each row. Writing fills cells at the cursor and sets the flags, and a scroll sets them all.
 * A drawer reads the flagged rows through rowCells and then calls markUnchanged.
 */
#include "console/cell_screen.h"

#include <algorithm>

namespace treskavine {

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kReplacement = 0xFFFD;

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool isUtf8Continuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

}  // namespace

CellScreen::CellScreen() {
  cells_.fill(kBlank);
  changed_.fill(true);
}

// Positions count from 1 and are not checked here: column 80 of row 25 is index 24 * 80 + 79 =
// 1999, the last cell.
char16_t& CellScreen::cell(int column, int row) {
  return cells_[static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1))];
}

std::u16string_view CellScreen::rowCells(int row) const {
  return std::u16string_view(cells_.data() + (row - 1) * kScreenColumns, kScreenColumns);
}

void CellScreen::loadRow(int row, std::u16string_view cells) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const auto index = static_cast<std::size_t>(column - 1);
    cell(column, row) = index < cells.size() ? cells[index] : kBlank;
  }
}

void CellScreen::clear() {
  cells_.fill(kBlank);
  changed_.fill(true);
  cursor_.home();
}

void CellScreen::moveTo(int column, int row) { cursor_.moveTo(column, row); }

void CellScreen::write(std::string_view text) {
  // A wrap waits until the next character or the end of the text, because the character in column
  // 80 may still have continuation bytes to come.
  bool wrapDue = false;
  // The character being written: its bytes so far and its cell.
  std::string bytes;
  char16_t* target = nullptr;
  auto finish = [&] {
    if (target != nullptr) *target = decoded(bytes);
    target = nullptr;
    bytes.clear();
  };
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (isUtf8Continuation(c)) {
      // Takes no cell; one with no character begun is dropped.
      if (target != nullptr) bytes += byte;
      continue;
    }
    // Has to come before nextRow: a scroll moves the cells up, and `target` would then point into
    // the new blank row.
    finish();
    if (wrapDue) {
      nextRow();
      wrapDue = false;
    }
    char16_t& here = cell(cursor_.column, cursor_.row);
    changed_[static_cast<std::size_t>(cursor_.row - 1)] = true;
    if (isControl(c)) {
      here = u'?';
    } else if (c < 0x80) {
      here = c;
    } else {
      bytes += byte;
      target = &here;
    }
    wrapDue = cursor_.advance();
  }
  finish();
  if (wrapDue) nextRow();
}

void CellScreen::lineEnd() { nextRow(); }

void CellScreen::nextRow() {
  // The cursor moves down while there is a row below; otherwise the cells move up instead. Copying
  // forward is right for this overlap, as the destination lies before the source.
  if (cursor_.nextRow()) return;
  std::copy(cells_.begin() + kScreenColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kScreenColumns, cells_.end(), kBlank);
  changed_.fill(true);
}

void CellScreen::eraseBack() {
  if (!cursor_.back()) return;
  cell(cursor_.column, cursor_.row) = kBlank;
  changed_[static_cast<std::size_t>(cursor_.row - 1)] = true;
}

// `bytes` is never empty, since write sets a target only after storing the lead byte. For E2 82 AC
// the value goes from 0x2 to 0x82 to 0x20AC.
char16_t CellScreen::decoded(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t value = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else {
    // A four-byte character lies beyond the 16-bit range; other leads begin
    // no character.
    return kReplacement;
  }
  // Catches both a character cut short and one with too many continuation bytes, which write
  // collects without a limit.
  if (bytes.size() != length) return kReplacement;
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((length == 3 && value < 0x800) || (value >= 0xD800 && value <= 0xDFFF)) {
    return kReplacement;
  }
  return static_cast<char16_t>(value);
}

}  // namespace treskavine
