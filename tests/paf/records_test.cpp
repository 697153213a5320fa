/*
 * Checks how the fixed-size records of the data files are read and changed as bytes: pointers of
 * two bytes, the slots that hold them, the deletion mark and the 17-byte name field. The later
 * tests follow a name from its field through OldNameFile, which cuts it to 16 characters, turns
 * its trailing blanks into NUL and derives the key for comparing without regard to case. The last
 * one checks what takeTexts hands over and that the file is empty afterwards.
 */
#include "paf/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "paf/name_file.h"
#include "support/builders.h"

namespace treskavine {
namespace {

using namespace std::string_literals;
using testing::makeNameRecord;

TEST(Records, PointersAreLowByteFirstAndUnsigned) {
  EXPECT_EQ(decodeNamePointer(0, 0), 0);
  EXPECT_EQ(decodeNamePointer(255, 255), 65535);
  // The second byte counts 256s: 5 + 1 * 256 = 261.
  EXPECT_EQ(decodeNamePointer(5, 1), 261);
  std::uint8_t bytes[2];
  encodeLe16(bytes, 261);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[1], 1);
}

TEST(Records, SlotTablesHoldTheDocumentedOffsets) {
  // The rows mostly give the two ends of a run of slots that lie two bytes apart: individual slots
  // 1 to 5 start at bytes 0 to 8, and slot 6 begins the next run at 15.
  static const struct {
    RecordKind kind;
    int slot;
    std::size_t low;
  } cases[] = {
      {RecordKind::kIndividual, 1, 0},   {RecordKind::kIndividual, 5, 8},
      {RecordKind::kIndividual, 6, 15},  {RecordKind::kIndividual, 9, 21},
      {RecordKind::kIndividual, 10, 27}, {RecordKind::kIndividual, 13, 33},
      {RecordKind::kIndividual, 14, 39}, {RecordKind::kIndividual, 17, 45},
      {RecordKind::kIndividual, 18, 51}, {RecordKind::kIndividual, 21, 57},
      {RecordKind::kIndividual, 22, 62}, {RecordKind::kIndividual, 23, 67},
      {RecordKind::kIndividual, 24, 72}, {RecordKind::kMarriage, 1, 10},
      {RecordKind::kMarriage, 4, 16},    {RecordKind::kMarriage, 5, 21},
  };
  for (const auto& c : cases) {
    const std::size_t size = layoutOf(c.kind).recordSize;
    std::vector<std::uint8_t> record(size, 0);
    // The rest of the record is zero, so a wrong offset shows in the value: one byte too low would
    // read 0x3400, one too high 0x0012.
    record[c.low] = 0x34;
    record[c.low + 1] = 0x12;
    const SlotValue value = readSlot(c.kind, c.slot, record);
    EXPECT_EQ(value.pointer, 0x1234) << "slot " << c.slot;
    EXPECT_EQ(value.offsets.low, c.low) << "slot " << c.slot;
  }
}

TEST(Records, StoringASlotTouchesOnlyItsTwoBytes) {
  MarriageRecord record;
  record.fill(0xEE);
  // The slot is read for its offsets, which storeSlotPointer needs to know where to write; the
  // pointer value read from the filler is not used.
  const SlotValue slot4 = readMarriageSlot(4, record);
  storeSlotPointer(record, 261, slot4.offsets);
  for (std::size_t i = 0; i < record.size(); ++i) {
    const std::uint8_t expected = i == 16 ? 5 : i == 17 ? 1 : 0xEE;
    EXPECT_EQ(record[i], expected) << "byte " << i;
  }
}

// The case of the letter matters: a record marked with a small d still counts as present.
TEST(Records, DeletionMarkIsCapitalDOnly) {
  EXPECT_TRUE(isDeleted(kIndividualLayout, testing::makeIndividualRecord({}, 'D')));
  EXPECT_FALSE(isDeleted(kIndividualLayout, testing::makeIndividualRecord({}, 'd')));
  EXPECT_TRUE(isDeleted(kMarriageLayout, testing::makeMarriageRecord({}, 'D')));
  EXPECT_FALSE(isDeleted(kMarriageLayout, testing::makeMarriageRecord({}, ' ')));
}

TEST(Records, TrailingBlanksBecomeNulButInnerBlanksAndControlsStay) {
  // The blanks are cleared from the end backwards. A control character is passed over and kept, so
  // in the fourth row the blank before \x01 becomes NUL too. Any other character stops the work:
  // the X in byte 17 keeps all 15 blanks before it.
  static const struct {
    std::string field;  // the 17 name bytes
    std::string text;
  } cases[] = {
      {"Alabama          ", "Alabama"s + std::string(10, '\0')},
      {std::string(17, ' '), std::string(17, '\0')},
      {"AB\x01              ", "AB\x01"s + std::string(14, '\0')},
      {"AB \x01             ", "AB\0\x01"s + std::string(13, '\0')},
      {"New York         ", "New York"s + std::string(9, '\0')},
      {"\xE4               X", "\xE4"s + std::string(15, ' ') + "X"},
      {"ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQ"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(c.field.size(), 17u);
    const NameText text = nameTextOf(makeNameRecord(c.field));
    EXPECT_EQ(text, c.text) << c.field;
    EXPECT_EQ(text.size(), 17u);
  }
}

TEST(Records, OldNameFileReadsEveryRecordByItsNumber) {
  const OldNameFile names = testing::makeOldNameFile({"Smith", "Ohio"});
  // The count includes record 0, the header, so two names make 3 and the first name is record 1.
  EXPECT_EQ(names.recordCount(), 3u);
  EXPECT_EQ(testing::visible(names.readNameText(2)), "Ohio");
  EXPECT_EQ(testing::visible(names.readNameText(1)), "Smith");
}

TEST(Records, OldNameFileGivesTheRulesTheSixteenCharactersANewRecordKeeps) {
  const OldNameFile names =
      testing::makeOldNameFile({"Jefferson Davis P", "Hillsborough Coux", "ABCDEFGHIJKLMNOP",
                                "AB \x01            Q", "Hillsborough Cou ", "HILLSBOROUGH cou"});
  // The cut comes before the blanks are cleared: without its 17th character P the name ends in a
  // blank at position 16, which then becomes NUL as well.
  EXPECT_EQ(names.readNameText(1), "Jefferson Davis"s + std::string(2, '\0'));
  EXPECT_EQ(names.readNameText(2), "Hillsborough Cou"s + '\0');
  EXPECT_EQ(names.readNameText(3), "ABCDEFGHIJKLMNOP"s + '\0');
  EXPECT_EQ(names.readNameText(4), "AB\0\x01"s + std::string(13, '\0'));
  EXPECT_EQ(names.readNameText(5), "Hillsborough Cou"s + '\0');
  // Only a 17th character that is not a blank is cut off.
  for (const auto& [record, cut] :
       {std::pair{1, true}, {2, true}, {3, false}, {4, true}, {5, false}}) {
    EXPECT_EQ(names.isCutShort(static_cast<NamePointer>(record)), cut) << "record " << record;
  }
  // The stored characters are those of readNameText; the key upper-cases
  // them, so the three spellings of record 2, 5 and 6 share one.
  for (NamePointer record = 1; record <= 6; ++record) {
    EXPECT_EQ(std::string(names.storedName(record).data(), kStoredNameLength),
              names.readNameText(record).substr(0, kStoredNameLength))
        << "record " << record;
  }
  StoredName upper{};
  // The literal has exactly 16 characters; its closing NUL is not copied.
  std::memcpy(upper.data(), "HILLSBOROUGH COU", kStoredNameLength);
  for (const NamePointer record : std::initializer_list<NamePointer>{2, 5, 6}) {
    EXPECT_EQ(names.storedKey(record), storedKeyOf(upper)) << "record " << record;
  }
  EXPECT_NE(names.storedKey(1), names.storedKey(2));
  // The whole field, for the report of what the cut changed.
  EXPECT_EQ(names.fullNameText(1), "Jefferson Davis P");
  EXPECT_EQ(names.fullNameText(2), "Hillsborough Coux");
  // Here the Q is still in place and protects the blanks before it, which the cut form in
  // readNameText turns into NUL.
  EXPECT_EQ(names.fullNameText(4), "AB \x01            Q");
  EXPECT_EQ(names.fullNameText(3), "ABCDEFGHIJKLMNOP"s + '\0');
  EXPECT_EQ(names.fullNameText(5), "Hillsborough Cou"s + '\0');
  EXPECT_EQ(names.fullNameText(6), "HILLSBOROUGH cou"s + '\0');
}

// The length of a stored name stops at its last character that is not NUL,
// in either half of its 16, with NULs inside kept.
TEST(Records, AStoredNameEndsAtItsLastCharacterThatIsNotNul) {
  // Lengths 7, 8 and 9 lie around the border of the two halves. The row with B has a first half of
  // NULs alone and must still give 10. Rows with NULs inside need the s suffix, or the string
  // would end at the first NUL.
  const struct {
    std::string chars;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"A", 1},
      {"Smith", 5},
      {"Abcdefg", 7},
      {"Abcdefgh", 8},
      {"Abcdefghi", 9},
      {"A\0\0\0\0\0\0\0\0\0\0\0\0\0\0Z"s, 16},
      {"\0\0\0\0\0\0\0\0\0B"s, 10},
      {"Ab\0\x01"s, 4},
      {"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 16},
  };
  for (const auto& c : cases) {
    StoredName stored{};
    std::copy(c.chars.begin(), c.chars.end(), stored.begin());
    EXPECT_EQ(storedNameLength(stored), c.length) << c.chars;
  }
}

// Handing the names over leaves the file with none, and gives every record
// as the file read it, those past the reach of a pointer decoded.
TEST(Records, OldNameFileHandsOverEveryRecordsName) {
  // The names start at record 1, so these fill every record a pointer can reach; the one added
  // below gets number kMaxNamePointer + 1.
  std::vector<std::string> names(kMaxNamePointer, "Filler");
  names[0] = "Jefferson Davis P";
  names.push_back("Past the pointers");
  OldNameFile file = testing::makeOldNameFile(names);
  const OldNameTexts texts = std::move(file).takeTexts();
  EXPECT_EQ(file.recordCount(), 0u);
  // One more than the names, for record 0. The table of stored names stops at kMaxNamePointer, and
  // the last record goes into beyond.
  ASSERT_EQ(texts.recordCount(), std::size_t{kMaxNamePointer} + 2);
  ASSERT_EQ(texts.stored.size(), std::size_t{kMaxNamePointer} + 1);
  EXPECT_EQ(std::string(texts.stored[1].data(), kStoredNameLength), "Jefferson Davis"s + '\0');
  EXPECT_TRUE(texts.cutShort[1]);
  EXPECT_FALSE(texts.cutShort[2]);
  // Only the name in record 1 is listed. The last name also has 17 characters, but beyond keeps
  // its whole text, so it needs no entry here.
  ASSERT_EQ(texts.cutNames.size(), 1u);
  EXPECT_EQ(texts.cutNames[0].record, 1);
  EXPECT_EQ(std::string(texts.cutNames[0].text.data(), kNameTextLength), "Jefferson Davis P");
  ASSERT_EQ(texts.beyond.size(), 1u);
  EXPECT_EQ(std::string(texts.beyond[0].data(), kNameTextLength), "Past the pointers");
}

}  // namespace
}  // namespace treskavine
