// The change report and the restore, end to end, through the real program
// with standard input a pipe.
//
// A run with all three kinds of edit must leave a changes.txt that lists
// exactly the edits made, judged against the data files themselves: every
// slot whose name differs (beyond letter case and the 16 characters a new
// record keeps) between the old files in the backup folder and the new ones
// must be counted in the report under the edit of its level, and nothing
// else. A restore must give back the old files byte for byte, and a restore
// from the folder that the first one made the new ones. A restore under
// fault injection, failed, killed or cut off from power at each of its file
// operations, must leave, once the next start has recovered, the files it
// found or the files it puts back, never a mixture.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "e2e/piped_run.h"
#include "failure/error_locations.h"
#include "paf/name_file.h"
#include "paf/records.h"
#include "storage/file_operations.h"
#include "support/temp_directory.h"
#include "text/code_page_437.h"
#include "text/text.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using namespace std::chrono_literals;
using testing::DirectorySnapshot;
using testing::EntrySnapshot;
using testing::PipedProgram;
using testing::PipedRun;
using testing::smallRunDataSet;
using testing::TempDirectory;

constexpr auto kRunTimeout = 30s;

// '1' with counties at level 2 for every place, '3' with states at level 3,
// '5', then '7'. County and state edits on levels of their own, and neither
// on level four, so each slot that changes is changed by one edit only.
constexpr const char* kAllEdits =
    "1222"
    "3333"
    "5"
    "7";
constexpr int kCountyLevel = 2;
constexpr int kStateLevel = 3;

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string textOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A whole run with all edits on `dir`; returns the backup folder's name
// ("" after a failure, which is reported).
std::string runAllEdits(const std::string& dir) {
  const DirectorySnapshot before = testing::snapshotOf(dir);
  PipedProgram program;
  program.input = testing::dialogueScript(dir, kAllEdits);
  const PipedRun run = testing::runPiped(program, kRunTimeout);
  EXPECT_TRUE(run.exited(0) && holds(run.output, "FINISHED")) << run.describe();
  std::string folder;
  const std::string problems =
      testing::replacementProblems(before, testing::snapshotOf(dir), &folder);
  EXPECT_EQ(problems, "") << testing::describe(testing::snapshotOf(dir));
  return problems.empty() ? folder : "";
}

PipedRun restore(const std::string& folderPath, const std::string& answer,
                 const std::string& faultPlan = "") {
  PipedProgram program;
  program.arguments = {"--restore", folderPath};
  program.input = answer;
  program.faultPlan = faultPlan;
  return testing::runPiped(program, kRunTimeout);
}

// --- The report against the data files. ---

// The 16 characters that a new record keeps, a to z upper-cased: two names
// with the same key share one record.
std::string keyOf(const std::string& name) {
  return upperCased(name.substr(0, std::min<std::size_t>(name.size(), kStoredNameLength)));
}

// The name that a slot points to, as the report shows it: the stored bytes
// without trailing blanks and NULs. "" for an empty slot.
// The name as a run works on it: the 16 characters a new record keeps.
std::string nameAt(const std::vector<std::uint8_t>& nameFile, NamePointer pointer) {
  if (pointer == 0) return "";
  const StoredName stored = storedNameOf(nameTextOf(
      std::span<const std::uint8_t>(nameFile).subspan(pointer * kNameRecordSize, kNameRecordSize)));
  const std::string text(stored.begin(), stored.end());
  const std::size_t end = text.find_last_not_of('\0');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

constexpr const char* kPlaceNames[] = {"birth", "christening", "death", "burial", "marriage"};

// Edits by kind ("county term", "state name"), name before and name after
// (upper-cased a to z: the record may keep another spelling of it), each
// with its number of records; level-four changes by place.
struct ChangesFound {
  std::map<std::tuple<std::string, std::string, std::string>, std::size_t> edits;
  std::map<std::tuple<std::string, std::string, std::string>, std::set<std::string>> editRecords;
  std::map<std::string, std::size_t> usaSet, usaEmptied;
  std::vector<std::string> problems;
};

// The differences, slot by slot, between the old files and the new ones.
ChangesFound changesInTheFiles(const std::map<std::string, std::vector<std::uint8_t>>& oldFiles,
                               const std::map<std::string, std::vector<std::uint8_t>>& newFiles) {
  ChangesFound found;
  for (const RecordLayout* layout : {&kIndividualLayout, &kMarriageLayout}) {
    const bool marriages = layout->kind == RecordKind::kMarriage;
    const std::string file = marriages ? "MARR2.DAT" : "INDIV2.DAT";
    const std::vector<std::uint8_t>& oldRecords = oldFiles.at(file);
    const std::vector<std::uint8_t>& newRecords = newFiles.at(file);
    const std::size_t count = oldRecords.size() / layout->recordSize;
    if (marriages && count < 2) continue;
    for (std::size_t n = 1; n < count; ++n) {
      const auto oldRecord = std::span<const std::uint8_t>(oldRecords)
                                 .subspan(n * layout->recordSize, layout->recordSize);
      const auto newRecord = std::span<const std::uint8_t>(newRecords)
                                 .subspan(n * layout->recordSize, layout->recordSize);
      if (isDeleted(*layout, oldRecord)) continue;
      for (std::size_t i = 0; i < layout->slots.size(); ++i) {
        const int slot = static_cast<int>(i + 1);
        const std::string before =
            nameAt(oldFiles.at("NAME2.DAT"), readSlot(layout->kind, slot, oldRecord).pointer);
        const NamePointer newPointer = readSlot(layout->kind, slot, newRecord).pointer;
        const std::string after = nameAt(newFiles.at("NAME2.DAT"), newPointer);
        if (keyOf(before) == keyOf(after)) continue;
        // Place levels: individual slots 6 to 21 in fours, marriage 1 to 4.
        const bool place = marriages ? slot <= 4 : slot >= 6 && slot <= 21;
        const int level = !place ? 0 : marriages ? slot : (slot - 6) % 4 + 1;
        const std::string where = file + " record " + std::to_string(n) + " slot " +
                                  std::to_string(slot) + ": \"" + before + "\" -> \"" + after +
                                  "\"";
        if (level == 4) {
          const std::string placeName = kPlaceNames[marriages ? 4 : (slot - 6) / 4];
          if (after == "USA") {
            ++found.usaSet[placeName];
          } else if (newPointer == 0) {
            ++found.usaEmptied[placeName];
          } else {
            found.problems.push_back(where + " at level four, but not to USA or empty");
          }
        } else if (level == kCountyLevel || level == kStateLevel) {
          found
              .editRecords[{level == kCountyLevel ? "county term" : "state name",
                            codePage437ToUtf8(before), upperCased(codePage437ToUtf8(after))}]
              .insert(file + std::to_string(n));
        } else {
          found.problems.push_back(where + " where no edit was chosen");
        }
      }
    }
  }
  for (const auto& [edit, records] : found.editRecords) found.edits[edit] = records.size();
  return found;
}

// What changes.txt says, in the same terms.
ChangesFound changesInTheReport(const std::string& report) {
  static const std::regex heading("Names changed by the (.*) edit");
  static const std::regex edit(
      "  \"(.*)\" -> \"(.*?)\"(, kept as \"(.*)\")?  \\(([0-9]+) records?: .*\\)");
  static const std::regex usaCount("  ([a-z]+) places: ([0-9]+)");
  ChangesFound found;
  std::string section;
  std::istringstream lines(report);
  std::string line;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (!line.empty() && line[0] != ' ') {
      section = line;
      if (std::regex_match(line, match, heading)) section = match[1].str();
      continue;
    }
    const bool editSection =
        section == "county term" || section == "state name" || section == "postal code";
    if (editSection && std::regex_match(line, match, edit)) {
      // An edit whose result the file keeps under the spelling it had shows
      // no change in the files.
      const std::string after = upperCased(match[2].str());
      if (upperCased(match[1].str()) == after) continue;
      found.edits[{section, match[1].str(), after}] += std::stoul(match[5].str());
    } else if (std::regex_match(line, match, usaCount)) {
      if (section == "Level four set to \"USA\"") {
        found.usaSet[match[1].str()] += std::stoul(match[2].str());
      } else if (section == "Level four emptied") {
        found.usaEmptied[match[1].str()] += std::stoul(match[2].str());
      } else {
        found.problems.push_back("a count outside the level-four lists: " + line);
      }
    }
  }
  return found;
}

std::string describe(const ChangesFound& changes) {
  std::ostringstream text;
  for (const auto& [edit, slots] : changes.edits) {
    text << "  " << std::get<0>(edit) << ": \"" << std::get<1>(edit) << "\" -> \""
         << std::get<2>(edit) << "\" in " << slots << "\n";
  }
  for (const auto& [place, n] : changes.usaSet) text << "  USA set: " << place << " " << n << "\n";
  for (const auto& [place, n] : changes.usaEmptied) {
    text << "  USA emptied: " << place << " " << n << "\n";
  }
  return text.str();
}

std::map<std::string, std::vector<std::uint8_t>> dataFilesIn(const DirectorySnapshot& snapshot,
                                                             const std::string& prefix) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
    files[name] = snapshot.at(prefix + name).bytes;
  }
  return files;
}

TEST(ChangeReportEndToEnd, ListsExactlyTheEditsThatTheDataFilesShow) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), smallRunDataSet(11));
  const std::string folder = runAllEdits(dir.path());
  ASSERT_FALSE(folder.empty());
  const DirectorySnapshot after = testing::snapshotOf(dir.path());
  const std::string report = textOf(after.at(folder + "/changes.txt").bytes);

  const ChangesFound inFiles =
      changesInTheFiles(dataFilesIn(after, folder + "/"), dataFilesIn(after, ""));
  const ChangesFound inReport = changesInTheReport(report);
  for (const std::string& problem : inFiles.problems) ADD_FAILURE() << problem;
  for (const std::string& problem : inReport.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(inReport.edits, inFiles.edits) << "the files show:\n"
                                           << describe(inFiles) << "the report says:\n"
                                           << describe(inReport) << "---\n"
                                           << report;
  EXPECT_EQ(inReport.usaSet, inFiles.usaSet) << describe(inFiles) << "---\n" << report;
  EXPECT_EQ(inReport.usaEmptied, inFiles.usaEmptied) << report;

  // All three kinds of edit are there.
  auto editsOfKind = [&](const std::string& kind) {
    return std::count_if(inFiles.edits.begin(), inFiles.edits.end(),
                         [&](const auto& entry) { return std::get<0>(entry.first) == kind; });
  };
  EXPECT_GT(editsOfKind("county term"), 0) << report;
  EXPECT_GT(editsOfKind("state name"), 0) << report;
  EXPECT_FALSE(inFiles.usaSet.empty()) << report;
  EXPECT_TRUE(holds(report, "Data directory: " + dir.path() + "\n")) << report;
}

// --- Restores. ---

constexpr const char* kRestoredNames[] = {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"};

// The data files and ALPHA.DAT directly under `prefix` in a snapshot, by
// upper-case name: the name they stand under, and the entry.
std::map<std::string, std::pair<std::string, EntrySnapshot>> filesUnder(
    const DirectorySnapshot& snapshot, const std::string& prefix) {
  std::map<std::string, std::pair<std::string, EntrySnapshot>> files;
  for (const auto& [name, entry] : snapshot) {
    if (name.rfind(prefix, 0) != 0) continue;
    const std::string rest = name.substr(prefix.size());
    if (rest.find('/') != std::string::npos) continue;
    for (const char* fixed : kRestoredNames) {
      if (equalsIgnoringCase(rest, fixed)) files[fixed] = {rest, entry};
    }
  }
  return files;
}

// The backup folders of `after` that `before` does not have.
std::vector<std::string> newFolders(const DirectorySnapshot& before,
                                    const DirectorySnapshot& after) {
  std::vector<std::string> folders;
  for (const auto& [name, entry] : after) {
    if (entry.directory && name.find('/') == std::string::npos &&
        testing::isBackupFolderName(name) && before.count(name) == 0) {
      folders.push_back(name);
    }
  }
  return folders;
}

// Checks that `after` is what a complete restore from `folder` leaves of
// `before`: the data files and ALPHA.DAT of the folder, byte for byte, under
// the names the replaced files had (with their permission bits), no
// ALPHA.DAT when the folder has none, every folder of `before` as it was,
// one new backup folder holding exactly the files replaced (ALPHA.DAT
// included) and changes.txt, and nothing else. Returns "" when it is so.
std::string restoreProblems(const DirectorySnapshot& before, const DirectorySnapshot& after,
                            const std::string& folder, std::string* saved = nullptr) {
  const std::vector<std::string> folders = newFolders(before, after);
  if (folders.size() != 1) return std::to_string(folders.size()) + " new backup folders\n";
  if (saved != nullptr) *saved = folders.front();
  const std::string& made = folders.front();
  const auto backup = filesUnder(before, folder + "/");
  const auto current = filesUnder(before, "");
  DirectorySnapshot expected = before;
  for (const auto& [fixed, file] : current) {
    expected.erase(file.first);
    expected[made + "/" + file.first] = file.second;
  }
  for (const auto& [fixed, file] : backup) {
    const auto replaced = current.find(fixed);
    if (replaced == current.end()) {
      expected[file.first] = file.second;
      continue;
    }
    // A replaced data file keeps its name and permission bits; ALPHA.DAT
    // has gone aside before the backup's comes back with its own.
    EntrySnapshot restored = file.second;
    if (fixed != "ALPHA.DAT") restored.mode = replaced->second.second.mode;
    expected[replaced->second.first] = restored;
  }
  expected[made] = after.at(made);
  const auto note = after.find(made + "/changes.txt");
  if (note == after.end() || note->second.directory) return "no changes.txt in " + made + "\n";
  const std::string text = textOf(note->second.bytes);
  if (!holds(text, "Files put back by treskavine --restore\n") ||
      !holds(text, "Put back from:  " + folder + "\n")) {
    return made + "/changes.txt does not tell what was put back:\n" + text;
  }
  expected[made + "/changes.txt"] = note->second;
  return testing::differences(expected, after);
}

TEST(RestoreEndToEnd, GivesBackTheOldFilesAndASecondRestoreTheNewOnes) {
  const datamaker::PafDataSet data = smallRunDataSet(11);
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), data);
  const DirectorySnapshot original = testing::snapshotOf(dir.path());
  const std::string runFolder = runAllEdits(dir.path());
  ASSERT_FALSE(runFolder.empty());
  const DirectorySnapshot afterRun = testing::snapshotOf(dir.path());

  // The first restore: the files the run found, ALPHA.DAT included.
  const PipedRun first = restore(dir.path() + runFolder, "y");
  ASSERT_TRUE(first.exited(0)) << first.describe();
  EXPECT_TRUE(holds(first.output, "The files of " + runFolder + " are back in "))
      << first.describe();
  const DirectorySnapshot afterFirst = testing::snapshotOf(dir.path());
  std::string firstFolder;
  EXPECT_EQ(restoreProblems(afterRun, afterFirst, runFolder, &firstFolder), "")
      << testing::describe(afterFirst);
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT", "ALPHA.DAT"}) {
    ASSERT_EQ(afterFirst.count(name), 1u) << name;
    EXPECT_EQ(afterFirst.at(name), original.at(name)) << name << " is not as the run found it";
  }
  ASSERT_FALSE(firstFolder.empty());
  EXPECT_TRUE(holds(textOf(afterFirst.at(firstFolder + "/changes.txt").bytes),
                    "Put back from:  " + runFolder))
      << textOf(afterFirst.at(firstFolder + "/changes.txt").bytes);

  // The second, from the folder that the first made: the run's new files,
  // and no ALPHA.DAT (the run had removed it).
  const PipedRun second = restore(dir.path() + firstFolder, "Y");
  ASSERT_TRUE(second.exited(0)) << second.describe();
  const DirectorySnapshot afterSecond = testing::snapshotOf(dir.path());
  EXPECT_EQ(restoreProblems(afterFirst, afterSecond, firstFolder), "")
      << testing::describe(afterSecond);
  for (const char* name : {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"}) {
    EXPECT_EQ(afterSecond.at(name), afterRun.at(name)) << name << " is not as the run left it";
  }
  EXPECT_EQ(afterSecond.count("ALPHA.DAT"), 0u);
  EXPECT_EQ(testing::checkProblems(dir.path()), "");
}

TEST(RestoreEndToEnd, CancelledOrRefusedChangesNothing) {
  TempDirectory dir;
  datamaker::writePafDataSet(dir.path(), smallRunDataSet(11));
  const std::string runFolder = runAllEdits(dir.path());
  ASSERT_FALSE(runFolder.empty());
  const DirectorySnapshot afterRun = testing::snapshotOf(dir.path());

  const PipedRun cancelled = restore(dir.path() + runFolder, "n");
  EXPECT_TRUE(cancelled.exited(1)) << cancelled.describe();
  EXPECT_TRUE(holds(cancelled.output, "Cancelled. Nothing was changed.")) << cancelled.describe();
  const PipedRun ended = restore(dir.path() + runFolder, "");
  EXPECT_TRUE(ended.exited(1)) << ended.describe();
  EXPECT_EQ(testing::snapshotOf(dir.path()), afterRun);

  std::filesystem::remove(dir.path() + runFolder + "/INDIV2.DAT");
  const DirectorySnapshot damaged = testing::snapshotOf(dir.path());
  const PipedRun refused = restore(dir.path() + runFolder, "y");
  EXPECT_TRUE(refused.exited(1)) << refused.describe();
  EXPECT_TRUE(holds(refused.output,
                    "The backup folder is not complete: it has no INDIV2.DAT. Nothing was "
                    "changed."))
      << refused.describe();
  EXPECT_EQ(testing::snapshotOf(dir.path()), damaged);
}

TEST(RestoreEndToEnd, HelpDescribesTheRestoreAndTheChangeReport) {
  PipedProgram help;
  help.arguments = {"--help"};
  const PipedRun run = testing::runPiped(help, kRunTimeout);
  EXPECT_TRUE(run.exited(0)) << run.describe();
  for (const char* part : {"treskavine --restore DIR/treskavine-backup-YYYYMMDD-HHMMSS\n",
                           "changes.txt", "--restore: 0 done, 1\nrefused or cancelled"}) {
    EXPECT_TRUE(holds(run.output, part)) << part << "\n---\n" << run.output;
  }
  PipedProgram bare;
  bare.arguments = {"--restore"};
  EXPECT_TRUE(testing::runPiped(bare, kRunTimeout).exited(2)) << "no folder named";
}

// --- A restore under fault injection. ---

// Writes `snapshot` into the empty directory `dir`.
void laySnapshot(const std::string& dir, const DirectorySnapshot& snapshot) {
  for (const auto& [name, entry] : snapshot) {
    const std::string path = dir + name;
    if (entry.directory) {
      std::filesystem::create_directory(path);
    } else {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(entry.bytes.data()),
                static_cast<std::streamsize>(entry.bytes.size()));
      if (!out) throw std::runtime_error("cannot write " + path);
    }
    if (::chmod(path.c_str(), entry.mode) != 0) throw std::runtime_error("cannot chmod " + path);
  }
}

struct FaultMode {
  const char* label;
  const char* errnoName;  // a failure; nullptr for a kill or a power cut
  int number;             // the error number it maps to (EIO: on a write)
  int readNumber;         // EIO on a read
  bool powerCut;
  bool keepPart;
};

constexpr FaultMode kFaultModes[] = {
    {"ENOSPC", "ENOSPC", 101, 101, false, false},
    {"EIO", "EIO", 160, 161, false, false},
    {"kill", nullptr, 0, 0, false, false},
    {"power cut (drop)", nullptr, 0, 0, true, false},
    {"power cut (keep part)", nullptr, 0, 0, true, true},
};

std::string planFor(const FaultMode& mode, std::uint64_t n, const std::string& dir) {
  const std::string at = std::to_string(n);
  if (mode.errnoName != nullptr) return "fail:" + at + ":" + mode.errnoName;
  if (!mode.powerCut) return "kill:" + at;
  if (!mode.keepPart) return "powercut:" + at + ":drop:" + testing::withoutSlash(dir);
  return "powercut:" + at + ":part:" + std::to_string(n * 7919 + 13) + ":" +
         testing::withoutSlash(dir);
}

enum class Left { kFound, kRestored };

// Which set the way a faulted restore ended requires; nothing: either.
// Returns "" when the end is one a restore may have, else what is wrong.
std::string judgeEnd(const PipedRun& run, const FaultMode& mode, std::optional<Left>& required) {
  required.reset();
  if (mode.errnoName == nullptr) {
    return run.signal == SIGKILL ? "" : "not killed: " + run.describe();
  }
  static const std::regex report("Runtime error ([0-9]{3}) at ([0-9A-F]{4}):[0-9A-F]{4}\\.\r\n");
  std::smatch match;
  if (std::regex_search(run.output, match, report)) {
    const int number = std::stoi(match[1].str());
    if ((number != mode.number && number != mode.readNumber) || !run.exited(number)) {
      return "a wrong error number or exit status: " + run.describe();
    }
    switch (static_cast<LocationUnit>(std::stoi(match[2].str(), nullptr, 16))) {
      case LocationUnit::kCommitFinish:
        required = Left::kRestored;  // past the commit point: the next start finishes
        break;
      case LocationUnit::kCommitPrepare:
      case LocationUnit::kRecovery:
      case LocationUnit::kRestore:
        required = Left::kFound;
        break;
      default:
        break;
    }
    return "";
  }
  if (holds(run.output, " are back in ") && run.exited(0)) {
    required = Left::kRestored;  // a failure that a restore may pass over
    return "";
  }
  return "an end a restore must not have: " + run.describe();
}

struct FaultResult {
  std::optional<Left> left;
  std::string problems;
};

FaultResult runRestoreFault(const FaultMode& mode, std::uint64_t n, const DirectorySnapshot& found,
                            const std::string& runFolder) {
  FaultResult result;
  TempDirectory dir;
  laySnapshot(dir.path(), found);
  const std::string plan = planFor(mode, n, dir.path());
  const PipedRun faulted = restore(dir.path() + runFolder, "y", plan);
  std::optional<Left> required;
  result.problems = judgeEnd(faulted, mode, required);
  if (!result.problems.empty()) return result;
  if (holds(faulted.output, "The restore was undone; your files are as they were.") &&
      !(testing::snapshotOf(dir.path()) == found)) {
    result.problems = "it said the files are as they were, but:\n" +
                      testing::differences(found, testing::snapshotOf(dir.path()));
    return result;
  }

  // The next start recovers.
  PipedProgram reopen;
  reopen.input = testing::reopenScript(dir.path());
  const PipedRun restart = testing::runPiped(reopen, kRunTimeout);
  const DirectorySnapshot now = testing::snapshotOf(dir.path());
  if (!restart.exited(0) || !holds(restart.output, "User Terminated")) {
    result.problems = "the start after it failed: " + restart.describe() + testing::describe(now);
    return result;
  }
  if (now == found) {
    result.left = Left::kFound;
  } else if (const std::string wrong = restoreProblems(found, now, runFolder); wrong.empty()) {
    result.left = Left::kRestored;
  } else {
    result.problems = "neither the files found nor the files restored.\nAgainst those found:\n" +
                      testing::differences(found, now) + "Against those restored:\n" + wrong +
                      "The restore under " + plan + ": " + faulted.describe();
    return result;
  }
  if (required && *required != *result.left) {
    result.problems = std::string("it left the files ") +
                      (*result.left == Left::kFound ? "found" : "restored") +
                      ", which its end rules out: " + faulted.describe();
  }
  return result;
}

TEST(RestoreEndToEnd, AnInterruptedRestoreLeavesTheFilesItFoundOrTheFilesItPutsBack) {
  // The directory after a run, laid afresh for every fault point.
  TempDirectory model;
  datamaker::writePafDataSet(model.path(), smallRunDataSet(11));
  const std::string runFolder = runAllEdits(model.path());
  ASSERT_FALSE(runFolder.empty());
  const DirectorySnapshot found = testing::snapshotOf(model.path());

  // An uninterrupted restore, which counts its file operations.
  TempDirectory counted;
  TempDirectory countFile;
  laySnapshot(counted.path(), found);
  const PipedRun whole =
      restore(counted.path() + runFolder, "y", "count:" + countFile.path() + "n");
  ASSERT_TRUE(whole.exited(0)) << whole.describe();
  ASSERT_EQ(restoreProblems(found, testing::snapshotOf(counted.path()), runFolder), "");
  std::uint64_t count = 0;
  std::ifstream(countFile.path() + "n") >> count;
  ASSERT_GT(count, 0u);

  struct Case {
    const FaultMode* mode;
    std::uint64_t n;
  };
  std::vector<Case> cases;
  for (const FaultMode& mode : kFaultModes) {
    for (std::uint64_t n = 1; n <= count; ++n) cases.push_back({&mode, n});
  }
  std::vector<FaultResult> results(cases.size());
  std::size_t next = 0;
  std::mutex lock;
  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::lock_guard<std::mutex> guard(lock);
        if (next == cases.size()) return;
        i = next++;
      }
      try {
        results[i] = runRestoreFault(*cases[i].mode, cases[i].n, found, runFolder);
      } catch (const std::exception& e) {
        results[i].problems = e.what();
      }
    }
  };
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++i) {
    threads.emplace_back(work);
  }
  for (std::thread& t : threads) t.join();

  std::map<std::string, std::pair<int, int>> tally;  // mode -> found, restored
  int wrong = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const FaultResult& r = results[i];
    if (!r.problems.empty()) {
      if (++wrong <= 10) {
        ADD_FAILURE() << cases[i].mode->label << " at operation " << cases[i].n << ": "
                      << r.problems;
      }
      continue;
    }
    auto& [keptFound, restored] = tally[cases[i].mode->label];
    ++(*r.left == Left::kFound ? keptFound : restored);
  }
  EXPECT_EQ(wrong, 0) << "fault points that left a mixture or ended wrongly";
  std::cout << "file operations of an uninterrupted restore: " << count << "\n";
  for (const FaultMode& mode : kFaultModes) {
    const auto& [keptFound, restored] = tally[mode.label];
    std::cout << "  " << mode.label << ": " << keptFound << " left the files found, " << restored
              << " the files restored\n";
    // Both outcomes occur: the fault points reach past the commit point.
    EXPECT_GT(keptFound, 0) << mode.label;
    EXPECT_GT(restored, 0) << mode.label;
  }
}

}  // namespace
}  // namespace treskavine
