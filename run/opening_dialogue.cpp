/*
 * Leads the user from the title screen to an opened data directory, or to quitting. A cycle draws
 * the title and the warning, waits for Q or Ctrl-P, reads a path and has it probed; the result
 * either ends the loop or becomes a message and a new cycle. The reporters clear the screen and
 * leave their message on it, and the next title is drawn around that message. OpeningState carries
 * the key, the path and the dry-run settings from step to step and back to the caller.
 */
#include "run/opening_dialogue.h"

#include "run/dos_data_path.h"
#include "run/preview_file.h"
#include "storage/commit.h"
#include "text/text.h"

namespace treskavine {

namespace {

struct ScreenText {
  int column;
  int row;
  const char* text;
};

constexpr ScreenText kTitleScreen[] = {
    {36, 5, "TRESKAVINE"},
    {31, 6, "Version 2.3a, 24 May 1996"},
    {18, 7, "Free software under the MIT License; no warranty."},
    {20, 10, "Removes unused names from PAF NAME2.DAT file"},
    {28, 14, "Press <ENTER> to continue"},
};

constexpr const char* kWarningLines[] = {
    "TRESKAVINE may give unpredictable results on data that fails the FRCHK.",
    "",
    "TRESKAVINE makes pointer modifications to the INDIV2.DAT and MARR2.dat",
    "files.  The NAME2.DAT file is completely restructured.  Be sure you ",
    "have a good current backup of your PAF data files before proceding.",
};

constexpr std::size_t kDataPathCapacity = 255;
// Rows 12 and 13 are free on the title screen, whose text stands on rows 5 to 7, 10 and 14. A
// message placed on one of those rows would be overwritten when the next cycle begins.
constexpr int kMessageRow = 12;

// Has to be the row of an entry in kTitleScreen: the notice is written in place of that entry, at
// its column, so with a row that has no entry it would not appear.
constexpr int kNoticeRow = 7;

// Does not clear the screen, because the message of the cycle before may still stand on it. For
// the first cycle runProgram has cleared it already.
void showTitleScreen(Console& console) {
  // The notice row tells of a window too small for the screen; the dialogue
  // goes on all the same.
  const std::optional<WindowSize> window = console.windowSize();
  // An unknown window size counts as large enough. The test of `window` comes first, so tooSmall
  // also guarantees that the size read for the notice below exists.
  const bool tooSmall = window && (window->columns < kScreenColumns || window->rows < kScreenRows);
  for (const ScreenText& t : kTitleScreen) {
    console.moveTo(t.column, t.row);
    if (t.row == kNoticeRow && tooSmall) {
      console.write("This window is " + std::to_string(window->columns) + "x" +
                    std::to_string(window->rows) + "; TRESKAVINE needs 80 x 25.");
    } else {
      console.write(t.text);
    }
    console.lineEnd();
  }
  // Only the Enter matters; whatever was typed before it is dropped.
  console.readLine(kDataPathCapacity);
}

void showWarningScreen(Console& console) {
  // Here the message of the cycle before disappears; the user has had the whole title screen to
  // read it.
  console.clearScreen();
  console.moveTo(27, 5);
  console.write("*****  WARNING  *****");
  console.lineEnd();
  console.lineEnd();
  for (const char* line : kWarningLines) {
    console.write(line);
    console.lineEnd();
  }
  console.moveTo(14, 14);
  console.write("Press <^P>rocede to continue or <Q>uit to terminate");
}

void waitForEnter(Console& console) { console.readLine(kDataPathCapacity); }

// A message of the path prompt that begins with a path, cut at the front of
// the path so that the message keeps to one row from `column`.
std::string withPath(const std::string& before, const std::string& path, const std::string& after,
                     int column) {
  // With 80 columns and column 1 the room is 79, so the last column stays free.
  const std::size_t room = static_cast<std::size_t>(kScreenColumns - column);
  const std::size_t fixed = before.size() + after.size();
  // For " was completed." the fixed text takes 22 + 15 = 37 characters, which leaves 42 of 79 for
  // the path. The floor of 3 serves two ends: the unsigned subtraction cannot wrap round, and
  // cutAtFront gets the width its "..." needs.
  return before + cutAtFront(path, room > fixed + 3 ? room - fixed : 3) + after;
}

// Row 12 says what became of the interrupted run, its path cut at the front
// to keep to the row; after a completed run row 13 names its backup folder.
void reportRecovery(Console& console, const std::string& path, RecoveryOutcome outcome,
                    const std::string& backupFolder) {
  const bool completed = outcome == RecoveryOutcome::kCompleted;
  console.clearScreen();
  console.moveTo(1, kMessageRow);
  console.write(
      withPath("An interrupted run in ", path,
               completed ? " was completed." : " was undone; your files are as they were.", 1));
  if (completed && !backupFolder.empty()) {
    console.moveTo(1, kMessageRow + 1);
    console.write("Your old files are saved in " + backupFolder);
  }
  console.moveTo(28, 14);
  console.write("Press <ENTER> to continue");
  // The wait is needed because what follows may clear the screen at once: a failed probe brings
  // another message, and a usable directory ends the dialogue.
  waitForEnter(console);
}

void reportPendingRun(Console& console, const std::string& path) {
  console.clearScreen();
  console.moveTo(1, kMessageRow);
  console.write(withPath("An interrupted run in ", path, " is pending", 1));
  console.lineEnd();
  console.moveTo(1, kMessageRow + 1);
  console.write("Start treskavine without --dry-run to finish it first");
  console.lineEnd();
}

void reportNoPreviewFolder(Console& console) {
  console.clearScreen();
  console.moveTo(1, kMessageRow + 1);
  console.write("The preview can be written neither in the current folder nor in the home folder");
  console.lineEnd();
}

void reportNotFound(Console& console, const std::string& path) {
  console.clearScreen();
  console.moveTo(22, kMessageRow);
  console.write("Data Files not found in " + path);
  console.lineEnd();
}

// The files were found but will not do: row 12 "Data Files in PATH cannot
// be used" (or "... cannot be changed"), row 13 the reason, both in the
// column of "Data Files not found in ".
void reportRefusedFiles(Console& console, const std::string& path, const char* cannot,
                        const std::string& why) {
  // The words common to both refusals are kept here; `cannot` is just the word that ends the
  // sentence after "cannot be".
  console.clearScreen();
  console.moveTo(22, kMessageRow);
  console.write("Data Files in " + path + " cannot be " + cannot);
  console.lineEnd();
  console.moveTo(22, kMessageRow + 1);
  console.write(why);
  console.lineEnd();
}

void reportCannotBeUsed(Console& console, const std::string& path, const std::string& why) {
  reportRefusedFiles(console, path, "used", why);
}

void reportCannotBeChanged(Console& console, const std::string& path, const std::string& why) {
  reportRefusedFiles(console, path, "changed", why);
}

// Where a message row begins: column 22 as the others, further left when
// the line would not fit in the 80 columns otherwise.
int fittingColumn(const std::string& line) {
  // Signed arithmetic, since a long line makes the room negative. A line of 59 characters gives 22
  // and ends in column 80; one of 70 gives 11 and also ends in column 80; one of 90 gives -9 and
  // starts in column 1.
  const int room = 81 - static_cast<int>(line.size());
  return room >= 22 ? 22 : (room >= 1 ? room : 1);
}

// Row 12 "An interrupted run in PATH cannot be finished", row 13 the reason.
void reportCannotBeFinished(Console& console, const std::string& path, const std::string& why) {
  console.clearScreen();
  // The fixed words take 41 characters, so the line begins in column 22 for a path of up to 18
  // characters and moves left one column for each further one, reaching column 1 at 39.
  const std::string line = "An interrupted run in " + path + " cannot be finished";
  console.moveTo(fittingColumn(line), kMessageRow);
  console.write(line);
  console.lineEnd();
  console.moveTo(fittingColumn(why), kMessageRow + 1);
  console.write(why);
  console.lineEnd();
}

}  // namespace

std::string normaliseDataPath(const std::string& typed, const std::string& homeDirectory) {
#ifdef _WIN32
  // Windows paths have drives and backslashes: the rules are DOS's.
  (void)homeDirectory;
  return normaliseDosDataPath(typed);
#else
  std::string path = typed;
  // With the home directory "/home/u", "~/paf" becomes "/home/u/paf" here and gets its final slash
  // below. "~paf" is left alone, as a name that merely begins with the sign. A bare "~" leaves an
  // empty remainder, so the home directory itself is the path.
  if (path == "~" || path.starts_with("~/")) path = homeDirectory + path.substr(1);
  // The test for empty must come first, because back() may not be called on an empty string.
  if (path.empty() || path.back() != '/') path += '/';
  return path;
#endif
}

void showOpeningScreens(Console& console, OpeningState& state) {
  showTitleScreen(console);
  showWarningScreen(console);
  do {
    // Stored in upper case, so that q and Q both quit and callers can compare with 'Q' alone.
    // Other keys are ignored without a message.
    state.quitKey = upperCaseChar(static_cast<char>(console.readKey()));
  } while (state.quitKey != 'Q' && state.quitKey != kCtrlP);
  // Quitting leaves dataPath as the cycle before set it, so the key has to be checked before the
  // path is used.
  if (state.quitKey == 'Q') return;

  std::string line;
  // An empty line asks again on a cleared screen; it does not stand for the path of an earlier
  // cycle.
  do {
    console.clearScreen();
    console.moveTo(10, 5);
    console.write("Enter drive:\\path\\  of PAF data files ");
    line = console.readLine(kDataPathCapacity);
  } while (line.empty());
  state.dataPath = normaliseDataPath(line, state.homeDirectory);
}

std::unique_ptr<DataDirectory> findDataDirectory(Console& console, OpeningState& state) {
  for (;;) {
    showOpeningScreens(console, state);
    if (state.quitKey == 'Q') return nullptr;

    // A dry run asks for read access only. The probe may already have finished or undone an
    // interrupted run when it returns, so its recovery is dealt with before its result.
    ProbeOutcome probe = probeDataDirectory(
        state.dataPath, state.dryRun ? DirectoryAccess::kReadOnly : DirectoryAccess::kReplace);
    // Set before reportRecovery, which waits for input and can be left by an exception; the
    // closing message in runProgram depends on this flag.
    if (probe.recovery == RecoveryOutcome::kCompleted) state.completedInterruptedRun = true;
    if (probe.recovery != RecoveryOutcome::kNothingToDo) {
      reportRecovery(console, state.dataPath, probe.recovery, probe.recoveredBackup);
    }
    // A `break` leaves only the switch, so the loop starts a new cycle with the message still on
    // the screen. The probe, with any directory it holds, is destroyed before that cycle begins.
    switch (probe.result) {
      case ProbeResult::kFound: {
        // The move is required: the directory is a member of `probe`, which a return does not move
        // by itself, and a unique_ptr cannot be copied.
        if (!state.dryRun) return std::move(probe.directory);
        // The lock is held now, so a journal found is not a live run's.
        if (interruptedRunPending(probe.directory->fileSystem(), probe.directory->descriptor())) {
          reportPendingRun(console, state.dataPath);
          break;
        }
        // Settled before the edit menu, so that the user does not make choices for a preview that
        // has nowhere to go.
        const std::optional<std::string> folder =
            previewFolderFor(state.dataPath, state.currentDirectory, state.homeDirectory);
        if (!folder) {
          reportNoPreviewFolder(console);
          break;
        }
        state.previewFolder = *folder;
        return std::move(probe.directory);
      }
      case ProbeResult::kNotFound:
        reportNotFound(console, state.dataPath);
        break;
      case ProbeResult::kReadOnly:
        reportCannotBeChanged(console, state.dataPath, probe.refusedFile + " is read-only");
        break;
      case ProbeResult::kAccessDenied:
        reportCannotBeChanged(console, state.dataPath,
                              "access to " + probe.refusedFile + " is denied");
        break;
      case ProbeResult::kFolderReadOnly:
        reportCannotBeChanged(console, state.dataPath, "the folder is read-only");
        break;
      case ProbeResult::kInUse:
        console.clearScreen();
        console.moveTo(22, kMessageRow);
        console.write("Data Files in " + state.dataPath + " are in use by another run");
        console.lineEnd();
        break;
      case ProbeResult::kUnusableFile:
        reportCannotBeUsed(console, state.dataPath, probe.reason);
        break;
      case ProbeResult::kRunCannotBeFinished:
        reportCannotBeFinished(console, state.dataPath, probe.reason);
        break;
      case ProbeResult::kDuplicateName:
        console.clearScreen();
        console.moveTo(1, kMessageRow);
        console.write("Two files differ only in letter case: " + probe.firstName + " and " +
                      probe.secondName);
        console.lineEnd();
        break;
    }
  }
}

}  // namespace treskavine
