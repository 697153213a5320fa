#include "storage/crc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace treskavine {
namespace {

TEST(Crc32, MatchesTheStandardCheckValues) {
  static const struct {
    const char* text;
    std::uint32_t crc;
  } cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const auto& c : cases) EXPECT_EQ(crc32(c.text), c.crc) << '"' << c.text << '"';
}

TEST(Crc32, ContinuesOverPiecesAsOverTheWhole) {
  EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
  const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x80, 0x7F};
  EXPECT_EQ(crc32(std::span(bytes).subspan(2), crc32(std::span(bytes).first(2))), crc32(bytes));
}

}  // namespace
}  // namespace treskavine

namespace treskavine {
namespace {

// The checksum one bit at a time, as the polynomial defines it.
std::uint32_t bitwiseCrc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t b : bytes) {
    c ^= b;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return ~c;
}

TEST(Crc32, EightBytesAtATimeEqualsTheBitwiseDefinition) {
  std::vector<std::uint8_t> bytes;
  std::uint32_t state = 12345;
  for (std::size_t length = 0; length < 80; ++length) {
    EXPECT_EQ(crc32(bytes), bitwiseCrc32(bytes)) << "length " << length;
    state = state * 1103515245u + 12345u;
    bytes.push_back(static_cast<std::uint8_t>(state >> 16));
  }
}

}  // namespace
}  // namespace treskavine
