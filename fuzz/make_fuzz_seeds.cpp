// make_fuzz_seeds: writes the seed inputs of the fuzz targets.
//   make_fuzz_seeds REBUILD_DIR PLACE_EDITS_DIR
// The rebuild seeds are data sets of the test data maker (a small one, one
// with every edge case, the demo family history, and bad inputs), each with
// the edit choices that make its edits act; the place-edit seeds are place
// names that the edits recognise, and a few they must leave alone.
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/rebuild_input.h"
#include "tools/paf_data_maker.h"

namespace {

using treskavine::DataFiles;
using treskavine::EditChoices;
using treskavine::fuzz::encodeRebuildInput;
namespace datamaker = treskavine::datamaker;

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void writeSeed(const std::filesystem::path& path, const EditChoices& choices,
               const DataFiles& files, std::uint8_t shape = 0) {
  const auto bytes = encodeRebuildInput(choices, files, shape);
  if (!bytes) throw std::runtime_error("cannot encode " + path.string());
  writeFile(path, *bytes);
}

DataFiles filesOf(const datamaker::PafDataSet& set) {
  return DataFiles{set.names, set.individuals, set.marriages};
}

// The nine answers in the order of EditChoices.
EditChoices choices(std::string_view nine) {
  EditChoices c;
  c.countyEdit = nine[0];
  c.stateEdit = nine[1];
  c.usaEdit = nine[2];
  c.countyLevelBirthDeath = nine[3];
  c.countyLevelBurial = nine[4];
  c.countyLevelChristening = nine[5];
  c.stateLevelBirthDeath = nine[6];
  c.stateLevelBurial = nine[7];
  c.stateLevelChristening = nine[8];
  return c;
}

// A small data set in which the same names stand at several place levels, so
// that one old name is edited differently from slot to slot: Washington is a
// county at level two of the birth place and a state at level three of the
// christening place, WA a code at level four of the burial place, USA at
// level four and inside a name. The old tree is not linked: only the names
// are read by a rebuild.
DataFiles sharedNames() {
  static constexpr std::string_view kNames[] = {
      "Washington", "Ohio", "USA",         "Cook Co.", "Louisiana", "Orleans",   "Smith",
      "John",       "WA",   "Springfield", "England",  "Kent",      "Jerusalem", "la",
  };
  DataFiles files;
  const std::string header = " " + std::to_string(std::size(kNames)) + std::string(20, ' ');
  files.names.assign(header.begin(), header.begin() + treskavine::kNameRecordSize);
  files.names[11] = '0';
  for (std::string_view name : kNames) {
    std::vector<std::uint8_t> record(treskavine::kNameRecordSize, 0);
    for (std::size_t i = 0; i < treskavine::kNameFieldLength; ++i) {
      record[treskavine::kNameOffset + i] =
          static_cast<std::uint8_t>(i < name.size() ? name[i] : ' ');
    }
    files.names.insert(files.names.end(), record.begin(), record.end());
  }
  // Name numbers (1 on, as in kNames) by slot, for each record after record 0.
  using Slots = std::vector<std::pair<int, std::uint16_t>>;
  const std::vector<Slots> individuals = {
      {{1, 8},
       {3, 7},
       {6, 10},
       {7, 1},
       {8, 2},
       {9, 3},
       {10, 10},
       {11, 4},
       {12, 1},
       {13, 3},
       {14, 6},
       {15, 6},
       {16, 5},
       {18, 12},
       {20, 12},
       {21, 11},
       {22, 13}},
      {{1, 1},
       {6, 10},
       {7, 4},
       {8, 9},
       {9, 13},
       {14, 10},
       {15, 1},
       {16, 14},
       {17, 3},
       {18, 1},
       {19, 4},
       {20, 2},
       {21, 9},
       {24, 3}},
  };
  const std::vector<Slots> marriages = {
      {{1, 10}, {2, 1}, {3, 2}, {4, 3}, {5, 7}},
      {{1, 6}, {2, 6}, {3, 14}, {4, 13}, {5, 1}},
  };
  const auto addRecords = [](std::vector<std::uint8_t>& file,
                             const treskavine::RecordLayout& layout,
                             const std::vector<Slots>& records) {
    file.assign(layout.recordSize, 0);
    for (const Slots& slots : records) {
      std::vector<std::uint8_t> record(layout.recordSize, 0);
      for (const auto& [slot, pointer] : slots) {
        treskavine::encodeLe16(record.data() + layout.slots[static_cast<std::size_t>(slot - 1)].low,
                               pointer);
      }
      file.insert(file.end(), record.begin(), record.end());
    }
  };
  addRecords(files.individuals, treskavine::kIndividualLayout, individuals);
  addRecords(files.marriages, treskavine::kMarriageLayout, marriages);
  return files;
}

void writeRebuildSeeds(const std::filesystem::path& dir) {
  // The data maker's places are town, county, state, country; the demo's
  // christening and burial places begin with a church or cemetery.
  struct ChoiceSet {
    const char* name;
    std::string_view answers;
  };
  static constexpr ChoiceSet kMakerChoices[] = {
      {"no-edits", "         "},
      {"add-abbreviate-usa", "135222333"},
      {"remove-expand-nousa", "246222333"},
  };
  static constexpr ChoiceSet kDemoChoices[] = {
      {"no-edits", "         "},
      {"add-abbreviate-usa", "135233344"},
      {"remove-expand-nousa", "246233344"},
      {"add-expand", "14 233344"},
  };

  datamaker::DataSetOptions small;
  small.names = 12;
  small.individuals = 5;
  small.marriages = 2;
  small.seed = 7;
  datamaker::DataSetOptions edges = small;
  edges.edgeCases = true;

  const auto writeSet = [&](const std::string& stem, const datamaker::PafDataSet& set,
                            std::span<const ChoiceSet> sets) {
    for (const ChoiceSet& c : sets) {
      writeSeed(dir / (stem + "-" + c.name), choices(c.answers), filesOf(set));
    }
  };
  writeSet("small", datamaker::makePafDataSet(small), kMakerChoices);
  writeSet("edges", datamaker::makePafDataSet(edges), kMakerChoices);
  writeSet("demo", datamaker::makeDemoDataSet(), kDemoChoices);
  static constexpr ChoiceSet kSharedChoices[] = {
      {"add-abbreviate-usa", "135232343"},
      {"remove-expand-nousa", "246232344"},
      {"add-expand-usa", "145333444"},
  };
  for (const ChoiceSet& c : kSharedChoices) {
    writeSeed(dir / (std::string("shared-") + c.name), choices(c.answers), sharedNames());
  }

  // Bad inputs: the data maker's, the small set with its slots folded into
  // range, and the small set with every file ending in a partial record.
  for (datamaker::BadInput bad : datamaker::allBadInputs()) {
    if (bad == datamaker::BadInput::kTooManyNames) continue;  // far above the length limit
    datamaker::DataSetOptions options = small;
    options.bad = bad;
    writeSeed(dir / ("bad-" + std::string(datamaker::nameOf(bad))), choices("135222333"),
              filesOf(datamaker::makePafDataSet(options)));
  }
  DataFiles smallFiles = filesOf(datamaker::makePafDataSet(small));
  writeSeed(dir / "small-folded", choices("         "), smallFiles,
            treskavine::fuzz::kShapeFoldSlots);
  for (std::vector<std::uint8_t>* file :
       {&smallFiles.names, &smallFiles.individuals, &smallFiles.marriages}) {
    file->insert(file->end(), 9, 'x');
  }
  writeSeed(dir / "small-partial", choices("         "), smallFiles);
}

void writePlaceEditSeeds(const std::filesystem::path& dir) {
  // clang-format off
  static constexpr std::string_view kNames[] = {
      "Alabama",          "ALABAMA",           "Ala.",         "W. Va.",
      "West Virginia",    "Washington DC",     "New York",     "Kent",
      "Ontario",          "Nova Scotia",       "Guam",         "OH",
      "oh",               "DC",                "NT",           "PE",
      "Co.",              "Cook Co.",          "Cook County",  "Cook Cnty.",
      "Cook Co, Ill",     "Orleans Parish",    "Orleans Par.", "St. Landry Paris",
      "Montgomery Count", "Jefferson Davis C", "Carson City",  "Louisiana",
      "La.",              "Virgin Islands",    "Alaska",       "Puerto Rico",
      "Baden-Wurttemberg", "  ",               "",             "Los Angeles Co",
  };
  // clang-format on

  int n = 0;
  for (std::string_view name : kNames) {
    for (char placeClass : {'S', 'P'}) {
      std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(placeClass)};
      bytes.insert(bytes.end(), name.begin(), name.end());
      bytes.resize(1 + 17, ' ');
      writeFile(dir / ("name-" + std::to_string(n++)), bytes);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: make_fuzz_seeds REBUILD_DIR PLACE_EDITS_DIR\n";
    return 2;
  }
  try {
    for (int i = 1; i <= 2; ++i) std::filesystem::create_directories(argv[i]);
    writeRebuildSeeds(argv[1]);
    writePlaceEditSeeds(argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "make_fuzz_seeds: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
