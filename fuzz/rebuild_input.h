// The input of the rebuild fuzz target: edit choices and the bytes of the
// three data files, packed into one byte string. The seed maker writes it,
// the target reads it.
//
// Layout: choices (9 bytes), shape (1), name records (2, low byte first),
// individual records (2), partial length (1), then the bytes of NAME2.DAT,
// INDIV2.DAT and MARR2.DAT one after the other; MARR2.DAT takes what is left.
//   shape bit 6: every slot of an undeleted record is taken modulo the number
//                of name records, so that the rebuild is reached more often
//                than the refusal of a pointer outside NAME2.DAT;
//   shape bit 7: bits 0, 1 and 2 end NAME2.DAT, INDIV2.DAT and MARR2.DAT
//                in a partial record of 1 + partial length % (size - 1) bytes.
// A file gets only as many whole records as the input still holds.
#ifndef TRESKAVINE_FUZZ_REBUILD_INPUT_H_
#define TRESKAVINE_FUZZ_REBUILD_INPUT_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paf/records.h"
#include "places/edit_context.h"
#include "storage/data_directory.h"

namespace treskavine::fuzz {

// Choices (9), shape (1), two record counts (2 + 2), partial length (1).
inline constexpr std::size_t kRebuildInputHeaderSize = 9 + 1 + 2 + 2 + 1;
inline constexpr std::uint8_t kShapeFoldSlots = 0x40;
inline constexpr std::uint8_t kShapePartialRecords = 0x80;

// The fields of EditChoices in the order of the input, each with the three
// values the edit menu can leave in it.
struct ChoiceField {
  char EditChoices::*field;
  std::array<char, 3> values;
};
inline constexpr std::array<ChoiceField, 9> kChoiceFields = {{
    {&EditChoices::countyEdit, {' ', '1', '2'}},
    {&EditChoices::stateEdit, {' ', '3', '4'}},
    {&EditChoices::usaEdit, {' ', '5', '6'}},
    {&EditChoices::countyLevelBirthDeath, {' ', '2', '3'}},
    {&EditChoices::countyLevelBurial, {' ', '2', '3'}},
    {&EditChoices::countyLevelChristening, {' ', '2', '3'}},
    {&EditChoices::stateLevelBirthDeath, {' ', '3', '4'}},
    {&EditChoices::stateLevelBurial, {' ', '3', '4'}},
    {&EditChoices::stateLevelChristening, {' ', '3', '4'}},
}};

// A byte that is one of the field's values stands for itself, so that seeds
// can be read; any other byte picks a value by its remainder.
inline char choiceOf(const ChoiceField& field, std::uint8_t byte) {
  for (char value : field.values) {
    if (static_cast<std::uint8_t>(value) == byte) return value;
  }
  return field.values[byte % field.values.size()];
}

struct RebuildInput {
  EditChoices choices;
  DataFiles files;
};

namespace detail {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - at_; }
  std::uint8_t byte() { return left() > 0 ? bytes_[at_++] : 0; }
  std::vector<std::uint8_t> take(std::size_t count) {
    if (count > left()) count = left();
    std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                                  bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return out;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// `records` whole records (fewer when the input ends), then the partial
// record when `partial` is above 0.
inline std::vector<std::uint8_t> takeFile(Reader& reader, std::size_t records,
                                          std::size_t recordSize, std::size_t partial) {
  const std::size_t whole = std::min(records, reader.left() / recordSize);
  std::vector<std::uint8_t> file = reader.take(whole * recordSize);
  const std::vector<std::uint8_t> tail = reader.take(partial);
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

inline void foldSlots(std::vector<std::uint8_t>& file, const RecordLayout& layout,
                      std::size_t nameCount) {
  if (nameCount == 0) return;
  const std::size_t count = file.size() / layout.recordSize;
  for (std::size_t n = 1; n < count; ++n) {
    const std::span<std::uint8_t> record(file.data() + n * layout.recordSize, layout.recordSize);
    if (isDeleted(layout, record)) continue;
    for (const SlotOffsets& offsets : layout.slots) {
      const NamePointer pointer = decodeNamePointer(record[offsets.low], record[offsets.high]);
      encodeLe16(record.data() + offsets.low, static_cast<NamePointer>(pointer % nameCount));
    }
  }
}

}  // namespace detail

inline RebuildInput decodeRebuildInput(std::span<const std::uint8_t> bytes) {
  detail::Reader reader(bytes);
  RebuildInput input;
  for (const ChoiceField& field : kChoiceFields) {
    input.choices.*field.field = choiceOf(field, reader.byte());
  }
  const std::uint8_t shape = reader.byte();
  const std::size_t nameRecords = decodeLe16(reader.byte(), reader.byte());
  const std::size_t individualRecords = decodeLe16(reader.byte(), reader.byte());
  const std::uint8_t partialLength = reader.byte();
  const auto partial = [&](int bit, std::size_t recordSize) -> std::size_t {
    if ((shape & kShapePartialRecords) == 0 || (shape & (1u << bit)) == 0) return 0;
    return 1 + partialLength % (recordSize - 1);
  };

  DataFiles& files = input.files;
  files.names = detail::takeFile(reader, nameRecords, kNameRecordSize, partial(0, kNameRecordSize));
  files.individuals = detail::takeFile(reader, individualRecords, kIndividualRecordSize,
                                       partial(1, kIndividualRecordSize));
  files.marriages = detail::takeFile(reader, reader.left() / kMarriageRecordSize,
                                     kMarriageRecordSize, partial(2, kMarriageRecordSize));
  if ((shape & kShapeFoldSlots) != 0) {
    const std::size_t nameCount = files.names.size() / kNameRecordSize;
    detail::foldSlots(files.individuals, kIndividualLayout, nameCount);
    detail::foldSlots(files.marriages, kMarriageLayout, nameCount);
  }
  return input;
}

// The input that decodes to exactly `choices` and `files`: at most 65535
// whole records of names and of individuals, and the partial records at the
// ends of the files all of one length modulo the record size less one (a
// partial record of 1 to 20 bytes, or one file's partial record, always
// qualifies). Returns nothing for files that cannot be written so.
inline std::optional<std::vector<std::uint8_t>> encodeRebuildInput(const EditChoices& choices,
                                                                   const DataFiles& files,
                                                                   std::uint8_t shape = 0) {
  const std::array<const std::vector<std::uint8_t>*, 3> all = {&files.names, &files.individuals,
                                                               &files.marriages};
  constexpr std::array<std::size_t, 3> kSizes = {kNameRecordSize, kIndividualRecordSize,
                                                 kMarriageRecordSize};
  std::optional<std::size_t> partialLength;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t tail = all[i]->size() % kSizes[i];
    if (tail == 0) continue;
    if (!partialLength) partialLength = tail - 1;
    if (1 + *partialLength % (kSizes[i] - 1) != tail) return std::nullopt;
    shape |= static_cast<std::uint8_t>(kShapePartialRecords | (1u << i));
  }
  if (partialLength && *partialLength > 0xFF) return std::nullopt;
  if (files.names.size() / kNameRecordSize > 0xFFFF ||
      files.individuals.size() / kIndividualRecordSize > 0xFFFF) {
    return std::nullopt;
  }

  std::vector<std::uint8_t> out;
  for (const ChoiceField& field : kChoiceFields) {
    out.push_back(static_cast<std::uint8_t>(choices.*field.field));
  }
  out.push_back(shape);
  std::array<std::uint8_t, 2> count{};
  encodeLe16(count.data(), static_cast<std::uint16_t>(files.names.size() / kNameRecordSize));
  out.insert(out.end(), count.begin(), count.end());
  encodeLe16(count.data(),
             static_cast<std::uint16_t>(files.individuals.size() / kIndividualRecordSize));
  out.insert(out.end(), count.begin(), count.end());
  out.push_back(static_cast<std::uint8_t>(partialLength.value_or(0)));
  for (const std::vector<std::uint8_t>* file : all)
    out.insert(out.end(), file->begin(), file->end());
  return out;
}

}  // namespace treskavine::fuzz

#endif  // TRESKAVINE_FUZZ_REBUILD_INPUT_H_
