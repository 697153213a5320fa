#include "run/name_uses.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/builders.h"

namespace treskavine {
namespace {

using testing::makeOldNameFile;
using testing::nameText;

std::vector<std::uint32_t> shown(const RecordRefs& refs) {
  const std::size_t n = std::min(refs.count, RecordRefs::kShown);
  return {refs.first.begin(), refs.first.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::vector<OldNameUse> movedOut(NameUses& tally, const OldNameFile& file) {
  std::vector<OldNameUse> uses(file.recordCount());
  for (std::size_t p = 1; p < file.recordCount(); ++p) {
    tally.moveInto(static_cast<NamePointer>(p), uses[p], file);
  }
  return uses;
}

// A form that an edit made and the one the name is carried over in are one
// form when they go to the same new record, whichever came first: a record
// that reaches it both ways counts once, and the form keeps its first text.
TEST(NameUses, EditedAndCarriedOverUsesOfOneRecordAreOneForm) {
  const OldNameFile file = makeOldNameFile({"Smith", "Jones"});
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

  const std::vector<OldNameUse> uses = movedOut(tally, file);
  const std::vector<NameForm>& smith = uses[1].forms;
  ASSERT_EQ(smith.size(), 1u);
  EXPECT_EQ(smith[0].newRecord, 5);
  EXPECT_EQ(smith[0].text, "SMITH");
  EXPECT_EQ(smith[0].order, 0u);
  EXPECT_EQ(smith[0].records.count, 3u);
  EXPECT_EQ(shown(smith[0].records), (std::vector<std::uint32_t>{10, 11, 12}));

  const std::vector<NameForm>& jones = uses[2].forms;
  ASSERT_EQ(jones.size(), 2u);
  EXPECT_EQ(jones[0].newRecord, 6);
  EXPECT_EQ(jones[0].text, "Jones");
  EXPECT_EQ(jones[0].order, 1u);
  EXPECT_EQ(shown(jones[0].records), (std::vector<std::uint32_t>{20}));
  EXPECT_EQ(jones[1].newRecord, 7);
  EXPECT_EQ(jones[1].text, "Jones Jr");
  EXPECT_EQ(jones[1].order, 2u);
  EXPECT_EQ(shown(jones[1].records), (std::vector<std::uint32_t>{21}));
}

// The records of a name count each record once, show the first five, and
// reach past what 16 bits hold; emptied uses count every use.
TEST(NameUses, RecordsAndEmptiedUsesOfAName) {
  const OldNameFile file = makeOldNameFile({"Ames", "Bloom", "Carr"});
  NameUses tally(file.recordCount());
  tally.carriedOverTo(2, 1);
  for (std::uint32_t record = 1; record <= 70000; ++record) {
    tally.countUnchanged(2, record);
    tally.countUnchanged(2, record);
  }
  tally.countEmptied(3, 4 | kMarriageRecordBit);
  tally.countEmptied(3, 4 | kMarriageRecordBit);

  const std::vector<OldNameUse> uses = movedOut(tally, file);
  EXPECT_EQ(uses[1].records.count, 0u);
  EXPECT_TRUE(uses[1].forms.empty());
  EXPECT_EQ(uses[2].records.count, 70000u);
  EXPECT_EQ(shown(uses[2].records), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(uses[2].forms.size(), 1u);
  EXPECT_EQ(uses[2].forms[0].records.count, 70000u);
  EXPECT_EQ(uses[2].emptied, 0u);
  EXPECT_EQ(shown(uses[3].records), (std::vector<std::uint32_t>{4 | kMarriageRecordBit}));
  EXPECT_EQ(uses[3].emptied, 2u);
  EXPECT_TRUE(uses[3].forms.empty());
}

// While every use of a name is carried over, its carried-over form's
// records are the name's; from the first use that goes elsewhere they are
// counted apart, holding each record that a carried-over use reached, in
// whichever order the slots of one record come.
TEST(NameUses, CarriedOverRecordsAreCountedApartFromTheFirstOtherUse) {
  const OldNameFile file = makeOldNameFile({"Ames", "Bloom", "Carr"});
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

  const std::vector<OldNameUse> uses = movedOut(tally, file);
  const std::vector<std::uint32_t> ames{10, 11, 12};
  EXPECT_EQ(shown(uses[1].records), ames);
  ASSERT_EQ(uses[1].forms.size(), 2u);
  EXPECT_EQ(shown(uses[1].forms[0].records), ames);
  EXPECT_EQ(shown(uses[1].forms[1].records), (std::vector<std::uint32_t>{10, 11}));

  EXPECT_EQ(shown(uses[2].records), (std::vector<std::uint32_t>{20, 21, 22}));
  ASSERT_EQ(uses[2].forms.size(), 2u);
  EXPECT_EQ(shown(uses[2].forms[0].records), (std::vector<std::uint32_t>{20, 22}));
  EXPECT_EQ(uses[2].forms[0].records.count, 2u);
  EXPECT_EQ(shown(uses[2].forms[1].records), (std::vector<std::uint32_t>{21}));

  EXPECT_EQ(shown(uses[3].records), (std::vector<std::uint32_t>{30, 31, 32}));
  EXPECT_EQ(uses[3].emptied, 1u);
  ASSERT_EQ(uses[3].forms.size(), 1u);
  EXPECT_EQ(shown(uses[3].forms[0].records), (std::vector<std::uint32_t>{30, 32}));
}

}  // namespace
}  // namespace treskavine
