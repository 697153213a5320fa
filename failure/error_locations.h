// Every location that the run-time error report names, shown as XXXX:XXXX:
// the high half names the unit, the low half the place within it. These
// numbers tell a developer where a run failed; keep them as they are, and
// keep them unique (the static_asserts below check it).
//
//   0001       the program flow: the checks of the data files read
//              (run/rebuild.cpp) and the preview file of a dry run
//              (run/preview_file.cpp); flat locations, one constant each.
//   0002       reading the data directory (storage/data_directory.h)
//   0003       preparing a commit, before its commit point
//   0004       finishing a commit after it, also when recovery completes a run
//   0005       undoing a commit, also when recovery undoes a run
//   0006       recovery reading the journal
//   0007       the restore command reading the backup folder and holding the
//              data directory (run/restore_command.h)
//   0008       the --list and --prune commands reading and removing backup
//              folders (run/backup_folders.h)
//   0C00       the console (console/); flat locations, one constant each.
//
// In units 0002 to 0008 the low half is two hex digits for the subject
// (LocationSubject), two for the operation that failed (LocationOperation):
// "Runtime error 101 at 0003:0205." is a write to the new INDIV2.DAT that
// failed while a commit was being prepared.
#ifndef TRESKAVINE_FAILURE_ERROR_LOCATIONS_H_
#define TRESKAVINE_FAILURE_ERROR_LOCATIONS_H_

#include <cstddef>
#include <cstdint>

#include "failure/io_error.h"

namespace treskavine {

enum class LocationUnit : std::uint16_t {
  kProgramFlow = 0x0001,
  kReadDataFiles = 0x0002,
  kCommitPrepare = 0x0003,
  kCommitFinish = 0x0004,
  kCommitUndo = 0x0005,
  kRecovery = 0x0006,
  kRestore = 0x0007,
  kBackups = 0x0008,
  kConsole = 0x0C00,
};

// --- Units of subjects and operations (the file layer, the restore). ---

enum class LocationSubject : std::uint8_t {
  kDirectory = 0x00,     // the data directory itself
  kNameFile = 0x01,      // NAME2.DAT, old or new (the first file a commit installs)
  kIndividuals = 0x02,   // INDIV2.DAT (the second)
  kMarriages = 0x03,     // MARR2.DAT (the third); further installed files count on
  kJournal = 0x10,       // the commit's journal
  kBackupFolder = 0x20,  // the backup folder, under its temporary or its final name
  kMovedAside = 0x30,    // ALPHA.DAT, moved into the backup folder (or read from one)
  kDiscarded = 0x40,     // a NAME2.TMP left by an earlier program, removed
  kBackupFile = 0x50,    // a file written into the backup folder (changes.txt)
};

enum class LocationOperation : std::uint8_t {
  kList = 0x01,
  kOpen = 0x02,
  kStatus = 0x03,
  kRead = 0x04,
  kWrite = 0x05,
  kSync = 0x06,
  kClose = 0x07,
  kRename = 0x08,
  kLink = 0x09,
  kUnlink = 0x0A,
  kMakeDirectory = 0x0B,
  kRemoveDirectory = 0x0C,
  kChangeMode = 0x0D,
  kChangeOwner = 0x0E,
  kLock = 0x0F,
  kBadContents = 0x10,  // not whole records, or a checksum that does not match
  kMemory = 0x11,       // the memory ran out
};

constexpr ErrorLocation errorLocation(LocationUnit unit, LocationSubject subject,
                                      LocationOperation operation) {
  return static_cast<ErrorLocation>(static_cast<std::uint32_t>(unit) << 16 |
                                    static_cast<std::uint32_t>(subject) << 8 |
                                    static_cast<std::uint32_t>(operation));
}

// The subject of the nth file (from 0) that a commit installs.
constexpr LocationSubject installedFileSubject(std::size_t n) {
  return static_cast<LocationSubject>(static_cast<std::uint8_t>(LocationSubject::kNameFile) +
                                      (n < 0x0E ? n : 0x0E));
}

static_assert(errorLocation(LocationUnit::kCommitPrepare, LocationSubject::kIndividuals,
                            LocationOperation::kWrite) == 0x0003'0205);

// --- Units of flat locations. ---

constexpr ErrorLocation flatLocation(LocationUnit unit, std::uint16_t place) {
  return static_cast<ErrorLocation>(static_cast<std::uint32_t>(unit) << 16 | place);
}

// The program flow: data files that are not whole records, and name
// pointers past the end of NAME2.DAT.
inline constexpr ErrorLocation kLocationCheckNames = flatLocation(LocationUnit::kProgramFlow, 0x10);
inline constexpr ErrorLocation kLocationCheckIndividuals =
    flatLocation(LocationUnit::kProgramFlow, 0x11);
inline constexpr ErrorLocation kLocationCheckMarriages =
    flatLocation(LocationUnit::kProgramFlow, 0x12);
inline constexpr ErrorLocation kLocationCheckIndividualSlots =
    flatLocation(LocationUnit::kProgramFlow, 0x20);
inline constexpr ErrorLocation kLocationCheckMarriageSlots =
    flatLocation(LocationUnit::kProgramFlow, 0x21);
// The preview file of a dry run, outside the data directory.
inline constexpr ErrorLocation kLocationPreviewCreate =
    flatLocation(LocationUnit::kProgramFlow, 0x30);
inline constexpr ErrorLocation kLocationPreviewWrite =
    flatLocation(LocationUnit::kProgramFlow, 0x31);
inline constexpr ErrorLocation kLocationPreviewClose =
    flatLocation(LocationUnit::kProgramFlow, 0x32);

// The console.
inline constexpr ErrorLocation kLocationConsoleWrite = flatLocation(LocationUnit::kConsole, 0x01);
inline constexpr ErrorLocation kLocationConsoleRead = flatLocation(LocationUnit::kConsole, 0x02);
inline constexpr ErrorLocation kLocationTerminalSettings =
    flatLocation(LocationUnit::kConsole, 0x03);

namespace error_location_checks {

constexpr LocationUnit kUnits[] = {
    LocationUnit::kProgramFlow,  LocationUnit::kReadDataFiles, LocationUnit::kCommitPrepare,
    LocationUnit::kCommitFinish, LocationUnit::kCommitUndo,    LocationUnit::kRecovery,
    LocationUnit::kRestore,      LocationUnit::kBackups,       LocationUnit::kConsole,
};
constexpr ErrorLocation kFlatLocations[] = {
    kLocationCheckNames,           kLocationCheckIndividuals,   kLocationCheckMarriages,
    kLocationCheckIndividualSlots, kLocationCheckMarriageSlots, kLocationPreviewCreate,
    kLocationPreviewWrite,         kLocationPreviewClose,       kLocationConsoleWrite,
    kLocationConsoleRead,          kLocationTerminalSettings,
};

template <typename T, std::size_t N>
constexpr bool allDistinct(const T (&values)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (values[i] == values[j]) return false;
    }
  }
  return true;
}

// A flat location lies in a unit of flat locations, so that it can never
// equal one made of a subject and an operation.
template <std::size_t N>
constexpr bool inFlatUnits(const ErrorLocation (&locations)[N]) {
  for (const ErrorLocation location : locations) {
    const auto unit = static_cast<LocationUnit>(location >> 16);
    if (unit != LocationUnit::kProgramFlow && unit != LocationUnit::kConsole) return false;
  }
  return true;
}

static_assert(allDistinct(kUnits), "two units share a number");
static_assert(allDistinct(kFlatLocations), "two flat locations share a value");
static_assert(inFlatUnits(kFlatLocations), "a flat location outside the units of flat locations");

// The values that reports have always shown.
static_assert(kLocationCheckNames == 0x0001'0010 && kLocationCheckIndividuals == 0x0001'0011 &&
              kLocationCheckMarriages == 0x0001'0012 &&
              kLocationCheckIndividualSlots == 0x0001'0020 &&
              kLocationCheckMarriageSlots == 0x0001'0021 && kLocationPreviewCreate == 0x0001'0030 &&
              kLocationPreviewWrite == 0x0001'0031 && kLocationPreviewClose == 0x0001'0032);
static_assert(kLocationConsoleWrite == 0x0C00'0001 && kLocationConsoleRead == 0x0C00'0002 &&
              kLocationTerminalSettings == 0x0C00'0003);

}  // namespace error_location_checks

}  // namespace treskavine

#endif  // TRESKAVINE_FAILURE_ERROR_LOCATIONS_H_
