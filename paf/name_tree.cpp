#include "paf/name_tree.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace treskavine {

namespace {

NameText seededName(const char* text) {
  NameText name(kNameTextLength, '\0');
  std::memcpy(name.data(), text, std::strlen(text));
  return name;
}

}  // namespace

namespace {

// Entries of the hash table: a power of two, twice the records of a file.
constexpr std::size_t kTableSize = std::size_t{2} << 16;
static_assert(kTableSize >= 2 * (std::size_t{kMaxNamePointer} + 1));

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

std::size_t NameTree::hashOf(const Key& key) {
  std::uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^
                    (key.low + 0x632BE59BD9B4E019ull + (key.high << 6) + (key.high >> 2));
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<std::size_t>(h ^ (h >> 32));
}

NameTree::Key NameTree::keyOf(const StoredName& stored) {
  return {upperCased8(bigEndian64(stored.data())), upperCased8(bigEndian64(stored.data() + 8))};
}

NameTree::NameTree(bool seedsUsa) : table_(kTableSize, 0) {
  // Room for the most records a file holds: only the pages written are ever
  // touched, and no record is copied as the file grows.
  bytes_.reserve((std::size_t{kMaxNamePointer} + 1) * kNameRecordSize);
  keys_.reserve(std::size_t{kMaxNamePointer} + 1);
  const NameRecord header = placeholderNameFileHeader();
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  keys_.emplace_back();
  findOrInsertName(seededName("NAME"));
  if (seedsUsa) findOrInsertName(seededName("USA"));
}

NamePointer NameTree::append(const StoredName& stored, const Key& key) {
  const auto number = static_cast<NamePointer>(recordCount());
  const std::size_t at = bytes_.size();
  bytes_.resize(at + kNameRecordSize, 0);
  std::memcpy(bytes_.data() + at + kNameOffset, stored.data(), stored.size());
  keys_.push_back(key);
  return number;
}

void NameTree::setLink(NamePointer record, std::size_t linkOffset, NamePointer target) {
  encodeLe16(bytes_.data() + record * kNameRecordSize + linkOffset, target);
}

NamePointer NameTree::findOrInsertStoredName(const StoredName& stored) {
  const Key key = keyOf(stored);
  std::size_t at = hashOf(key) & (kTableSize - 1);
  for (; table_[at] != 0; at = (at + 1) & (kTableSize - 1)) {
    if (keys_[table_[at]] == key) return table_[at];
  }
  if (recordCount() > kMaxNamePointer) throw NameFileFull{};
  const NamePointer number = append(stored, key);
  table_[at] = number;
  return number;
}

void NameTree::finish() {
  // The keys with their record numbers, sorted by key: no two are equal.
  // They are first put in order of their first two bytes (a counting sort),
  // then each run of keys that share those is sorted alone.
  struct Entry {
    Key key;
    NamePointer record;
  };
  constexpr int kShift = 48;  // the first two bytes of Key::high
  constexpr std::size_t kBuckets = std::size_t{1} << 16;
  std::vector<std::uint32_t> ends(kBuckets, 0);
  for (std::size_t n = 1; n < keys_.size(); ++n) ++ends[keys_[n].high >> kShift];
  std::uint32_t sum = 0;
  for (std::uint32_t& end : ends) end = std::exchange(sum, sum + end);  // now each bucket's start
  std::vector<Entry> entries(keys_.size() - 1);
  for (std::size_t n = 1; n < keys_.size(); ++n) {
    entries[ends[keys_[n].high >> kShift]++] = {keys_[n], static_cast<NamePointer>(n)};
  }
  std::uint32_t begin = 0;
  for (const std::uint32_t end : ends) {
    if (end - begin > 1) {
      std::sort(entries.begin() + begin, entries.begin() + end,
                [](const Entry& a, const Entry& b) { return a.key < b.key; });
    }
    begin = end;
  }

  // In key order, each record's lessLink is the last record taken off the
  // stack for it (the earliest of those after it on its left), and it is the
  // greaterLink of the record left on top (the nearest earlier one on its
  // left). Record 1, the earliest, stays at the bottom: the root.
  std::vector<NamePointer> open;
  for (const Entry& entry : entries) {
    const NamePointer record = entry.record;
    NamePointer less = 0;
    while (!open.empty() && open.back() > record) {
      less = open.back();
      open.pop_back();
    }
    setLink(record, kLessLinkOffset, less);
    setLink(record, kGreaterLinkOffset, 0);
    if (!open.empty()) setLink(open.back(), kGreaterLinkOffset, record);
    open.push_back(record);
  }
  const NameRecord header = finalNameFileHeader(recordCount());
  std::memcpy(bytes_.data(), header.data(), header.size());
}

}  // namespace treskavine
