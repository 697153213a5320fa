#include "bench/data_sets.h"

#include <filesystem>
#include <fstream>

#include "bench/bench_files.h"

namespace treskavine::bench {

std::string_view nameOf(datamaker::NameOrder order) {
  return order == datamaker::NameOrder::kSorted ? "sorted" : "random";
}

std::string_view nameOf(EditSet edits) { return edits == EditSet::kAll ? "edits" : "no_edits"; }

std::string dialogueKeys(const std::string& dataPath, EditSet edits, std::string_view lineEnd) {
  constexpr char kCtrlP = 16;
  const std::string end(lineEnd);
  std::string keys = end + kCtrlP + dataPath + end;
  // Each level question asks for birth & death, christening and burial.
  if (edits == EditSet::kAll)
    keys +=
        "1222"
        "3333"
        "5";
  return keys + "7" + end;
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
                             std::to_string(shape.marriages) + "-unused10";
  // Written last, so that a set whose writing was cut short is made again.
  const std::string complete = folder + ".complete";
  if (std::filesystem::exists(complete)) return folder;

  datamaker::DataSetOptions options;
  options.names = shape.names;
  options.individuals = shape.individuals;
  options.marriages = shape.marriages;
  options.order = order;
  options.unusedFraction = kUnusedNames;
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
