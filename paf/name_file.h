// NAME2.DAT and the new name file beyond their record layout (paf/records.h):
// the NameFileHeader of record 0, the key that orders the records, and how
// the 17 name bytes of a record read as a name (the trailing-blank rule),
// also when a new record keeps only 16 of them.
#ifndef TRESKAVINE_PAF_NAME_FILE_H_
#define TRESKAVINE_PAF_NAME_FILE_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "paf/records.h"
#include "text/text.h"

namespace treskavine {

// --- NameFileHeader ---------------------------------------------------------
// Record 0, 21 bytes of text: byte 0 a blank, bytes 1 to 10 the number of
// records after record 0 as decimal digits followed by blanks, byte 11 '0',
// bytes 12 to 20 blanks. While a rebuild is unfinished byte 1 holds the byte
// value 2 (the placeholder), not a digit.
inline constexpr std::size_t kHeaderCountFirst = 1;
inline constexpr std::size_t kHeaderCountLast = 10;
inline constexpr std::size_t kHeaderZeroOffset = 11;
inline constexpr std::uint8_t kHeaderPlaceholderMark = 2;

NameRecord placeholderNameFileHeader();
// The header of a file of `recordCount` records, record 0 included.
NameRecord finalNameFileHeader(std::size_t recordCount);

// REQUIRES for both: header.size() == kNameRecordSize.
bool isPlaceholderNameFileHeader(std::span<const std::uint8_t> header);
// The number of records after record 0 that `header` gives when it is
// exactly what finalNameFileHeader writes (no leading zeros); nothing for any
// other header, such as one that PAF wrote in its own layout.
std::optional<std::uint64_t> countOfFinalNameFileHeader(std::span<const std::uint8_t> header);

// --- Names ------------------------------------------------------------------
// The working copy of one name: 17 characters as read (bytes 2 to 18 of a
// NameRecord), trailing blanks held as NUL. Edits change it in place; the
// expansion of a postal code can make it longer than 17.
using NameText = std::string;
inline constexpr std::size_t kNameTextLength = 17;

// The trailing-blank rule: the name bytes of `record` with trailing blanks
// turned into NUL: from position 17 down, a blank becomes NUL, and the scan
// goes on past NULs and control characters (which stay) until the first
// character above 32.
NameText nameTextOf(std::span<const std::uint8_t> nameRecord);

// The 16 characters that a new name record stores of `name`: its first 16
// (NULs after a shorter name), then the blanks that end them turned into NUL
// by the rule of nameTextOf, so that a name cut short reads back as it was
// stored («Jefferson Davis P» is stored as «Jefferson Davis»).
using StoredName = std::array<char, kStoredNameLength>;
StoredName storedNameOf(const NameText& name);

// The characters of `stored` before its trailing NULs.
inline std::size_t storedNameLength(const StoredName& stored) {
  // The highest set bit of a half falls in its last byte that is not NUL.
  const std::uint64_t low = eightCharsAt(stored.data());
  const std::uint64_t high = eightCharsAt(stored.data() + 8);
  if (high != 0) return 8 + (63 - static_cast<std::size_t>(std::countl_zero(high))) / 8 + 1;
  if (low != 0) return (63 - static_cast<std::size_t>(std::countl_zero(low))) / 8 + 1;
  return 0;
}

// The key by which names are one record of the new file: the 16 stored
// characters with a to z upper-cased (position 17 plays no part), so
// spellings that differ only in letter case share a record. Held as two
// big-endian numbers: (high, low) compares as the bytes do.
struct StoredKey {
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  bool operator==(const StoredKey&) const = default;
  auto operator<=>(const StoredKey&) const = default;
};
StoredKey storedKeyOf(const StoredName& stored);

// The names of an old NAME2.DAT as OldNameFile decodes them, which it
// hands over whole once the passes are done with them.
struct OldNameTexts {
  // Records 0 to min(count, 65536) - 1, the ones a pointer can reach: the
  // 16 characters that a new record stores of each (storedNameOf of
  // nameTextOf), and whether it has a 17th.
  std::vector<StoredName> stored;
  std::vector<bool> cutShort;
  // The whole name field, as nameTextOf reads it, of each name cut short,
  // by ascending record number.
  struct CutName {
    NamePointer record;
    std::array<char, kNameTextLength> text;
  };
  std::vector<CutName> cutNames;
  // nameTextOf of each record from 65536 on, once they are handed over.
  std::vector<std::array<char, kNameTextLength>> beyond;

  std::size_t recordCount() const { return stored.size() + beyond.size(); }
};

// The old NAME2.DAT, read once; every name that a pointer can reach
// (records 0 to 65535) is decoded once per record number, into one flat
// array of the 16 characters a new record stores of it, and the whole 17
// characters are kept only of the names that have a 17th. The records past
// them stay in the file's bytes: a name file may be far larger than the
// names it can serve, and is never held twice. A file that has no such
// records is not held at all once it is decoded.
class OldNameFile {
 public:
  // Reads the records of `bytes`, which the caller keeps while this lives.
  // REQUIRES: bytes.size() is a multiple of kNameRecordSize.
  explicit OldNameFile(std::span<const std::uint8_t> bytes);
  // Takes `bytes` over: holds them only when records lie past the reach of
  // a pointer.
  explicit OldNameFile(std::vector<std::uint8_t>&& bytes);
  // A move keeps the held bytes where they are.
  OldNameFile(OldNameFile&&) noexcept = default;
  OldNameFile& operator=(OldNameFile&&) noexcept = default;
  OldNameFile(const OldNameFile&) = delete;
  OldNameFile& operator=(const OldNameFile&) = delete;

  std::size_t recordCount() const { return recordCount_; }

  // The name of record `pointer` as the run works on it: as nameTextOf reads
  // it, but a name with a 17th character first cut to the 16 that a new
  // record stores (storedNameOf), NUL at position 17. The edits and the
  // tests of the level above never see a character the new file drops, so
  // a second run on the result decides as the first did. Made on each call:
  // it is the stored characters and a NUL.
  // REQUIRES: 0 < pointer < recordCount(); the passes check every pointer
  // before the first name is read.
  NameText readNameText(NamePointer pointer) const {
    const StoredName& stored = texts_.stored[pointer];
    NameText text(kNameTextLength, '\0');
    std::copy(stored.begin(), stored.end(), text.begin());
    return text;
  }
  // The 16 characters that a new record stores of that name
  // (storedNameOf): readNameText without its NUL at position 17.
  // REQUIRES: as for readNameText.
  const StoredName& storedName(NamePointer pointer) const { return texts_.stored[pointer]; }
  // storedKeyOf(storedName(pointer)).
  // REQUIRES: as for readNameText.
  StoredKey storedKey(NamePointer pointer) const { return storedKeyOf(texts_.stored[pointer]); }
  // Whether the name of record `pointer` has a 17th character, which
  // readNameText leaves out: only then does fullNameText differ from it.
  // REQUIRES: as for readNameText.
  bool isCutShort(NamePointer pointer) const { return texts_.cutShort[pointer]; }
  // Asks for the stored characters of record `pointer` to be fetched
  // ahead of their use; any pointer, 0 and those past the file included.
  void prefetch(NamePointer pointer) const {
    if (pointer < texts_.stored.size()) __builtin_prefetch(&texts_.stored[pointer]);
  }
  // nameTextOf of record `record`, all 17 characters, for any record of the
  // file (also past the reach of a pointer).
  // REQUIRES: record < recordCount().
  NameText fullNameText(std::size_t record) const;

  // The names, every record's, handed over: the file holds none after it.
  OldNameTexts takeTexts() &&;

 private:
  // Decodes records 0 to 65535 of `bytes`; returns whether records lie
  // past them.
  bool decodeNames(std::span<const std::uint8_t> bytes);

  std::size_t recordCount_ = 0;
  OldNameTexts texts_;  // `beyond` empty: those records are in beyond_
  // The records past the reach of a pointer, from record 65536 on: in the
  // caller's bytes or in `held_`.
  std::vector<std::uint8_t> held_;
  std::span<const std::uint8_t> beyond_;
};

// --- The key ----------------------------------------------------------------
// A name file is ordered by its names with a to z upper-cased (upperCaseChar),
// compared as unsigned bytes. A record read is keyed by all 17 name bytes it
// holds; a new record stores 16 characters of a name and NUL at position 17
// (storedNameOf), so the key of a name that goes into the new file is that of
// its 16 stored characters.
using NameKey = std::array<std::uint8_t, kNameFieldLength>;
// REQUIRES: nameBytes.size() == kNameFieldLength (bytes 2 to 18 of a record).
NameKey keyOfNameBytes(std::span<const std::uint8_t> nameBytes);
NameKey keyOfStoredName(const NameText& name);

}  // namespace treskavine

#endif  // TRESKAVINE_PAF_NAME_FILE_H_
