/*
 * Tests the maker of PAF file sets by running what it makes through the program's own check and
 * rebuild. Options go into makePafDataSet, which returns the files as bytes with a summary;
 * helpers here read slots, links and names straight from those bytes, so the summary and the
 * layout are tested independently of the maker. The last tests write sets to disk, through the
 * library and through the command line tool, and compare them with sets made in memory. That
 * comparison rests on equal options and an equal seed giving equal bytes.
 */
#include "tools/paf_data_maker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "paf/name_tree.h"
#include "run/check_command.h"
#include "run/rebuild.h"
#include "support/temp_directory.h"
#include "text/text.h"

namespace treskavine::datamaker {
namespace {

using testing::TempDirectory;

// The report is kept whole for failure messages and also split into lines for the tests that look
// at single ones.
struct CheckOutcome {
  int status;
  std::string report;
  std::vector<std::string> lines;
};

// Works on the bytes in memory, so no test of the check needs files on disk.
CheckOutcome check(const PafDataSet& set) {
  std::ostringstream out;
  const int status =
      checkDataFileContents(DataFiles{set.names, set.individuals, set.marriages}, {}, out);
  CheckOutcome outcome{status, out.str(), {}};
  std::istringstream in(outcome.report);
  for (std::string line; std::getline(in, line);) outcome.lines.push_back(line);
  return outcome;
}

// The lines before the two count lines and the verdict.
std::vector<std::string> problemsOf(const CheckOutcome& outcome) {
  // Drops the last three lines, so a report of five lines has two problems. A shorter report is
  // returned whole, as stepping back three would pass its beginning.
  return outcome.lines.size() < 3
             ? outcome.lines
             : std::vector<std::string>(outcome.lines.begin(), outcome.lines.end() - 3);
}

// Counts whole records, record 0 included; the division drops a partial one at the end, so 40
// bytes left over from a record of 92 do not count.
std::size_t recordsIn(const std::vector<std::uint8_t>& bytes, std::size_t size) {
  return bytes.size() / size;
}

// n counts from record 0 and must lie inside the file, since subspan does not check; slots count
// from 1.
NamePointer slotAt(const std::vector<std::uint8_t>& file, RecordKind kind, std::size_t n,
                   int slot) {
  const std::size_t size = layoutOf(kind).recordSize;
  return readSlot(kind, slot, std::span(file).subspan(n * size, size)).pointer;
}

bool deletedAt(const std::vector<std::uint8_t>& file, RecordKind kind, std::size_t n) {
  const RecordLayout& layout = layoutOf(kind);
  return isDeleted(layout, std::span(file).subspan(n * layout.recordSize, layout.recordSize));
}

// The 17 name bytes of record n.
std::string nameBytes(const std::vector<std::uint8_t>& names, std::size_t n) {
  const auto at = names.begin() + static_cast<std::ptrdiff_t>(n * kNameRecordSize + kNameOffset);
  return std::string(at, at + kNameFieldLength);
}

// Evens out letter case only. The padding stays, so the same name padded with blanks and with NULs
// gives two different strings.
std::string keyOf(const std::vector<std::uint8_t>& names, std::size_t n) {
  std::string key = nameBytes(names, n);
  for (char& c : key) c = upperCaseChar(c);
  return key;
}

// Links are stored low byte first: the bytes 0x2C 0x01 give 300.
NamePointer linkAt(const std::vector<std::uint8_t>& names, std::size_t n, std::size_t offset) {
  return decodeLe16(names[n * kNameRecordSize + offset], names[n * kNameRecordSize + offset + 1]);
}

// Old record numbers in the order a rebuild first meets them.
std::vector<NamePointer> firstUses(const PafDataSet& set) {
  // The order depends on the passes: individuals before marriages, records upwards, slots upwards
  // within a record. It has to match the rebuild, or the tests on the order of names would say
  // nothing about it.
  std::vector<NamePointer> order;
  std::set<NamePointer> seen;
  const auto walk = [&](const std::vector<std::uint8_t>& file, RecordKind kind) {
    const RecordLayout& layout = layoutOf(kind);
    for (std::size_t n = 1; n < recordsIn(file, layout.recordSize); ++n) {
      // Pointers of deleted records do not count as uses, and in the edge cases one even points
      // outside the name file.
      if (deletedAt(file, kind, n)) continue;
      for (int slot = 1; slot <= static_cast<int>(layout.slots.size()); ++slot) {
        const NamePointer p = slotAt(file, kind, n, slot);
        // 0 means no name. The set's insert tells whether the number is new, so a name is listed
        // at its first use and not again.
        if (p != 0 && seen.insert(p).second) order.push_back(p);
      }
    }
  };
  walk(set.individuals, RecordKind::kIndividual);
  walk(set.marriages, RecordKind::kMarriage);
  return order;
}

// Satisfies the progress interface of the rebuild without showing anything.
struct NoProgress : PassProgress {
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

// Returns the new files in memory; with the default choices the tests look at the renumbering and
// merging of names alone.
RebuildResult rebuild(const PafDataSet& set, const EditChoices& choices = {}) {
  NoProgress progress;
  return rebuildDataFiles(DataFiles{set.names, set.individuals, set.marriages}, choices, progress);
}

// Sets the three counts and leaves the other options, the seed included, at their defaults.
DataSetOptions sized(std::uint32_t names, std::uint32_t individuals, std::uint32_t marriages) {
  DataSetOptions options;
  options.names = names;
  options.individuals = individuals;
  options.marriages = marriages;
  return options;
}

TEST(PafDataMaker, TheSameOptionsAndSeedGiveTheSameBytes) {
  DataSetOptions edges;
  edges.edgeCases = true;
  DataSetOptions sorted = sized(500, 300, 100);
  sorted.order = NameOrder::kSorted;
  // Covers the defaults, the edge cases and the sorted order, since these may take different ways
  // through the maker.
  for (const DataSetOptions& options : {DataSetOptions{}, edges, sorted}) {
    const PafDataSet a = makePafDataSet(options);
    const PafDataSet b = makePafDataSet(options);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.individuals, b.individuals);
    EXPECT_EQ(a.marriages, b.marriages);
    EXPECT_EQ(a.alpha, b.alpha);

    // The opposite check: if the seed were ignored, the comparisons above would pass just the
    // same.
    DataSetOptions reseeded = options;
    reseeded.seed = options.seed + 1;
    const PafDataSet c = makePafDataSet(reseeded);
    EXPECT_NE(a.individuals, c.individuals);
    EXPECT_NE(a.names, c.names);
  }
  EXPECT_EQ(makeDemoDataSet().individuals, makeDemoDataSet().individuals);
}

TEST(PafDataMaker, FilesHoldTheRecordsAskedFor) {
  // The cases include a set with no names at all, one with no marriages, and 65535 names, the most
  // a 16-bit pointer can reach.
  static const struct {
    std::uint32_t names, individuals, marriages;
  } cases[] = {{200, 100, 40}, {1, 1, 0}, {0, 5, 5}, {1000, 5000, 800}, {65535, 3000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.names) + " " + std::to_string(c.individuals) + " " +
                 std::to_string(c.marriages));
    const PafDataSet set = makePafDataSet(sized(c.names, c.individuals, c.marriages));
    // One record more than asked for, as record 0 is the header.
    EXPECT_EQ(set.names.size(), (c.names + 1) * kNameRecordSize);
    EXPECT_EQ(set.individuals.size(), (c.individuals + 1) * kIndividualRecordSize);
    EXPECT_EQ(set.marriages.size(), (c.marriages + 1) * kMarriageRecordSize);
    EXPECT_EQ(set.summary.nameRecords, c.names);
    EXPECT_EQ(set.summary.individualRecords, c.individuals);
    EXPECT_EQ(set.summary.marriageRecords, c.marriages);
    // The header in its final form.
    const NameRecord header = finalNameFileHeader(c.names + 1);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), set.names.begin()));
  }
}

TEST(PafDataMaker, DeletedAndUnusedSharesFollowTheOptions) {
  DataSetOptions options = sized(2000, 4000, 1000);
  options.deletedFraction = 0.1;
  options.unusedFraction = 0.2;
  const PafDataSet set = makePafDataSet(options);
  // The shares need to be met roughly: 0.1 of 4000 individuals is 400, give or take 80, and 0.2 of
  // 2000 names is 400 as well.
  EXPECT_NEAR(set.summary.deletedIndividuals, 400, 80);
  EXPECT_NEAR(set.summary.deletedMarriages, 100, 40);
  EXPECT_NEAR(set.summary.unusedNames, 400, 80);

  options.deletedFraction = 0;
  options.unusedFraction = 0;
  const PafDataSet none = makePafDataSet(options);
  // A share of 0 has no tolerance: not one record may be deleted or unused.
  EXPECT_EQ(none.summary.deletedIndividuals, 0u);
  EXPECT_EQ(none.summary.deletedMarriages, 0u);
  EXPECT_EQ(none.summary.unusedNames, 0u);
}

TEST(PafDataMaker, GeneratedSetsPassTheCheckWithTheSameUnusedCount) {
  DataSetOptions sorted = sized(5000, 20000, 5000);
  sorted.order = NameOrder::kSorted;
  for (const DataSetOptions& options : {DataSetOptions{}, sized(5000, 20000, 5000), sorted}) {
    const PafDataSet set = makePafDataSet(options);
    const CheckOutcome outcome = check(set);
    EXPECT_EQ(outcome.status, kCheckSound) << outcome.report;
    // The check counts the unused names from the files themselves, so a match shows that the
    // maker's summary is right.
    EXPECT_EQ(outcome.lines.front(), "NAME2.DAT: " + std::to_string(set.summary.nameRecords) +
                                         " names after the header; " +
                                         std::to_string(set.summary.unusedNames) +
                                         " of them used by no record");
    // Without this, two counts of 0 would match and the comparison above would prove little.
    EXPECT_GT(set.summary.unusedNames, 0u);
  }
}

TEST(PafDataMaker, RandomOrderBuildsABushyTree) {
  const PafDataSet set = makePafDataSet(sized(4000, 4000, 0));
  // Depth of the old tree, walked without recursion.
  std::vector<std::pair<NamePointer, int>> stack{{1, 1}};
  int depth = 0;
  while (!stack.empty()) {
    // Copies the pair, since pop_back destroys the element that back() refers to.
    const auto [n, d] = stack.back();
    stack.pop_back();
    depth = std::max(depth, d);
    for (const std::size_t link : {kLessLinkOffset, kGreaterLinkOffset}) {
      // A link of 0 means no child on that side; a child lies one level deeper than its parent.
      if (const NamePointer child = linkAt(set.names, n, link); child != 0) {
        stack.push_back({child, d + 1});
      }
    }
  }
  // log2(4000) is about 12, so about 30 levels are expected and the bound allows twice that. Names
  // inserted in key order would make a chain, thousands deep.
  EXPECT_LT(depth, 60);  // about 2.5 log2(4000) for a random insertion order
  const std::vector<NamePointer> uses = firstUses(set);
  // The records must not use the names in number order either, or a rebuild would meet them in an
  // order the sorted option is meant for.
  EXPECT_FALSE(std::is_sorted(uses.begin(), uses.end()));
}

TEST(PafDataMaker, SortedOrderNumbersAndFirstUsesNamesInKeyOrder) {
  DataSetOptions options = sized(3000, 3000, 500);
  options.order = NameOrder::kSorted;
  const PafDataSet set = makePafDataSet(options);
  // The old file: keys ascend with the record number, and each record is
  // the greaterLink of the one before.
  for (std::size_t n = 1; n < 3000; ++n) {
    // Strictly less, so the sorted set holds no two names of one key. The loop stops at 2999
    // because it looks at record n + 1.
    ASSERT_LT(keyOf(set.names, n), keyOf(set.names, n + 1)) << n;
    ASSERT_EQ(linkAt(set.names, n, kLessLinkOffset), 0) << n;
    ASSERT_EQ(linkAt(set.names, n, kGreaterLinkOffset), n + 1) << n;
  }
  // First uses in pass order follow the record numbers.
  const std::vector<NamePointer> uses = firstUses(set);
  EXPECT_TRUE(std::is_sorted(uses.begin(), uses.end()));
  // A used name appears once in the list, so its length is the 3000 names less the unused ones.
  EXPECT_EQ(uses.size(), 3000u - set.summary.unusedNames);
  // So the rebuilt tree is two chains of greaterLinks, below "NAME" and
  // below the first name that sorts before it.
  const RebuildResult rebuilt = rebuild(set);
  const std::vector<std::uint8_t>& names = rebuilt.newFiles.names;
  std::size_t lessLinks = 0;
  for (std::size_t n = 1; n < recordsIn(names, kNameRecordSize); ++n) {
    // Counts the records of the rebuilt tree that have a child on the less side.
    lessLinks += linkAt(names, n, kLessLinkOffset) != 0 ? 1 : 0;
  }
  // Names that arrive in rising order go to the greater side of the one before. Only the root
  // "NAME" can get a less link, to the first name that sorts before it, and there is none if no
  // such name exists.
  EXPECT_LE(lessLinks, 1u);
}

TEST(PafDataMaker, EdgeCasesHoldEveryCaseTheyName) {
  DataSetOptions options;
  options.edgeCases = true;
  const PafDataSet set = makePafDataSet(options);
  // Holds the raw 17 bytes of the fields, so spellings that differ only in case or padding stay
  // apart.
  std::set<std::string> fields;
  for (std::size_t n = 1; n < recordsIn(set.names, kNameRecordSize); ++n) {
    fields.insert(nameBytes(set.names, n));
  }
  // Fills a name up to the full field: "Jones" gets 12 pad characters, blanks unless NULs are
  // asked for.
  const auto padded = [](std::string text, char pad = ' ') {
    text.resize(kNameFieldLength, pad);
    return text;
  };
  for (const std::string& expected : {
           padded("McDonald"),
           padded("MCDONALD"),
           padded("mcdonald"),  // case variants
           padded("Vanderbilt-Smyth"),
           std::string("Vanderbilt-Smythe"),  // 16 and 17
           padded("Jones"),
           padded("Jones", '\0'),
           padded("Jones\x01"),  // padding, control
           padded("Ab \x01"),
           padded("M\x81ller"),
           padded("M\x9aLLER"),  // bytes above 127
           padded(""),
           padded("name"),
           padded("usa"),
           padded("W. Va."),
           padded("N. Dak."),
           padded("Calif."),
           padded("PA"),
           padded("DC"),
           padded("Orleans Parish"),
           padded("Lafayette Par."),
           padded("Allegheny County"),
           padded("Ohio Co."),
           padded("Kent"),
           padded("England"),
           padded("Ontario"),
           padded("Canada"),
           padded("Whitfeild Jr"),  // unused
       }) {
    EXPECT_TRUE(fields.count(expected)) << expected;
  }
  // A deleted record pointing outside the file, a record marked 'd', and a
  // record with no name at all.
  bool strayDeleted = false, lowerD = false, empty = false;
  const std::size_t count = recordsIn(set.individuals, kIndividualRecordSize);
  for (std::size_t n = 1; n < count; ++n) {
    // The mark is read raw, because the test has to tell 'D' from 'd'.
    const std::uint8_t mark = set.individuals[n * kIndividualRecordSize + kIndividualDeletionMark];
    bool anyName = false;
    for (int slot = 1; slot <= 24; ++slot) {
      const NamePointer p = slotAt(set.individuals, RecordKind::kIndividual, n, slot);
      anyName = anyName || p != 0;
      // Valid record numbers end at the count less one, so a pointer equal to the count is already
      // outside.
      strayDeleted = strayDeleted || (mark == 'D' && p >= recordsIn(set.names, kNameRecordSize));
    }
    lowerD = lowerD || mark == 'd';
    // True for a record whose 24 slots are all 0.
    empty = empty || !anyName;
  }
  EXPECT_TRUE(strayDeleted);
  EXPECT_TRUE(lowerD);
  EXPECT_TRUE(empty);

  // The old file is a search tree, but holds case variants as records of
  // one key: the check finds exactly those.
  const CheckOutcome outcome = check(set);
  EXPECT_EQ(outcome.status, kCheckFaultsFound);
  for (const std::string& line : problemsOf(outcome)) {
    EXPECT_NE(line.find(": same key as record "), std::string::npos) << line;
  }
  // The second and the third spelling of McDonald each give a line, and so does the second one of
  // USA: 2 + 1 = 3.
  EXPECT_EQ(problemsOf(outcome).size(), 3u);  // McDonald twice, USA once

  // A rebuild merges them; the first spelling met stays.
  const RebuildResult rebuilt = rebuild(set);
  const std::vector<std::uint8_t>& names = rebuilt.newFiles.names;
  std::vector<std::string> mcdonalds;
  for (std::size_t n = 1; n < recordsIn(names, kNameRecordSize); ++n) {
    // rfind with position 0 looks only at the start of the key, so this asks whether the key
    // begins with MCDONALD.
    if (keyOf(names, n).rfind("MCDONALD", 0) == 0) mcdonalds.push_back(nameBytes(names, n));
  }
  // One record is left of the three spellings. The rebuilt file pads it with NULs where the old
  // one had blanks.
  EXPECT_EQ(mcdonalds, (std::vector<std::string>{padded("McDonald", '\0')}));
}

TEST(PafDataMaker, EachBadInputMakesTheFaultItNames) {
  const DataSetOptions base = sized(300, 200, 50);
  const PafDataSet sound = makePafDataSet(base);
  // 300 names and the header make 301 records, numbered 0 to 300, so 301 is also the first pointer
  // that lies outside.
  const std::string names = std::to_string(recordsIn(sound.names, kNameRecordSize));
  // BadInput::kTooManyNames is not in this table; the test after this one covers it.
  static const struct {
    BadInput bad;
    int status;
    const char* problem;  // the start of the one problem line
  } cases[] = {
      {BadInput::kPartialNameRecord, kCheckFaultsFound, "NAME2.DAT record 301: only 7 of its 21"},
      {BadInput::kPartialIndividualRecord, kCheckFaultsFound,
       "INDIV2.DAT record 201: only 40 of its 92"},
      {BadInput::kPartialMarriageRecord, kCheckFaultsFound,
       "MARR2.DAT record 51: only 13 of its 28"},
      {BadInput::kPointerAtEnd, kCheckFaultsFound, "INDIV2.DAT record "},
      {BadInput::kPointerPastEnd, kCheckFaultsFound, "MARR2.DAT record "},
      {BadInput::kEmptyIndividuals, kCheckSound, nullptr},
      {BadInput::kIndividualsHeaderOnly, kCheckSound, nullptr},
      {BadInput::kMarriagesHeaderOnly, kCheckSound, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.bad)));
    DataSetOptions options = base;
    options.bad = c.bad;
    // Made from the same options and seed as the sound set, so the bytes that differ come from the
    // bad input alone.
    const PafDataSet set = makePafDataSet(options);
    const CheckOutcome outcome = check(set);
    EXPECT_EQ(outcome.status, c.status) << outcome.report;
    if (c.problem != nullptr) {
      const std::vector<std::string> problems = problemsOf(outcome);
      // Exactly one problem: a bad input must not cause a second fault by the way.
      ASSERT_EQ(problems.size(), 1u) << outcome.report;
      EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
    }
    // Everything else is the sound set, byte for byte.
    const auto differences = [](const std::vector<std::uint8_t>& a,
                                const std::vector<std::uint8_t>& b) {
      // The difference in length counts as well as the bytes that differ in the common part, so a
      // partial record of 7 bytes at the end gives 7.
      std::size_t d = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
      for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) d += a[i] != b[i] ? 1 : 0;
      return d;
    };
    const std::size_t changed = differences(set.names, sound.names) +
                                differences(set.individuals, sound.individuals) +
                                differences(set.marriages, sound.marriages);
    switch (c.bad) {
      case BadInput::kPartialNameRecord:
        EXPECT_EQ(changed, 7u);
        break;
      case BadInput::kPartialIndividualRecord:
        EXPECT_EQ(changed, 40u);
        break;
      case BadInput::kPartialMarriageRecord:
        EXPECT_EQ(changed, 13u);
        break;
      case BadInput::kPointerAtEnd:
        // A pointer has two bytes, and one of them may already hold the value it needs.
        EXPECT_LE(changed, 2u);
        EXPECT_NE(outcome.lines[0].find(": pointer " + names + " lies outside NAME2.DAT"),
                  std::string::npos);
        break;
      case BadInput::kPointerPastEnd:
        // 65535 is 0xFF in both bytes. The old pointer is at most 300, so its high byte is 0 or 1
        // and changes; its low byte changes too unless the pointer was 255.
        EXPECT_EQ(changed, 2u);
        EXPECT_NE(outcome.lines[0].find(": pointer 65535 lies outside"), std::string::npos);
        break;
      case BadInput::kEmptyIndividuals:
        // Not even record 0 is left here, unlike in the header-only cases, and the check still
        // finds the set sound.
        EXPECT_TRUE(set.individuals.empty());
        EXPECT_EQ(set.marriages, sound.marriages);
        break;
      case BadInput::kIndividualsHeaderOnly:
        EXPECT_EQ(set.individuals,
                  std::vector<std::uint8_t>(sound.individuals.begin(),
                                            sound.individuals.begin() + kIndividualRecordSize));
        break;
      case BadInput::kMarriagesHeaderOnly:
        EXPECT_EQ(set.marriages,
                  std::vector<std::uint8_t>(sound.marriages.begin(),
                                            sound.marriages.begin() + kMarriageRecordSize));
        EXPECT_EQ(set.individuals, sound.individuals);
        break;
      default:
        break;
    }
  }
}

TEST(PafDataMaker, TooManyNamesNeedsOneRecordMoreThanAPointerReaches) {
  DataSetOptions options;
  options.bad = BadInput::kTooManyNames;
  const PafDataSet set = makePafDataSet(options);
  // The names take every pointer value from 1 up. As none of them is unused, a rebuild can drop
  // none to make room for "NAME".
  EXPECT_EQ(set.summary.nameRecords, kMaxNamePointer);
  EXPECT_EQ(set.summary.unusedNames, 0u);
  // A sound PAF file: only a rebuild, which adds "NAME", runs out of room.
  EXPECT_EQ(check(set).status, kCheckSound);
  EXPECT_THROW(rebuild(set), NameFileFull);
  // Without one of its names it fits exactly.
  PafDataSet fewer = set;
  // The last entry is the name first met last; clearing every slot that points to it turns it into
  // an unused name, which the rebuild leaves out.
  const std::vector<NamePointer> uses = firstUses(set);
  for (std::size_t n = 1; n < recordsIn(fewer.individuals, kIndividualRecordSize); ++n) {
    for (int slot = 1; slot <= 24; ++slot) {
      const std::size_t at = n * kIndividualRecordSize;
      // Slots count from 1 and the table from 0.
      const SlotOffsets s = kIndividualSlots[static_cast<std::size_t>(slot - 1)];
      if (slotAt(fewer.individuals, RecordKind::kIndividual, n, slot) == uses.back()) {
        // Both bytes must go to 0, which means no name; clearing one would leave a pointer to some
        // other record.
        fewer.individuals[at + s.low] = fewer.individuals[at + s.high] = 0;
      }
    }
  }
  for (std::size_t n = 1; n < recordsIn(fewer.marriages, kMarriageRecordSize); ++n) {
    for (int slot = 1; slot <= 5; ++slot) {
      const std::size_t at = n * kMarriageRecordSize;
      const SlotOffsets s = kMarriageSlots[static_cast<std::size_t>(slot - 1)];
      if (slotAt(fewer.marriages, RecordKind::kMarriage, n, slot) == uses.back()) {
        fewer.marriages[at + s.low] = fewer.marriages[at + s.high] = 0;
      }
    }
  }
  // One name less and "NAME" added make kMaxNamePointer names again. The count is one higher
  // because it includes record 0.
  EXPECT_EQ(rebuild(fewer).newNameCount, kMaxNamePointer + 1);
}

TEST(PafDataMaker, OptionsThatCannotBeMetAreRefused) {
  // One more than 65535, the highest record number a 16-bit pointer can hold.
  DataSetOptions tooMany = sized(65536, 10, 10);
  EXPECT_THROW(makePafDataSet(tooMany), std::invalid_argument);
  DataSetOptions combined;
  combined.bad = BadInput::kTooManyNames;
  combined.edgeCases = true;
  EXPECT_THROW(makePafDataSet(combined), std::invalid_argument);
  DataSetOptions fraction;
  fraction.deletedFraction = 1.5;
  EXPECT_THROW(makePafDataSet(fraction), std::invalid_argument);
  // 65535 names fill the records 0 to 65535, so the first pointer past the end would be 65536,
  // which does not fit into 16 bits.
  DataSetOptions noRoom = sized(65535, 10, 10);
  noRoom.bad = BadInput::kPointerAtEnd;
  EXPECT_THROW(makePafDataSet(noRoom), std::invalid_argument);
}

TEST(PafDataMaker, BadInputsAreNamedForTheCommandLine) {
  for (const BadInput bad : allBadInputs()) {
    // Goes from value to name and back, so two bad inputs with the same name would fail here.
    EXPECT_EQ(badInputNamed(nameOf(bad)), bad) << nameOf(bad);
  }
  // Has to be raised when a bad input is added: the eight in the table of
  // EachBadInputMakesTheFaultItNames and kTooManyNames.
  EXPECT_EQ(allBadInputs().size(), 9u);
  // An incomplete name must not be taken for one of those that begin with it.
  EXPECT_FALSE(badInputNamed("partial"));
}

TEST(PafDataMaker, DemoIsARealisticFamilyThatARunCleansUp) {
  const PafDataSet demo = makeDemoDataSet();
  EXPECT_GE(demo.summary.individualRecords, 30u);
  EXPECT_GE(demo.summary.marriageRecords, 12u);
  EXPECT_EQ(demo.summary.deletedIndividuals, 1u);
  EXPECT_EQ(demo.summary.deletedMarriages, 1u);
  EXPECT_GE(demo.summary.unusedNames, 5u);
  EXPECT_TRUE(demo.alpha.has_value());
  // Its old file holds case variants of McDonald, and nothing else wrong.
  const CheckOutcome before = check(demo);
  for (const std::string& line : problemsOf(before)) {
    EXPECT_NE(line.find("same key as record"), std::string::npos) << line;
    // Looks for the name in capitals together with its closing quote, so a line about another key
    // fails.
    EXPECT_NE(line.find("CDONALD\""), std::string::npos) << line;
  }
  // After a run: sound, the unused names gone (only the seeded "NAME" may
  // stand unused), and every slot's name the same up to letter case.
  const RebuildResult rebuilt = rebuild(demo);
  // check reads just the three files, so the other members are filled with empty values.
  const CheckOutcome after = check(PafDataSet{rebuilt.newFiles.names,
                                              rebuilt.newFiles.individuals,
                                              rebuilt.newFiles.marriages,
                                              std::nullopt,
                                              false,
                                              {}});
  EXPECT_EQ(after.status, kCheckSound) << after.report;
  EXPECT_NE(after.lines.front().find("; 1 of them used by no record"), std::string::npos)
      << after.lines.front();
  const OldNameFile oldNames(demo.names), newNames(rebuilt.newFiles.names);
  for (std::size_t n = 1; n < recordsIn(demo.individuals, kIndividualRecordSize); ++n) {
    if (deletedAt(demo.individuals, RecordKind::kIndividual, n)) continue;
    for (int slot = 1; slot <= 24; ++slot) {
      // A rebuild keeps records and slots in their places and changes the numbers in them, so the
      // same n and slot can be compared.
      const NamePointer before = slotAt(demo.individuals, RecordKind::kIndividual, n, slot);
      const NamePointer after =
          slotAt(rebuilt.newFiles.individuals, RecordKind::kIndividual, n, slot);
      // An empty slot must stay empty, and a filled one must not lose its name.
      ASSERT_EQ(before == 0, after == 0);
      if (before == 0) continue;
      std::string was = oldNames.readNameText(before).substr(0, kStoredNameLength);
      std::string is = newNames.readNameText(after).substr(0, kStoredNameLength);
      // Letter case is ignored because merged variants take the first spelling met: a slot that
      // read MCDONALD may now read McDonald.
      EXPECT_EQ(upperCased(was), upperCased(is)) << "record " << n << " slot " << slot;
    }
  }
}

// The iterator gives entries in no fixed order, so they are sorted; capitals sort before small
// letters, which puts NAME2.DAT before notes.txt.
std::vector<std::string> entriesOf(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as empty, so a missing file shows up as a difference from the
// expected bytes.
std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PafDataMaker, WritesTheFilesAndReplacesCopiesInOtherLetterCase) {
  TempDirectory dir;
  const std::string data = dir.path() + "data/";
  DataSetOptions lower = sized(50, 20, 5);
  lower.lowerCaseFileNames = true;
  writePafDataSet(data, lower);
  EXPECT_EQ(entriesOf(data),
            (std::vector<std::string>{"alpha.dat", "indiv2.dat", "marr2.dat", "name2.dat"}));
  // A file that is not part of the set; it must survive the second write.
  std::ofstream(data + "notes.txt") << "kept";

  DataSetOptions upper = sized(60, 20, 5);
  // With no ALPHA.DAT written this time, the old alpha.dat must still go, or an index of the
  // earlier set would stay beside the new files.
  upper.writeAlpha = false;
  writePafDataSet(data, upper);
  EXPECT_EQ(entriesOf(data),
            (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "notes.txt"}));
  const PafDataSet expected = makePafDataSet(upper);
  EXPECT_EQ(readFile(data + "NAME2.DAT"), expected.names);
  EXPECT_EQ(readFile(data + "INDIV2.DAT"), expected.individuals);
  EXPECT_EQ(readFile(data + "MARR2.DAT"), expected.marriages);
}

// Returns the exit code of the tool, or -1 if it did not exit normally. The arguments pass through
// the shell, so a path in them must not contain blanks.
int runMaker(const std::string& arguments) {
  const int status =
      std::system((std::string(PAF_DATA_MAKER) + " " + arguments + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PafDataMaker, CommandLineWritesWhatTheLibraryMakes) {
  TempDirectory dir;
  ASSERT_EQ(runMaker(dir.path() + "set --names 80 --individuals 30 --marriages 9 --seed 7 "
                                  "--sorted --edge-cases --bad pointer-at-end"),
            0);
  DataSetOptions options = sized(80, 30, 9);
  options.seed = 7;
  options.order = NameOrder::kSorted;
  options.edgeCases = true;
  options.bad = BadInput::kPointerAtEnd;
  // The options repeat the command line one by one; a switch that the tool ignored or misread
  // would change the bytes.
  const PafDataSet expected = makePafDataSet(options);
  EXPECT_EQ(readFile(dir.path() + "set/NAME2.DAT"), expected.names);
  EXPECT_EQ(readFile(dir.path() + "set/INDIV2.DAT"), expected.individuals);
  EXPECT_EQ(readFile(dir.path() + "set/MARR2.DAT"), expected.marriages);
  EXPECT_EQ(readFile(dir.path() + "set/ALPHA.DAT"), *expected.alpha);

  ASSERT_EQ(runMaker("--demo " + dir.path() + "demo"), 0);
  EXPECT_EQ(readFile(dir.path() + "demo/INDIV2.DAT"), makeDemoDataSet().individuals);

  EXPECT_EQ(runMaker("--help"), 0);
  // Arguments the tool does not accept end with exit code 2: an unknown name, a word for a number,
  // a count above 65535, and --demo together with an option for made sets.
  EXPECT_EQ(runMaker(dir.path() + "x --bad nonsense"), 2);
  EXPECT_EQ(runMaker(dir.path() + "x --names lots"), 2);
  EXPECT_EQ(runMaker(dir.path() + "x --names 70000"), 2);
  EXPECT_EQ(runMaker("--demo " + dir.path() + "x --sorted"), 2);
  // The refused runs must not have created their folder, so arguments have to be checked before
  // anything is written.
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "x"));
}

}  // namespace
}  // namespace treskavine::datamaker
