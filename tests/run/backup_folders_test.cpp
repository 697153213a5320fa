/*
 * Checks how a backup folder is read back for a list of backups: its edit choices from the text of
 * its change report, and its age from its name alone.
 */
#include "run/backup_folders.h"

#include <gtest/gtest.h>

#include "run/change_report.h"

namespace treskavine {
namespace {

// The choices come from the change report as the program writes it, so a
// change of its heading that the list would no longer read shows here.
TEST(BackupFolders, ReadTheChoicesOfTheirRunFromTheChangeReport) {
  // The count takes in the header record of the name file, so 1 stands for a file without names.
  RebuildResult result;
  result.oldNameCount = 1;
  result.newNameCount = 1;
  EditChoices all;
  all.countyEdit = '2';
  all.stateEdit = '3';
  all.usaEdit = '5';
  // These level choices are digits too, yet the expected text names the three edits alone: "edits
  // 2, 3, 5".
  all.countyLevelBirthDeath = all.countyLevelBurial = all.countyLevelChristening = '2';
  all.stateLevelBirthDeath = all.stateLevelBurial = all.stateLevelChristening = '3';
  EditChoices usaOnly;
  usaOnly.usaEdit = '6';
  static const struct {
    const char* what;
    std::string report;
    const char* choices;
  } cases[] = {
      {"three edits", writeChangeReport(0, "/p/", all, result), "edits 2, 3, 5"},
      {"one edit", writeChangeReport(0, "/p/", usaOnly, result), "edits 6"},
      {"none", writeChangeReport(0, "/p/", EditChoices{}, result), "no edits"},
      {"a restore's note", "Files put back by treskavine --restore\n\nRun: ...\n", "restore"},
      {"anything else", "not a report\n", "?"},
      {"empty", "", "?"},
  };
  for (const auto& c : cases) EXPECT_EQ(choicesOfReport(c.report), c.choices) << c.what;
}

// The time decides first, then the count, read as a number: -10 is newer than -9, which text order
// would reverse, and -9 is still older than the next second. A name without a count is the oldest
// of its second. Equal names give false, as a strict ordering must.
TEST(BackupFolders, AreOrderedNewestFirstByTheTimeAndCountInTheirNames) {
  static const struct {
    const char* a;
    const char* b;
    bool aNewer;
  } cases[] = {
      {"treskavine-backup-20240305-060709", "treskavine-backup-20240305-060708", true},
      {"treskavine-backup-20240305-060708", "treskavine-backup-20240306-000000", false},
      {"treskavine-backup-20240305-060708-2", "treskavine-backup-20240305-060708", true},
      {"treskavine-backup-20240305-060708-10", "treskavine-backup-20240305-060708-9", true},
      {"treskavine-backup-20240305-060708-9", "treskavine-backup-20240305-060709", false},
      {"treskavine-backup-20240305-060708", "treskavine-backup-20240305-060708", false},
  };
  for (const auto& c : cases) EXPECT_EQ(newerBackup(c.a, c.b), c.aNewer) << c.a << " " << c.b;
}

}  // namespace
}  // namespace treskavine
