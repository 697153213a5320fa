// The new name file: a binary search tree of NameRecords keyed by the name
// upper-cased (a to z only), built in memory and written whole.
//
// Record 0 is the NameFileHeader, record 1 the root "NAME"; in a run that
// puts "USA" at level four record 2 is "USA", the greaterLink of record 1. Every later record hangs
// below its parent's lessLink or greaterLink in the order names are first
// met; the tree is never rebalanced. Its bytes are exactly those of a tree
// built by walking the links from record 1 for every insertion, but nothing
// walks it: a hash table finds a key, and the links are set once, by
// finish(); until then they chain the records of the hash table. A tree built by insertion alone is
// fixed by the key order and the order of first insertion (each record's subtree holds the records
// of its key range that came after it), so one pass over the keys in order, with a stack of the
// records whose greater side is still open, links it.
#ifndef TRESKAVINE_PAF_NAME_TREE_H_
#define TRESKAVINE_PAF_NAME_TREE_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"

namespace treskavine {

// Thrown when a name would need record 65536, past the reach of a pointer.
struct NameFileFull {};

class NameTree {
 public:
  // The placeholder header, "NAME", and "USA" when `seedsUsa`.
  explicit NameTree(bool seedsUsa);

  // The record whose key equals the key of `name`, added at the next free
  // number when there is none. A name with a character at position 17, or
  // longer than 17, is first cut to 16 characters and a NUL, and the blanks
  // that then end it become NUL (storedNameOf), so that it equals the record
  // made for it and the name read back from it. Throws NameFileFull.
  NamePointer findOrInsertName(const NameText& name) {
    return findOrInsertStoredName(storedNameOf(name));
  }
  // The same for the 16 characters that a record stores of a name.
  NamePointer findOrInsertStoredName(const StoredName& stored) {
    return findOrInsertStoredName(stored, storedKeyOf(stored));
  }
  // The same with the key of `stored` in hand (OldNameFile::storedKey).
  // REQUIRES: key == keyOf(stored).
  NamePointer findOrInsertStoredName(const StoredName& stored, const StoredKey& key);

  std::size_t recordCount() const { return bytes_.size() / kNameRecordSize; }

  // Sets the links of every record and writes the final NameFileHeader (the
  // number of records after record 0). Until then the links are the hash
  // table's, not the tree's. The table that finds a key goes: no name is
  // looked up after it, and finish() is called once.
  void finish();

  // The 16 stored characters of record `pointer`.
  std::string_view storedName(NamePointer pointer) const { return storedNameIn(bytes_, pointer); }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> takeBytes() { return std::move(bytes_); }

  // The key of a record: storedKeyOf its stored characters (position 17
  // plays no part), so spellings that differ only in letter case share a
  // record.
  using Key = StoredKey;
  static Key keyOf(const NameText& name) { return storedKeyOf(storedNameOf(name)); }
  static Key keyOf(const StoredName& stored) { return storedKeyOf(stored); }

  // The hash table: a bucket for each record a file can hold. A key is in
  // bucket hashOf(key) % kBuckets, and bits 48 to 63 of hashOf(key) are kept
  // with its record. Public for the tests that make keys meet in the table.
  static constexpr std::size_t kBuckets = std::size_t{1} << 16;
  static std::uint64_t hashOf(const Key& key);

 private:
  Key keyOfRecord(std::size_t record) const;
  NamePointer append(const StoredName& stored);
  void setLink(NamePointer record, std::size_t linkOffset, NamePointer target);

  std::vector<std::uint8_t> bytes_;
  // By bucket, the last record put in it; 0 for none (no record 0 is in the
  // table). Until finish() each record's lessLink holds the record put in
  // its bucket before it (0 for none) and its greaterLink its key's hash
  // bits, so that the table costs two bytes a record a file can hold, and a
  // lookup passes the other keys of the bucket by their hash bits. The keys
  // themselves are not kept: they are made from the stored characters where
  // the hash bits match, and once for all records by finish(), which sorts
  // them with the buckets' room for the ends of its own.
  std::vector<NamePointer> buckets_;
};

}  // namespace treskavine

#endif  // TRESKAVINE_PAF_NAME_TREE_H_
