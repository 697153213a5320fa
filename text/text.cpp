/*
 * Cuts, joins, searches and pads byte strings by their explicit lengths, with concatText cutting
 * through assignText and containsText relying on the 1-based result of findText.
 */
#include "text/text.h"

#include <algorithm>

namespace treskavine {

Text assignText(std::string_view value, std::size_t capacity) {
  return Text(value.substr(0, std::min(value.size(), capacity)));
}

Text concatText(std::string_view a, std::string_view b) {
  Text joined(a);
  joined.append(b);
  return assignText(joined);
}

std::size_t findText(std::string_view text, std::string_view pattern) {
  // Without the first test an empty pattern in an empty text would be found at index 0 and
  // reported as 1.
  if (text.empty() || pattern.size() > text.size()) return 0;
  const std::size_t at = text.find(pattern);
  // "BC" in "ABC" is found at index 1 and returned as 2, which leaves 0 free for no match.
  return at == std::string_view::npos ? 0 : at + 1;
}

bool containsText(std::string_view text, std::string_view pattern) {
  return findText(text, pattern) != 0;
}

Text upperCased(std::string_view text) {
  Text result(text);
  for (char& c : result) c = upperCaseChar(c);
  return result;
}

Text numberText(long long value) { return std::to_string(value); }

Text rightAligned(std::string_view text, std::size_t width) {
  if (text.size() >= width) return Text(text);
  return Text(width - text.size(), ' ') + Text(text);
}

}  // namespace treskavine
