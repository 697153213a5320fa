#include "run/change_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treskavine {
namespace {

RecordRefs refsOf(const std::vector<std::uint32_t>& records) {
  RecordRefs refs;
  for (const std::uint32_t record : records) refs.add(record);
  return refs;
}

std::vector<std::uint32_t> shown(const RecordRefs& refs) {
  return {refs.shown().begin(), refs.shown().end()};
}

// Each name's forms come back in the order added, with their own text and
// records where these differ from the old name's, the name's where not.
TEST(OldNameMap, EveryNameHasItsOwnFormsWithTheirTextsAndRecords) {
  OldNameMap names;
  names.add("Smith", "Smith");
  names.setUses(refsOf({1, 2}), 0);
  names.addForm(3, "Smith", 4, refsOf({1, 2}));
  names.add("Cook");
  names.setUses(refsOf({3, 4, 5}), 2);
  names.add("Ohio", "Ohio");
  names.setUses(refsOf({6, 7, 8, 9, 10, 11}), 0);
  names.addForm(5, "OH", 0, refsOf({6, 8}));
  names.addForm(6, "Ohio", 1, refsOf({7}));
  names.addForm(7, "Ohio Co.", 2, refsOf({6, 7, 8, 9, 10, 11}));
  names.add("Zed");
  names.setUses({}, 0);
  names.addForm(1, "Zed", 9, {});

  ASSERT_EQ(names.size(), 5u);
  const struct {
    std::size_t record;
    std::size_t form;
    std::uint32_t newRecord;
    const char* text;
    std::uint32_t order;
    std::vector<std::uint32_t> records;
  } cases[] = {
      {1, 0, 3, "Smith", 4, {1, 2}}, {3, 0, 5, "OH", 0, {6, 8}},
      {3, 1, 6, "Ohio", 1, {7}},     {3, 2, 7, "Ohio Co.", 2, {6, 7, 8, 9, 10}},
      {4, 0, 1, "Zed", 9, {}},
  };
  for (const auto& c : cases) {
    const OldNameMap::Form form = names.form(c.record, c.form);
    EXPECT_EQ(form.newRecord, c.newRecord) << c.text;
    EXPECT_EQ(form.text, c.text);
    EXPECT_EQ(form.order, c.order) << c.text;
    EXPECT_EQ(shown(*form.records), c.records) << c.text;
  }
  EXPECT_EQ(names.form(3, 2).records->count, 6u);
  EXPECT_EQ(names.formCount(1), 1u);
  EXPECT_EQ(names.formCount(2), 0u);
  EXPECT_EQ(names.formCount(3), 3u);
  EXPECT_EQ(names.formCount(4), 1u);
  EXPECT_EQ(shown(names.records(2)), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(names.records(4).count, 0u);
  for (const std::size_t record : {1, 3, 4}) EXPECT_EQ(names.emptied(record), 0u) << record;
  EXPECT_EQ(names.emptied(2), 2u);
}

// Names as stored and as read, trailing NULs dropped and other NULs kept:
// a name cut short reads as its first 16 characters, a name past the reach
// of a pointer is read as stored, and a form of a cut name has the text read.
TEST(OldNameMap, ANameKeepsItsStoredAndReadText) {
  using namespace std::string_literals;
  const struct {
    std::string stored;  // as added, then as the map gives it back
    std::string read;
    std::string storedBack;
    std::string readBack;
  } cases[] = {
      {"Jefferson Davis P", "Jefferson Davis", "Jefferson Davis P", "Jefferson Davis"},
      {"Ames\0\0"s, "Ames\0"s, "Ames", "Ames"},
      {"Abcdefghijklmnopq", "Abcdefghijklmnop", "Abcdefghijklmnopq", "Abcdefghijklmnop"},
      {"A\0B\0"s, "A\0B"s, "A\0B"s, "A\0B"s},
      {"Past the pointers", "Past the pointers", "Past the pointers", "Past the pointers"},
      // A blank that a control character ends: the cut turns it into NUL.
      {"Ab \x01            Z", "Ab\0\x01"s, "Ab \x01            Z", "Ab\0\x01"s},
      {""s, "\0"s, "", ""},
  };
  OldNameMap names;
  for (const auto& c : cases) {
    names.add(c.stored, c.read);
    names.setUses({}, 0);
    names.addForm(1, c.read, 0, {});
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::size_t record = i + 1;
    EXPECT_EQ(names.stored(record), c.storedBack) << i;
    EXPECT_EQ(names.read(record), c.readBack) << i;
    EXPECT_EQ(names.form(record, 0).text, c.readBack) << i;
  }
}

}  // namespace
}  // namespace treskavine
