/*
 * Runs one rebuild in process, from recovery to commit, and offers a bare sequence of file
 * operations to set beside it. runWithoutTerminal passes the probed directory, the old files and
 * the rebuild's result from step to step and reports the size of its change report, the figure
 * that ioFloor takes to write as much. checkAfterRun then tells whether the folder still passes
 * the file check. Failures leave as exceptions.
 */
#include "bench/whole_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "bench/bench_files.h"
#include "failure/io_error.h"
#include "paf/name_tree.h"
#include "run/change_report.h"
#include "run/check_command.h"
#include "run/rebuild.h"
#include "storage/commit.h"
#include "storage/data_directory.h"

namespace treskavine::bench {

namespace {

// The passes report to nobody: the run without the terminal.
class SilentProgress : public PassProgress {
 public:
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

// About the size of a commit's journal for the three data files and
// ALPHA.DAT, and its commit record.
constexpr std::size_t kJournalBytes = 512;
constexpr std::size_t kCommitRecordBytes = 10;

constexpr const char* kThreeFiles[] = {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"};

void renameOrThrow(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "rename " + from);
  }
}

void writeAllOrThrow(int fd, std::span<const std::uint8_t> bytes, const std::string& path) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::system_error(errno, std::generic_category(), "write " + path);
  }
}

}  // namespace

WholeRunOutcome runWithoutTerminal(const std::string& path, const EditChoices& choices) {
  try {
    // Comes before the probe and the reads, so that both see the folder as recovery leaves it and
    // not as an interrupted run did.
    recoverInterruptedRun(path);
    const ProbeOutcome probe = probeDataDirectory(path);
    if (probe.result != ProbeResult::kFound) {
      throw std::runtime_error("no data directory to run on in " + path);
    }
    // The commit uses the same probed directory again, so `probe` has to live until the commit is
    // done.
    const DataFiles oldFiles = readDataFiles(*probe.directory);
    checkDataFiles(oldFiles);
    WholeRunOutcome outcome;
    SilentProgress progress;
    const RebuildResult result = rebuildDataFiles(oldFiles, choices, progress);
    // The change report as the program writes it into the backup folder.
    const std::time_t now = std::time(nullptr);
    // The report and the commit get the same `now`, so both carry one time even when the work
    // crosses a second.
    const std::string report = writeChangeReport(now, path, choices, result);
    outcome.changeReportBytes = report.size();
    // The span only points at the bytes of `report`, so `report` must stay alive and unchanged
    // until commitDataFiles returns.
    const std::vector<BackupFile> backupFiles = {
        {kChangeReportName,
         std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(report.data()),
                                       report.size())}};
    outcome.backupFolder =
        commitDataFiles(*probe.directory, oldFiles, result.newFiles, backupFiles, now);
    outcome.oldNameCount = result.oldNameCount;
    outcome.newNameCount = result.newNameCount;
    return outcome;
  } catch (const IoError& error) {
    // The program's own failure types become std::runtime_error here, so a caller needs to know
    // none of them; the error thrown above for a missing data directory passes through as it is.
    throw std::runtime_error(runtimeErrorReport(error));
  } catch (const CommitUndone& undone) {
    throw std::runtime_error("commit undone: " + runtimeErrorReport(undone.cause));
  } catch (const NameFileFull&) {
    throw std::runtime_error("too many names");
  }
}

CheckOutcome checkAfterRun(const std::string& path) {
  std::ostringstream report;
  const bool sound = checkDataDirectory(path, report) == kCheckSound;
  return {sound, report.str()};
}

std::uint64_t ioFloor(const std::string& dataSet, const std::string& out,
                      std::size_t changeReportBytes) {
  // All three files are in memory before the first write, so reading and writing do not
  // interleave.
  std::array<std::vector<std::uint8_t>, 3> contents;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    contents[i] = readWholeFile(dataSet + "/" + kThreeFiles[i]);
  }

  const std::string journal = out + "/journal";
  const std::string staging = out + "/staging";
  const std::vector<std::uint8_t> journalBody(kJournalBytes, '\n');
  const std::vector<std::uint8_t> commitRecord(kCommitRecordBytes, '\n');
  // Counts the journal, the report, the data files and the commit record: a 1,000-byte report and
  // 2,000 bytes of data give 512 + 1,000 + 2,000 + 10 = 3,522.
  std::uint64_t written = 0;

  const FileHandle folder(out, O_RDONLY | O_DIRECTORY);
  // O_EXCL makes a leftover journal an error, hence the need for an empty folder. The handle stays
  // open because the commit record goes through it later.
  const FileHandle journalFile(journal, O_WRONLY | O_CREAT | O_EXCL, 0600);
  writeAllOrThrow(journalFile.get(), journalBody, journal);
  written += journalBody.size();
  journalFile.sync();
  // Syncing a file does not by itself make its name durable; the folder that holds the name needs
  // a sync of its own.
  folder.sync();

  if (::mkdir(staging.c_str(), 0777) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkdir " + staging);
  }
  folder.sync();
  writeSyncedFile(staging + "/changes.txt", std::vector<std::uint8_t>(changeReportBytes, ' '));
  written += changeReportBytes;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    // Written beside the final names, so that the later rename stays within one folder and
    // replaces a name in one step.
    writeSyncedFile(out + "/new-" + kThreeFiles[i], contents[i]);
    written += contents[i].size();
  }
  // One sync for the name of changes.txt, the next for the three new- names: all must be durable
  // before the commit record is.
  syncFolder(staging);
  folder.sync();

  // The same descriptor still stands at the end of the journal body, so the record lands right
  // after it.
  writeAllOrThrow(journalFile.get(), commitRecord, journal);
  written += commitRecord.size();
  journalFile.sync();

  for (const char* name : kThreeFiles) {
    renameOrThrow(out + "/new-" + name, out + "/" + name);
  }
  renameOrThrow(staging, out + "/backup");
  // One sync covers all four renames, and it comes before the unlink so that the journal outlasts
  // them on the disk.
  folder.sync();
  if (::unlink(journal.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "unlink " + journal);
  }
  folder.sync();
  return written;
}

}  // namespace treskavine::bench
