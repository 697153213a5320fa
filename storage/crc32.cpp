#include "storage/crc32.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TRESKAVINE_CRC32_CLMUL 1
#endif

namespace treskavine {

namespace {

// The reflected polynomial 0x04C11DB7.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// Slicing by eight: table k gives the CRC of a byte followed by k zero
// bytes, so eight bytes are folded in with one lookup each.
constexpr std::array<std::array<std::uint32_t, 256>, 8> makeTables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
    tables[0][n] = c;
  }
  for (std::uint32_t n = 0; n < 256; ++n) {
    for (std::size_t k = 1; k < 8; ++k) {
      const std::uint32_t previous = tables[k - 1][n];
      tables[k][n] = tables[0][previous & 0xFFu] ^ (previous >> 8);
    }
  }
  return tables;
}

constexpr std::array<std::array<std::uint32_t, 256>, 8> kTables = makeTables();

// The running register (inverted at the start and at the end by the
// callers) over `n` bytes from `p`.
std::uint32_t tableRegister(std::uint32_t c, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low =
        c ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    c = kTables[7][low & 0xFFu] ^ kTables[6][(low >> 8) & 0xFFu] ^ kTables[5][(low >> 16) & 0xFFu] ^
        kTables[4][low >> 24] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^
        kTables[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = kTables[0][(c ^ *p) & 0xFFu] ^ (c >> 8);
  return c;
}

// Below this many bytes the tables are as quick as setting up the folds.
constexpr std::size_t kFoldBlock = 64;

#ifdef TRESKAVINE_CRC32_CLMUL

// The running register over `n` bytes from `p`, n a multiple of 16 and at
// least 64: four 128-bit lanes are folded forward by 512 bits at a time,
// then into one lane, which is folded to 64 bits and reduced to 32 by
// Barrett's method. The constants are powers of x modulo the polynomial,
// bit-reflected: x^(4*128+32) and x^(4*128-32), x^(128+32) and x^(128-32),
// x^64, the polynomial itself (with its x^32) and the quotient x^64 / P.
#define TRESKAVINE_CLMUL_TARGET __attribute__((target("pclmul,sse4.1")))

TRESKAVINE_CLMUL_TARGET inline __m128i load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// `lane` moved forward by the distance `by` names, added to `next`.
TRESKAVINE_CLMUL_TARGET inline __m128i fold(__m128i lane, __m128i by, __m128i next) {
  const __m128i low = _mm_clmulepi64_si128(lane, by, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, by, 0x11);
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

TRESKAVINE_CLMUL_TARGET std::uint32_t multiplyRegister(std::uint32_t c, const std::uint8_t* p,
                                                       std::size_t n) {
  const __m128i by512 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i by128 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i by64 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);

  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; n -= 64, p += 64) {
    x1 = fold(x1, by512, load(p));
    x2 = fold(x2, by512, load(p + 16));
    x3 = fold(x3, by512, load(p + 32));
    x4 = fold(x4, by512, load(p + 48));
  }
  x1 = fold(x1, by128, x2);
  x1 = fold(x1, by128, x3);
  x1 = fold(x1, by128, x4);
  for (; n >= 16; n -= 16, p += 16) x1 = fold(x1, by128, load(p));

  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by128, 0x10));
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 4),
                     _mm_clmulepi64_si128(_mm_and_si128(x1, low32), by64, 0x00));
  // Barrett: 64 bits to 32.
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool processorMultiplies() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#else

std::uint32_t multiplyRegister(std::uint32_t c, const std::uint8_t*, std::size_t) { return c; }
bool processorMultiplies() { return false; }

#endif

}  // namespace

std::uint32_t crc32ByTables(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return ~tableRegister(~crc, bytes.data(), bytes.size());
}

bool crc32CanMultiply() {
  static const bool multiplies = processorMultiplies();
  return multiplies;
}

std::uint32_t crc32ByMultiplying(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  std::uint32_t c = ~crc;
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  if (n >= kFoldBlock) {
    const std::size_t folded = n & ~std::size_t{15};
    c = multiplyRegister(c, p, folded);
    p += folded;
    n -= folded;
  }
  return ~tableRegister(c, p, n);
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return crc32CanMultiply() ? crc32ByMultiplying(bytes, crc) : crc32ByTables(bytes, crc);
}

std::uint32_t crc32(std::string_view text, std::uint32_t crc) {
  return crc32(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()),
                                             text.size()),
               crc);
}

}  // namespace treskavine
