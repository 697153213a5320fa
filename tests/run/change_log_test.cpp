#include "run/change_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/builders.h"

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

// A map of the names `names` (record i + 1 is names[i]).
OldNameMap mapOf(const std::vector<std::string>& names) {
  return OldNameMap(testing::makeOldNameFile(names).takeTexts());
}

struct FormCase {
  std::uint32_t number;  // its form number: the order first met
  std::uint32_t newRecord;
  std::string text;
  std::vector<std::uint32_t> records;
};
struct NameCase {
  std::vector<std::uint32_t> records;
  std::uint64_t emptied;
  std::vector<FormCase> forms;  // by ascending number
};

// Builds `map` as the tallies do: the cells filled first, all of them, and
// taken over; then name by name its count set and its forms finished in
// place, and the forms put in their places.
void build(OldNameMap& map, const std::vector<NameCase>& names, std::size_t formCount) {
  std::vector<RecordRefs> cells(names.size() + 1, RecordRefs{0, {}, OldNameMap::kNoForm});
  std::vector<OldNameMap::FormCell> forms(formCount);
  std::vector<std::uint64_t> emptied(names.size() + 1);
  for (std::size_t p = 1; p <= names.size(); ++p) {
    const NameCase& name = names[p - 1];
    cells[p].first = refsOf(name.records).first;
    cells[p].count = 99;  // the builder's until it is finished
    emptied[p] = name.emptied;
    for (const FormCase& form : name.forms) {
      forms[form.number] = {static_cast<NamePointer>(form.newRecord), 1, cells[p].last, 7};
      cells[p].last = form.number;
    }
  }
  map.takeCells(std::move(cells), std::move(forms), std::move(emptied));
  for (std::size_t p = 1; p <= names.size(); ++p) {
    const NameCase& name = names[p - 1];
    map.finishName(p, refsOf(name.records).count);
    for (const FormCase& form : name.forms) {
      map.finishForm(p, form.number, form.text, refsOf(form.records));
    }
  }
  map.placeForms();
}

// Each name's forms come back in the order first met, with their own text
// and records where these differ from the old name's, the name's where not;
// a name finished in place keeps them while the names after it are
// finished and joined.
TEST(OldNameMap, EveryNameHasItsOwnFormsWithTheirTextsAndRecords) {
  OldNameMap names = mapOf({"Smith", "Cook", "Ohio", "Zed", "Pike"});
  // The forms by number are 0 OH, 1 Ohio, 2 Ohio Co., 3 Smith, 4 Pike; by
  // name Smith's comes first: the first four change places in one cycle.
  build(names,
        {
            {{1, 2}, 0, {{3, 3, "Smith", {1, 2}}}},
            {{3, 4, 5}, 2, {}},
            {{6, 7, 8, 9, 10, 11},
             0,
             {{0, 5, "OH", {6, 8}}, {1, 6, "Ohio", {7}}, {2, 7, "Ohio Co.", {6, 7, 8, 9, 10, 11}}}},
            {{}, 0, {}},
            {{12}, 0, {{4, 8, "Pike", {12}}}},
        },
        5);
  names.joinForm(4, 1);

  ASSERT_EQ(names.size(), 6u);
  const struct {
    std::size_t record;
    std::size_t form;
    std::uint32_t newRecord;
    const char* text;
    std::uint32_t order;
    std::vector<std::uint32_t> records;
  } cases[] = {
      {1, 0, 3, "Smith", 3, {1, 2}}, {3, 0, 5, "OH", 0, {6, 8}},
      {3, 1, 6, "Ohio", 1, {7}},     {3, 2, 7, "Ohio Co.", 2, {6, 7, 8, 9, 10}},
      {4, 0, 1, "Zed", 5, {}},       {5, 0, 8, "Pike", 4, {12}},
  };
  for (const auto& c : cases) {
    const OldNameMap::Form form = names.form(c.record, c.form);
    EXPECT_EQ(form.newRecord, c.newRecord) << c.text;
    EXPECT_EQ(form.text, c.text);
    EXPECT_EQ(form.order, c.order) << c.text;
    EXPECT_EQ(shown(*form.records), c.records) << c.text;
  }
  EXPECT_EQ(names.form(3, 2).records->count, 6u);
  EXPECT_EQ(names.form(3, 0).records->count, 2u);
  EXPECT_EQ(names.formCount(1), 1u);
  EXPECT_EQ(names.formCount(2), 0u);
  EXPECT_EQ(names.formCount(3), 3u);
  EXPECT_EQ(names.formCount(4), 1u);
  EXPECT_EQ(names.formCount(5), 1u);
  EXPECT_EQ(shown(names.records(2)), (std::vector<std::uint32_t>{3, 4, 5}));
  EXPECT_EQ(names.records(2).count, 3u);
  EXPECT_EQ(names.records(3).count, 6u);
  EXPECT_EQ(names.records(4).count, 0u);
  for (const std::size_t record : {1, 3, 4, 5}) EXPECT_EQ(names.emptied(record), 0u) << record;
  EXPECT_EQ(names.emptied(2), 2u);
}

// Names as stored and as read, trailing blanks dropped and other NULs kept:
// a name cut short reads as its first 16 characters, a name past the reach
// of a pointer is read as stored, and a form of a cut name has the text read.
TEST(OldNameMap, ANameKeepsItsStoredAndReadText) {
  using namespace std::string_literals;
  const struct {
    std::string field;  // the name field of the record
    std::string storedBack;
    std::string readBack;
  } cases[] = {
      {"Jefferson Davis P", "Jefferson Davis P", "Jefferson Davis"},
      {"Ames  ", "Ames", "Ames"},
      {"Abcdefghijklmnopq", "Abcdefghijklmnopq", "Abcdefghijklmnop"},
      {"A\0B\0"s, "A\0B"s, "A\0B"s},
      // A blank that a control character ends: the cut turns it into NUL.
      {"Ab \x01            Z", "Ab \x01            Z", "Ab\0\x01"s},
      {""s, "", ""},
  };
  std::vector<std::string> fields;
  for (const auto& c : cases) fields.push_back(c.field);
  OldNameMap names = mapOf(fields);
  std::vector<NameCase> uses;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    uses.push_back({{}, 0, {{static_cast<std::uint32_t>(i), 1, cases[i].readBack, {}}}});
  }
  build(names, uses, uses.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::size_t record = i + 1;
    EXPECT_EQ(names.stored(record), c.storedBack) << i;
    EXPECT_EQ(names.read(record), c.readBack) << i;
    EXPECT_EQ(names.form(record, 0).text, c.readBack) << i;
  }
}

// A record past the reach of a pointer keeps its name, read as stored, with
// no uses and no forms.
TEST(OldNameMap, ANamePastTheReachOfAPointerIsReadAsStored) {
  std::vector<std::string> fields(kMaxNamePointer, "Filler");
  fields.push_back("Past the pointers");
  fields.push_back("Cut past the end Z");
  const OldNameMap names = mapOf(fields);
  ASSERT_EQ(names.size(), std::size_t{kMaxNamePointer} + 3);
  for (const std::size_t record :
       {std::size_t{kMaxNamePointer} + 1, std::size_t{kMaxNamePointer} + 2}) {
    EXPECT_EQ(names.read(record), names.stored(record)) << record;
    EXPECT_EQ(names.formCount(record), 0u) << record;
    EXPECT_EQ(names.records(record).count, 0u) << record;
    EXPECT_EQ(names.emptied(record), 0u) << record;
  }
  EXPECT_EQ(names.stored(kMaxNamePointer + 1), "Past the pointers");
  EXPECT_EQ(names.stored(kMaxNamePointer + 2), "Cut past the end");
  EXPECT_EQ(names.stored(kMaxNamePointer), "Filler");
}

// The new names are viewed in the new name file's bytes, each as its 16
// stored characters without trailing NULs.
TEST(NewNameList, ViewsEachRecordsStoredSpelling) {
  // As the new name file stores them: 16 characters, NULs after a shorter
  // name, and NUL at position 17.
  std::vector<std::uint8_t> file(4 * kNameRecordSize, 0);
  const std::string names16[] = {"Smith", "Abcdefghijklmnop", ""};
  for (std::size_t r = 1; r < 4; ++r) {
    const std::string& name = names16[r - 1];
    std::copy(name.begin(), name.end(),
              file.begin() + static_cast<std::ptrdiff_t>(r * kNameRecordSize + kNameOffset));
  }
  const NewNameList names(file);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[1].text(), "Smith");
  EXPECT_EQ(names[2].text(), "Abcdefghijklmnop");
  EXPECT_EQ(names[3].text(), "");
}

}  // namespace
}  // namespace treskavine
