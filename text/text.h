// Byte texts and the operations on them that the dialogue, the name files and
// the place edits share.
//
// A text is a sequence of single bytes with an explicit length; NUL is an
// ordinary character. Positions are counted from 1, as in every rule of the
// file formats. Texts are held in std::string, which keeps NUL bytes.
#ifndef TRESKAVINE_TEXT_TEXT_H_
#define TRESKAVINE_TEXT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace treskavine {

using Text = std::string;

// Capacity of an ordinary text variable, and the cut of a concatenation.
inline constexpr std::size_t kTextCapacity = 255;

// Keeps the first `capacity` characters of `value`; the rest is dropped
// without error.
Text assignText(std::string_view value, std::size_t capacity = kTextCapacity);

// `a` followed by `b`, cut to kTextCapacity characters.
Text concatText(std::string_view a, std::string_view b);

// Position (from 1) where the first occurrence of `pattern` begins; 0 when it
// does not occur, is longer than `text`, or `text` is empty. An empty pattern
// in a non-empty text gives 1. Exact, byte for byte.
std::size_t findText(std::string_view text, std::string_view pattern);

// Whether `pattern` occurs in `text` (findText(text, pattern) != 0).
bool containsText(std::string_view text, std::string_view pattern);

// Upper-casing changes only a to z; every other byte, 128 to 255 included, is
// left as it is. Nothing is ever lower-cased.
constexpr char upperCaseChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
Text upperCased(std::string_view text);

// Eight characters side by side, character i in bits 8i to 8i + 7 whatever
// the machine's byte order, so that a test or a change of all eight at once
// means the same everywhere.
inline std::uint64_t eightCharsAt(const char* chars) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    word |= std::uint64_t{static_cast<unsigned char>(chars[i])} << (8 * i);
  }
  return word;
}
inline void putEightChars(char* chars, std::uint64_t word) {
  for (std::size_t i = 0; i < 8; ++i) chars[i] = static_cast<char>(word >> (8 * i) & 0xFFu);
}

// Decimal digits without leading zeros or blanks, '-' before a negative value.
Text numberText(long long value);

// Blanks before `text` to fill `width` columns; a longer text is kept whole.
Text rightAligned(std::string_view text, std::size_t width);

}  // namespace treskavine

#endif  // TRESKAVINE_TEXT_TEXT_H_
