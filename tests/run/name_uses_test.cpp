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
  for (std::uint32_t record = 1; record <= 70000; ++record) {
    tally.countRecord(2, record);
    tally.countRecord(2, record);
  }
  tally.countRecord(3, 4 | kMarriageRecordBit);
  tally.countEmptied(3);
  tally.countEmptied(3);

  const std::vector<OldNameUse> uses = movedOut(tally, file);
  EXPECT_EQ(uses[1].records.count, 0u);
  EXPECT_TRUE(uses[1].forms.empty());
  EXPECT_EQ(uses[2].records.count, 70000u);
  EXPECT_EQ(shown(uses[2].records), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(uses[2].emptied, 0u);
  EXPECT_EQ(shown(uses[3].records), (std::vector<std::uint32_t>{4 | kMarriageRecordBit}));
  EXPECT_EQ(uses[3].emptied, 2u);
  EXPECT_TRUE(uses[3].forms.empty());
}

}  // namespace
}  // namespace treskavine
