// Byte layouts of the three PAF data files and the name slots of their records.
//
// Every file is a run of fixed-size records; record n begins at byte
// n * record size, and record 0 of each file is a header that the passes never
// touch. Individual and marriage records hold no text: they hold NamePointers,
// record numbers of NAME2.DAT, at the fixed byte offsets of their NameSlots.
// Every byte that is not named here passes through a run unchanged.
#ifndef TRESKAVINE_PAF_RECORDS_H_
#define TRESKAVINE_PAF_RECORDS_H_

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace treskavine {

// A record number of NAME2.DAT: 16 bits, low byte first; 0 means no name.
using NamePointer = std::uint16_t;
inline constexpr std::uint32_t kMaxNamePointer = 0xFFFF;

// Store into unsigned temporaries before shifting, so nothing is promoted to
// a signed int that could overflow.
constexpr std::uint16_t decodeLe16(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>(static_cast<unsigned>(low) |
                                    (static_cast<unsigned>(high) << 8));
}
constexpr void encodeLe16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}
constexpr NamePointer decodeNamePointer(std::uint8_t low, std::uint8_t high) {
  return decodeLe16(low, high);
}

// Where the two bytes of one slot lie, counted from 0 within the record.
struct SlotOffsets {
  std::size_t low;
  std::size_t high;
};

// IndividualRecord (INDIV2.DAT), 92 bytes: slots 1-5 (bytes 0-9),
// deletionMark (10), slots 6-9 (15-22), 10-13 (27-34), 14-17 (39-46),
// 18-21 (51-58), 22 (62-63), 23 (67-68), 24 (72-73); the rest is PAF's own.
inline constexpr std::size_t kIndividualRecordSize = 92;
inline constexpr std::size_t kIndividualDeletionMark = 10;
// Slots 6-9, 10-13, 14-17 and 18-21 are levels 1 to 4 of the birth,
// christening, death and burial place.
inline constexpr std::array<SlotOffsets, 24> kIndividualSlots = {{
    {0, 1},   {2, 3},   {4, 5},   {6, 7},   {8, 9},  // 1-5 names
    {15, 16}, {17, 18}, {19, 20}, {21, 22},          // 6-9 birth place
    {27, 28}, {29, 30}, {31, 32}, {33, 34},          // 10-13 christening place
    {39, 40}, {41, 42}, {43, 44}, {45, 46},          // 14-17 death place
    {51, 52}, {53, 54}, {55, 56}, {57, 58},          // 18-21 burial place
    {62, 63}, {67, 68}, {72, 73},                    // 22-24 names
}};

// MarriageRecord (MARR2.DAT), 28 bytes: slots 1-4 (bytes 10-17, levels 1 to 4
// of the marriage place), slot 5 (21-22), deletionMark (27).
inline constexpr std::size_t kMarriageRecordSize = 28;
inline constexpr std::size_t kMarriageDeletionMark = 27;
inline constexpr std::array<SlotOffsets, 5> kMarriageSlots = {{
    {10, 11},
    {12, 13},
    {14, 15},
    {16, 17},  // 1-4 marriage place
    {21, 22},  // 5 a name
}};

// A deleted record carries 'D' (68) in its deletionMark; anything else, 'd'
// included, is a record in use.
inline constexpr std::uint8_t kDeletedMark = 'D';

// NameRecord (NAME2.DAT and the new name file), 21 bytes:
// lessLink (2 bytes), name (17 bytes), greaterLink (2 bytes).
inline constexpr std::size_t kNameRecordSize = 2 + 17 + 2;
inline constexpr std::size_t kLessLinkOffset = 0;
inline constexpr std::size_t kNameOffset = 2;
inline constexpr std::size_t kNameFieldLength = 17;
inline constexpr std::size_t kGreaterLinkOffset = 19;
// The new name file stores 16 characters of a name; byte 18 stays NUL.
inline constexpr std::size_t kStoredNameLength = 16;

template <std::size_t N>
constexpr bool slotsFit(const std::array<SlotOffsets, N>& slots, std::size_t recordSize) {
  for (const SlotOffsets& s : slots) {
    if (s.high != s.low + 1 || s.high >= recordSize) return false;
  }
  return true;
}
static_assert(slotsFit(kIndividualSlots, kIndividualRecordSize));
static_assert(slotsFit(kMarriageSlots, kMarriageRecordSize));
static_assert(kNameOffset + kNameFieldLength == kGreaterLinkOffset);

// The 16 characters that record `record` of a name file stores, in the
// file's bytes.
// REQUIRES: the file holds that record.
inline std::string_view storedNameIn(std::span<const std::uint8_t> file, std::size_t record) {
  return {reinterpret_cast<const char*>(file.data()) + record * kNameRecordSize + kNameOffset,
          kStoredNameLength};
}

using IndividualRecord = std::array<std::uint8_t, kIndividualRecordSize>;
using MarriageRecord = std::array<std::uint8_t, kMarriageRecordSize>;
using NameRecord = std::array<std::uint8_t, kNameRecordSize>;

// 'I' during the individual pass, 'M' during the marriage pass.
enum class RecordKind : char { kIndividual = 'I', kMarriage = 'M' };

// The places of the two record kinds, each in four slots in a row, place
// level 1 first: the birth, christening, death and burial place of an
// individual, the marriage place of a marriage.
enum class PlaceEvent { kBirth, kChristening, kDeath, kBurial, kMarriage };
// The edit menu asks three times at which level a place holds counties (and
// states): for birth and death places, for christening places and for burial
// places. The marriage place follows the birth and death answer.
enum class LevelAnswer { kBirthDeath, kChristening, kBurial };
struct RecordPlace {
  RecordKind kind;
  PlaceEvent event;
  int levelOneSlot;
  LevelAnswer answer;  // the level answer that governs the place
  int indexInRecord;   // 0 for the first place of its record kind, 1 for the next ...
};
inline constexpr int kPlaceLevels = 4;
inline constexpr std::array<RecordPlace, 5> kRecordPlaces = {{
    {RecordKind::kIndividual, PlaceEvent::kBirth, 6, LevelAnswer::kBirthDeath, 0},
    {RecordKind::kIndividual, PlaceEvent::kChristening, 10, LevelAnswer::kChristening, 1},
    {RecordKind::kIndividual, PlaceEvent::kDeath, 14, LevelAnswer::kBirthDeath, 2},
    {RecordKind::kIndividual, PlaceEvent::kBurial, 18, LevelAnswer::kBurial, 3},
    {RecordKind::kMarriage, PlaceEvent::kMarriage, 1, LevelAnswer::kBirthDeath, 0},
}};

// The slot of `level` (1 to 4) of `place`.
constexpr int slotOfLevel(const RecordPlace& place, int level) {
  return place.levelOneSlot + level - 1;
}

// The place that a slot belongs to and its level there; place is nullptr
// (level 0) for a slot that is no place.
struct SlotPlace {
  const RecordPlace* place = nullptr;
  int level = 0;
};
constexpr SlotPlace placeOfSlot(RecordKind kind, int slot) {
  for (const RecordPlace& place : kRecordPlaces) {
    if (place.kind == kind && slot >= place.levelOneSlot &&
        slot < place.levelOneSlot + kPlaceLevels) {
      return {&place, slot - place.levelOneSlot + 1};
    }
  }
  return {};
}

// The level-four slot of the place that `slot` belongs to (9, 13, 17, 21 in an
// individual record, 4 in a marriage record); 0 for a slot that is no place.
constexpr int levelFourSlotOf(RecordKind kind, int slot) {
  const SlotPlace at = placeOfSlot(kind, slot);
  return at.place == nullptr ? 0 : slotOfLevel(*at.place, kPlaceLevels);
}

constexpr bool placesFitTheirRecords() {
  for (std::size_t i = 0; i < kRecordPlaces.size(); ++i) {
    const RecordPlace& place = kRecordPlaces[i];
    const std::size_t slots =
        place.kind == RecordKind::kIndividual ? kIndividualSlots.size() : kMarriageSlots.size();
    if (place.levelOneSlot < 1 ||
        static_cast<std::size_t>(slotOfLevel(place, kPlaceLevels)) > slots) {
      return false;
    }
    int earlier = 0;
    for (std::size_t j = 0; j < i; ++j) earlier += kRecordPlaces[j].kind == place.kind ? 1 : 0;
    if (place.indexInRecord != earlier) return false;
  }
  return true;
}
static_assert(placesFitTheirRecords());

// What a pass needs to know of one record file.
struct RecordLayout {
  RecordKind kind;
  std::size_t recordSize;
  std::size_t deletionMark;
  std::span<const SlotOffsets> slots;
};
inline constexpr RecordLayout kIndividualLayout{RecordKind::kIndividual, kIndividualRecordSize,
                                                kIndividualDeletionMark, kIndividualSlots};
inline constexpr RecordLayout kMarriageLayout{RecordKind::kMarriage, kMarriageRecordSize,
                                              kMarriageDeletionMark, kMarriageSlots};
const RecordLayout& layoutOf(RecordKind kind);

struct SlotValue {
  NamePointer pointer;
  SlotOffsets offsets;
};

// REQUIRES: 1 <= slot <= 24 and record.size() == 92.
inline SlotValue readIndividualSlot(int slot, std::span<const std::uint8_t> record) {
  assert(slot >= 1 && slot <= 24 && record.size() == kIndividualRecordSize);
  const SlotOffsets offsets = kIndividualSlots[static_cast<std::size_t>(slot - 1)];
  return {decodeNamePointer(record[offsets.low], record[offsets.high]), offsets};
}
// REQUIRES: 1 <= slot <= 5 and record.size() == 28.
inline SlotValue readMarriageSlot(int slot, std::span<const std::uint8_t> record) {
  assert(slot >= 1 && slot <= 5 && record.size() == kMarriageRecordSize);
  const SlotOffsets offsets = kMarriageSlots[static_cast<std::size_t>(slot - 1)];
  return {decodeNamePointer(record[offsets.low], record[offsets.high]), offsets};
}
inline SlotValue readSlot(RecordKind kind, int slot, std::span<const std::uint8_t> record) {
  return kind == RecordKind::kIndividual ? readIndividualSlot(slot, record)
                                         : readMarriageSlot(slot, record);
}

// Writes n mod 256 at the low offset and n div 256 at the high offset.
constexpr void storeSlotPointer(std::span<std::uint8_t> record, NamePointer pointer,
                                SlotOffsets offsets) {
  record[offsets.low] = static_cast<std::uint8_t>(pointer);
  record[offsets.high] = static_cast<std::uint8_t>(pointer >> 8);
}

bool isDeleted(const RecordLayout& layout, std::span<const std::uint8_t> record);

}  // namespace treskavine

#endif  // TRESKAVINE_PAF_RECORDS_H_
