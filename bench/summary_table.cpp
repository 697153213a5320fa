/*
 * Turns the collected samples into markdown, built up in one string from top to bottom. Samples
 * are looked up by set, order and edits, reduced to medians and ranges, and printed beside a fixed
 * target with a verdict. Figures that cannot be computed travel as empty optionals and come out as
 * "-", while rows without any samples in the first table are left out. The terminal table appears
 * only when both of its series have values.
 */
#include "bench/summary_table.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace treskavine::bench {

namespace {

// These spellings must equal the strings in RunKey, since the tables find their samples by them; a
// differing one would look like a run that was not made.
constexpr const char* kOrders[] = {"random", "sorted"};
constexpr const char* kEdits[] = {"no_edits", "edits"};
// Goes from the smallest set to the largest, which the growth figure relies on. The names are also
// the keys of setBytes and setRecords.
constexpr const char* kSizes[] = {"tenth", "set", "tenfold"};

// The pattern must take exactly one double. Results longer than 63 characters are cut off.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string editsLabel(const std::string& edits) {
  return edits == "edits" ? "edits 1, 3, 5" : "no edits";
}

// Needs at least one value, which callers check first. The vector is taken by value so that
// sorting leaves the caller's order alone. An even count averages the middle two: 4, 1, 3, 2 sorts
// to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A median with the spread of its values: "123.4 (118.0-131.2)".
struct Figure {
  double median = 0;
  double low = 0;
  double high = 0;
};

std::optional<Figure> figureOf(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return Figure{median(values), *low, *high};
}

// The scale converts units at print time only: 0.1234 seconds with scale 1e3 and "%.1f" shows as
// 123.4.
std::string shown(const std::optional<Figure>& figure, double scale, const char* pattern) {
  if (!figure) return "-";
  return format(pattern, figure->median * scale) + " (" + format(pattern, figure->low * scale) +
         "–" + format(pattern, figure->high * scale) + ")";
}

std::string met(std::optional<double> value, double bound) {
  if (!value) return "-";
  return *value <= bound ? "yes" : "**no**";
}

}  // namespace

std::string summaryTables(const SummaryInputs& inputs) {
  const auto samplesOf = [&](const std::string& set, const std::string& order,
                             const std::string& edits) -> const std::vector<Sample>* {
    const auto found = inputs.samples.find(RunKey{set, order, edits});
    // A missing key and an empty list both give null, so a caller that checks the pointer never
    // hands median an empty vector.
    return found == inputs.samples.end() || found->second.empty() ? nullptr : &found->second;
  };
  const auto pick = [](const std::vector<Sample>& samples, auto value) {
    std::vector<double> values;
    for (const Sample& sample : samples) values.push_back(value(sample));
    return values;
  };
  const auto runSeconds = [&](const std::string& set, const std::string& order,
                              const std::string& edits) -> std::optional<double> {
    const std::vector<Sample>* samples = samplesOf(set, order, edits);
    if (samples == nullptr) return std::nullopt;
    return median(pick(*samples, [](const Sample& s) { return s.runSeconds; }));
  };

  std::string out;
  out += "Machine: " + inputs.machine + "\n";
  out += "Command: `" + inputs.command + "`\n\n";
  out +=
      "Floor: `cp` of NAME2.DAT, INDIV2.DAT and MARR2.DAT into a new folder of the same file "
      "system, then an fsync of each copy and of the folder, timed beside each run (the two in "
      "turns, fresh synced copies for both). A run is the program from its start to its exit, "
      "keys on a pipe, screen to /dev/null. Medians of the repetitions, their range in "
      "brackets; a ratio is the median of the ratios of run and floor timed together.\n\n";

  const auto setBytes = inputs.setBytes.find("set");
  out +=
      "| Benchmark set | Run (ms) | Floor (ms) | Run / floor | Target | Met | Peak memory / "
      "three files | Met |\n|---|---:|---:|---:|---:|---|---:|---|\n";
  for (const char* edits : kEdits) {
    for (const char* order : kOrders) {
      const std::vector<Sample>* samples = samplesOf("set", order, edits);
      if (samples == nullptr) continue;
      const auto run = figureOf(pick(*samples, [](const Sample& s) { return s.runSeconds; }));
      const auto floor = figureOf(pick(*samples, [](const Sample& s) { return s.floorSeconds; }));
      // Dividing within each sample keeps run and floor paired. Runs of 2, 4 and 9 over floors of
      // 1, 4 and 3 give ratios 2, 1 and 3, so the median is 2, whereas the quotient of the medians
      // would be 4 / 3.
      const auto ratio =
          figureOf(pick(*samples, [](const Sample& s) { return s.runSeconds / s.floorSeconds; }));
      const double bound = std::string(edits) == "edits" ? 2.5 : 1.5;
      std::uint64_t peak = 0;
      // Memory is judged by the worst repetition, not by the median as the times are.
      for (const Sample& sample : *samples) peak = std::max(peak, sample.peakBytes);
      std::optional<double> memory;
      // Without a known, non-zero size there is nothing to divide by, and both memory cells show
      // "-".
      if (setBytes != inputs.setBytes.end() && setBytes->second > 0) {
        memory = static_cast<double>(peak) / static_cast<double>(setBytes->second);
      }
      // The memory target is a strict limit, so exactly 2.0 fails here, unlike the inclusive
      // bounds that go through met.
      out += std::string("| ") + order + ", " + editsLabel(edits) + " | " +
             shown(run, 1e3, "%.1f") + " | " + shown(floor, 1e3, "%.1f") + " | " +
             shown(ratio, 1, "%.2f") + " | ≤ " + format("%.1f", bound) + " | " +
             met(ratio ? std::optional<double>(ratio->median) : std::nullopt, bound) + " | " +
             (memory ? format("%.2f", *memory) + format(" (%.1f MB)", peak / 1048576.0) : "-") +
             " | " + (memory ? (*memory < 2.0 ? "yes" : "**no**") : "-") + " |\n";
    }
  }
  // These rows continue the table above, so no blank line may come between them. The ratio divides
  // two medians, because samples of different orders are not timed as pairs. A row needs both
  // orders.
  for (const char* edits : kEdits) {
    const auto sorted = runSeconds("set", "sorted", edits);
    const auto random = runSeconds("set", "random", edits);
    if (!sorted || !random) continue;
    const double ratio = *sorted / *random;
    out += std::string("| sorted / random, ") + editsLabel(edits) + " | | | " +
           format("%.2f", ratio) + " | ≤ 1.1 | " + met(ratio, 1.1) + " | | |\n";
  }
  // The leading newline in this text ends the table before the sentence starts.
  if (setBytes != inputs.setBytes.end()) {
    out += format("\nThe three files of the benchmark set: %.1f MB.\n",
                  static_cast<double>(setBytes->second) / 1048576.0);
  }

  out +=
      "\n| Time per record (µs) | tenth | set | tenfold | Growth | Target | Met "
      "|\n|---|---:|---:|---:|---:|---:|---|\n";
  // The whole run, then the run less the floor timed beside it: the floor
  // holds costs that do not grow with the records (starting a process, a
  // dozen syncs).
  for (const bool lessFloor : {false, true}) {
    for (const char* edits : kEdits) {
      for (const char* order : kOrders) {
        std::vector<double> perRecord;
        std::string cells;
        for (const char* size : kSizes) {
          const std::vector<Sample>* samples = samplesOf(size, order, edits);
          const auto records = inputs.setRecords.find(size);
          // A skipped size still fills its cell to keep the columns aligned, but adds nothing to
          // perRecord, which later suppresses the growth figure.
          if (samples == nullptr || records == inputs.setRecords.end()) {
            cells += " | -";
            continue;
          }
          // The floor is subtracted sample by sample before the median is taken, so each run is
          // relieved of the floor timed beside it.
          const double seconds = median(pick(*samples, [&](const Sample& s) {
            return lessFloor ? s.runSeconds - s.floorSeconds : s.runSeconds;
          }));
          // Kept in seconds and scaled for display only: 0.196605 s over 196,605 records is 1e-6
          // s, shown as 1.000.
          perRecord.push_back(seconds / static_cast<double>(records->second));
          cells += " | " + format("%.3f", perRecord.back() * 1e6);
        }
        // Growth: the time per record of a larger set over that of a
        // smaller one, the largest such quotient (a larger set may well
        // cost less per record: the tenfold set adds no names).
        std::optional<double> growth;
        // Growth needs all three sizes. Times of 1.0, 1.1 and 0.9 give the quotients 1.1, 0.9 and
        // about 0.82, so growth is 1.10 and the target of 1.2 is met.
        if (perRecord.size() == 3) {
          growth = 0;
          for (std::size_t small = 0; small < perRecord.size(); ++small) {
            for (std::size_t large = small + 1; large < perRecord.size(); ++large) {
              growth = std::max(*growth, perRecord[large] / perRecord[small]);
            }
          }
        }
        out += std::string("| ") + (lessFloor ? "run less floor, " : "run, ") + order + ", " +
               editsLabel(edits) + cells + " | " + (growth ? format("%.2f", *growth) : "-") +
               " | ≤ 1.2 | " + met(growth, 1.2) + " |\n";
      }
    }
  }
  out += "\nRecords of each set (names, individuals and marriages):";
  for (const char* size : kSizes) {
    const auto records = inputs.setRecords.find(size);
    if (records != inputs.setRecords.end()) {
      out += std::string(" ") + size + " " + std::to_string(records->second) + ";";
    }
  }
  out += "\n";

  // Both series must hold values before median may be called on them. The ratio here is one median
  // over the other, so the two lists may differ in length.
  if (!inputs.terminalSeconds.empty() && !inputs.pipedSeconds.empty()) {
    const double terminal = median(inputs.terminalSeconds);
    const double piped = median(inputs.pipedSeconds);
    out +=
        "\n| Benchmark set, random, no edits (ms) | Pseudo-terminal | Pipe, /dev/null | "
        "Ratio | Target | Met |\n|---|---:|---:|---:|---:|---|\n";
    out += "| program start to exit | " + shown(figureOf(inputs.terminalSeconds), 1e3, "%.1f") +
           " | " + shown(figureOf(inputs.pipedSeconds), 1e3, "%.1f") + " | " +
           format("%.2f", terminal / piped) + " | ≤ 1.1 | " + met(terminal / piped, 1.1) + " |\n";
  }
  return out;
}

}  // namespace treskavine::bench
