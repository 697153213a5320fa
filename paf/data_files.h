// The three data files of a PAF data directory as a run holds them, read
// whole, and the rule that each is a run of whole records.
#ifndef TRESKAVINE_PAF_DATA_FILES_H_
#define TRESKAVINE_PAF_DATA_FILES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace treskavine {

struct DataFiles {
  std::vector<std::uint8_t> names;        // NAME2.DAT
  std::vector<std::uint8_t> individuals;  // INDIV2.DAT
  std::vector<std::uint8_t> marriages;    // MARR2.DAT
};

// The bytes of the partial record that a file of `fileSize` bytes ends in; 0
// when it holds whole records only. REQUIRES: recordSize > 0.
constexpr std::uint64_t partialRecordBytes(std::uint64_t fileSize, std::size_t recordSize) {
  return fileSize % recordSize;
}

}  // namespace treskavine

#endif  // TRESKAVINE_PAF_DATA_FILES_H_
