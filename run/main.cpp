// treskavine: rebuilds the name file of a PAF 2.x database with only the
// names still in use, and standardises place names on the way.
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "console/standard_console.h"
#include "run/backup_folders.h"
#include "run/check_command.h"
#include "run/program_flow.h"
#include "run/restore_command.h"
#include "run/survey_command.h"
#include "run/version.h"
#include "storage/file_system.h"

namespace {

// Goes to standard error after a wrong argument, and to standard output ahead of kDescription for
// --help. main() matches the forms listed here by hand, so a new command needs a change in both
// places.
constexpr const char* kUsage =
    "Usage: treskavine            run the dialogue (keys from a terminal or a pipe)\n"
    "       treskavine --dry-run  the same dialogue; changes nothing and writes the\n"
    "                             change report as a preview file (also -n)\n"
    "       treskavine --check DIR  check a PAF data directory; changes nothing\n"
    "       treskavine --survey DIR the place names of DIR by kind and level, and\n"
    "                             the answers to suggest to the level questions\n"
    "       treskavine --restore DIR/treskavine-backup-YYYYMMDD-HHMMSS\n"
    "                             put the files of a backup folder back into DIR\n"
    "       treskavine --list DIR   the backup folders of DIR, newest first\n"
    "       treskavine --prune DIR KEEP  remove all but the newest KEEP of them\n"
    "       treskavine --help | --version  (also -h, -V)\n";

// Printed directly after kUsage, hence the empty line at its start. It states exit statuses, file
// names and refusal rules that the commands carry out themselves, so a change to one of those has
// to be repeated here.
constexpr const char* kDescription =
    "\n"
    "Rebuilds NAME2.DAT of a PAF 2.x data directory with only the names that\n"
    "INDIV2.DAT and MARR2.DAT still use, rewrites every name pointer of those two\n"
    "files, and can standardise place names on the way (county terms, state\n"
    "names and postal codes, USA at place level four). The old files are kept in\n"
    "a folder treskavine-backup-YYYYMMDD-HHMMSS of the data directory, with\n"
    "changes.txt: the edits chosen, the figures, every name changed and in how\n"
    "many places, the unused names dropped and the case variants merged.\n"
    "\n"
    "--dry-run goes through the whole dialogue and the processing but writes,\n"
    "creates and removes nothing in the data directory (its files may be\n"
    "read-only). The changes.txt that a run with the same choices would write is\n"
    "written as treskavine-preview-YYYYMMDD-HHMMSS.txt into the current folder,\n"
    "or into the home folder when the current folder is the data directory or\n"
    "cannot be written. An interrupted run is not finished in a dry run: start\n"
    "treskavine without --dry-run for that.\n"
    "\n"
    "--restore takes only a real folder (not a link) directly in DIR whose name\n"
    "is treskavine-backup-YYYYMMDD-HHMMSS or treskavine-backup-YYYYMMDD-HHMMSS-N.\n"
    "It checks that the folder holds NAME2.DAT, INDIV2.DAT and MARR2.DAT of whole\n"
    "records, shows what it will put back and asks; Y copies them back in one\n"
    "all-or-nothing step. ALPHA.DAT of DIR goes, the backup's comes back. The\n"
    "files replaced are first saved in a new backup folder, so a restore from\n"
    "that folder undoes it.\n"
    "\n"
    "--check reports an interrupted run first (a treskavine.journal in DIR) and\n"
    "then exits 1 whatever the files are like. It holds the header of NAME2.DAT\n"
    "to the layout only when this program wrote it; of a header that PAF wrote\n"
    "it says only that it was not written by TRESKAVINE.\n"
    "\n"
    "Each data file must be a regular file of the data directory: a link, a\n"
    "FIFO, a device or a folder in the place of NAME2.DAT, INDIV2.DAT or\n"
    "MARR2.DAT is refused (at the path prompt, by --check, --survey and\n"
    "--restore) and never opened. A file too large for the memory ends the run\n"
    "with a line that names it and its size; nothing is changed. A\n"
    "treskavine.journal that this version did not write, or whose run would\n"
    "overwrite a change made since, is kept and the folder refused; see\n"
    "treskavine(1), RECOVERY. When a commit fails past its commit point, the\n"
    "next start on the folder finishes the run: do not open PAF on it before.\n"
    "\n"
    "--list shows the backup folders of DIR, newest first, each with the edits\n"
    "of its run (\"restore\" for a restore's) and its size: the bytes that only\n"
    "the folder holds and those it shares by hard link with the data files.\n"
    "--prune DIR KEEP takes DIR's lock, shows the folders beyond the newest KEEP\n"
    "and asks; Y removes them. It never removes a folder of an unfinished run\n"
    "(.partial) or one that a pending journal names, nor anything but the\n"
    "program's own backup folders.\n"
    "\n"
    "--survey reads the three files of DIR and changes nothing; it takes no lock,\n"
    "so it can run while a run waits at its menu. For birth & death (with\n"
    "marriage), christening and burial places and each place level 1 to 4 it\n"
    "shows how many places hold a name, the five most common names, and the\n"
    "shares of US states, Canadian provinces, county terms and, at level four,\n"
    "countries; it ends with the line \"Suggested answers: counties B C U,\n"
    "states B C U\" in the order the level questions ask. It refuses, as --check\n"
    "does, a folder with an interrupted run pending and files that a run would\n"
    "refuse (a partial record, a name pointer past the end of NAME2.DAT).\n"
    "\n"
    "Exit status: 0 after the exit prompt; the error number of a run-time error\n"
    "report (2 file not found, 3 path not found, 5 access denied, 100 short read\n"
    "or bad data, 101 disk full, 150 read-only file system, 160/161 write/read\n"
    "fault, 162 other); 1 when the run cannot go on (the input ended, too many\n"
    "names, a file too large for the memory, the commit undone because another\n"
    "program changed a file during the run); 2 for a wrong argument\n"
    "(--check: 0 sound, 1 faults found, 2 unreadable; --restore: 0 done, 1\n"
    "refused or cancelled; --survey: 0 done, 1 refused, 2 unreadable; --list\n"
    "and --prune: 0 done, 1 refused or cancelled); 255 after Ctrl-C.\n"
    "\n"
    "After the program was killed (kill -9), nothing can restore the terminal's\n"
    "settings: type reset and Enter.\n";

// Tries HOME first on every system, then USERPROFILE on Windows or the user database elsewhere. An
// empty result means that no home folder was found.
std::string homeDirectory() {
  // A variable that is set but empty counts as unset, so that the next source gets its turn.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
#ifdef _WIN32
  if (const char* profile = std::getenv("USERPROFILE"); profile != nullptr && *profile != '\0') {
    return profile;
  }
#else
  // The entry lies in storage that a later call may overwrite; returning a std::string copies the
  // folder out of it at once. A user without an entry gives null.
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr) return entry->pw_dir;
#endif
  return "";
}

std::string currentDirectory() {
  // With an error_code the lookup does not throw when the current folder has been removed or
  // cannot be read; the failure becomes an empty string.
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) return "";
  // u8string() gives UTF-8 on Windows too, where string() would convert to the system's narrow
  // encoding. Its characters may be of type char8_t, which std::string does not take as a whole,
  // so they are copied one by one.
  const std::u8string text = current.u8string();
  return std::string(text.begin(), text.end());
}

// These three tests compare the whole argument, case included: neither "-hV" nor "--Help" matches.
bool isHelp(const std::string& argument) { return argument == "--help" || argument == "-h"; }
bool isVersion(const std::string& argument) { return argument == "--version" || argument == "-V"; }
bool isDryRun(const std::string& argument) { return argument == "--dry-run" || argument == "-n"; }

// "1", "12": digits only, no sign, at least 1, at most nine digits.
std::optional<std::size_t> wholeNumberFromOne(const std::string& text) {
  // An empty text has to be refused here, because all_of is true for an empty range and stoul
  // would then throw. The limit of nine digits keeps the value at 999999999 or less, which fits
  // even a 32-bit unsigned long, so stoul cannot overflow.
  if (text.empty() || text.size() > 9) return std::nullopt;
  // stoul alone would be too lenient: it skips leading blanks, takes a sign and stops at the first
  // other character, so that "12x" would pass as 12.
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::size_t value = std::stoul(text);
  // Catches "000" as well as "0"; other leading zeros do no harm, and "007" gives 7.
  if (value == 0) return std::nullopt;
  return value;
}

// Writes to standard error, so that a caller reading standard output gets no usage text mixed into
// it. The result is the exit status, which lets main() report and return in one statement.
int wrongArguments(const std::string& why) {
  std::cerr << "treskavine: " << why << "; try 'treskavine --help'\n" << kUsage;
  return 2;
}

int runDialogue(bool dryRun) {
  // Both folders are looked up for an ordinary run too; the dryRun flag alone tells the two kinds
  // of run apart here.
  treskavine::ProgramEnvironment environment;
  environment.homeDirectory = homeDirectory();
  environment.currentDirectory = currentDirectory();
  environment.dryRun = dryRun;
  const auto console = treskavine::makeStandardConsole();
  return treskavine::runProgram(*console, environment);
}

}  // namespace

// --help anywhere wins over everything, then --version; every other form
// stands alone.
int main(int argc, char** argv) {
  // Leaves out argv[0], the program's own name, so that arguments[0] is the first thing the user
  // typed.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Looks at every position before any command is recognised, so "--prune DIR 3 --help" prints the
  // help and removes nothing. A folder named "-h" must therefore be given as "./-h".
  if (std::any_of(arguments.begin(), arguments.end(), isHelp)) {
    std::cout << kUsage << kDescription;
    return 0;
  }
  if (std::any_of(arguments.begin(), arguments.end(), isVersion)) {
    std::cout << treskavine::kProgramVersion << '\n';
    return 0;
  }
  // Has to come before arguments[0] is read, which does not exist in an empty list.
  if (arguments.empty()) return runDialogue(false);
  const std::string& first = arguments[0];
  if (isDryRun(first)) {
    if (arguments.size() == 1) return runDialogue(true);
    return wrongArguments(first + " combines with no other argument");
  }
  // The number of arguments is part of the test for this and the following commands. A known
  // command with the wrong number matches none of them and falls through to the messages at the
  // end.
  if (first == "--check" && arguments.size() == 2) {
    return treskavine::checkDataDirectory(arguments[1], std::cout);
  }
  if (first == "--survey" && arguments.size() == 2) {
    return treskavine::surveyDataDirectory(arguments[1], std::cout);
  }
  if (first == "--restore" && arguments.size() == 2) {
    // --restore and --prune ask for a confirmation and so need a console; --check, --survey and
    // --list are given only the output stream.
    const auto console = treskavine::makeStandardConsole();
    return treskavine::restoreBackup(*console, treskavine::processFileSystem(), arguments[1],
                                     std::time(nullptr));
  }
  if (first == "--list" && arguments.size() == 2) {
    return treskavine::listBackups(treskavine::processFileSystem(), arguments[1], std::cout);
  }
  if (first == "--prune" && arguments.size() == 3) {
    // The number is tested before the console is made and before the folder is used, so "0", "-1"
    // or "2x" ends with the usage text and no question.
    const std::optional<std::size_t> keep = wholeNumberFromOne(arguments[2]);
    if (!keep) return wrongArguments("--prune keeps a whole number of 1 or more backup folders");
    const auto console = treskavine::makeStandardConsole();
    return treskavine::pruneBackups(*console, treskavine::processFileSystem(), arguments[1], *keep);
  }
  // Reached by these four only with a wrong number of arguments, such as "--check" alone or
  // "--check A B", since the correct form has returned above.
  if (first == "--check" || first == "--survey" || first == "--restore" || first == "--list") {
    return wrongArguments(first + " takes one folder");
  }
  // Only the number of arguments can be wrong here; an unusable KEEP has been answered above.
  if (first == "--prune") return wrongArguments("--prune takes a folder and a number");
  // Names the first argument only: "DIR --check" complains about DIR, because a command must come
  // first.
  return wrongArguments("unknown argument '" + first + "'");
}
