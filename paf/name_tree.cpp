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
constexpr std::uint32_t kRecordBits = 0xFFFF;
static_assert(kMaxNamePointer == kRecordBits);

}  // namespace

std::uint64_t NameTree::hashOf(const Key& key) {
  std::uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^
                    (key.low + 0x632BE59BD9B4E019ull + (key.high << 6) + (key.high >> 2));
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

NameTree::Key NameTree::keyOfRecord(std::size_t record) const {
  StoredName stored;
  std::memcpy(stored.data(), bytes_.data() + record * kNameRecordSize + kNameOffset,
              stored.size());
  return storedKeyOf(stored);
}

NameTree::NameTree(bool seedsUsa) : table_(kTableSize, 0) {
  // Room for the most records a file holds: only the pages written are ever
  // touched, and no record is copied as the file grows.
  bytes_.reserve((std::size_t{kMaxNamePointer} + 1) * kNameRecordSize);
  const NameRecord header = placeholderNameFileHeader();
  bytes_.insert(bytes_.end(), header.begin(), header.end());
  findOrInsertName(seededName("NAME"));
  if (seedsUsa) findOrInsertName(seededName("USA"));
}

NamePointer NameTree::append(const StoredName& stored) {
  const auto number = static_cast<NamePointer>(recordCount());
  NameRecord record{};  // links 0 until finish()
  std::memcpy(record.data() + kNameOffset, stored.data(), stored.size());
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  return number;
}

void NameTree::setLink(NamePointer record, std::size_t linkOffset, NamePointer target) {
  encodeLe16(bytes_.data() + record * kNameRecordSize + linkOffset, target);
}

NamePointer NameTree::findOrInsertStoredName(const StoredName& stored, const StoredKey& key) {
  const std::uint64_t hash = hashOf(key);
  const auto hashBits = static_cast<TableEntry>(hash >> 48) << 16;
  std::size_t at = hash & (kTableSize - 1);
  for (;; at = (at + 1) & (kTableSize - 1)) {
    const TableEntry entry = table_[at];
    if (entry == 0) break;
    const auto record = static_cast<NamePointer>(entry & kRecordBits);
    if ((entry & ~kRecordBits) == hashBits && keyOfRecord(record) == key) return record;
  }
  if (recordCount() > kMaxNamePointer) throw NameFileFull{};
  const NamePointer number = append(stored);
  table_[at] = hashBits | number;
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
  const std::size_t count = recordCount();
  std::vector<Key> keys(count);
  for (std::size_t n = 1; n < count; ++n) keys[n] = keyOfRecord(n);
  std::vector<std::uint32_t> ends(kBuckets, 0);
  for (std::size_t n = 1; n < count; ++n) ++ends[keys[n].high >> kShift];
  std::uint32_t sum = 0;
  for (std::uint32_t& end : ends) end = std::exchange(sum, sum + end);  // now each bucket's start
  std::vector<Entry> entries(count - 1);
  for (std::size_t n = 1; n < count; ++n) {
    entries[ends[keys[n].high >> kShift]++] = {keys[n], static_cast<NamePointer>(n)};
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
