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
