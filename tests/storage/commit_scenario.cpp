/*
 * Builds one fixed commit in memory: old and new file contents, the clock time, the change report,
 * and the two trees that tests compare the disk with. The tree `after` starts as a copy of
 * `before`, so the two must be filled in that order. Nothing reaches the disk until a test lays
 * the tree out.
 */
#include "storage/commit_scenario.h"

#include <sys/stat.h>

#include "support/builders.h"

namespace treskavine::testing {

namespace {

template <typename Record>
void append(std::vector<std::uint8_t>& bytes, const Record& record) {
  bytes.insert(bytes.end(), record.begin(), record.end());
}

TreeEntry file(const std::vector<std::uint8_t>& bytes, mode_t mode) {
  return TreeEntry{false, bytes, mode};
}

std::vector<std::uint8_t> text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

CommitScenario::CommitScenario(std::size_t nameRecords) {
  names.name2 = "NAME2.DAT";
  names.indiv2 = "INDIV2.DAT";
  names.marr2 = "marr2.dat";
  names.alpha = "ALPHA.DAT";
  names.alphaPresent = true;

  std::vector<std::string> oldNames, newNames;
  // Six records give Name 0 to Name 5 as the old names and Name 0, Name 2 and Name 4 as the new
  // ones.
  for (std::size_t i = 0; i < nameRecords; ++i) {
    oldNames.push_back("Name " + std::to_string(i));
    if (i % 2 == 0) newNames.push_back("Name " + std::to_string(i));
  }
  oldFiles.names = makeNameFileBytes(oldNames);
  newFiles.names = makeNameFileBytes(newNames);
  // The old records point to names 1, 2, 3, 4 and the new ones to 1, 1, 2, 2, so the two files
  // differ in content but not in record count.
  for (int rin = 0; rin < 4; ++rin) {
    append(oldFiles.individuals, makeIndividualRecord({{1, static_cast<NamePointer>(rin + 1)}}));
    append(newFiles.individuals,
           makeIndividualRecord({{1, static_cast<NamePointer>(rin / 2 + 1)}}));
  }
  for (int mrin = 0; mrin < 3; ++mrin) {
    append(oldFiles.marriages, makeMarriageRecord({{1, static_cast<NamePointer>(mrin + 3)}}));
    append(newFiles.marriages, makeMarriageRecord({{1, 2}}));
  }

  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 6;
  local.tm_min = 7;
  local.tm_sec = 8;
  // A negative value lets mktime decide whether summer time applies, so the local time stays
  // 06:07:08 in the zone of the machine.
  local.tm_isdst = -1;
  now = std::mktime(&local);
  backup = "treskavine-backup-20240305-060708";

  // The mask can only be read by setting it, hence the second call that puts it back. A mask of
  // 022 makes the expected folder mode 0755.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const std::vector<std::uint8_t> alpha = text("PAF's index of the old names");
  report = text("Changes made by treskavine\n\n  \"Name 1\" dropped\n");
  // A name file left by an earlier program that died: never to be taken for
  // this run's new name file.
  const std::vector<std::uint8_t> stray = newFiles.names;
  const std::string earlier = "treskavine-backup-20200101-000000";

  before["NAME2.DAT"] = file(oldFiles.names, 0640);
  before["INDIV2.DAT"] = file(oldFiles.individuals, 0600);
  before["marr2.dat"] = file(oldFiles.marriages, 0644);
  before["ALPHA.DAT"] = file(alpha, 0644);
  before["Name2.tmp"] = file(stray, 0644);
  before["NOTES.TXT"] = file(text("my notes"), 0600);
  before[earlier] = TreeEntry{true, {}, 0755};
  before[earlier + "/NAME2.DAT"] = file(text("older"), 0644);

  after = before;
  after.erase("ALPHA.DAT");
  after.erase("Name2.tmp");
  after["NAME2.DAT"].bytes = newFiles.names;
  after["INDIV2.DAT"].bytes = newFiles.individuals;
  after["marr2.dat"].bytes = newFiles.marriages;
  after[backup] = TreeEntry{true, {}, static_cast<mode_t>(0777 & ~mask)};
  // The backups are taken from `before`, because the entries of `after` already hold the new
  // bytes.
  after[backup + "/NAME2.DAT"] = before["NAME2.DAT"];
  after[backup + "/INDIV2.DAT"] = before["INDIV2.DAT"];
  after[backup + "/marr2.dat"] = before["marr2.dat"];
  after[backup + "/ALPHA.DAT"] = before["ALPHA.DAT"];
  // With the permission bits of NAME2.DAT, the first file backed up.
  after[backup + "/changes.txt"] = file(report, 0640);
}

}  // namespace treskavine::testing
