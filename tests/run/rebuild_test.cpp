/*
 * Checks rebuildDataFiles, which turns the old name, individual and marriage files into new ones
 * held in memory, and checkDataFiles, which refuses damaged input with an IoError. The small tests
 * build files from slots and name numbers, rebuild them, then read new pointers back with slotOf
 * and stored text with storedName. Two tests run through many menu choices instead: one compares
 * the result byte for byte with referenceRebuild, a plain form of the same passes, and one feeds a
 * result back in to show that a second run changes nothing. Both write their choices as menu keys
 * for choicesOfKeys.
 */
#include "run/rebuild.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "paf/name_tree.h"
#include "places/edit_stage.h"
#include "places/usa_level_four.h"
#include "run/change_report.h"
#include "support/builders.h"
#include "support/menu_combinations.h"
#include "support/tricky_places.h"
#include "text/text.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeNameFileBytes;

// Keeps the record numbers that each pass reports, in the order they come, and whether the
// marriage pass was announced at all.
struct RecordingProgress : PassProgress {
  std::vector<std::uint32_t> rins, mrins;
  bool marriageHeading = false;
  void individualRecord(std::uint32_t rin) override { rins.push_back(rin); }
  void marriagePassBegins() override { marriageHeading = true; }
  void marriageRecord(std::uint32_t mrin) override { mrins.push_back(mrin); }
};

using testing::appendRecord;

// A file of record 0 (filled with 0xAA, never touched) and `records`.
template <typename Record>
std::vector<std::uint8_t> recordFile(std::initializer_list<Record> records) {
  std::vector<std::uint8_t> file(sizeof(Record), 0xAA);
  for (const Record& r : records) appendRecord(file, r);
  return file;
}

// n counts record 0, so record 1 of the individuals starts at byte 92. The record must lie wholly
// inside the file, since subspan need not check it.
NamePointer slotOf(const std::vector<std::uint8_t>& file, RecordKind kind, std::size_t n,
                   int slot) {
  const std::size_t size = layoutOf(kind).recordSize;
  return readSlot(kind, slot, std::span(file).subspan(n * size, size)).pointer;
}

// A name record has 21 bytes with the text in bytes 2 to 17; the NULs that pad it are stripped.
// The caller must pass a record that the file holds.
std::string storedName(const std::vector<std::uint8_t>& names, NamePointer p) {
  std::string name(names.begin() + p * 21 + 2, names.begin() + p * 21 + 18);
  while (!name.empty() && name.back() == '\0') name.pop_back();
  return name;
}

DataFiles sampleFiles() {
  DataFiles files;
  // 1 Smith, 2 unused, 3 Ohio, 4 SMITH, 5 Cook, 6 unused
  files.names = makeNameFileBytes({"Smith", "Unused", "Ohio", "SMITH", "Cook", "Gone"});
  // Each pair is a slot and a name number. Gone is used by the deleted record alone, so it counts
  // as unused just like name 2.
  files.individuals = recordFile<IndividualRecord>({
      makeIndividualRecord({{1, 1}, {7, 5}, {8, 3}}),
      makeIndividualRecord({{1, 6}}, 'D'),  // deleted: kept as it is
      makeIndividualRecord({{1, 4}, {24, 3}}),
  });
  files.marriages = recordFile<MarriageRecord>({makeMarriageRecord({{3, 3}, {5, 4}})});
  return files;
}

TEST(Rebuild, DropsUnusedNamesAndRenumbersInFirstMetOrder) {
  const DataFiles files = sampleFiles();
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);

  // New numbering: 1 NAME, 2 Smith, 3 Cook, 4 Ohio.
  EXPECT_EQ(result.oldNameCount, 7u);
  EXPECT_EQ(result.newNameCount, 5u);
  const auto& indiv = result.newFiles.individuals;
  // Slots are taken in order, so slot 1 brings Smith in as 2, slot 7 Cook as 3 and slot 8 Ohio as
  // 4. Number 1 is already taken by NAME before any slot is read.
  EXPECT_EQ(slotOf(indiv, RecordKind::kIndividual, 1, 1), 2);
  EXPECT_EQ(slotOf(indiv, RecordKind::kIndividual, 1, 7), 3);
  EXPECT_EQ(slotOf(indiv, RecordKind::kIndividual, 1, 8), 4);
  EXPECT_EQ(slotOf(indiv, RecordKind::kIndividual, 3, 1), 2);  // SMITH shares Smith
  EXPECT_EQ(slotOf(indiv, RecordKind::kIndividual, 3, 24), 4);
  EXPECT_EQ(slotOf(result.newFiles.marriages, RecordKind::kMarriage, 1, 3), 4);
  EXPECT_EQ(slotOf(result.newFiles.marriages, RecordKind::kMarriage, 1, 5), 2);
  // The spelling met first is the one stored, here Smith and not SMITH.
  EXPECT_EQ(storedName(result.newFiles.names, 2), "Smith");
  EXPECT_EQ(storedName(result.newFiles.names, 3), "Cook");
  EXPECT_EQ(storedName(result.newFiles.names, 4), "Ohio");
  // Record 0 holds the number of the last record as text, 4 for a file of records 0 to 4.
  EXPECT_EQ(std::string(result.newFiles.names.begin(), result.newFiles.names.begin() + 21),
            " 4         0         ");
}

// The change log views the new names in the result's own name file: a
// result moved or copied views the bytes it holds, and the one moved from
// views none.
TEST(Rebuild, TheChangeLogViewsTheNewNamesOfItsOwnResult) {
  RecordingProgress progress;
  RebuildResult moved = rebuildDataFiles(sampleFiles(), EditChoices{}, progress);
  const auto expectViewsOwn = [](const RebuildResult& result) {
    ASSERT_EQ(result.changes.newNames.size(), 5u);
    for (std::size_t r = 1; r < 5; ++r) {
      const std::string_view text = result.changes.newNames[r].text();
      EXPECT_EQ(text, storedName(result.newFiles.names, r)) << r;
      // Equal text is not enough: a view into another result's bytes would read the same until
      // that result is gone. The address has to lie in this result's own file, at r * 21 + 2.
      EXPECT_EQ(static_cast<const void*>(text.data()),
                static_cast<const void*>(result.newFiles.names.data() + r * kNameRecordSize +
                                         kNameOffset))
          << r;
    }
  };
  const RebuildResult copy = moved;
  const RebuildResult taken = std::move(moved);
  expectViewsOwn(copy);
  expectViewsOwn(taken);
  EXPECT_EQ(moved.changes.newNames.size(), 0u);
  // Assignment onto an existing result has to redirect the views just as construction does.
  RebuildResult assigned;
  assigned = copy;
  expectViewsOwn(assigned);
  EXPECT_EQ(assigned.changes.newNames[2].text(), "Smith");
}

TEST(Rebuild, ALevelFourThatTheUsaRemovalEmptiesAddsNoName) {
  DataFiles files;
  // 1 Smith, 2 USA, 3 Ohio, 4 usa
  files.names = makeNameFileBytes({"Smith", "USA", "Ohio", "usa"});
  files.individuals = recordFile<IndividualRecord>({
      makeIndividualRecord({{1, 1}, {8, 3}, {9, 2}, {17, 4}}),
  });
  files.marriages = recordFile<MarriageRecord>(
      {makeMarriageRecord({{3, 3}, {4, 2}}), makeMarriageRecord({{3, 3}, {4, 4}})});
  EditChoices choices;
  // With '6' the USA goes from level four. Slots 9 and 17 of the individual and slot 4 of both
  // marriages hold nothing else, so they become 0.
  choices.usaEdit = '6';
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, choices, progress);
  // 1 NAME, 2 Smith, 3 Ohio: no record that no place uses.
  EXPECT_EQ(result.newNameCount, 4u);
  EXPECT_EQ(storedName(result.newFiles.names, 3), "Ohio");
  EXPECT_EQ(slotOf(result.newFiles.individuals, RecordKind::kIndividual, 1, 9), 0);
  EXPECT_EQ(slotOf(result.newFiles.individuals, RecordKind::kIndividual, 1, 17), 0);
  EXPECT_EQ(slotOf(result.newFiles.marriages, RecordKind::kMarriage, 1, 4), 0);
  EXPECT_EQ(slotOf(result.newFiles.marriages, RecordKind::kMarriage, 2, 4), 0);
  // The tally counts emptied slots by event, not names, so the two marriage records give 2.
  EXPECT_EQ(result.changes.usaEmptied[static_cast<std::size_t>(PlaceEvent::kBirth)], 1u);
  EXPECT_EQ(result.changes.usaEmptied[static_cast<std::size_t>(PlaceEvent::kDeath)], 1u);
  EXPECT_EQ(result.changes.usaEmptied[static_cast<std::size_t>(PlaceEvent::kMarriage)], 2u);

  // A USA that a slot keeps (here a name slot) is still carried over.
  files.individuals = recordFile<IndividualRecord>({makeIndividualRecord({{9, 2}, {22, 4}})});
  // Slot 9 points to USA and is emptied, while slot 22 points to usa and keeps it. Getting the
  // lower-case spelling back shows that slot 9 added nothing: a USA met first would have set the
  // spelling for both.
  const RebuildResult kept = rebuildDataFiles(files, choices, progress);
  EXPECT_EQ(slotOf(kept.newFiles.individuals, RecordKind::kIndividual, 1, 9), 0);
  EXPECT_EQ(storedName(kept.newFiles.names,
                       slotOf(kept.newFiles.individuals, RecordKind::kIndividual, 1, 22)),
            "usa");
}

TEST(Rebuild, LeavesDeletedRecordsRecordZeroAndUninterpretedBytesAlone) {
  DataFiles files = sampleFiles();
  // Fill every byte that is not a slot with a pattern that must pass through.
  for (std::size_t n = 1; n < files.individuals.size() / 92; ++n) {
    for (std::size_t i = 0; i < 92; ++i) {
      bool isSlot = false;
      for (const SlotOffsets& s : kIndividualSlots) isSlot |= (i == s.low || i == s.high);
      // The deletion mark keeps its value, as the pattern could otherwise change which records
      // count as deleted. The pattern differs for each i, so bytes that changed places would show.
      if (!isSlot && i != kIndividualDeletionMark) files.individuals[n * 92 + i] = 0x5A ^ i;
    }
  }
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  const auto& before = files.individuals;
  const auto& after = result.newFiles.individuals;
  ASSERT_EQ(before.size(), after.size());
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 92, after.begin()));  // record 0
  // Bytes 184 to 275 are record 2, the deleted one, and even its slots must be untouched.
  EXPECT_TRUE(std::equal(before.begin() + 184, before.begin() + 276, after.begin() + 184));
  for (std::size_t i = 0; i < 92; ++i) {
    bool isSlot = false;
    for (const SlotOffsets& s : kIndividualSlots) isSlot |= (i == s.low || i == s.high);
    if (!isSlot) {
      EXPECT_EQ(after[92 + i], before[92 + i]) << "byte " << i;
    }
  }
  // Progress is reported for the deleted record 2 as well.
  EXPECT_EQ(progress.rins, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(Rebuild, MarriagePassNeedsTwoRecords) {
  DataFiles files = sampleFiles();
  files.marriages.resize(28);  // only record 0
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  // The pass needs at least one record after record 0, that is 56 bytes or more.
  EXPECT_FALSE(result.marriagePassRan);
  EXPECT_FALSE(progress.marriageHeading);
  EXPECT_TRUE(progress.mrins.empty());
  EXPECT_EQ(result.newFiles.marriages, files.marriages);
}

TEST(Rebuild, NoIndividualsIsNoError) {
  // An empty file and one with just record 0 both have no individuals; the marriage pass must
  // still run for its one record.
  for (const std::size_t size : {std::size_t{0}, std::size_t{92}}) {
    DataFiles files = sampleFiles();
    files.individuals.assign(size, 0);
    ASSERT_NO_THROW(checkDataFiles(files));
    RecordingProgress progress;
    const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
    EXPECT_TRUE(progress.rins.empty());
    EXPECT_EQ(progress.mrins, (std::vector<std::uint32_t>{1}));
  }
}

TEST(Rebuild, ARunWithoutNamesKeepsOnlyTheSeededRecords) {
  DataFiles files = sampleFiles();
  files.individuals = recordFile<IndividualRecord>({makeIndividualRecord({})});
  files.marriages.resize(28);
  RecordingProgress progress;
  EditChoices usa;
  usa.usaEdit = '5';
  EXPECT_EQ(rebuildDataFiles(files, EditChoices{}, progress).newNameCount, 2u);
  // Without a USA edit, record 0 and NAME make 2. Choosing '5' seeds one more record, which stays
  // even though no place uses it, and record 0 then gives 2 as the last number.
  const RebuildResult seeded = rebuildDataFiles(files, usa, progress);
  EXPECT_EQ(seeded.newNameCount, 3u);
  EXPECT_EQ(seeded.newFiles.names[1], '2');
}

TEST(Rebuild, CheckRefusesPartialRecordsAndPointersPastTheNameFile) {
  static const struct {
    const char* what;
    void (*damage)(DataFiles&);
  } cases[] = {
      {"partial name record", [](DataFiles& f) { f.names.push_back(0); }},
      {"partial individual", [](DataFiles& f) { f.individuals.push_back(0); }},
      {"partial marriage", [](DataFiles& f) { f.marriages.push_back(0); }},
      {"individual pointer past the end",
       [](DataFiles& f) {
         // The sample name file has records 0 to 6, so 7 is the first number past its end. The
         // offsets are those of the slot's low and high byte within record 1.
         storeSlotPointer(std::span(f.individuals).subspan(92, 92), 7, {19, 20});
       }},
      {"marriage pointer past the end",
       [](DataFiles& f) {
         storeSlotPointer(std::span(f.marriages).subspan(28, 28), 65535, {21, 22});
       }},
      {"pointer 65535 in a name file of records 0 to 65534",
       [](DataFiles& f) {
         // 65535 records end at number 65534, one short of the largest 16-bit pointer.
         f.names.resize(std::size_t{65535} * kNameRecordSize, 0);
         storeSlotPointer(std::span(f.individuals).subspan(92, 92), 65535, {19, 20});
       }},
  };
  for (const auto& c : cases) {
    DataFiles files = sampleFiles();
    c.damage(files);
    try {
      checkDataFiles(files);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const IoError& error) {
      EXPECT_EQ(error.number, 100) << c.what;
    }
  }
}

TEST(Rebuild, CheckAcceptsTheLastPointerWhenTheNameFileHasItsRecord) {
  DataFiles files = sampleFiles();
  // One record more than in the refused case makes 65535 a valid number: the limit is the size of
  // the file, not the value of the pointer.
  files.names.resize(std::size_t{65536} * kNameRecordSize, 0);
  storeSlotPointer(std::span(files.individuals).subspan(92, 92), 65535, {19, 20});
  storeSlotPointer(std::span(files.marriages).subspan(28, 28), 65535, {21, 22});
  EXPECT_NO_THROW(checkDataFiles(files));
}

TEST(Rebuild, EmptySlotsNeedNoNameFile) {
  // Pointer 0 means an empty slot, so no name is looked up and the name file may lack even record
  // 0. The result still gets record 0 and NAME.
  DataFiles files;
  files.individuals.assign(2 * 92, 0);
  files.marriages.assign(3 * 28, 0);
  EXPECT_NO_THROW(checkDataFiles(files));
  RecordingProgress progress;
  EXPECT_EQ(rebuildDataFiles(files, EditChoices{}, progress).newNameCount, 2u);
}

TEST(Rebuild, CheckIgnoresDeletedRecordsAndAnUnprocessedMarriageFile) {
  DataFiles files = sampleFiles();
  // 999 is far past the end, but the slots of a deleted record are not examined.
  storeSlotPointer(std::span(files.individuals).subspan(2 * 92, 92), 999, {0, 1});  // deleted
  EXPECT_NO_THROW(checkDataFiles(files));
  files.marriages.assign(28, 0xFF);  // record 0 only: never read
  EXPECT_NO_THROW(checkDataFiles(files));
}

// Every undeleted slot must name the same text after the run, up to letter
// case and the 16 stored characters.
TEST(Rebuild, EverySlotKeepsItsNameInMeaning) {
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    // The number repeats every 70 names and every third name is in capitals, so i = 1, 71 and 141
    // give Name1, Name1 and NAME1, which differ only in case. Every eleventh name gets a tail that
    // carries it past 16 characters.
    names.push_back((i % 3 ? "Name" : "NAME") + std::to_string(i % 70) +
                    (i % 11 == 0 ? "ABCDEFGHIJKLMN" : ""));
  }
  DataFiles files;
  files.names = makeNameFileBytes(names);
  files.individuals.assign(92, 0);
  for (int n = 0; n < 300; ++n) {
    IndividualRecord r{};
    for (int slot = 1; slot <= 24; ++slot) {
      // The remainder runs from 0 to 200: 200 is the last name and 0 an empty slot, as for n = 25
      // and slot 2, where 175 + 26 = 201.
      storeSlotPointer(r, static_cast<NamePointer>((n * 7 + slot * 13) % 201),
                       readIndividualSlot(slot, r).offsets);
    }
    appendRecord(files.individuals, r);
  }
  files.marriages.assign(28, 0);
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, EditChoices{}, progress);
  const OldNameFile before(files.names);
  for (std::size_t n = 1; n <= 300; ++n) {
    for (int slot = 1; slot <= 24; ++slot) {
      const NamePointer old = slotOf(files.individuals, RecordKind::kIndividual, n, slot);
      const NamePointer now = slotOf(result.newFiles.individuals, RecordKind::kIndividual, n, slot);
      if (old == 0) {
        EXPECT_EQ(now, 0);
        continue;
      }
      // The old text is cut to the 16 characters that can be stored, and both sides are compared
      // in capitals because the surviving spelling may come from another slot.
      std::string expected = testing::visible(before.readNameText(old)).substr(0, 16);
      EXPECT_EQ(upperCased(storedName(result.newFiles.names, now)), upperCased(expected));
    }
  }
}

}  // namespace
}  // namespace treskavine

namespace treskavine {
namespace {

// The menu's keys (an edit, then its three level answers for birth & death,
// christening, burial) as the edit menu would store them.
EditChoices choicesOfKeys(const std::string& keys) {
  // k moves on by one for '5' and '6' and by four for the other edits: "12325" gives countyEdit
  // '1' with levels 2, 3, 2 and then usaEdit '5'. The three answers must be present, since k is
  // compared with the size only between edits.
  EditChoices choices;
  for (std::size_t k = 0; k < keys.size();) {
    const char key = keys[k++];
    if (key == '5' || key == '6') {
      choices.usaEdit = key;
    } else if (key == '1' || key == '2') {
      choices.countyEdit = key;
      choices.countyLevelBirthDeath = keys[k++];
      choices.countyLevelChristening = keys[k++];
      choices.countyLevelBurial = keys[k++];
    } else {
      choices.stateEdit = key;
      choices.stateLevelBirthDeath = keys[k++];
      choices.stateLevelChristening = keys[k++];
      choices.stateLevelBurial = keys[k++];
    }
  }
  return choices;
}

// The passes as the file formats describe them, with no shortcut: every
// slot runs the whole edit stage and every name is looked up.
DataFiles referenceRebuild(const DataFiles& files, const EditChoices& choices) {
  const OldNameFile oldNames(files.names);
  // One tree serves both passes, so the marriages continue the numbering that the individuals
  // began.
  NameTree tree(seedsUsa(choices));
  // The records start as copies and are edited in place, so whatever the passes skip keeps its
  // bytes; the names are filled in at the end.
  DataFiles out{{}, files.individuals, files.marriages};
  auto pass = [&](std::vector<std::uint8_t>& bytes, const RecordLayout& layout) {
    for (std::size_t n = 1; n < bytes.size() / layout.recordSize; ++n) {
      const std::span<std::uint8_t> record(bytes.data() + n * layout.recordSize, layout.recordSize);
      if (isDeleted(layout, record)) continue;
      // The flags gather over the slots of one record and must start fresh for the next.
      UsaFlags flags;
      for (int slot = 1; slot <= static_cast<int>(layout.slots.size()); ++slot) {
        const SlotValue value = readSlot(layout.kind, slot, record);
        if (value.pointer == 0) continue;
        NameText name = oldNames.readNameText(value.pointer);
        const UsaFlags before = flags;
        // Slots already done hold new numbers while later ones still hold old ones, and the edit
        // stage sees the record in that state. With '6' chosen, a change in the flags tells that
        // this very slot was emptied.
        runEditStage(SlotContext{layout.kind, slot, record, oldNames, choices}, name, flags);
        // A level four that the USA removal empties adds no name.
        if (choices.usaEdit == '6' && flags.flags != before.flags) {
          storeSlotPointer(record, 0, value.offsets);
          continue;
        }
        storeSlotPointer(record, tree.findOrInsertName(name), value.offsets);
      }
      // This has to wait until the loop is over, when the flags from all the slots are in.
      applyUsaFlags(layout.kind, record, choices, flags);
    }
  };
  pass(out.individuals, kIndividualLayout);
  if (out.marriages.size() / kMarriageRecordSize >= 2) pass(out.marriages, kMarriageLayout);
  tree.finish();
  out.names = tree.takeBytes();
  return out;
}

TEST(Rebuild, RememberedEditsGiveTheBytesOfTheSlotBySlotPasses) {
  datamaker::DataSetOptions options;
  options.edgeCases = true;
  options.names = 400;
  options.individuals = 600;
  options.marriages = 200;
  const datamaker::PafDataSet set = datamaker::makePafDataSet(options);
  const DataFiles files{set.names, set.individuals, set.marriages};
  // Neighbouring strings join, so the first menu is 123233435: edit 1 with 2, 3, 2, edit 3 with 3,
  // 4, 3, and then 5. Together the menus use all six edits.
  const char* menus[] = {
      "1232"
      "3343"
      "5",
      "2323"
      "4434"
      "6",
      "1333"
      "4434",
      "3444"
      "6",
      "2222"
      "5",
      "3333"};
  for (const char* keys : menus) {
    const EditChoices choices = choicesOfKeys(keys);
    RecordingProgress progress;
    const RebuildResult fast = rebuildDataFiles(files, choices, progress);
    const DataFiles slow = referenceRebuild(files, choices);
    // Whole files are compared, so a different numbering would fail even where each slot still led
    // to the right text.
    EXPECT_EQ(fast.newFiles.names, slow.names) << keys;
    EXPECT_EQ(fast.newFiles.individuals, slow.individuals) << keys;
    EXPECT_EQ(fast.newFiles.marriages, slow.marriages) << keys;
  }
}

}  // namespace
}  // namespace treskavine

namespace treskavine {
namespace {

// The same edit of a name reached under two rule sets (the county at level
// two of the birth place, at level three of the christening place) is one
// entry of the change log, and a record counts in it once.
TEST(Rebuild, AnEditReachedUnderTwoRuleSetsIsOneEntryCountedOncePerRecord) {
  DataFiles files;
  // 1 Adams, 2 Ohio
  files.names = makeNameFileBytes({"Adams", "Ohio"});
  files.individuals = recordFile<IndividualRecord>({
      makeIndividualRecord({{7, 1}, {8, 2}, {12, 1}, {13, 2}}),  // both places
      makeIndividualRecord({{12, 1}, {13, 2}}),                  // the christening place
      makeIndividualRecord({{7, 1}, {8, 2}}),                    // the birth place
  });
  files.marriages = recordFile<MarriageRecord>({});
  // Counties stand at level 2 for birth and level 3 for christening, so slots 7 and 12 both hold
  // one, each with Ohio in the slot after it.
  const EditChoices choices = choicesOfKeys("1232");
  RecordingProgress progress;
  const RebuildResult result = rebuildDataFiles(files, choices, progress);
  // Adams is edited in four slots, two of them in record 1, yet there is one entry with a count of
  // 3. The size is asserted because the next line reads the first entry.
  ASSERT_EQ(result.changes.edits.size(), 1u);
  const auto& [edit, records] = *result.changes.edits.begin();
  EXPECT_EQ(edit.before, "Adams");
  EXPECT_EQ(edit.after, "Adams Co.");
  EXPECT_EQ(records.count, 3u);
  EXPECT_EQ(records.first[0], 1u);
  EXPECT_EQ(records.first[1], 2u);
  EXPECT_EQ(records.first[2], 3u);
}

TEST(Rebuild, ASecondRunWithTheSameChoicesChangesNoByte) {
  const std::vector<std::string> levelSets = {"222:333", "322:433", "232:344",
                                              "223:334", "222:444", "233:344"};
  std::size_t cases = 0;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    const DataFiles files = testing::trickyPlaceFiles(seed);
    for (const std::string& keys : testing::menuCombinations(levelSets)) {
      const EditChoices choices = choicesOfKeys(keys);
      RecordingProgress progress;
      const RebuildResult first = rebuildDataFiles(files, choices, progress);
      // The second run starts from places that are already edited; an edit that applied again,
      // such as a second "Co.", would change the bytes.
      const RebuildResult second = rebuildDataFiles(first.newFiles, choices, progress);
      EXPECT_EQ(second.newFiles.names, first.newFiles.names) << keys << " seed " << seed;
      EXPECT_EQ(second.newFiles.individuals, first.newFiles.individuals) << keys;
      EXPECT_EQ(second.newFiles.marriages, first.newFiles.marriages) << keys;
      // The figures add up on both runs, and the second has nothing to
      // report but the names it keeps.
      for (const RebuildResult* run : {&first, &second}) {
        const ChangeFigures f = changeFiguresOf(*run);
        EXPECT_EQ(f.oldNames + f.seededAlone + f.extraForms,
                  f.newNames + f.unused + f.emptied + f.merged)
            << keys;
        // The figure leaves out record 0, hence the one added.
        EXPECT_EQ(f.newNames + 1, run->newFiles.names.size() / kNameRecordSize) << keys;
      }
      const ChangeFigures again = changeFiguresOf(second);
      // Being counts, these add up to 0 only if each of them is 0.
      EXPECT_EQ(again.unused + again.emptied + again.merged + again.extraForms + again.seededAlone,
                0u)
          << keys;
      // An edit the second run makes only finds the spelling the name has:
      // the file keeps it as it was.
      for (const auto& [edit, records] : second.changes.edits) {
        EXPECT_EQ(edit.kept, edit.before) << keys << ": " << edit.before << " -> " << edit.after;
      }
      ++cases;
    }
  }
  // With no combinations the loops would pass without checking anything; the printed number shows
  // how many cases ran.
  std::cout << cases << " menus and data sets run twice\n";
}

}  // namespace
}  // namespace treskavine
