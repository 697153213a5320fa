/*
 * Script calls queue items in a deque, and a read goes through take(), which stores a copy of the
 * screen before it removes an item, so a read that throws is recorded too. Output goes through
 * write(), which counts the call first and may then throw in place of drawing. Both paths hand a
 * Ctrl-Break to breakNow(). That method and the echo in readLine() draw on the grid directly, so
 * they do not raise the write count.
 */
#include "support/scripted_console.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <sstream>
#include <utility>

namespace treskavine::testing {

std::ostream& operator<<(std::ostream& out, const CursorPosition& position) {
  return out << "(column " << position.column << ", row " << position.row << ")";
}

ScreenGrid::ScreenGrid() { clear(); }

void ScreenGrid::clear() {
  // Rows are kept at full width at all times; write() indexes into them unchecked and depends on
  // it.
  rows_.fill(std::string(kScreenColumns, ' '));
  cursor_ = {1, 1};
}

void ScreenGrid::moveTo(int column, int row) {
  // Checked before the assignment, so a rejected move leaves the cursor where it was and inside
  // the grid.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) {
    std::ostringstream message;
    message << "moveTo outside the screen: " << CursorPosition{column, row};
    throw std::out_of_range(message.str());
  }
  cursor_ = {column, row};
}

void ScreenGrid::write(std::string_view text) {
  for (const char c : text) {
    rows_[cursor_.row - 1][cursor_.column - 1] = c;
    // Wrapping right after the last cell is filled keeps the column within the row, so the next
    // character always has a valid index.
    if (cursor_.column == kScreenColumns) {
      advanceRow();
    } else {
      ++cursor_.column;
    }
  }
}

void ScreenGrid::lineEnd() { advanceRow(); }

void ScreenGrid::advanceRow() {
  cursor_.column = 1;
  if (cursor_.row < kScreenRows) {
    ++cursor_.row;
    return;
  }
  // Moves the old top row to the end, where it is blanked. The cursor stays on the last row.
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  rows_.back() = std::string(kScreenColumns, ' ');
}

std::string ScreenGrid::row(int row) const {
  if (row < 1 || row > kScreenRows) throw std::out_of_range("row outside the screen");
  return rows_[row - 1];
}

std::string ScreenGrid::dump() const {
  std::ostringstream out;
  for (int r = 1; r <= kScreenRows; ++r) {
    const std::string& text = rows_[r - 1];
    const std::size_t end = text.find_last_not_of(' ');
    out << (r < 10 ? " " : "") << r << "|"
        << (end == std::string::npos ? "" : text.substr(0, end + 1)) << "\n";
  }
  out << "cursor " << cursor_ << "\n";
  return out.str();
}

ScriptedConsole& ScriptedConsole::key(int code) {
  script_.emplace_back(code);
  return *this;
}

ScriptedConsole& ScriptedConsole::keys(std::initializer_list<int> codes) {
  for (const int code : codes) key(code);
  return *this;
}

ScriptedConsole& ScriptedConsole::typeKeys(std::string_view text) {
  // The cast keeps bytes above 127 positive where char is signed: 0xE9 is queued as 233, not -23.
  for (const char c : text) key(static_cast<unsigned char>(c));
  return *this;
}

ScriptedConsole& ScriptedConsole::line(std::string text) {
  script_.emplace_back(std::move(text));
  return *this;
}

ScriptedConsole& ScriptedConsole::ctrlBreak() {
  script_.emplace_back(BreakItem{});
  return *this;
}

ScriptedConsole& ScriptedConsole::ctrlBreakAtWrite(std::size_t count) {
  breakAtWrite_ = count;
  return *this;
}

ScriptedConsole& ScriptedConsole::failAtWrite(std::size_t count, IoError error) {
  failAtWrite_ = count;
  writeError_ = error;
  return *this;
}

void ScriptedConsole::clearScreen() {
  ++clears_;
  screen_.clear();
}

void ScriptedConsole::moveTo(int column, int row) { screen_.moveTo(column, row); }

void ScriptedConsole::write(std::string_view text) {
  ++writes_;
  // Tested ahead of the failure, so a Ctrl-Break wins when both are set for the same call.
  if (breakAtWrite_ == writes_) breakNow();
  if (failAtWrite_ == writes_) throw writeError_;
  screen_.write(text);
}

void ScriptedConsole::lineEnd() { screen_.lineEnd(); }

void ScriptedConsole::breakNow() {
  // Drops the rest of the script, so a later read throws InputEnded unless more items are added.
  script_.clear();
  screen_.write("^C");
  screen_.lineEnd();
  throw BreakPressed{};
}

ScriptedConsole::Item ScriptedConsole::take(ScriptedRead::Kind kind, std::size_t capacity) {
  reads_.push_back({kind, capacity, screen_.cursor(), screen_});
  if (script_.empty()) throw InputEnded{};
  Item item = std::move(script_.front());
  // The item is gone before the caller checks its kind, so a mismatch uses it up.
  script_.pop_front();
  if (std::holds_alternative<BreakItem>(item)) breakNow();
  return item;
}

int ScriptedConsole::readKey() {
  Item item = take(ScriptedRead::Kind::kKey, 0);
  if (const int* code = std::get_if<int>(&item)) return *code;
  throw ScriptMismatch("the program read a key where the script has the line \"" +
                       std::get<std::string>(item) + "\"");
}

std::string ScriptedConsole::readLine(std::size_t capacity) {
  Item item = take(ScriptedRead::Kind::kLine, capacity);
  if (const int* code = std::get_if<int>(&item)) {
    throw ScriptMismatch("the program read a line where the script has the key " +
                         std::to_string(*code));
  }
  std::string typed = std::get<std::string>(std::move(item));
  // The first cut limits what is echoed, the later one only what is returned: with capacity 3,
  // "hello" is drawn whole and "hel" comes back.
  if (typed.size() > kLineInputLimit) typed.resize(kLineInputLimit);
  screen_.write(typed);
  screen_.lineEnd();
  if (typed.size() > capacity) typed.resize(capacity);
  return typed;
}

std::vector<ScriptedRead> ScriptedConsole::keyReads() const {
  std::vector<ScriptedRead> result;
  std::copy_if(reads_.begin(), reads_.end(), std::back_inserter(result),
               [](const ScriptedRead& r) { return r.kind == ScriptedRead::Kind::kKey; });
  return result;
}

std::vector<ScriptedRead> ScriptedConsole::lineReads() const {
  std::vector<ScriptedRead> result;
  std::copy_if(reads_.begin(), reads_.end(), std::back_inserter(result),
               [](const ScriptedRead& r) { return r.kind == ScriptedRead::Kind::kLine; });
  return result;
}

}  // namespace treskavine::testing
