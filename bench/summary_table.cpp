#include "bench/summary_table.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace treskavine::bench {

namespace {

constexpr const char* kSizes[] = {"small", "medium", "large"};

struct RunVariant {
  const char* order;
  const char* edits;
  const char* label;
};
constexpr RunVariant kVariants[] = {
    {"random", "no_edits", "random order, no edits"},
    {"random", "all_edits", "random order, all edits"},
    {"sorted", "no_edits", "sorted order, no edits"},
    {"sorted", "all_edits", "sorted order, all edits"},
};

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string milliseconds(std::optional<double> seconds) {
  return seconds ? format("%.1f", *seconds * 1e3) : "-";
}

double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One target: a ratio, the bound it must keep and whether the bound itself
// is allowed.
struct Target {
  std::string measure;
  std::optional<double> ratio;
  double bound;
  bool inclusive;
  std::string detail;
};

std::string row(const Target& target) {
  std::string met = "-";
  if (target.ratio) {
    const bool ok = target.inclusive ? *target.ratio <= target.bound : *target.ratio < target.bound;
    met = ok ? "yes" : "**no**";
  }
  return "| " + target.measure + " | " +
         (target.ratio ? format("%.2f", *target.ratio) : std::string("-")) + " | " +
         (target.inclusive ? "≤ " : "< ") + format("%.1f", target.bound) + " | " + met + " | " +
         target.detail + " |\n";
}

std::optional<double> quotient(std::optional<double> a, std::optional<double> b) {
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}

}  // namespace

std::string wholeRunName(const char* size, const char* order, const char* edits) {
  return std::string("WholeRun/") + size + "/" + order + "/" + edits;
}

std::string ioFloorName(const char* size) { return std::string("IoFloor/") + size; }

std::string programRunName(const char* where) { return std::string("Program/large/") + where; }

void CollectingReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred || run.iterations <= 0) continue;
    // Every repetition has the same number of iterations, so an aggregate's
    // accumulated time divides by it as a single run's does.
    const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
    if (run.run_type == Run::RT_Iteration) {
      seconds_[run.run_name.function_name].push_back(seconds);
    } else if (run.aggregate_name == "median") {
      medians_[run.run_name.function_name] = seconds;
    }
  }
}

std::optional<double> CollectingReporter::medianSeconds(const std::string& name) const {
  if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
  const auto found = seconds_.find(name);
  if (found == seconds_.end() || found->second.empty()) return std::nullopt;
  std::vector<double> values = found->second;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string summaryTables(const SummaryInputs& inputs) {
  const auto median = [&](const std::string& name) { return inputs.times->medianSeconds(name); };
  std::string out;

  out += "Median wall time of one run, in milliseconds:\n\n";
  out += "| Run | small | medium | large |\n|---|---:|---:|---:|\n";
  for (const RunVariant& variant : kVariants) {
    out += std::string("| whole run, ") + variant.label;
    for (const char* size : kSizes) {
      out += " | " + milliseconds(median(wholeRunName(size, variant.order, variant.edits)));
    }
    out += " |\n";
  }
  out += "| I/O floor";
  for (const char* size : kSizes) out += " | " + milliseconds(median(ioFloorName(size)));
  out += " |\n";
  out += "| program in a pseudo-terminal | | | " +
         milliseconds(median(programRunName("terminal"))) + " |\n";
  out += "| program, output to /dev/null | | | " +
         milliseconds(median(programRunName("dev_null"))) + " |\n";
  out += "| size of the three files (MB)";
  for (const char* size : kSizes) {
    const auto bytes = inputs.setBytes.find(size);
    out += " | " + (bytes == inputs.setBytes.end() ? std::string("-")
                                                   : format("%.1f", megabytes(bytes->second)));
  }
  out += " |\n\n";

  std::vector<Target> targets;
  for (const RunVariant& variant : kVariants) {
    const bool edits = std::string(variant.edits) == "all_edits";
    targets.push_back({std::string("large, ") + variant.label + " / I/O floor",
                       quotient(median(wholeRunName("large", variant.order, variant.edits)),
                                median(ioFloorName("large"))),
                       edits ? 4.0 : 2.0, true, "time"});
  }
  for (const char* edits : {"no_edits", "all_edits"}) {
    const std::string label = std::string(edits) == "no_edits" ? "no edits" : "all edits";
    for (const char* size : {"medium", "large"}) {
      targets.push_back({std::string(size) + ", " + label + ": sorted / random",
                         quotient(median(wholeRunName(size, "sorted", edits)),
                                  median(wholeRunName(size, "random", edits))),
                         1.2, true, "time"});
    }
  }
  const auto medium = inputs.setBytes.find("medium");
  const auto large = inputs.setBytes.find("large");
  if (medium != inputs.setBytes.end() && large != inputs.setBytes.end()) {
    const double sizeRatio =
        static_cast<double>(large->second) / static_cast<double>(medium->second);
    for (const RunVariant& variant : kVariants) {
      const std::optional<double> timeRatio =
          quotient(median(wholeRunName("large", variant.order, variant.edits)),
                   median(wholeRunName("medium", variant.order, variant.edits)));
      targets.push_back(
          {std::string("medium → large, ") + variant.label + ": time ratio / size ratio",
           quotient(timeRatio, sizeRatio), 1.3, true,
           (timeRatio ? format("time x%.2f", *timeRatio) : std::string("time -")) +
               format(", size x%.2f", sizeRatio)});
    }
  }
  for (const PeakMemoryFigure& peak : inputs.peakMemory) {
    targets.push_back(
        {"peak memory / size of the three files, " + peak.run,
         static_cast<double>(peak.peakBytes) / static_cast<double>(peak.threeFileBytes), 3.0, false,
         format("%.1f MB", megabytes(peak.peakBytes)) +
             format(" of %.1f MB", megabytes(peak.threeFileBytes)) +
             format(" (parent %.1f MB at the fork)", megabytes(peak.parentBytes))});
  }
  targets.push_back(
      {"large, program in a pseudo-terminal / output to /dev/null",
       quotient(median(programRunName("terminal")), median(programRunName("dev_null"))), 1.1, true,
       "time of the whole process"});

  out += "| Measure | Ratio | Target | Met | Detail |\n|---|---:|---:|---|---|\n";
  for (const Target& target : targets) out += row(target);
  return out;
}

}  // namespace treskavine::bench
