#include "paf/name_tree.h"

#include <algorithm>
#include <cassert>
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

constexpr std::size_t kTableSize = NameTree::kTableEntries;
static_assert(kTableSize >= 2 * (std::size_t{kMaxNamePointer} + 1));
static_assert((kTableSize & (kTableSize - 1)) == 0);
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
  std::memcpy(stored.data(), bytes_.data() + record * kNameRecordSize + kNameOffset, stored.size());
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

namespace {

// The records in order of their keys, sorted in the table's room: each entry
// is a record number in the low 16 bits and two bytes of its key above them.
using SortEntry = std::uint32_t;
constexpr int kKeyPairs = kStoredNameLength / 2;

// Bytes 2 * pair and 2 * pair + 1 (pair 0 to 7) of the key as the bytes
// compare, as one number.
std::uint32_t keyPairOf(const StoredKey& key, int pair) {
  const std::uint64_t half = pair < kKeyPairs / 2 ? key.high : key.low;
  return static_cast<std::uint32_t>(half >> (48 - 16 * (pair % (kKeyPairs / 2)))) & 0xFFFF;
}

}  // namespace

// Sorts [begin, end), whose keys share their bytes before pair `pair` and
// whose entries hold that pair, by the bytes from there on: in order of the
// pair, then each run that shares it in turn by the next pair. Keys are
// distinct, so a run has ended before the bytes do.
void NameTree::sortFromPair(SortEntry* begin, SortEntry* end, int pair) const {
  std::sort(begin, end);
  for (SortEntry* run = begin; run < end;) {
    const SortEntry pairBits = *run & ~kRecordBits;
    SortEntry* runEnd = run + 1;
    while (runEnd < end && (*runEnd & ~kRecordBits) == pairBits) ++runEnd;
    // Distinct keys differ before the last pair ends.
    assert(runEnd - run == 1 || pair + 1 < kKeyPairs);
    if (runEnd - run > 1 && pair + 1 < kKeyPairs) {
      for (SortEntry* e = run; e < runEnd; ++e) {
        const std::uint32_t record = *e & kRecordBits;
        *e = keyPairOf(keyOfRecord(record), pair + 1) << 16 | record;
      }
      sortFromPair(run, runEnd, pair + 1);
    }
    run = runEnd;
  }
}

void NameTree::finish() {
  // The table is not needed any more: its room holds the records in order
  // of their keys (no two are equal) in its upper half, and first the ends
  // of the buckets of their first two bytes, then the stack that links them,
  // in its lower half. They are first put in order of their first two bytes
  // (a counting sort from the records in order), then each bucket is sorted
  // alone.
  constexpr std::size_t kBuckets = std::size_t{1} << 16;
  static_assert(kTableSize >= kBuckets + kMaxNamePointer);
  const std::size_t count = recordCount();
  std::uint32_t* const ends = table_.data();
  SortEntry* const sorted = table_.data() + kBuckets;
  std::fill_n(ends, kBuckets, 0);
  for (std::size_t n = 1; n < count; ++n) ++ends[keyPairOf(keyOfRecord(n), 0)];
  std::uint32_t sum = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) ends[b] = std::exchange(sum, sum + ends[b]);
  for (std::size_t n = 1; n < count; ++n) {
    const Key key = keyOfRecord(n);
    sorted[ends[keyPairOf(key, 0)]++] = keyPairOf(key, 1) << 16 | static_cast<std::uint32_t>(n);
  }
  std::uint32_t begin = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    const std::uint32_t end = ends[b];
    if (end - begin > 1) sortFromPair(sorted + begin, sorted + end, 1);
    begin = end;
  }

  // In key order, each record's lessLink is the last record taken off the
  // stack for it (the earliest of those after it on its left), and it is the
  // greaterLink of the record left on top (the nearest earlier one on its
  // left). Record 1, the earliest, stays at the bottom: the root.
  std::uint32_t* const open = ends;  // the buckets' ends are done with
  std::size_t depth = 0;
  for (const SortEntry* entry = sorted; entry < sorted + (count - 1); ++entry) {
    const auto record = static_cast<NamePointer>(*entry & kRecordBits);
    NamePointer less = 0;
    while (depth != 0 && open[depth - 1] > record) less = static_cast<NamePointer>(open[--depth]);
    setLink(record, kLessLinkOffset, less);
    setLink(record, kGreaterLinkOffset, 0);
    if (depth != 0) setLink(static_cast<NamePointer>(open[depth - 1]), kGreaterLinkOffset, record);
    open[depth++] = record;
  }
  std::vector<TableEntry>().swap(table_);
  const NameRecord header = finalNameFileHeader(recordCount());
  std::memcpy(bytes_.data(), header.data(), header.size());
}

}  // namespace treskavine
