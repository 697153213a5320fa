#include "bench/data_sets.h"

#include <filesystem>
#include <fstream>

#include "bench/bench_files.h"

namespace treskavine::bench {

namespace {

// The maker writes the file names in capitals.
constexpr const char* kThreeFiles[] = {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"};

}  // namespace

std::string_view nameOf(datamaker::NameOrder order) {
  return order == datamaker::NameOrder::kSorted ? "sorted" : "random";
}

std::string_view nameOf(EditSet edits) { return edits == EditSet::kAll ? "all_edits" : "no_edits"; }

EditChoices choicesOf(EditSet edits) {
  EditChoices choices;
  if (edits == EditSet::kNone) return choices;
  choices.countyEdit = '1';
  choices.stateEdit = '3';
  choices.usaEdit = '5';
  choices.countyLevelBirthDeath = '2';
  choices.countyLevelBurial = '2';
  choices.countyLevelChristening = '2';
  choices.stateLevelBirthDeath = '3';
  choices.stateLevelBurial = '3';
  choices.stateLevelChristening = '3';
  return choices;
}

WorkFolder::WorkFolder(std::string path) : path_(std::move(path)) {
  std::filesystem::create_directories(path_);
}

std::string WorkFolder::dataSet(const SetShape& shape, datamaker::NameOrder order) const {
  // The counts are part of the name, so a set left by an earlier build with
  // other counts is never taken for this one.
  const std::string folder = path_ + "/sets/" + shape.name + "-" + std::string(nameOf(order)) +
                             "-" + std::to_string(shape.names) + "-" +
                             std::to_string(shape.individuals) + "-" +
                             std::to_string(shape.marriages);
  // Written last, so that a set whose writing was cut short is made again.
  const std::string complete = folder + ".complete";
  if (std::filesystem::exists(complete)) return folder;

  datamaker::DataSetOptions options;
  options.names = shape.names;
  options.individuals = shape.individuals;
  options.marriages = shape.marriages;
  options.order = order;
  std::filesystem::remove_all(folder);
  datamaker::writePafDataSet(folder, options);
  std::ofstream(complete) << "written by treskavine_bench\n";
  return folder;
}

std::uint64_t WorkFolder::threeFileBytes(const SetShape& shape, datamaker::NameOrder order) const {
  const std::string folder = dataSet(shape, order);
  std::uint64_t total = 0;
  for (const char* name : kThreeFiles) total += fileSize(folder + "/" + name);
  return total;
}

std::string WorkFolder::scratch(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

}  // namespace treskavine::bench
