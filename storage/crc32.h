// CRC-32 (the IEEE polynomial of zip and PNG) over byte ranges: the journal
// of a commit names every file it installs or keeps by size and checksum, so
// that recovery never takes a stray file for one of its own.
//
// Two methods give the same checksum: folding 64 bytes at a time by
// carry-less multiplication, where the processor has it (found out once, at
// run time), and slicing by eight through tables everywhere else and for
// the ends of a range that do not fill a block.
#ifndef TRESKAVINE_STORAGE_CRC32_H_
#define TRESKAVINE_STORAGE_CRC32_H_

#include <cstdint>
#include <span>
#include <string_view>

namespace treskavine {

// Continues `crc` (0 to begin) over `bytes`: crc32(b, crc32(a)) equals the
// checksum of a followed by b.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t crc32(std::string_view text, std::uint32_t crc = 0);

// The two methods on their own, for the tests that hold them to each other.
std::uint32_t crc32ByTables(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
// Whether this processor multiplies without carries; crc32ByMultiplying
// must not be called when it does not.
bool crc32CanMultiply();
std::uint32_t crc32ByMultiplying(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_CRC32_H_
