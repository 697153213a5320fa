// The real program run twice with the same choices, the second time on its
// own result: every combination of the edits, with several sets of level
// answers, on the demo data and on data maker sets. The second run must leave
// NAME2.DAT, INDIV2.DAT and MARR2.DAT byte for byte as the first left them,
// and the figures of both change reports must add up, as the reports state,
// with the record counts of the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "e2e/piped_run.h"
#include "paf/records.h"
#include "support/menu_combinations.h"
#include "support/temp_directory.h"
#include "support/tricky_places.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::PipedProgram;
using testing::PipedRun;
using testing::TempDirectory;

constexpr auto kRunTimeout = 60s;
constexpr const char* kDataFiles[] = {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"};

// Checks the figures of a change report: the identity line it states holds,
// its old and new counts are those of the name files before and after the
// run, and as many unused names are listed as the figure says. Returns what
// is wrong, "" when nothing.
std::string figureProblems(const std::string& report, std::size_t oldRecords,
                           std::size_t newRecords) {
  static const std::regex identity(
      "\n    ([0-9]+) = ([0-9]+) - ([0-9]+) \\+ ([0-9]+) \\+ ([0-9]+) \\+ ([0-9]+) - ([0-9]+)\n");
  static const std::regex unusedFigure("\n  Unused names dropped: +([0-9]+)\n");
  std::smatch m;
  if (!std::regex_search(report, m, identity)) return "no identity line";
  std::array<long long, 7> v{};
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::stoll(m[i + 1].str());
  std::ostringstream problems;
  if (v[0] != v[1] - v[2] + v[3] + v[4] + v[5] - v[6]) problems << "the identity fails; ";
  if (static_cast<std::size_t>(v[0]) != oldRecords - 1) problems << "old count is not the file's; ";
  if (static_cast<std::size_t>(v[1]) != newRecords - 1) problems << "new count is not the file's; ";
  if (!std::regex_search(report, m, unusedFigure) || std::stoll(m[1].str()) != v[3]) {
    problems << "unused figure differs; ";
  }
  std::size_t listed = 0;
  const std::size_t list = report.find("\nUnused names dropped, in key order\n");
  if (list != std::string::npos) {
    std::istringstream lines(report.substr(list + 36));
    std::string line;
    while (std::getline(lines, line) && line.starts_with("  ")) ++listed;
  }
  if (static_cast<long long>(listed) != v[3]) problems << "unused list holds " << listed << "; ";
  return problems.str();
}

struct SecondRunSet {
  std::string name;
  datamaker::PafDataSet (*make)();
};

void PrintTo(const SecondRunSet& set, std::ostream* out) { *out << set.name; }

datamaker::PafDataSet edgeCaseSet(std::uint64_t seed) {
  datamaker::DataSetOptions options;
  options.edgeCases = true;
  options.names = 300;
  options.individuals = 200;
  options.marriages = 80;
  options.seed = seed;
  return datamaker::makePafDataSet(options);
}

const SecondRunSet kSets[] = {
    {"demo", [] { return datamaker::makeDemoDataSet(); }},
    {"edge_cases_seed_1", [] { return edgeCaseSet(1); }},
    {"edge_cases_seed_2", [] { return edgeCaseSet(2); }},
    {"tricky_places",
     [] {
       const DataFiles files = testing::trickyPlaceFiles(4);
       datamaker::PafDataSet set;
       set.names = files.names;
       set.individuals = files.individuals;
       set.marriages = files.marriages;
       return set;
     }},
    {"random_seed_3",
     [] {
       datamaker::DataSetOptions options;
       options.names = 1500;
       options.individuals = 1000;
       options.marriages = 400;
       options.seed = 3;
       return datamaker::makePafDataSet(options);
     }},
};

class SecondRun : public ::testing::TestWithParam<SecondRunSet> {};

TEST_P(SecondRun, ChangesNoByteAndBothReportsAddUp) {
  const datamaker::PafDataSet set = GetParam().make();
  std::size_t cases = 0;
  for (const std::string& menu : testing::menuCombinations()) {
    TempDirectory dir;
    datamaker::writePafDataSet(dir.path(), set);
    std::map<std::string, std::vector<std::uint8_t>> files[3];
    for (const char* name : kDataFiles) files[0][name] = dir.read(name);
    for (int run = 1; run <= 2; ++run) {
      PipedProgram program;
      program.input = testing::dialogueScript(dir.path(), menu + "7");
      const PipedRun result = testing::runPiped(program, kRunTimeout);
      ASSERT_TRUE(result.exited(0)) << menu << " run " << run << ": " << result.describe();
      for (const char* name : kDataFiles) files[run][name] = dir.read(name);
      const std::vector<std::string> folders = testing::backupFolders(dir.path());
      ASSERT_EQ(folders.size(), static_cast<std::size_t>(run)) << menu;
      // The folder of this run: "-2" sorts after the folder of the same second.
      const std::vector<std::uint8_t> report = dir.read(folders.back() + "/changes.txt");
      EXPECT_EQ(figureProblems(std::string(report.begin(), report.end()),
                               files[run - 1]["NAME2.DAT"].size() / kNameRecordSize,
                               files[run]["NAME2.DAT"].size() / kNameRecordSize),
                "")
          << menu << " run " << run << "\n"
          << std::string(report.begin(), report.end());
    }
    for (const char* name : kDataFiles) {
      EXPECT_TRUE(files[2][name] == files[1][name])
          << GetParam().name << " keys " << menu << ": the second run changed " << name;
    }
    ++cases;
  }
  std::cout << GetParam().name << ": " << cases << " edit combinations run twice\n";
}

INSTANTIATE_TEST_SUITE_P(DataSets, SecondRun, ::testing::ValuesIn(kSets),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace treskavine
