/*
 * Pins down the edge cases of the text helpers: positions counted from 1 with 0 for not found, and
 * where texts are cut or padded.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace treskavine {
namespace {

using namespace std::string_literals;

TEST(Text, FindFollowsTheFixedRules) {
  static const struct {
    std::string text, pattern;
    std::size_t position;
  } cases[] = {
      {"ALABAMA", "AL", 1},
      {"ALABAMA", "BAMA", 4},
      {"ALABAMA", "X", 0},
      {"AB", "ABC", 0},
      {"", "", 0},
      {"", "A", 0},
      {"ABC", "", 1},
      {"A\0B"s, "\0"s, 2},
      {"AB\xC4"s, "\xC4"s, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findText(c.text, c.pattern), c.position) << c.text << " / " << c.pattern;
  }
}

TEST(Text, UpperCasingTouchesOnlyAToZ) {
  // The brace and the backquote are the neighbours of z and a, so a range off by one would show.
  // The s suffix keeps the final zero byte in the string.
  EXPECT_EQ(upperCased("abz{`AZ\x84\xE4\0"s), "ABZ{`AZ\x84\xE4\0"s);
}

TEST(Text, AssignmentAndConcatenationCut) {
  EXPECT_EQ(assignText("ABCDEFGHIJKLMNOPQRS", 17), "ABCDEFGHIJKLMNOPQ");
  // 300 characters are cut to 255.
  EXPECT_EQ(concatText(std::string(200, 'a'), std::string(100, 'b')).size(), 255u);
}

TEST(Text, NumbersAndRightAlignedFields) {
  EXPECT_EQ(numberText(0), "0");
  EXPECT_EQ(numberText(-42), "-42");
  EXPECT_EQ(rightAligned("0", 4), "   0");
  EXPECT_EQ(rightAligned("380", 4), " 380");
  // A text wider than the field is kept whole.
  EXPECT_EQ(rightAligned("12345", 4), "12345");
  EXPECT_EQ(rightAligned("FINISHED", 38), std::string(30, ' ') + "FINISHED");
}

}  // namespace
}  // namespace treskavine
