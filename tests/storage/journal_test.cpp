/*
 * Checks the journal's text form: decoding gives back what was encoded, and a damaged body is told
 * apart from an intact one that is not committed. The same sample feeds every test. A body that is
 * cut or altered decodes to nothing, while the commit record, appended after the body, decides
 * only the committed flag.
 */
#include "storage/journal.h"

#include <gtest/gtest.h>

namespace treskavine {
namespace {

// The two installs cover both states of the optional old file, present and absent. Checksums with
// leading zeros and with the top bit set check that all 32 bits come back unsigned.
Journal sampleJournal() {
  Journal journal;
  journal.staging = "treskavine-backup-20240305-060708.partial";
  journal.backup = "treskavine-backup-20240305-060708";
  journal.installs.push_back({"NAME2.DAT", "treskavine-new-NAME2.DAT", 420, 0x01234567u,
                              JournalFile{"NAME2.DAT", 840, 0x89ABCDEFu}});
  journal.installs.push_back({"indiv2.dat", "treskavine-new-indiv2.dat", 0, 0, std::nullopt});
  journal.aside.push_back({"ALPHA.DAT", 17, 0xDEADBEEFu});
  journal.added.push_back({"changes.txt", 2048, 0x0BADF00Du});
  journal.discarded.push_back({"Name2.tmp", 3, 0x00000001u});
  return journal;
}

// Needs at least one entry in aside, added and discarded, because element 0 is read once the sizes
// agree. sampleJournal puts exactly one in each.
void expectSame(const Journal& a, const Journal& b) {
  EXPECT_EQ(a.staging, b.staging);
  EXPECT_EQ(a.backup, b.backup);
  ASSERT_EQ(a.installs.size(), b.installs.size());
  for (std::size_t i = 0; i < a.installs.size(); ++i) {
    EXPECT_EQ(a.installs[i].name, b.installs[i].name);
    EXPECT_EQ(a.installs[i].temporary, b.installs[i].temporary);
    EXPECT_EQ(a.installs[i].newSize, b.installs[i].newSize);
    EXPECT_EQ(a.installs[i].newCrc, b.installs[i].newCrc);
    // Must stop here on a mismatch, since both optionals are dereferenced below when the first has
    // a value.
    ASSERT_EQ(a.installs[i].old.has_value(), b.installs[i].old.has_value());
    if (a.installs[i].old) {
      EXPECT_EQ(a.installs[i].old->size, b.installs[i].old->size);
      EXPECT_EQ(a.installs[i].old->crc, b.installs[i].old->crc);
    }
  }
  ASSERT_EQ(a.aside.size(), b.aside.size());
  EXPECT_EQ(a.aside[0].name, b.aside[0].name);
  EXPECT_EQ(a.aside[0].crc, b.aside[0].crc);
  ASSERT_EQ(a.added.size(), b.added.size());
  EXPECT_EQ(a.added[0].name, b.added[0].name);
  EXPECT_EQ(a.added[0].size, b.added[0].size);
  EXPECT_EQ(a.added[0].crc, b.added[0].crc);
  ASSERT_EQ(a.discarded.size(), b.discarded.size());
  EXPECT_EQ(a.discarded[0].name, b.discarded[0].name);
  EXPECT_EQ(a.discarded[0].size, b.discarded[0].size);
}

TEST(Journal, ReadsBackWhatWasWrittenWithAndWithoutTheCommitRecord) {
  const std::string text = encodeJournal(sampleJournal());
  const std::optional<DecodedJournal> prepared = decodeJournal(text);
  ASSERT_TRUE(prepared);
  EXPECT_FALSE(prepared->committed);
  expectSame(prepared->journal, sampleJournal());

  const std::optional<DecodedJournal> committed = decodeJournal(text + std::string(kCommitRecord));
  ASSERT_TRUE(committed);
  EXPECT_TRUE(committed->committed);
  expectSame(committed->journal, sampleJournal());
}

TEST(Journal, EveryTornJournalIsRefused) {
  const std::string text = encodeJournal(sampleJournal());
  // Runs from the empty text to the text without its last byte, so a journal short by a single
  // byte is refused too.
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(decodeJournal(text.substr(0, length))) << "cut at " << length;
  }
}

TEST(Journal, AChangedByteIsRefused) {
  const std::string text = encodeJournal(sampleJournal());
  // The last byte is left alone here; the loop over torn journals covers its loss. Flipping bit
  // 0x04 turns a '2' (0x32) into a '6' (0x36), for example, which still looks like a valid digit,
  // so the checksum has to catch it.
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    std::string damaged = text;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
    EXPECT_FALSE(decodeJournal(damaged)) << "byte " << at;
  }
}

TEST(Journal, OnlyTheWholeCommitRecordCommits) {
  const std::string text = encodeJournal(sampleJournal());
  const std::string record(kCommitRecord);
  // A partly written record must leave the journal readable but uncommitted; length 0 is the plain
  // journal with no record at all.
  for (std::size_t length = 0; length < record.size(); ++length) {
    const std::optional<DecodedJournal> decoded = decodeJournal(text + record.substr(0, length));
    ASSERT_TRUE(decoded) << length;
    EXPECT_FALSE(decoded->committed) << length;
  }
  // After a crash, a file may have grown without its data having arrived, and then reads as zeros.
  // Such a tail must not count as a commit, nor spoil the journal before it.
  const std::optional<DecodedJournal> zeros = decodeJournal(text + std::string(10, '\0'));
  ASSERT_TRUE(zeros);
  EXPECT_FALSE(zeros->committed);
}

}  // namespace
}  // namespace treskavine
