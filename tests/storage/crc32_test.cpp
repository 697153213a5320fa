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

// Every method the program may use on this processor: the tables always,
// carry-less multiplication where the processor has it.
struct Method {
  const char* name;
  std::uint32_t (*crc)(std::span<const std::uint8_t>, std::uint32_t);
};
std::vector<Method> methodsOfThisProcessor() {
  std::vector<Method> methods = {{"tables", crc32ByTables}};
  if (crc32CanMultiply()) methods.push_back({"multiplying", crc32ByMultiplying});
  return methods;
}

std::vector<std::uint8_t> noise(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

TEST(Crc32, EveryMethodEqualsTheBitwiseDefinitionAtEveryLengthAndAlignment) {
  // Lengths past four blocks of 64 and every start within 16 bytes, so that
  // the folds, the 16-byte steps and the tail each meet every remainder.
  const std::vector<std::uint8_t> pool = noise(16 + 400);
  for (const Method& method : methodsOfThisProcessor()) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      for (std::size_t length = 0; length <= 400; ++length) {
        const std::vector<std::uint8_t> bytes(pool.begin() + offset,
                                              pool.begin() + offset + length);
        const std::span<const std::uint8_t> inPlace(pool.data() + offset, length);
        ASSERT_EQ(method.crc(inPlace, 0), bitwiseCrc32(bytes))
            << method.name << ", offset " << offset << ", length " << length;
      }
    }
  }
}

TEST(Crc32, EveryMethodContinuesOverPiecesOfAnySize) {
  const std::vector<std::uint8_t> bytes = noise(1 << 20);
  const std::uint32_t whole = bitwiseCrc32(bytes);
  EXPECT_EQ(crc32(bytes), whole);
  for (const Method& method : methodsOfThisProcessor()) {
    EXPECT_EQ(method.crc(bytes, 0), whole) << method.name;
    for (const std::size_t cut : {1u, 63u, 64u, 65u, 4096u, 1000003u}) {
      const std::span<const std::uint8_t> all(bytes);
      EXPECT_EQ(method.crc(all.subspan(cut), method.crc(all.first(cut), 0)), whole)
          << method.name << ", cut at " << cut;
    }
  }
}

TEST(Crc32, TheMethodsAgreeOnZerosAndOnes) {
  // All-zero and all-one blocks hold the lanes at the polynomial's fixed
  // points, where a wrong fold constant would still cancel out elsewhere.
  for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    for (const std::size_t length : {64u, 128u, 1000u, 65536u}) {
      const std::vector<std::uint8_t> bytes(length, fill);
      for (const Method& method : methodsOfThisProcessor()) {
        EXPECT_EQ(method.crc(bytes, 0), bitwiseCrc32(bytes))
            << method.name << ", " << length << " bytes of " << int{fill};
      }
    }
  }
}

}  // namespace
}  // namespace treskavine
