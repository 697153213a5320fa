#include "console/line_editor.h"

#include "console/console.h"

namespace treskavine {

namespace {

constexpr int kBackspace = 8;
constexpr int kDelete = 127;  // what most terminals send for Backspace
constexpr int kEscape = 27;
constexpr int kLineFeed = 10;
constexpr int kCarriageReturn = 13;

bool isContinuation(int code) { return code >= 0x80 && code <= 0xBF; }

// The bytes of the UTF-8 character that `code` begins (1 for a byte that
// begins none).
std::size_t characterLength(int code) {
  if (code >= 0xC2 && code <= 0xDF) return 2;
  if (code >= 0xE0 && code <= 0xEF) return 3;
  if (code >= 0xF0 && code <= 0xF4) return 4;
  return 1;
}

std::size_t characterCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += isContinuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return count;
}

}  // namespace

LineEditor::Step LineEditor::take(int code) {
  if (continuationsDue_ > 0) {
    if (isContinuation(code)) {
      --continuationsDue_;
      if (droppingCharacter_) return {Edit::kIgnored, 0};
      text_ += static_cast<char>(code);
      return {Edit::kAdded, 0};
    }
    // A broken character: keep what came of it and take this key afresh.
    continuationsDue_ = 0;
  }
  switch (code) {
    case kCarriageReturn:
    case kLineFeed:
      return {Edit::kEnded, 0};
    case kBackspace:
    case kDelete: {
      if (text_.empty()) return {Edit::kIgnored, 0};
      std::size_t start = text_.size() - 1;
      while (start > 0 && isContinuation(static_cast<unsigned char>(text_[start]))) --start;
      text_.erase(start);
      return {Edit::kErased, 1};
    }
    case kEscape: {
      if (text_.empty()) return {Edit::kIgnored, 0};
      const std::size_t cells = characterCount(text_);
      text_.clear();
      return {Edit::kErased, cells};
    }
    default:
      break;
  }
  // Control characters, and a UTF-8 continuation byte with nothing before it.
  if (code < 0x20 || isContinuation(code)) return {Edit::kIgnored, 0};
  const std::size_t length = characterLength(code);
  continuationsDue_ = length - 1;
  droppingCharacter_ = text_.size() + length > kLineInputLimit;
  if (droppingCharacter_) return {Edit::kIgnored, 0};
  text_ += static_cast<char>(code);
  return {Edit::kAdded, 0};
}

}  // namespace treskavine
