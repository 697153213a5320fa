#include "paf/name_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text/text.h"

namespace treskavine {

namespace {

// The trailing-blank rule on the first `length` characters of `name`: from
// the last down, a blank becomes NUL, and the scan goes on past NULs and
// control characters until the first character above 32.
void endBlanksAsNul(char* name, std::size_t length) {
  for (std::size_t i = length; i-- > 0;) {
    if (name[i] == ' ') name[i] = '\0';
    if (static_cast<unsigned char>(name[i]) > 32) break;
  }
}

std::uint8_t keyByte(std::uint8_t c) {
  return static_cast<std::uint8_t>(upperCaseChar(static_cast<char>(c)));
}

std::uint64_t bigEndian64(const char* bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

// upperCaseChar on each of the eight bytes of `bytes` at once. A byte below
// 128 is a to z when its value plus 128 - 'a' reaches 128 and its value plus
// 128 - 'z' - 1 does not: each sum stays within its byte, and its top bit
// tells. Those bytes lose 'a' - 'A', the top bit shifted down to 32.
std::uint64_t upperCased8(std::uint64_t bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTopBits = 0x80 * kOnes;
  static_assert('a' - 'A' == 0x80 >> 2);
  const std::uint64_t low7 = bytes & ~kTopBits;
  const std::uint64_t fromA = low7 + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = fromA & ~pastZ & ~bytes & kTopBits;
  return bytes - (lower >> 2);
}

}  // namespace

NameRecord placeholderNameFileHeader() {
  NameRecord header;
  header.fill(' ');
  header[kHeaderCountFirst] = kHeaderPlaceholderMark;  // the byte value 2, not the digit
  header[kHeaderZeroOffset] = '0';
  return header;
}

NameRecord finalNameFileHeader(std::size_t recordCount) {
  NameRecord header;
  header.fill(' ');
  const std::string digits = std::to_string(recordCount - 1);
  std::memcpy(header.data() + kHeaderCountFirst, digits.data(), digits.size());
  header[kHeaderZeroOffset] = '0';
  return header;
}

bool isPlaceholderNameFileHeader(std::span<const std::uint8_t> header) {
  return header[kHeaderCountFirst] == kHeaderPlaceholderMark;
}

std::optional<std::uint64_t> countOfFinalNameFileHeader(std::span<const std::uint8_t> header) {
  std::uint64_t count = 0;
  std::size_t i = kHeaderCountFirst;
  while (i <= kHeaderCountLast && header[i] >= '0' && header[i] <= '9') {
    count = count * 10 + (header[i++] - '0');
  }
  if (i == kHeaderCountFirst) return std::nullopt;
  const NameRecord expected = finalNameFileHeader(count + 1);
  if (!std::equal(expected.begin(), expected.end(), header.begin(), header.end())) {
    return std::nullopt;
  }
  return count;
}

NameKey keyOfNameBytes(std::span<const std::uint8_t> nameBytes) {
  NameKey key{};
  for (std::size_t i = 0; i < kNameFieldLength; ++i) key[i] = keyByte(nameBytes[i]);
  return key;
}

NameKey keyOfStoredName(const NameText& name) {
  const StoredName stored = storedNameOf(name);
  NameKey key{};  // position 17 stays NUL
  for (std::size_t i = 0; i < kStoredNameLength; ++i) {
    key[i] = keyByte(static_cast<std::uint8_t>(stored[i]));
  }
  return key;
}

StoredKey storedKeyOf(const StoredName& stored) {
  return {upperCased8(bigEndian64(stored.data())), upperCased8(bigEndian64(stored.data() + 8))};
}

NameText nameTextOf(std::span<const std::uint8_t> nameRecord) {
  NameText text(kNameTextLength, '\0');
  for (std::size_t i = 0; i < kNameTextLength; ++i) {
    text[i] = static_cast<char>(nameRecord[kNameOffset + i]);
  }
  endBlanksAsNul(text.data(), kNameTextLength);
  return text;
}

StoredName storedNameOf(const NameText& name) {
  StoredName stored{};
  const std::size_t n = std::min(name.size(), kStoredNameLength);
  std::copy_n(name.begin(), n, stored.begin());
  endBlanksAsNul(stored.data(), n);
  return stored;
}

namespace {

constexpr std::size_t kReachedRecords = std::size_t{kMaxNamePointer} + 1;

std::span<const std::uint8_t> recordsBeyondReach(std::span<const std::uint8_t> bytes) {
  const std::size_t reached = kReachedRecords * kNameRecordSize;
  return bytes.size() > reached ? bytes.subspan(reached) : std::span<const std::uint8_t>();
}

}  // namespace

OldNameFile::OldNameFile(std::span<const std::uint8_t> bytes) {
  decodeNames(bytes);
  beyond_ = recordsBeyondReach(bytes);
}

OldNameFile::OldNameFile(std::vector<std::uint8_t>&& bytes) {
  if (decodeNames(bytes)) {
    held_ = std::move(bytes);
    beyond_ = recordsBeyondReach(held_);
  } else {
    std::vector<std::uint8_t>().swap(bytes);
  }
}

bool OldNameFile::decodeNames(std::span<const std::uint8_t> bytes) {
  recordCount_ = bytes.size() / kNameRecordSize;
  const std::size_t count = std::min(recordCount_, kReachedRecords);
  texts_.stored.resize(count);
  texts_.cutShort.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // nameTextOf, then storedNameOf of its first 16: on a name without a
    // 17th character the second scan finds nothing more to change, so its
    // stored characters and a NUL are all of it.
    OldNameTexts::CutName whole{static_cast<NamePointer>(i), {}};
    char* name = whole.text.data();
    std::memcpy(name, bytes.data() + i * kNameRecordSize + kNameOffset, kNameTextLength);
    endBlanksAsNul(name, kNameTextLength);
    StoredName& stored = texts_.stored[i];
    std::memcpy(stored.data(), name, kStoredNameLength);
    endBlanksAsNul(stored.data(), kStoredNameLength);
    const bool cut = name[kNameTextLength - 1] != '\0';
    texts_.cutShort[i] = cut;
    if (cut) texts_.cutNames.push_back(whole);
  }
  return recordCount_ > kReachedRecords;
}

NameText OldNameFile::fullNameText(std::size_t record) const {
  if (record >= kReachedRecords) {
    return nameTextOf(
        beyond_.subspan((record - kReachedRecords) * kNameRecordSize, kNameRecordSize));
  }
  const auto pointer = static_cast<NamePointer>(record);
  if (!texts_.cutShort[pointer]) return readNameText(pointer);
  const auto cut = std::lower_bound(
      texts_.cutNames.begin(), texts_.cutNames.end(), pointer,
      [](const OldNameTexts::CutName& name, NamePointer p) { return name.record < p; });
  return NameText(cut->text.begin(), cut->text.end());
}

OldNameTexts OldNameFile::takeTexts() && {
  OldNameTexts texts = std::move(texts_);
  const std::size_t beyond = beyond_.size() / kNameRecordSize;
  texts.beyond.resize(beyond);
  for (std::size_t i = 0; i < beyond; ++i) {
    const NameText name = nameTextOf(beyond_.subspan(i * kNameRecordSize, kNameRecordSize));
    std::copy_n(name.begin(), kNameTextLength, texts.beyond[i].begin());
  }
  *this = OldNameFile(std::span<const std::uint8_t>());
  return texts;
}

}  // namespace treskavine
