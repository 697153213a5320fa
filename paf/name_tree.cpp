#include "paf/name_tree.h"

#include <algorithm>
#include <array>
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

// The ends of the buckets in finish() and its stack fit the buckets' room.
static_assert(NameTree::kBuckets == std::size_t{kMaxNamePointer} + 1);

std::uint64_t NameTree::hashOf(const Key& key) {
  std::uint64_t h = key.high * 0x9E3779B97F4A7C15ull ^
                    (key.low + 0x632BE59BD9B4E019ull + (key.high << 6) + (key.high >> 2));
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

NameTree::Key NameTree::keyOfRecord(std::size_t record) const {
  StoredName stored;
  std::memcpy(stored.data(), storedNameIn(bytes_, record).data(), stored.size());
  return storedKeyOf(stored);
}

NameTree::NameTree(bool seedsUsa) : buckets_(kBuckets, 0) {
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
  NameRecord record{};  // its links are the hash table's until finish()
  std::memcpy(record.data() + kNameOffset, stored.data(), stored.size());
  bytes_.insert(bytes_.end(), record.begin(), record.end());
  return number;
}

void NameTree::setLink(NamePointer record, std::size_t linkOffset, NamePointer target) {
  encodeLe16(bytes_.data() + record * kNameRecordSize + linkOffset, target);
}

NamePointer NameTree::findOrInsertStoredName(const StoredName& stored, const StoredKey& key) {
  const std::uint64_t hash = hashOf(key);
  const auto hashBits = static_cast<NamePointer>(hash >> 48);
  NamePointer& first = buckets_[hash & (kBuckets - 1)];
  for (NamePointer record = first; record != 0;) {
    const std::uint8_t* bytes = bytes_.data() + record * kNameRecordSize;
    if (decodeLe16(bytes[kGreaterLinkOffset], bytes[kGreaterLinkOffset + 1]) == hashBits &&
        keyOfRecord(record) == key) {
      return record;
    }
    record = decodeLe16(bytes[kLessLinkOffset], bytes[kLessLinkOffset + 1]);
  }
  if (recordCount() > kMaxNamePointer) throw NameFileFull{};
  const NamePointer number = append(stored);
  setLink(number, kLessLinkOffset, first);
  setLink(number, kGreaterLinkOffset, hashBits);
  first = number;
  return number;
}

namespace {

// A key and its record, as finish() orders the records of a bucket.
struct SortEntry {
  StoredKey key;
  NamePointer record;
};

// Byte `index` (0 to 15) of the key as the bytes compare.
std::uint8_t keyByteOf(const StoredKey& key, int index) {
  const std::uint64_t half = index < 8 ? key.high : key.low;
  return static_cast<std::uint8_t>(half >> (56 - 8 * (index % 8)));
}

void insertionSort(SortEntry* begin, SortEntry* end) {
  for (SortEntry* next = begin + 1; next < end; ++next) {
    const SortEntry entry = *next;
    SortEntry* at = next;
    for (; at > begin && entry.key < (at - 1)->key; --at) *at = *(at - 1);
    *at = entry;
  }
}

// Sorts [begin, end), whose keys share their bytes before `index`, by the
// bytes from `index` on: a counting sort by one byte through `scratch`
// (room for end - begin entries at least), then each run that shares it in
// turn; short runs by insertion. Keys are distinct, so a run has ended
// before the bytes do.
void sortFromByte(SortEntry* begin, SortEntry* end, SortEntry* scratch, int index) {
  constexpr std::ptrdiff_t kShortRun = 24;
  const std::ptrdiff_t size = end - begin;
  if (size <= kShortRun) {
    insertionSort(begin, end);
    return;
  }
  if (index == kStoredNameLength) return;
  std::array<std::uint32_t, 257> starts{};
  for (const SortEntry* e = begin; e < end; ++e) ++starts[keyByteOf(e->key, index) + 1u];
  if (starts[keyByteOf(begin->key, index) + 1u] == static_cast<std::uint32_t>(size)) {
    sortFromByte(begin, end, scratch, index + 1);  // all share this byte too
    return;
  }
  for (std::size_t d = 1; d < starts.size(); ++d) starts[d] += starts[d - 1];
  std::array<std::uint32_t, 256> next;
  std::copy_n(starts.begin(), next.size(), next.begin());
  for (const SortEntry* e = begin; e < end; ++e) scratch[next[keyByteOf(e->key, index)]++] = *e;
  std::copy(scratch, scratch + size, begin);
  for (std::size_t d = 0; d < next.size(); ++d) {
    if (next[d] - starts[d] > 1) {
      sortFromByte(begin + starts[d], begin + next[d], scratch, index + 1);
    }
  }
}

}  // namespace

void NameTree::finish() {
  // The record numbers in order of their keys (no two are equal). They are
  // first put in order of their first two bytes (a counting sort from the
  // records in order, with the starts and ends of the buckets of those in the
  // room of the hash table's), then the keys of each bucket are sorted alone.
  // The links that chain the records of the hash table are done with.
  constexpr int kBucketShift = 48;  // the first two bytes of Key::high
  const std::size_t count = recordCount();
  NamePointer* const ends = buckets_.data();  // all fit 16 bits: count - 1 at most
  std::fill_n(ends, kBuckets, 0);
  for (std::size_t n = 1; n < count; ++n) ++ends[keyOfRecord(n).high >> kBucketShift];
  NamePointer sum = 0;
  NamePointer longest = 0;
  for (std::size_t b = 0; b < kBuckets; ++b) {
    longest = std::max(longest, ends[b]);
    ends[b] = std::exchange(sum, static_cast<NamePointer>(sum + ends[b]));  // now its start
  }
  std::vector<NamePointer> sorted(count - 1);
  for (std::size_t n = 1; n < count; ++n) {
    sorted[ends[keyOfRecord(n).high >> kBucketShift]++] = static_cast<NamePointer>(n);
  }
  {
    std::vector<SortEntry> keys(longest);
    std::vector<SortEntry> scratch(longest);
    std::size_t begin = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const std::size_t end = ends[b];
      if (end - begin > 1) {
        for (std::size_t i = begin; i < end; ++i)
          keys[i - begin] = {keyOfRecord(sorted[i]), sorted[i]};
        sortFromByte(keys.data(), keys.data() + (end - begin), scratch.data(), 2);
        for (std::size_t i = begin; i < end; ++i) sorted[i] = keys[i - begin].record;
      }
      begin = end;
    }
  }

  // In key order, each record's lessLink is the last record taken off the
  // stack for it (the earliest of those after it on its left), and it is the
  // greaterLink of the record left on top (the nearest earlier one on its
  // left). Record 1, the earliest, stays at the bottom: the root.
  NamePointer* const open = buckets_.data();  // the buckets' ends are done with
  std::size_t depth = 0;
  for (const NamePointer record : sorted) {
    NamePointer less = 0;
    while (depth != 0 && open[depth - 1] > record) less = open[--depth];
    setLink(record, kLessLinkOffset, less);
    setLink(record, kGreaterLinkOffset, 0);
    if (depth != 0) setLink(open[depth - 1], kGreaterLinkOffset, record);
    open[depth++] = record;
  }
  std::vector<NamePointer>().swap(buckets_);
  const NameRecord header = finalNameFileHeader(recordCount());
  std::memcpy(bytes_.data(), header.data(), header.size());
}

}  // namespace treskavine
