#include "run/program_flow.h"

#include <new>
#include <utility>

#include "console/break_hold.h"
#include "paf/name_tree.h"
#include "places/edit_context.h"
#include "run/change_report.h"
#include "run/console_command.h"
#include "run/edit_menu.h"
#include "run/kept_until_exit.h"
#include "run/opening_dialogue.h"
#include "run/preview_file.h"
#include "run/progress_display.h"
#include "run/rebuild.h"
#include "storage/commit.h"
#include "text/text.h"

namespace treskavine {

namespace {

constexpr std::size_t kExitLineCapacity = 255;

bool isQuit(char quitKey) { return upperCaseChar(quitKey) == 'Q'; }

void exitSequence(Console& console, char quitKey) {
  if (isQuit(quitKey)) {
    console.lineEnd();
    console.lineEnd();
    console.write(rightAligned("User Terminated ", 43));
    console.lineEnd();
  }
  console.lineEnd();
  console.write(rightAligned("Press <ENTER> to exit to DOS", 48));
  try {
    console.readLine(kExitLineCapacity);
  } catch (const InputEnded&) {
    // The end of input counts as Enter here: the run is over.
  }
}

// A data file that cannot be read or fails the checks, found before anything
// was written.
struct DataFilesRefused {
  IoError error;
  std::string path;
};

DataFiles readAndCheckDataFiles(const DataDirectory& directory) {
  try {
    DataFiles files = readDataFiles(directory);
    checkDataFiles(files);
    return files;
  } catch (const IoError& error) {
    throw DataFilesRefused{error, directory.path()};
  }
}

int commitAndReport(Console& console, const DataDirectory& directory,
                    const DataFilePrints& oldFiles, const RebuildResult& result,
                    const std::vector<BackupFile>& backupFiles, std::time_t now);

// Rebuilds and commits; returns the exit status after the closing report, or
// after the report of an undone commit, which names the failure that undid it
// so that the run does not end as if it had succeeded.
int processDataFiles(Console& console, const DataDirectory& directory, const EditChoices& choices,
                     const ProgramEnvironment& environment) {
  DataFiles files = readAndCheckDataFiles(directory);
  // What the commit checks the old files against: the passes rewrite the
  // record files in the buffers they were read into.
  const DataFilePrints oldFiles = fingerprintsOf(files);

  ProgressDisplay progress(console);
  progress.begin();
  RebuildResult& result = keptUntilExit(rebuildDataFiles(std::move(files), choices, progress));
  progress.finish();

  // The change report goes into the backup folder as part of the commit, so
  // that it exists exactly when the run it describes has happened.
  const std::time_t now = environment.clock();
  // The change log serves the report alone: the largest part of it goes as
  // the report is made, so that the text and the commit are not held beside
  // it; the rest stays with the result.
  const std::string report = takeChangeReport(now, directory.path(), choices, result);
  const std::vector<BackupFile> backupFiles = {
      {kChangeReportName,
       std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(report.data()),
                                     report.size())}};
  // Ctrl-C, SIGTERM and SIGHUP wait until the commit has ended and what it
  // did stands on the screen in full; a Ctrl-C then ends the program as
  // ever, without the exit prompt.
  return runHoldingBreak(console, [&] {
    return commitAndReport(console, directory, oldFiles, result, backupFiles, now);
  });
}

// The commit and the report of what it did; returns the exit status.
int commitAndReport(Console& console, const DataDirectory& directory,
                    const DataFilePrints& oldFiles, const RebuildResult& result,
                    const std::vector<BackupFile>& backupFiles, std::time_t now) {
  std::string backupFolder;
  try {
    backupFolder = commitDataFiles(directory, oldFiles, result.newFiles, backupFiles, now);
  } catch (const CommitUndone& undone) {
    console.lineEnd();
    console.lineEnd();
    console.write("Error in either erasing or killing");
    console.lineEnd();
    console.write("Your files are as they were.");
    console.lineEnd();
    if (!undone.changedFile.empty()) {
      // The files read were changed while the run worked on them: the new
      // files would have lost that change.
      console.write(undone.changedFile + " was changed by another program during the run.");
      console.lineEnd();
      return kExitCannotGoOn;
    }
    console.write(runtimeErrorReport(undone.cause));
    console.lineEnd();
    return undone.cause.number;
  } catch (const CommitUnfinished& unfinished) {
    console.lineEnd();
    console.lineEnd();
    console.write(runtimeErrorReport(unfinished));
    console.lineEnd();
    for (const std::string& line : unfinishedCommitLines(unfinished, "run")) {
      console.write(line);
      console.lineEnd();
    }
    return unfinished.number;
  }
  writeClosingReport(console, result.oldNameCount, result.newNameCount, backupFolder);
  return kExitNormal;
}

// A dry run: the same reading, checks and passes, then the change report as
// a preview file in `previewFolder` and nothing changed in the directory.
int previewDataFiles(Console& console, const DataDirectory& directory, const EditChoices& choices,
                     const ProgramEnvironment& environment, const std::string& previewFolder) {
  DataFiles files = readAndCheckDataFiles(directory);

  ProgressDisplay progress(console);
  progress.begin();
  RebuildResult& result = keptUntilExit(rebuildDataFiles(std::move(files), choices, progress));
  progress.finish();

  const std::time_t now = environment.clock();
  const std::string report =
      takeChangeReport(now, directory.path(), choices, result, ChangeReportKind::kPreview);
  const std::string previewPath =
      writePreviewFile(directory.fileSystem(), previewFolder, now, report);
  writeDryRunReport(console, result.oldNameCount, result.newNameCount, previewPath);
  return kExitNormal;
}

}  // namespace

std::vector<std::string> unfinishedCommitLines(const CommitUnfinished& unfinished,
                                               const std::string& what) {
  return {"The " + what + (unfinished.committed ? " will be finished" : " will be undone") +
              " the next time TRESKAVINE is started on this folder.",
          "Do not open PAF on this folder before that."};
}

int runProgram(Console& console, const ProgramEnvironment& environment) {
  OpeningState opening;
  // The line that ends a run early, and what it says of the files: nothing
  // was changed, on the same line, unless an interrupted run was completed
  // at the path prompt, which is said on a line of its own.
  const auto endWith = [&](const std::string& line) {
    if (!opening.completedInterruptedRun) {
      writeLine(console, line.empty() ? "Nothing was changed." : line + " Nothing was changed.");
      return;
    }
    if (!line.empty()) writeLine(console, line);
    writeLine(console, "The interrupted run was completed.");
  };
  try {
    try {
      console.clearScreen();
      opening.homeDirectory = environment.homeDirectory;
      opening.dryRun = environment.dryRun;
      opening.currentDirectory = environment.currentDirectory;
      const std::unique_ptr<DataDirectory> directory = findDataDirectory(console, opening);
      char quitKey = opening.quitKey;
      int status = kExitNormal;
      if (directory != nullptr) {
        EditChoices choices;
        runEditMenu(console, choices, quitKey);
        if (!isQuit(quitKey)) {
          status = environment.dryRun ? previewDataFiles(console, *directory, choices, environment,
                                                         opening.previewFolder)
                                      : processDataFiles(console, *directory, choices, environment);
        }
      }
      exitSequence(console, quitKey);
      console.flush();
      return status;
    } catch (const IoError& error) {
      writeLine(console, runtimeErrorReport(error));
      return error.number;
    } catch (const DataFilesRefused& refused) {
      // The report, then from column 1 which file and what is wrong.
      writeLine(console, runtimeErrorReport(refused.error));
      if (!refused.error.detail.empty()) writeLine(console, refused.error.detail);
      endWith("");
      if (refused.error.number == kErrorReadPastEnd) {
        writeLine(console, "Run treskavine --check " + refused.path + " for the details.");
      }
      return refused.error.number;
    } catch (const NameFileFull&) {
      endWith("Too many names: a PAF name file holds at most 65535 names.");
      return kExitCannotGoOn;
    } catch (const InputEnded&) {
      console.lineEnd();
      endWith("The input ended before the dialogue was answered.");
      return kExitCannotGoOn;
    } catch (const FileTooLarge& file) {
      console.lineEnd();
      writeLine(console, fileTooLargeLine(file));
      endWith("");
      return kExitCannotGoOn;
    } catch (const std::bad_alloc&) {
      // Memory runs out only before the commit, which holds what it needs.
      console.lineEnd();
      endWith("There is not enough memory for this run.");
      return kExitCannotGoOn;
    }
  } catch (const BreakPressed&) {
    return kExitBreak;
  } catch (const IoError& error) {
    // The console itself failed while reporting.
    return error.number;
  }
}

}  // namespace treskavine
