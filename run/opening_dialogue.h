// The opening dialogue: title and warning screens, the choice to proceed
// (Ctrl-P) or quit (Q), and the data directory, asked for until INDIV2.DAT
// opens in it.
#ifndef TRESKAVINE_RUN_OPENING_DIALOGUE_H_
#define TRESKAVINE_RUN_OPENING_DIALOGUE_H_

#include <memory>
#include <string>

#include "console/console.h"
#include "storage/data_directory.h"

namespace treskavine {

inline constexpr char kCtrlP = 16;

// The state the dialogue reads and writes.
struct OpeningState {
  std::string dataPath;  // empty at start, kept from cycle to cycle
  char quitKey = 0;
  std::string homeDirectory;  // stands for a leading "~"
  // A dry run reads the data files only, never finishes an interrupted run,
  // and needs a folder for its preview (run/preview_file.h), chosen from
  // these two; `previewFolder` is set when the dialogue returns a directory.
  bool dryRun = false;
  std::string currentDirectory;
  std::string previewFolder;
  // Set once the recovery at the path prompt has completed an interrupted
  // run, before the user is told: from then on, whatever ends the program
  // must not say that nothing was changed.
  bool completedInterruptedRun = false;
};

// The typed line is the path: a leading "~" alone or "~/" stands for the
// home directory, and a "/" is appended when the path does not end in one.
// Nothing else is changed. On Windows the rules are DOS's
// (run/dos_data_path.h), and `homeDirectory` is not used.
std::string normaliseDataPath(const std::string& typed, const std::string& homeDirectory);

// One cycle: title screen, warning screen and key, and after Ctrl-P the path
// prompt and normaliseDataPath.
void showOpeningScreens(Console& console, OpeningState& state);

// Cycles until the user quits (quitKey 'Q', returns null) or INDIV2.DAT opens
// in the data path (returns the held directory). An unfinished run found in
// the directory is finished or undone first, and the user is told so; in a
// dry run it is only told of, and a new cycle begins.
std::unique_ptr<DataDirectory> findDataDirectory(Console& console, OpeningState& state);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_OPENING_DIALOGUE_H_
