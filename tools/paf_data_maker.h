// The test data maker: writes PAF data directories (NAME2.DAT, INDIV2.DAT,
// MARR2.DAT and, when asked, ALPHA.DAT) for tests, benchmarks and the demo.
//
// The same options and seed always give the same bytes. The name file it
// writes is a valid PAF-like name file: record 0 is the NameFileHeader in its
// final form (a blank, the number of records after record 0 as decimal
// digits, blanks, '0' at byte 11, blanks), and records 1 on hold names padded
// with blanks, linked as a binary search tree by key (the 17 name bytes with a
// to z upper-cased, compared as unsigned bytes). The records are linked in
// the order of their numbers, so record 1 is the root; a record whose key
// equals that of an earlier one (a case variant, made only with edgeCases)
// hangs on the greater side, so the file check finds the pair as two records
// of the same key, which a rebuild merges.
//
// Names are of six kinds: given names, surnames, towns, counties, states and
// countries, each used in the slots that hold it: individual slots 1, 2, 4,
// 22 and 24 given names, 3, 5 and 23 surnames; the four levels of every
// place (individual slots 6-9 birth, 10-13 christening, 14-17 death, 18-21
// burial; marriage slots 1-4) a town, a county, a state and a country;
// marriage slot 5 a surname. Every byte of a record that is not a slot or
// the deletionMark is filled from the seed, record 0 included, so a rewrite
// that touches them shows.
//
// In sorted order the names are numbered in ascending key order and first
// used in that order (pass order: individuals by RIN, slots 1 to 24, then
// marriages by MRIN, slots 1 to 5): the old tree is one chain of
// greaterLinks, and the rebuilt tree two chains, one on either side of its
// root "NAME". In sorted order a name's first use may stand in a slot of
// another kind; every later use keeps to its kind.
//
// The units behind this interface are in tools/data_maker/: random.h (the
// seeded numbers), name_field (a name's 17 bytes and its keys), name_lists
// (real and synthetic names), record_plans (the edge-case and demo records),
// file_builders (the name file tree, the record files, ALPHA.DAT, the
// summary), generated_set, demo_set, bad_inputs and file_writing.
#ifndef TRESKAVINE_TOOLS_PAF_DATA_MAKER_H_
#define TRESKAVINE_TOOLS_PAF_DATA_MAKER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace treskavine::datamaker {

enum class NameOrder {
  kRandom,  // names numbered and first used in an order drawn from the seed
  kSorted,  // numbered and first used in ascending key order
};

// Bad inputs, each adding exactly one fault (or edge) to a sound data set.
enum class BadInput {
  kNone,
  kPartialNameRecord,        // NAME2.DAT ends in 7 bytes of a record
  kPartialIndividualRecord,  // INDIV2.DAT ends in 40 bytes of a record
  kPartialMarriageRecord,    // MARR2.DAT ends in 13 bytes of a record
  kPointerAtEnd,             // one slot of an undeleted individual = NAME2.DAT's record count
  kPointerPastEnd,           // one slot of an undeleted marriage (or individual) = 65535
  kEmptyIndividuals,         // INDIV2.DAT of 0 bytes
  kIndividualsHeaderOnly,    // INDIV2.DAT holds only record 0
  kMarriagesHeaderOnly,      // MARR2.DAT holds only record 0
  // 65535 names, all used and none "NAME" (names, unusedFraction 0 and at
  // least 30000 individuals are set for it): a rebuild without edits needs
  // "NAME" and 65535 more, one record past the reach of a pointer.
  kTooManyNames,
};

// The names the command line uses, e.g. "partial-indiv"; nothing when unknown.
std::optional<BadInput> badInputNamed(std::string_view name);
std::string_view nameOf(BadInput bad);
// Every kind but kNone, in declaration order.
const std::vector<BadInput>& allBadInputs();

struct DataSetOptions {
  // Records after record 0 of NAME2.DAT (at most 65535); with edgeCases it
  // is raised to hold every edge-case name.
  std::uint32_t names = 200;
  // Records after record 0 of INDIV2.DAT and MARR2.DAT; with edgeCases they
  // are raised to hold the edge-case records, which come last.
  std::uint32_t individuals = 100;
  std::uint32_t marriages = 40;
  std::uint64_t seed = 1;
  NameOrder order = NameOrder::kRandom;
  // About this share of the generated records is marked deleted ('D').
  double deletedFraction = 0.02;
  // About this share of the generated names is used by no undeleted record.
  double unusedFraction = 0.05;
  bool writeAlpha = true;
  // File names in lower case ("indiv2.dat") instead of capitals.
  bool lowerCaseFileNames = false;
  // Adds names and records that exercise the edge cases: case variants
  // (McDonald, MCDONALD, mcdonald), unused names, deleted records and a
  // record marked 'd' (in use), empty slots, names of exactly 16 and 17
  // characters, trailing blanks and control characters, NUL padding, bytes
  // above 127, a name of blanks only, a deleted record pointing outside
  // NAME2.DAT, and realistic place names (full state names, abbreviations,
  // postal codes, counties with and without a term, Louisiana parishes, USA
  // at level four, foreign places).
  bool edgeCases = false;
  BadInput bad = BadInput::kNone;
};

// What the data set holds, counted from its bytes.
struct DataSetSummary {
  std::uint32_t nameRecords = 0;        // after record 0
  std::uint32_t individualRecords = 0;  // whole records after record 0
  std::uint32_t marriageRecords = 0;
  std::uint32_t deletedIndividuals = 0;
  std::uint32_t deletedMarriages = 0;
  // Name records that no slot of an undeleted record names.
  std::uint32_t unusedNames = 0;
};

struct PafDataSet {
  std::vector<std::uint8_t> names;                 // NAME2.DAT
  std::vector<std::uint8_t> individuals;           // INDIV2.DAT
  std::vector<std::uint8_t> marriages;             // MARR2.DAT
  std::optional<std::vector<std::uint8_t>> alpha;  // ALPHA.DAT, when written
  bool lowerCaseFileNames = false;
  DataSetSummary summary;
};

// Throws std::invalid_argument for options that cannot be met (more than
// 65535 names, a bad input that the counts leave no room for, kTooManyNames
// with edgeCases).
PafDataSet makePafDataSet(const DataSetOptions& options);

// The demo: a small family history of a few dozen individuals and
// marriages in the United States, England, Canada and Germany, with case
// variants, unused names, a deleted individual and a deleted marriage, and
// ALPHA.DAT. Birth, death and marriage places are town, county, state,
// country; christening and burial places are church or cemetery, town,
// county, state.
PafDataSet makeDemoDataSet();

// Writes the files into `dir`, made when missing. Any existing copy of the
// four files, in whatever letter case, is replaced; nothing else in `dir`
// is touched. Throws std::runtime_error when a file cannot be written.
void writePafDataSet(const std::string& dir, const PafDataSet& dataSet);
void writePafDataSet(const std::string& dir, const DataSetOptions& options);

}  // namespace treskavine::datamaker

#endif  // TRESKAVINE_TOOLS_PAF_DATA_MAKER_H_
