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
  if (text.empty() || pattern.size() > text.size()) return 0;
  const std::size_t at = text.find(pattern);
  return at == std::string_view::npos ? 0 : at + 1;
}

bool containsText(std::string_view text, std::string_view pattern) {
  return findText(text, pattern) != 0;
}

Text copyText(std::string_view text, long index, long count) {
  if (index < 1) index = 1;
  if (count < 0 || static_cast<std::size_t>(index) > text.size()) return Text();
  const std::size_t start = static_cast<std::size_t>(index) - 1;
  return Text(text.substr(start, static_cast<std::size_t>(count)));
}

int compareText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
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
