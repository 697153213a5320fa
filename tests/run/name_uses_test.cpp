#include "run/name_uses.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeOldNameFile;
using testing::nameText;

std::vector<std::uint32_t> shown(const RecordRefs& refs) {
  return {refs.shown().begin(), refs.shown().end()};
}

// Every name of `file` with what `tally` gathered of it, as the rebuild moves
// it into the change log.
OldNameMap movedOut(NameUses& tally, OldNameFile& file) {
  OldNameMap names(std::move(file).takeTexts());
  std::move(tally).moveInto(names);
  return names;
}

// A form that an edit made and the one the name is carried over in are one
// form when they go to the same new record, whichever came first: a record
// that reaches it both ways counts once, and the form keeps its first text.
TEST(NameUses, EditedAndCarriedOverUsesOfOneRecordAreOneForm) {
  OldNameFile file = makeOldNameFile({"Smith", "Jones"});
  NameUses tally(file.recordCount());

  // Name 1: the edit first, then carried over to the same record.
  const std::uint32_t edited = tally.editedForm(1, 5, nameText("SMITH"));
  tally.countForm(1, edited, 10);
  tally.carriedOverTo(1, 5);
  tally.countUnchanged(1, 10);
  tally.countUnchanged(1, 11);
  EXPECT_EQ(tally.editedForm(1, 5, nameText("Smyth")), edited);
  tally.countForm(1, edited, 12);

  // Name 2: carried over first, then an edit to the same record and one to another.
  tally.carriedOverTo(2, 6);
  EXPECT_EQ(tally.unchangedPointer(2), 6);
  tally.countUnchanged(2, 20);
  const std::uint32_t same = tally.editedForm(2, 6, nameText("JONES"));
  tally.countForm(2, same, 20);
  const std::uint32_t other = tally.editedForm(2, 7, nameText("Jones Jr"));
  tally.countForm(2, other, 21);
  EXPECT_EQ(tally.formCount(), 3u);

  const OldNameMap uses = movedOut(tally, file);
  ASSERT_EQ(uses.formCount(1), 1u);
  const OldNameMap::Form smith = uses.form(1, 0);
  EXPECT_EQ(smith.newRecord, 5u);
  EXPECT_EQ(smith.text, "SMITH");
  EXPECT_EQ(smith.order, 0u);
  EXPECT_EQ(smith.records->count, 3u);
  EXPECT_EQ(shown(*smith.records), (std::vector<std::uint32_t>{10, 11, 12}));

  ASSERT_EQ(uses.formCount(2), 2u);
  const OldNameMap::Form jones = uses.form(2, 0);
  EXPECT_EQ(jones.newRecord, 6u);
  EXPECT_EQ(jones.text, "Jones");
  EXPECT_EQ(jones.order, 1u);
  EXPECT_EQ(shown(*jones.records), (std::vector<std::uint32_t>{20}));
  const OldNameMap::Form jonesJr = uses.form(2, 1);
  EXPECT_EQ(jonesJr.newRecord, 7u);
  EXPECT_EQ(jonesJr.text, "Jones Jr");
  EXPECT_EQ(jonesJr.order, 2u);
  EXPECT_EQ(shown(*jonesJr.records), (std::vector<std::uint32_t>{21}));
}

// The records of a name count each record once, show the first five, and
// reach past what 16 bits hold; emptied uses count every use.
TEST(NameUses, RecordsAndEmptiedUsesOfAName) {
  OldNameFile file = makeOldNameFile({"Ames", "Bloom", "Carr"});
  NameUses tally(file.recordCount());
  tally.carriedOverTo(2, 1);
  for (std::uint32_t record = 1; record <= 70000; ++record) {
    tally.countUnchanged(2, record);
    tally.countUnchanged(2, record);
  }
  tally.countEmptied(3, 4 | kMarriageRecordBit);
  tally.countEmptied(3, 4 | kMarriageRecordBit);

  const OldNameMap uses = movedOut(tally, file);
  EXPECT_EQ(uses.records(1).count, 0u);
  EXPECT_EQ(uses.formCount(1), 0u);
  EXPECT_EQ(uses.records(2).count, 70000u);
  EXPECT_EQ(shown(uses.records(2)), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(uses.formCount(2), 1u);
  EXPECT_EQ(uses.form(2, 0).records->count, 70000u);
  EXPECT_EQ(uses.emptied(2), 0u);
  EXPECT_EQ(shown(uses.records(3)), (std::vector<std::uint32_t>{4 | kMarriageRecordBit}));
  EXPECT_EQ(uses.emptied(3), 2u);
  EXPECT_EQ(uses.formCount(3), 0u);
}

// While every use of a name is carried over, its carried-over form's
// records are the name's; from the first use that goes elsewhere they are
// counted apart, holding each record that a carried-over use reached, in
// whichever order the slots of one record come.
TEST(NameUses, CarriedOverRecordsAreCountedApartFromTheFirstOtherUse) {
  OldNameFile file = makeOldNameFile({"Ames", "Bloom", "Carr"});
  NameUses tally(file.recordCount());

  // Name 1: the edit in a record that a carry-over reached before it and in
  // one where it comes first.
  tally.carriedOverTo(1, 5);
  tally.countUnchanged(1, 10);
  const std::uint32_t edited = tally.editedForm(1, 7, nameText("AMES"));
  tally.countForm(1, edited, 10);
  tally.countForm(1, edited, 11);
  tally.countUnchanged(1, 11);
  tally.countUnchanged(1, 12);

  // Name 2: a record that only the edit reaches lies between carry-overs.
  tally.carriedOverTo(2, 6);
  tally.countUnchanged(2, 20);
  tally.countForm(2, tally.editedForm(2, 8, nameText("BLOOM")), 21);
  tally.countUnchanged(2, 22);

  // Name 3: the same with a level four that the USA removal emptied.
  tally.carriedOverTo(3, 9);
  tally.countUnchanged(3, 30);
  tally.countEmptied(3, 31);
  tally.countUnchanged(3, 32);

  const OldNameMap uses = movedOut(tally, file);
  const std::vector<std::uint32_t> ames{10, 11, 12};
  EXPECT_EQ(shown(uses.records(1)), ames);
  ASSERT_EQ(uses.formCount(1), 2u);
  EXPECT_EQ(shown(*uses.form(1, 0).records), ames);
  EXPECT_EQ(shown(*uses.form(1, 1).records), (std::vector<std::uint32_t>{10, 11}));

  EXPECT_EQ(shown(uses.records(2)), (std::vector<std::uint32_t>{20, 21, 22}));
  ASSERT_EQ(uses.formCount(2), 2u);
  EXPECT_EQ(shown(*uses.form(2, 0).records), (std::vector<std::uint32_t>{20, 22}));
  EXPECT_EQ(uses.form(2, 0).records->count, 2u);
  EXPECT_EQ(shown(*uses.form(2, 1).records), (std::vector<std::uint32_t>{21}));

  EXPECT_EQ(shown(uses.records(3)), (std::vector<std::uint32_t>{30, 31, 32}));
  EXPECT_EQ(uses.emptied(3), 1u);
  ASSERT_EQ(uses.formCount(3), 1u);
  EXPECT_EQ(shown(*uses.form(3, 0).records), (std::vector<std::uint32_t>{30, 32}));
}

}  // namespace
}  // namespace treskavine
