// The file check: reads a PAF data directory and reports, in plain lines,
// what is wrong with it. It never writes.
//
// It checks that each record file holds whole records; that record 0 of
// NAME2.DAT, when this program wrote it (a blank, the count's digits from
// byte 1, blanks to byte 10, '0' at byte 11, blanks to byte 20), holds the
// number of records after it, and says of any other header, which PAF
// wrote, only that this program did not write it; that every lessLink and greaterLink lies within
// the file; that the links form one tree from record 1 that reaches every record exactly once; that
// an in-order walk of that tree meets strictly increasing keys (the 17 name bytes with a to z
// upper-cased, compared as unsigned bytes); and that every name slot of every record not marked
// deleted, records 1 on, points within NAME2.DAT. It counts the names that no such slot uses: a
// name file kept by PAF may hold them, so they are reported as a count, not as a fault.
//
// Every walk is iterative: a tree whose names came in sorted order is a
// chain as deep as the file is long.
#ifndef TRESKAVINE_RUN_CHECK_COMMAND_H_
#define TRESKAVINE_RUN_CHECK_COMMAND_H_

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "paf/data_files.h"
#include "storage/file_system.h"

namespace treskavine {

// The outcome of a check, and the exit status of the check command.
inline constexpr int kCheckSound = 0;
inline constexpr int kCheckFaultsFound = 1;
inline constexpr int kCheckUnreadable = 2;

// At most this many problems of one kind are written out; the rest are
// counted in one line.
inline constexpr int kCheckLinesPerKind = 20;

// The names under which the three files are reported.
struct CheckedFileNames {
  std::string names = "NAME2.DAT";
  std::string individuals = "INDIV2.DAT";
  std::string marriages = "MARR2.DAT";
};

// Checks the three files of the PAF data directory `dir`, found without
// regard to the letter case of their names, and writes the report to `out`.
// Returns kCheckSound, kCheckFaultsFound, or kCheckUnreadable when the
// directory or one of the files cannot be read, or when two entries of the
// directory differ only in letter case.
//
// A treskavine.journal in `dir` is reported first, on a line of its own: a
// run that is not over yet, or a journal that this program did not write;
// the check then returns kCheckFaultsFound whatever the files are like (or
// kCheckUnreadable stays kCheckFaultsFound too). A data file that
// unusableDataFile refuses (a link, a FIFO, a device, a directory) is
// reported and never opened. The first form works through
// processFileSystem().
int checkDataDirectory(const std::string& dir, std::ostream& out);
int checkDataDirectory(FileSystem& fileSystem, const std::string& dir, std::ostream& out);

// The same checks on files already read: kCheckSound or kCheckFaultsFound.
int checkDataFileContents(const DataFiles& files, const CheckedFileNames& fileNames,
                          std::ostream& out);

// The three files of a data directory as a command that only reads finds
// them, under the names they have there.
struct CheckedDirectory {
  DataFiles files;
  CheckedFileNames fileNames;
};

// What a command that only reads finds in a data directory.
struct DirectoryContents {
  // A treskavine.journal is there: a run that is not over yet, or a journal
  // that this program did not write.
  bool journalPending = false;
  // Nothing when the directory or a file cannot be read.
  std::optional<CheckedDirectory> checked;
};
enum class JournalHandling { kGoOn, kStop };

// Finds the three files of `dir` without regard to the letter case of their
// names and reads each whole, opened for reading only and never waiting;
// nothing is locked or written. A treskavine.journal is reported first, on a
// line of its own, as the check reports it; with kStop nothing more is done
// then. A data file that unusableDataFile refuses is never opened. When the
// directory or one of the files cannot be read, or two entries differ only
// in letter case, writes one line "Cannot COMMAND DIR: " and the reason.
DirectoryContents readCheckedDirectory(FileSystem& fileSystem, const std::string& dir,
                                       std::string_view command, JournalHandling journal,
                                       std::ostream& out);

// Of the checks, only the faults for which a run refuses the files before it
// writes anything: a file that does not hold whole records, a name slot of an
// undeleted record (records 1 on) pointing at or past the end of NAME2.DAT.
// Writes them as the check does, then the count line "N problems found.";
// writes nothing for sound files. Returns kCheckSound or kCheckFaultsFound.
int checkRunRefusals(const DataFiles& files, const CheckedFileNames& fileNames, std::ostream& out);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHECK_COMMAND_H_
