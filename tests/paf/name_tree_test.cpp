#include "paf/name_tree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "support/builders.h"
#include "text/text.h"

namespace treskavine {
namespace {

using testing::nameText;
using testing::visible;

// Byte-by-byte order as unsigned values; a text that begins the other is the
// smaller. Returns <0, 0 or >0.
int unsignedOrder(std::string_view a, std::string_view b) {
  const std::basic_string_view<unsigned char> x(reinterpret_cast<const unsigned char*>(a.data()),
                                                a.size());
  const std::basic_string_view<unsigned char> y(reinterpret_cast<const unsigned char*>(b.data()),
                                                b.size());
  return x.compare(y);
}

// The tree built the slow way: every lookup walks the links from record 1,
// every insertion writes the parent's link and appends the new record.
class WalkingTree {
 public:
  explicit WalkingTree(bool seedsUsa) {
    const NameRecord header = placeholderNameFileHeader();
    bytes_.assign(header.begin(), header.end());
    append(nameText("NAME"));
    if (seedsUsa) {
      append(nameText("USA"));
      encodeLe16(&bytes_[kNameRecordSize + kGreaterLinkOffset], 2);
    }
  }

  NamePointer find(const NameText& name) {
    const Text key = upperCased(cut(name));
    std::size_t current = 1;
    for (;;) {
      const std::uint8_t* record = &bytes_[current * kNameRecordSize];
      const Text recordKey =
          upperCased(std::string(reinterpret_cast<const char*>(record + kNameOffset), 17));
      const int order = unsignedOrder(key, recordKey);
      if (order == 0) return static_cast<NamePointer>(current);
      const std::size_t link = order < 0 ? kLessLinkOffset : kGreaterLinkOffset;
      const NamePointer next = decodeLe16(record[link], record[link + 1]);
      if (next == 0) {
        const auto number = static_cast<NamePointer>(bytes_.size() / kNameRecordSize);
        encodeLe16(&bytes_[current * kNameRecordSize + link], number);
        append(name);
        return number;
      }
      current = next;
    }
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  // The first 16 characters, then blanks at the end turned into NUL as the
  // name would be read back.
  static Text cut(const NameText& name) {
    Text t = name.substr(0, 16);
    t.resize(17, '\0');
    for (std::size_t i = 16; i-- > 0 && static_cast<unsigned char>(t[i]) <= ' ';) {
      if (t[i] == ' ') t[i] = '\0';
    }
    return t;
  }
  void append(const NameText& name) {
    const Text t = cut(name);
    const std::size_t at = bytes_.size();
    bytes_.resize(at + kNameRecordSize, 0);
    for (std::size_t i = 0; i < 16; ++i) bytes_[at + kNameOffset + i] = static_cast<uint8_t>(t[i]);
  }
  std::vector<std::uint8_t> bytes_;
};

TEST(NameTree, SeedsNameAndUsaWithTheDocumentedBytes) {
  NameTree tree(true);
  tree.finish();
  const std::vector<std::uint8_t> expected = {
      // record 0: blank, "2" (two records follow), blanks, '0' at byte 11, blanks
      ' ', '2', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', '0', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
      ' ', ' ',
      // record 1: lessLink 0, "NAME" and NULs, greaterLink 2
      0, 0, 'N', 'A', 'M', 'E', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0,
      // record 2: "USA", no links
      0, 0, 'U', 'S', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(tree.bytes(), expected);
}

TEST(NameTree, PlaceholderHeaderHoldsTheByteValueTwo) {
  const NameRecord header = placeholderNameFileHeader();
  EXPECT_EQ(header[0], ' ');
  EXPECT_EQ(header[1], 2);
  EXPECT_EQ(header[11], '0');
  EXPECT_EQ(header[20], ' ');
  const NameRecord final123 = finalNameFileHeader(124);
  EXPECT_EQ(std::string(final123.begin(), final123.end()), " 123       0         ");
}

TEST(NameTree, CaseVariantsShareTheFirstSpelling) {
  NameTree tree(false);
  EXPECT_EQ(tree.findOrInsertName(nameText("Name")), 1);
  EXPECT_EQ(tree.findOrInsertName(nameText("name")), 1);
  EXPECT_EQ(tree.findOrInsertName(nameText("McDonald")), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("MCDONALD")), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("usa")), 3);
  EXPECT_EQ(tree.findOrInsertName(nameText("USA")), 3);
  const std::vector<std::uint8_t>& bytes = tree.bytes();
  EXPECT_EQ(std::string(bytes.begin() + 2 * 21 + 2, bytes.begin() + 2 * 21 + 10), "McDonald");
  EXPECT_EQ(std::string(bytes.begin() + 3 * 21 + 2, bytes.begin() + 3 * 21 + 5), "usa");
  EXPECT_EQ(tree.recordCount(), 4u);
}

// The key upper-cases a to z and no other byte, at every position: every
// byte value is tried at each of the 16, beside letters that change.
TEST(NameTree, KeyUpperCasesAToZAloneOfEveryByteValue) {
  for (std::size_t position = 0; position < kStoredNameLength; ++position) {
    for (int value = 0; value < 256; ++value) {
      StoredName stored;
      stored.fill('q');
      stored[position] = static_cast<char>(value);
      std::uint64_t high = 0;
      std::uint64_t low = 0;
      for (std::size_t i = 0; i < kStoredNameLength; ++i) {
        std::uint64_t& half = i < 8 ? high : low;
        half = half << 8 | static_cast<std::uint8_t>(upperCaseChar(stored[i]));
      }
      const NameTree::Key key = NameTree::keyOf(stored);
      ASSERT_EQ(key.high, high) << "byte " << value << " at " << position;
      ASSERT_EQ(key.low, low) << "byte " << value << " at " << position;
    }
  }
}

TEST(NameTree, UsaIsFoundAtRecordTwoWhenSeeded) {
  NameTree tree(true);
  EXPECT_EQ(tree.findOrInsertName(nameText("Usa")), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("Ohio")), 3);
}

TEST(NameTree, AccentedCapitalsAreDifferentNames) {
  NameTree tree(false);
  EXPECT_EQ(tree.findOrInsertName(nameText("\x84rger")), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("\x8Erger")), 3);
}

TEST(NameTree, LongNamesAreCutToSixteenAndShareOneRecord) {
  NameTree tree(false);
  const NameText full17 = "ABCDEFGHIJKLMNOPQ";
  const NameText expanded = "District of Columbia";
  EXPECT_EQ(tree.findOrInsertName(full17), 2);
  EXPECT_EQ(tree.findOrInsertName(full17), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("ABCDEFGHIJKLMNOP")), 2);
  EXPECT_EQ(tree.findOrInsertName(expanded), 3);
  EXPECT_EQ(tree.findOrInsertName(expanded), 3);
  EXPECT_EQ(tree.bytes()[2 * 21 + 18], 0);  // byte 18 stays NUL
  EXPECT_EQ(tree.bytes()[2 * 21 + 17], 'P');
}

TEST(NameTree, NameCutShortEndsAsItReadsBack) {
  NameTree tree(false);
  // The cut leaves a blank at position 16; it is stored as NUL, so the name
  // is the one a record of the shorter name holds.
  EXPECT_EQ(tree.findOrInsertName("Jefferson Davis P"), 2);
  EXPECT_EQ(tree.findOrInsertName(nameText("Jefferson Davis")), 2);
  EXPECT_EQ(tree.findOrInsertName("JEFFERSON DAVIS PARISH"), 2);
  EXPECT_EQ(std::string(tree.storedName(2)), std::string("Jefferson Davis\0", 16));
  // Blanks on both sides of a control character become NUL; it stays.
  EXPECT_EQ(tree.findOrInsertName("Abcdefghijk \x01   XY"), 3);
  EXPECT_EQ(std::string(tree.storedName(3)), std::string("Abcdefghijk\0\x01\0\0\0", 16));
  EXPECT_EQ(tree.findOrInsertName(nameText(std::string("Abcdefghijk\0\x01", 13))), 3);
}

TEST(NameTree, SortedArrivalBuildsAChainOfGreaterLinks) {
  NameTree tree(false);
  for (const char* name : {"OA", "OB", "OC", "OD"}) tree.findOrInsertName(nameText(name));
  tree.finish();
  const auto& bytes = tree.bytes();
  for (std::size_t record = 1; record <= 4; ++record) {
    EXPECT_EQ(decodeLe16(bytes[record * 21 + 19], bytes[record * 21 + 20]), record + 1);
    EXPECT_EQ(decodeLe16(bytes[record * 21 + 0], bytes[record * 21 + 1]), 0);
  }
}

// A full file met in key order: the deepest a tree gets, every record the
// greater side of the one before it, all below the lessLink of "NAME".
TEST(NameTree, FullFileInKeyOrderIsOneChain) {
  NameTree tree(false);
  for (std::uint32_t i = 2; i <= 65535; ++i) {
    std::string digits = std::to_string(i);
    digits.insert(0, 5 - digits.size(), '0');
    ASSERT_EQ(tree.findOrInsertName(nameText(std::string("N").append(digits))), i);
  }
  tree.finish();
  const auto& bytes = tree.bytes();
  const auto link = [&](std::size_t record, std::size_t offset) {
    return decodeLe16(bytes[record * kNameRecordSize + offset],
                      bytes[record * kNameRecordSize + offset + 1]);
  };
  EXPECT_EQ(link(1, kLessLinkOffset), 2);
  EXPECT_EQ(link(1, kGreaterLinkOffset), 0);
  for (std::size_t record = 2; record <= 65535; ++record) {
    ASSERT_EQ(link(record, kLessLinkOffset), 0) << record;
    ASSERT_EQ(link(record, kGreaterLinkOffset), record == 65535 ? 0 : record + 1) << record;
  }
  const NameRecord header = finalNameFileHeader(65536);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kNameRecordSize),
            std::vector<std::uint8_t>(header.begin(), header.end()));
}

TEST(NameTree, StopsBeforeRecord65536) {
  NameTree tree(false);
  for (std::uint32_t i = 2; i <= 65535; ++i) {
    ASSERT_EQ(tree.findOrInsertName(nameText(std::string("N").append(std::to_string(i)))), i);
  }
  EXPECT_EQ(tree.findOrInsertName(nameText("N2")), 2);
  EXPECT_THROW(tree.findOrInsertName(nameText("ANOTHER")), NameFileFull);
}

// The name `first` followed by the letters of `n` in base 26.
NameText numberedName(char first, std::uint32_t n) {
  std::string name(1, first);
  for (std::uint32_t rest = n; rest != 0; rest /= 26) name += static_cast<char>('A' + rest % 26);
  return nameText(name);
}

// The first `count` numbered names whose hashes satisfy `wanted`, of 2^22.
std::vector<NameText> namesWhoseHashes(std::size_t count,
                                       const std::function<bool(std::uint64_t)>& wanted) {
  std::vector<NameText> found;
  for (std::uint32_t n = 0; n < (1u << 22) && found.size() < count; ++n) {
    const NameText name = numberedName('A', n);
    if (wanted(NameTree::hashOf(NameTree::keyOf(name)))) found.push_back(name);
  }
  return found;
}

// Where keys meet in the hash table: keys of one bucket, and keys of one
// bucket whose hash bits are the same too, told apart only by the key. Each
// must keep its own record and find it again, and finish() must leave none
// of the table's links behind.
TEST(NameTree, KeysThatMeetInTheTableKeepTheirOwnRecords) {
  constexpr std::uint64_t kLast = NameTree::kBuckets - 1;
  const auto bucketOf = [](std::uint64_t hash) { return hash & kLast; };
  // Three keys of the last bucket.
  const std::vector<NameText> oneBucket =
      namesWhoseHashes(3, [&](std::uint64_t hash) { return bucketOf(hash) == kLast; });
  ASSERT_EQ(oneBucket.size(), 3u);
  // Two keys of one bucket with the same hash bits: a pair in the first 2^22
  // names, found through a map of (bucket, hash bits).
  std::unordered_map<std::uint64_t, NameText> seen;
  std::vector<NameText> sameBits;
  for (std::uint32_t n = 0; n < (1u << 22) && sameBits.empty(); ++n) {
    const NameText name = numberedName('B', n);
    const std::uint64_t hash = NameTree::hashOf(NameTree::keyOf(name));
    const auto [at, isNew] = seen.emplace(bucketOf(hash) | (hash >> 48) << 32, name);
    if (!isNew) sameBits = {at->second, name};
  }
  ASSERT_EQ(sameBits.size(), 2u);
  ASSERT_NE(NameTree::keyOf(sameBits[0]), NameTree::keyOf(sameBits[1]));

  for (const bool sameBitsFirst : {false, true}) {
    NameTree tree(false);
    WalkingTree slow(false);
    std::vector<NameText> names = sameBitsFirst ? sameBits : oneBucket;
    const std::vector<NameText>& more = sameBitsFirst ? oneBucket : sameBits;
    names.insert(names.end(), more.begin(), more.end());
    std::vector<NamePointer> records;
    for (const NameText& name : names) {
      records.push_back(tree.findOrInsertName(name));
      slow.find(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(records[i], i + 2) << visible(names[i]);
      NameText lower = names[i];
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(tree.findOrInsertName(lower), records[i]) << visible(names[i]);
      EXPECT_EQ(std::string(tree.storedName(records[i])), names[i].substr(0, kStoredNameLength));
    }
    EXPECT_EQ(tree.recordCount(), names.size() + 2);
    tree.finish();
    EXPECT_EQ(
        std::vector<std::uint8_t>(tree.bytes().begin() + kNameRecordSize, tree.bytes().end()),
        std::vector<std::uint8_t>(slow.bytes().begin() + kNameRecordSize, slow.bytes().end()));
  }
}

// The links and numbers must be exactly those of the tree built by walking
// it, for names in random order, in sorted order and with case variants.
TEST(NameTree, BytesEqualTheTreeBuiltByWalkingTheLinks) {
  std::mt19937 random(7);
  const char alphabet[] = "aAbBnNzZ \x84\x8E";
  for (int round = 0; round < 40; ++round) {
    const bool seedsUsa = round % 2 != 0;
    NameTree fast(seedsUsa);
    WalkingTree slow(seedsUsa);
    std::vector<NameText> names;
    const int count = round % 10 == 9 || round == 32 ? 20000 : 300;
    // Some rounds share a long beginning, so keys differ only in their
    // second eight bytes, or only in the last.
    const std::string start = round % 6 == 2 ? "North Gl" : round % 6 == 4 ? "Fort Wayne Gle" : "";
    for (int i = 0; i < count; ++i) {
      std::string name = start;
      const std::size_t length = 1 + random() % (round % 5 == 0 ? 20 : 4);
      for (std::size_t k = 0; k < length; ++k) name += alphabet[random() % (sizeof alphabet - 1)];
      names.push_back(name.size() >= 17 ? name : nameText(name));
    }
    if (round % 4 == 3) std::sort(names.begin(), names.end());
    for (const NameText& name : names) {
      ASSERT_EQ(fast.findOrInsertName(name), slow.find(name));
    }
    fast.finish();
    // Record 0 aside: the walking tree keeps the placeholder header.
    ASSERT_EQ(std::vector<std::uint8_t>(fast.bytes().begin() + kNameRecordSize, fast.bytes().end()),
              std::vector<std::uint8_t>(slow.bytes().begin() + kNameRecordSize, slow.bytes().end()))
        << "round " << round;
  }
}

}  // namespace
}  // namespace treskavine
