// treskavine: rebuilds the name file of a PAF 2.x database with only the
// names still in use, and standardises place names on the way.
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "console/standard_console.h"
#include "run/check_command.h"
#include "run/program_flow.h"
#include "run/restore_command.h"
#include "storage/file_system.h"

namespace {

constexpr const char* kVersion = "treskavine 2.3a";

constexpr const char* kHelp =
    "Usage: treskavine            run the dialogue (keys from a terminal or a pipe)\n"
    "       treskavine --check DIR  check a PAF data directory; changes nothing\n"
    "       treskavine --restore DIR/treskavine-backup-YYYYMMDD-HHMMSS\n"
    "                             put the files of a backup folder back into DIR\n"
    "       treskavine --help | --version\n"
    "\n"
    "Rebuilds NAME2.DAT of a PAF 2.x data directory with only the names that\n"
    "INDIV2.DAT and MARR2.DAT still use, rewrites every name pointer of those two\n"
    "files, and can standardise place names on the way (county terms, state\n"
    "names and postal codes, USA at place level four). The old files are kept in\n"
    "a folder treskavine-backup-YYYYMMDD-HHMMSS of the data directory, with\n"
    "changes.txt: the edits chosen, the figures, every name changed and in how\n"
    "many places, the unused names dropped and the case variants merged.\n"
    "\n"
    "--restore checks that the folder holds NAME2.DAT, INDIV2.DAT and MARR2.DAT\n"
    "of whole records, shows what it will put back and asks; Y copies them back\n"
    "in one all-or-nothing step. ALPHA.DAT of DIR goes, the backup's comes back.\n"
    "The files replaced are first saved in a new backup folder, so a restore\n"
    "from that folder undoes it.\n"
    "\n"
    "Exit status: 0 after the exit prompt; the error number of a run-time error\n"
    "report (2 file not found, 3 path not found, 5 access denied, 100 short read\n"
    "or bad data, 101 disk full, 150 read-only file system, 160/161 write/read\n"
    "fault, 162 other); 1 when the run cannot go on; 2 for a wrong argument\n"
    "(--check: 0 sound, 1 faults found, 2 unreadable; --restore: 0 done, 1\n"
    "refused or cancelled); 255 after Ctrl-C.\n";

std::string homeDirectory() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
#ifndef _WIN32
  if (const passwd* entry = getpwuid(getuid()); entry != nullptr) return entry->pw_dir;
#endif
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string argument = argv[1];
    if (argument == "--help" && argc == 2) {
      std::cout << kHelp;
      return 0;
    }
    if (argument == "--version" && argc == 2) {
      std::cout << kVersion << '\n';
      return 0;
    }
    if (argument == "--check" && argc == 3) {
      return treskavine::checkDataDirectory(argv[2], std::cout);
    }
    if (argument == "--restore" && argc == 3) {
      const auto console = treskavine::makeStandardConsole();
      return treskavine::restoreBackup(*console, treskavine::processFileSystem(), argv[2],
                                       std::time(nullptr));
    }
    if (argument == "--check" || argument == "--restore") {
      std::cerr << "treskavine: " << argument << " takes one folder; try 'treskavine --help'\n";
    } else {
      std::cerr << "treskavine: unknown argument '" << argument << "'; try 'treskavine --help'\n";
    }
    return 2;
  }
  treskavine::ProgramEnvironment environment;
  environment.homeDirectory = homeDirectory();
  const auto console = treskavine::makeStandardConsole();
  return treskavine::runProgram(*console, environment);
}
