/*
 * Turns a fixed list of place names into the bytes of a names, an individuals and a marriages
 * file. One seeded generator serves both kinds of record, so the result depends on the order of
 * the draws: changing the length of the list, a record count or the order of the loops gives other
 * data for the same seed.
 */
#include "support/tricky_places.h"

#include <random>

#include "support/builders.h"

namespace treskavine::testing {

namespace {

// Place names that have tripped a second run: state forms the edits and the
// detection must see alike, county terms with punctuation, names of 16 and
// 17 characters, case variants, foreign places.
const std::vector<std::string> kTrickyPlaceNames = {
    "Springfield",
    "Texas",
    "Tex.",
    "TX",
    "tx",
    "Louis",
    "St. Louis",
    "La.",
    "LA",
    "Louisiana",
    "Ohio",
    "Ohio Valley",
    "OHIO",
    "W. Va.",
    "WV",
    "Ontario",
    "ON",
    "West Flanders",
    "Washington DC",
    "DC",
    "Washington",
    "WA",
    "Mass.",
    "Massa-Carrara",
    "Kent",
    "England",
    "Canada",
    "USA",
    "usa",
    "U.S.A.",
    "United States",
    "Co.",
    "CO",
    "Cook",
    "Cook Co",
    "Cook Co.",
    "cook co.",
    "COOK CO.",
    "Cook County.",
    "Cook Co., Il",
    "Cook Co. Il",
    "Hillsborough Cou",
    "Hillsborough Coun",
    "Hillsborough Coux",
    "Abcdefghijk Texan",
    "Abcdefghijkl Co.X",
    "Jefferson Davis P",
    "Jefferson Davis",
    "Jefferson Davis ",
    "Orleans Parish",
    "Orleans Par.",
    "Orleans",
    "Orleans Co.",
    "Abcdefghijklm",
    "Abcdefghijkl",
    "Abcdefghijklmnopq",
    "Norfolk City",
    "Carson City.",
    "Mobile co.",
    "Mobile Co.",
    "Mobile",
    "X Co",
    "Lake Cox",
    "Saint Charles",
    "Calif.",
    "CA",
    "California",
    "PE",
    "Prince Edward Island",
    "NT",
    "GU",
    "Guam",
    "PR",
    "Virgin Islands",
    "AK",
    "Alaska",
    "Penna",
    "Pennsylvania",
    "N. Dak.",
    "North Dakota",
    "Nova Scotia",
    "Quebec",
    "District of Colu",
    "District of Columbia",
    "New York",
    "York",
    "Jersey",
    "Texel",
    "Louisville",
    "Hawkes Bay",
    "Wyong",
    "Connacht",
    "Indiana",
    "IN",
    "Ind.",
    "Main",
    "Maine",
    "ME",
    "Me.",
    "Co. Cork",
    "Cork",
    "Bay Co.",
    "Bay Co",
    "Bay County",
    "Bay",
    "Red River Co.",
    "Red River",
    "Contra Costa Co.",
    "Contra Costa Cou",
    "Terrebonne Paris",
    "Terrebonne Par.",
    "Terrebonne",
    "Saint Tammany",
    "Saint Tammany Pa",
};

}  // namespace

DataFiles trickyPlaceFiles(std::uint32_t seed) {
  // The standard fixes the numbers mt19937 yields for a seed. Taking a remainder keeps that,
  // whereas the library's distributions may differ between implementations.
  std::mt19937 random(seed);
  DataFiles files;
  files.names = makeNameFileBytes(kTrickyPlaceNames);
  const auto anyName = [&] {
    // The + 1 makes the range 0 up to and including the list's size: 0 leaves the slot empty, the
    // others pick a name. With three names the results would be 0, 1, 2 or 3.
    return static_cast<NamePointer>(random() % (kTrickyPlaceNames.size() + 1));
  };
  // These 92 zero bytes are in place before the first record is appended.
  files.individuals.assign(92, 0);
  for (int n = 0; n < 400; ++n) {
    // Zeroed, so whatever the slots do not cover is the same in each run.
    IndividualRecord r{};
    for (int slot = 1; slot <= 24; ++slot) {
      // The slot is read only for its offsets, which tell storeSlotPointer where in the record the
      // pointer belongs.
      storeSlotPointer(r, anyName(), readIndividualSlot(slot, r).offsets);
    }
    appendRecord(files.individuals, r);
  }
  files.marriages.assign(28, 0);
  // The draws go on from where the individuals stopped, after 400 times 24, or 9600, of them.
  for (int n = 0; n < 200; ++n) {
    MarriageRecord r{};
    for (int slot = 1; slot <= 5; ++slot) {
      storeSlotPointer(r, anyName(), readMarriageSlot(slot, r).offsets);
    }
    appendRecord(files.marriages, r);
  }
  return files;
}

}  // namespace treskavine::testing
