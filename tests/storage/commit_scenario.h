// A data directory as a commit finds it, and what a completed commit must
// leave there: the tests of the commit compare the whole tree, byte for
// byte and mode for mode, with one of these two.
#ifndef TRESKAVINE_TESTS_STORAGE_COMMIT_SCENARIO_H_
#define TRESKAVINE_TESTS_STORAGE_COMMIT_SCENARIO_H_

#include <ctime>
#include <string>

#include "storage/commit.h"
#include "storage/storage_test_support.h"

namespace treskavine::testing {

struct CommitScenario {
  // NAME2.DAT (0640), INDIV2.DAT (0600) and marr2.dat (0644) with old
  // contents, ALPHA.DAT, a stray Name2.tmp, a file of the user's and an
  // earlier backup folder; a name file of `nameRecords` records. The commit
  // adds a change report, changes.txt, to the backup folder.
  explicit CommitScenario(std::size_t nameRecords = 6);

  // Writes `before` into the empty directory `path`.
  void lay(const std::string& path) const { makeTree(path, before); }
  CommitRequest request() const {
    return dataFilesRequest(names, fingerprintsOf(oldFiles), newFiles, backupFiles());
  }
  // The change report, referring to `report`.
  std::vector<BackupFile> backupFiles() const { return {{"changes.txt", report}}; }
  // Commits through `fs` into `path`.
  std::string commit(FileSystem& fs, const std::string& path) const {
    return commitFiles(fs, path, request(), now);
  }

  DataFileNames names;
  DataFiles oldFiles, newFiles;
  std::vector<std::uint8_t> report;
  std::time_t now;
  std::string backup;  // the backup folder's name
  Tree before, after;
};

}  // namespace treskavine::testing

#endif  // TRESKAVINE_TESTS_STORAGE_COMMIT_SCENARIO_H_
