// The journal of a commit: a small text file in the data directory that names
// everything one commit creates, moves or removes, with the size and CRC-32
// of every file it installs or keeps, so that recovery after a kill or a
// power cut acts only on what it names and only on the contents it expects.
//
// Layout, one record per line, fields separated by one blank (entry names
// never hold blanks: they are the fixed data file names in some letter case,
// or names this program made):
//   treskavine journal 1
//   staging NAME           the backup folder under its temporary name
//   backup NAME            the backup folder's final name
//   install NAME TEMP NEWSIZE NEWCRC OLDSIZE OLDCRC
//                          TEMP takes the place of NAME; OLDSIZE and OLDCRC
//                          are "-" when there was no NAME before
//   aside NAME SIZE CRC    moved into the backup folder before the new
//                          files appear (ALPHA.DAT)
//   add NAME SIZE CRC      written into the backup folder beside the old
//                          files (the change report, changes.txt)
//   discard NAME SIZE CRC  removed once the commit is done (NAME2.TMP)
//   end CRC                the CRC-32 of every byte before this line
// and, written and synced only when everything before it is durable, the
// commit record "committed". CRCs are eight lower-case hex digits, sizes
// decimal. A journal whose end line is missing or wrong was torn while it was
// written, before the commit did anything else.
#ifndef TRESKAVINE_STORAGE_JOURNAL_H_
#define TRESKAVINE_STORAGE_JOURNAL_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace treskavine {

// The journal's entry name in the data directory.
inline constexpr std::string_view kJournalName = "treskavine.journal";
// Appended to a complete journal at the commit point. These texts are
// written to disk and must not change.
inline constexpr std::string_view kCommitRecord = "committed\n";

struct JournalFile {
  std::string name;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

struct JournalInstall {
  std::string name;
  std::string temporary;
  std::uint64_t newSize = 0;
  std::uint32_t newCrc = 0;
  std::optional<JournalFile> old;  // old.name == name
};

struct Journal {
  std::string staging;
  std::string backup;
  std::vector<JournalInstall> installs;
  std::vector<JournalFile> aside;
  std::vector<JournalFile> added;  // written into the backup folder
  std::vector<JournalFile> discarded;
};

// The journal up to and including its end line.
std::string encodeJournal(const Journal& journal);

struct DecodedJournal {
  Journal journal;
  bool committed = false;
};
// nullopt for a torn or foreign file. Anything after the end line other than
// exactly the commit record counts as no commit record.
std::optional<DecodedJournal> decodeJournal(std::string_view text);

// Whether `text` ends its body with an end line whose CRC holds: a journal
// that decodeJournal refuses although this holds was written whole, by
// another version or by someone else, and was not torn.
bool journalIsWhole(std::string_view text);

}  // namespace treskavine

#endif  // TRESKAVINE_STORAGE_JOURNAL_H_
