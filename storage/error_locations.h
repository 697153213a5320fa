// Locations that the run-time error report names for failures of the file
// layer, shown as XXXX:XXXX: unit : subject and operation.
//
//   high half  the unit: 0002 reading the data directory, 0003 preparing a
//              commit (before its commit point), 0004 finishing a commit
//              (after it, also when recovery completes a run), 0005 undoing
//              a commit (also when recovery undoes a run), 0006 recovery
//              reading the journal, 0007 the restore command reading the
//              backup folder and holding the data directory
//              (run/restore_command.h). Unit 0001 is the program flow
//              (run/error_locations.h).
//   low half   two hex digits for the subject (LocationSubject), two for the
//              operation that failed (LocationOperation).
//
// "Runtime error 101 at 0003:0205." is a write to the new INDIV2.DAT that
// failed while a commit was being prepared. These numbers tell a developer
// where a run failed; keep them as they are.
#ifndef TRESKAVINE_STORAGE_ERROR_LOCATIONS_H_
#define TRESKAVINE_STORAGE_ERROR_LOCATIONS_H_

#include <cstddef>
#include <cstdint>

#include "storage/io_error.h"

namespace treskavine {

enum class LocationUnit : std::uint16_t {
  kReadDataFiles = 0x0002,
  kCommitPrepare = 0x0003,
  kCommitFinish = 0x0004,
  kCommitUndo = 0x0005,
  kRecovery = 0x0006,
  kRestore = 0x0007,
};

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

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_ERROR_LOCATIONS_H_
