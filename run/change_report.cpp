#include "run/change_report.h"

#include <sstream>

#include "text/code_page_437.h"

namespace treskavine {

namespace {

// The menu's own words for each edit.
struct ChoiceWords {
  char choice;
  const char* words;
};
constexpr ChoiceWords kEditWords[] = {
    {'1', "1> Add the term 'Co.' to the County names."},
    {'2', "2> Delete the term 'Co.' from County names."},
    {'3', "3> Replace full State names with Two Letter Postal Codes."},
    {'4', "4> Replace Two Letter Postal Codes with full State names."},
    {'5', "5> Put 'USA' in level four for United States locations."},
    {'6', "6> Remove 'USA' from level four for United States locations."},
};

constexpr const char* kEditKindTitles[] = {"county term", "state name", "postal code"};
constexpr const char* kUsaPlaceNames[kUsaPlaceCount] = {"birth", "christening", "death", "burial",
                                                        "marriage"};

std::string quoted(const std::string& name) {
  std::string text = "\"";
  text += codePage437ToUtf8(name);
  text += '"';
  return text;
}

std::string levelAnswers(char birthDeath, char christening, char burial) {
  auto answer = [](char c) { return c == ' ' ? std::string("-") : std::string(1, c); };
  return "birth & death " + answer(birthDeath) + ", christening " + answer(christening) +
         ", burial " + answer(burial);
}

void writeHeading(std::ostream& out, std::time_t when, const std::string& dataPath,
                  const EditChoices& choices, ChangeReportKind kind) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  if (kind == ChangeReportKind::kPreview) {
    out << "Changes that a run of treskavine would make (preview of a dry run)\n\n";
    out << "Preview:        " << stamp << '\n';
  } else {
    out << "Changes made by treskavine\n\n";
    out << "Run:            " << stamp << '\n';
  }
  out << "Data directory: " << dataPath << '\n';
  out << "Edits chosen:";
  bool any = false;
  for (const ChoiceWords& w : kEditWords) {
    if (choices.countyEdit == w.choice || choices.stateEdit == w.choice ||
        choices.usaEdit == w.choice) {
      out << (any ? "                " : "   ") << w.words << '\n';
      any = true;
    }
  }
  if (!any) out << "   none\n";
  if (choices.countyEdit != ' ') {
    out << "County levels:  "
        << levelAnswers(choices.countyLevelBirthDeath, choices.countyLevelChristening,
                        choices.countyLevelBurial)
        << '\n';
  }
  if (choices.stateEdit != ' ') {
    out << "State levels:   "
        << levelAnswers(choices.stateLevelBirthDeath, choices.stateLevelChristening,
                        choices.stateLevelBurial)
        << '\n';
  }
}

void writeFigures(std::ostream& out, const RebuildResult& result) {
  const ChangeLog& log = result.changes;
  std::size_t merged = 0;
  for (const CaseVariants& group : log.caseVariants) merged += group.merged.size();
  out << "\nFigures\n";
  out << "  Individual records processed:  " << log.individualsProcessed
      << ", skipped as deleted: " << log.individualsDeleted << '\n';
  if (result.marriagePassRan) {
    out << "  Marriage records processed:    " << log.marriagesProcessed
        << ", skipped as deleted: " << log.marriagesDeleted << '\n';
  } else {
    out << "  Marriage records: none to process\n";
  }
  out << "  Names in the old NAME2.DAT:    " << result.oldNameCount - 1 << '\n';
  out << "  Names in the new NAME2.DAT:    " << result.newNameCount - 1 << '\n';
  out << "  Unused names dropped:          " << log.unusedNames.size() << '\n';
  out << "  Case variants merged:          " << merged << (merged == 1 ? " spelling" : " spellings")
      << " into " << log.caseVariants.size()
      << (log.caseVariants.size() == 1 ? " record\n" : " records\n");
}

void writeEdits(std::ostream& out, const ChangeLog& log) {
  for (std::size_t kind = 0; kind < std::size(kEditKindTitles); ++kind) {
    bool titled = false;
    for (const auto& [edit, slots] : log.edits) {
      if (static_cast<std::size_t>(edit.kind) != kind) continue;
      if (!titled) out << "\nNames changed by the " << kEditKindTitles[kind] << " edit\n";
      titled = true;
      out << "  " << quoted(edit.before) << " -> " << quoted(edit.after) << "  (" << slots
          << (slots == 1 ? " slot)\n" : " slots)\n");
    }
  }
  for (const auto* counts : {&log.usaSet, &log.usaEmptied}) {
    std::size_t total = 0;
    for (const std::size_t n : *counts) total += n;
    if (total == 0) continue;
    out << (counts == &log.usaSet ? "\nLevel four set to \"USA\"\n" : "\nLevel four emptied\n");
    for (std::size_t place = 0; place < kUsaPlaceCount; ++place) {
      if ((*counts)[place] != 0) {
        out << "  " << kUsaPlaceNames[place] << " places: " << (*counts)[place] << '\n';
      }
    }
  }
}

void writeNameLists(std::ostream& out, const ChangeLog& log) {
  if (!log.unusedNames.empty()) {
    out << "\nUnused names dropped, in key order\n";
    for (const std::string& name : log.unusedNames) out << "  " << quoted(name) << '\n';
  }
  if (!log.caseVariants.empty()) {
    out << "\nCase variants that now share one record (the spelling kept first)\n";
    for (const CaseVariants& group : log.caseVariants) {
      out << "  " << quoted(group.kept);
      for (const std::string& other : group.merged) out << ", " << quoted(other);
      out << '\n';
    }
  }
}

}  // namespace

std::string writeChangeReport(std::time_t when, const std::string& dataPath,
                              const EditChoices& choices, const RebuildResult& result,
                              ChangeReportKind kind) {
  std::ostringstream out;
  writeHeading(out, when, dataPath, choices, kind);
  writeFigures(out, result);
  writeEdits(out, result.changes);
  writeNameLists(out, result.changes);
  return out.str();
}

}  // namespace treskavine
