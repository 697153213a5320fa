#include "run/check_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "paf/name_tree.h"
#include "run/rebuild.h"
#include "storage/commit.h"
#include "storage/crc32.h"
#include "storage/file_system.h"
#include "storage/journal.h"
#include "storage/storage_test_support.h"
#include "support/builders.h"
#include "support/temp_directory.h"
#include "tools/paf_data_maker.h"

namespace treskavine {
namespace {

using testing::linesOf;
using testing::makeIndividualRecord;
using testing::makeMarriageRecord;
using testing::makeNameRecord;
using testing::TempDirectory;

struct NameEntry {
  std::string name;
  NamePointer less, greater;
};

// A name file with the final header and the given names and links;
// names[i] is record i + 1.
std::vector<std::uint8_t> nameFile(const std::vector<NameEntry>& names) {
  const NameRecord header = finalNameFileHeader(names.size() + 1);
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  for (const NameEntry& e : names) {
    NameRecord record = makeNameRecord(e.name);
    encodeLe16(record.data() + kLessLinkOffset, e.less);
    encodeLe16(record.data() + kGreaterLinkOffset, e.greater);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  return bytes;
}

using testing::appendRecord;

void setSlot(std::vector<std::uint8_t>& file, RecordKind kind, std::size_t n, int slot,
             NamePointer pointer) {
  const std::size_t size = layoutOf(kind).recordSize;
  const std::span<std::uint8_t> record = std::span(file).subspan(n * size, size);
  storeSlotPointer(record, pointer, readSlot(kind, slot, record).offsets);
}

void setLink(std::vector<std::uint8_t>& names, NamePointer record, std::size_t offset,
             NamePointer target) {
  encodeLe16(names.data() + record * kNameRecordSize + offset, target);
}

void setName(std::vector<std::uint8_t>& names, NamePointer record, const std::string& name) {
  const NameRecord r = makeNameRecord(name);
  std::copy(r.begin() + kNameOffset, r.begin() + kGreaterLinkOffset,
            names.begin() + record * kNameRecordSize + kNameOffset);
}

// A sound data set:
//   names  1 Miller (root), 2 Adams (less of 1), 3 Smith (greater of 1),
//          4 Brown (greater of 2), 5 Young (greater of 3, used by no record)
//   INDIV2 record 0 all 0xFF (never looked at); 1 Miller, Adams, Smith;
//          2 deleted, slot 5 pointing far outside; 3 marked 'd' (in use), Brown
//   MARR2  record 0 all 0xFF; 1 slot 5 Miller
DataFiles soundFiles() {
  DataFiles files;
  files.names = nameFile(
      {{"Miller", 2, 3}, {"Adams", 0, 4}, {"Smith", 0, 5}, {"Brown", 0, 0}, {"Young", 0, 0}});
  files.individuals.assign(kIndividualRecordSize, 0xFF);
  appendRecord(files.individuals, makeIndividualRecord({{1, 1}, {3, 2}, {8, 3}}));
  appendRecord(files.individuals, makeIndividualRecord({{5, 900}}, 'D'));
  appendRecord(files.individuals, makeIndividualRecord({{3, 4}}, 'd'));
  files.marriages.assign(kMarriageRecordSize, 0xFF);
  appendRecord(files.marriages, makeMarriageRecord({{5, 1}}));
  return files;
}

struct CheckOutcome {
  int status;
  std::vector<std::string> lines;
  // The lines before the two count lines and the verdict.
  std::vector<std::string> problems() const {
    return lines.size() < 3 ? lines : std::vector<std::string>(lines.begin(), lines.end() - 3);
  }
};

CheckOutcome checkDirectory(const std::string& path) {
  std::ostringstream out;
  const int status = checkDataDirectory(path, out);
  return {status, linesOf(out.str())};
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Every entry under a folder, links not followed: its kind, and a regular
// file's bytes (a FIFO is never opened).
std::map<std::string, std::pair<int, std::vector<std::uint8_t>>> entriesOf(
    const TempDirectory& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::pair<int, std::vector<std::uint8_t>>> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = fs::relative(entry.path(), dir.path()).generic_string();
    const fs::file_status status = entry.symlink_status();
    entries[name] = {static_cast<int>(status.type()),
                     fs::is_regular_file(status) ? dir.read(name) : std::vector<std::uint8_t>{}};
  }
  return entries;
}

CheckOutcome checkFiles(const DataFiles& files) {
  TempDirectory dir;
  testing::writeDataFiles(dir, files);
  return checkDirectory(dir.path());
}

TEST(CheckCommand, SoundDirectoryPassesAndCountsUnusedNames) {
  const CheckOutcome outcome = checkFiles(soundFiles());
  EXPECT_EQ(outcome.status, kCheckSound);
  EXPECT_EQ(outcome.lines, (std::vector<std::string>{
                               "NAME2.DAT: 5 names after the header; 1 of them used by no record",
                               "INDIV2.DAT: 3 individuals; MARR2.DAT: 1 marriage",
                               "No problems found.",
                           }));
}

TEST(CheckCommand, EachFaultIsReportedWithItsFileRecordAndSlot) {
  static const struct {
    const char* fault;
    std::function<void(DataFiles&)> damage;
    std::vector<std::string> problems;
  } cases[] = {
      {"partial name record",
       [](DataFiles& f) { f.names.resize(f.names.size() + 5, ' '); },
       {"NAME2.DAT record 6: only 5 of its 21 bytes are there (a partial record at the end of "
        "the file)"}},
      {"partial individual record",
       [](DataFiles& f) { f.individuals.resize(f.individuals.size() + 40); },
       {"INDIV2.DAT record 4: only 40 of its 92 bytes are there (a partial record at the end of "
        "the file)"}},
      {"partial marriage record",
       [](DataFiles& f) { f.marriages.resize(f.marriages.size() + 13); },
       {"MARR2.DAT record 2: only 13 of its 28 bytes are there (a partial record at the end of "
        "the file)"}},
      {"wrong count in the header",
       [](DataFiles& f) {
         const NameRecord header = finalNameFileHeader(5);
         std::copy(header.begin(), header.end(), f.names.begin());
       },
       {"NAME2.DAT record 0: the header holds 4, but 5 records follow it"}},
      {"placeholder header",
       [](DataFiles& f) {
         const NameRecord header = placeholderNameFileHeader();
         std::copy(header.begin(), header.end(), f.names.begin());
       },
       {"NAME2.DAT record 0: the header still holds the placeholder of an unfinished rebuild, "
        "not the record count"}},
      {"empty name file",
       [](DataFiles& f) { f.names.clear(); },
       {"NAME2.DAT record 0: missing; the file holds no whole record, not even its header",
        "INDIV2.DAT record 1 slot 1: pointer 1 lies outside NAME2.DAT, which holds 0 records",
        "INDIV2.DAT record 1 slot 3: pointer 2 lies outside NAME2.DAT, which holds 0 records",
        "INDIV2.DAT record 1 slot 8: pointer 3 lies outside NAME2.DAT, which holds 0 records",
        "INDIV2.DAT record 3 slot 3: pointer 4 lies outside NAME2.DAT, which holds 0 records",
        "MARR2.DAT record 1 slot 5: pointer 1 lies outside NAME2.DAT, which holds 0 records"}},
      {"lessLink outside the file",
       [](DataFiles& f) { setLink(f.names, 4, kLessLinkOffset, 6); },
       {"NAME2.DAT record 4: lessLink 6 lies outside the file, which holds 6 records"}},
      {"greaterLink outside the file",
       [](DataFiles& f) { setLink(f.names, 5, kGreaterLinkOffset, 65535); },
       {"NAME2.DAT record 5: greaterLink 65535 lies outside the file, which holds 6 records"}},
      {"cycle back to the root",
       [](DataFiles& f) { setLink(f.names, 5, kGreaterLinkOffset, 1); },
       {"NAME2.DAT record 1: reached a second time, through the greaterLink of record 5 (a cycle "
        "or a shared subtree)"}},
      {"record on itself",
       [](DataFiles& f) { setLink(f.names, 4, kLessLinkOffset, 4); },
       {"NAME2.DAT record 4: reached a second time, through the lessLink of record 4 (a cycle or "
        "a shared subtree)"}},
      {"shared subtree",
       [](DataFiles& f) { setLink(f.names, 4, kGreaterLinkOffset, 5); },
       {"NAME2.DAT record 1 \"Miller\": sorts before record 5 \"Young\", which comes before it in "
        "the tree",
        "NAME2.DAT record 5: reached a second time, through the greaterLink of record 3 (a cycle "
        "or a shared subtree)"}},
      {"orphan",
       [](DataFiles& f) { setLink(f.names, 3, kGreaterLinkOffset, 0); },
       {"NAME2.DAT record 5: not reached from record 1"}},
      {"key out of order",
       [](DataFiles& f) { setName(f.names, 4, "Zeller"); },
       {"NAME2.DAT record 1 \"Miller\": sorts before record 4 \"Zeller\", which comes before it "
        "in the tree"}},
      {"case variant: same key",
       [](DataFiles& f) { setName(f.names, 4, "MILLER"); },
       {"NAME2.DAT record 1: same key as record 4 (\"Miller\" and \"MILLER\")"}},
      {"bytes above 127 and control characters are shown escaped",
       [](DataFiles& f) { setName(f.names, 4, "M\x81ller\x01"); },
       {"NAME2.DAT record 1 \"Miller\": sorts before record 4 \"M\\x81ller\\x01\", which comes "
        "before it in the tree"}},
      {"individual slot at the end of NAME2.DAT",
       [](DataFiles& f) { setSlot(f.individuals, RecordKind::kIndividual, 1, 8, 6); },
       {"INDIV2.DAT record 1 slot 8: pointer 6 lies outside NAME2.DAT, which holds 6 records"}},
      {"'d' is not a deletion mark",
       [](DataFiles& f) { setSlot(f.individuals, RecordKind::kIndividual, 3, 24, 700); },
       {"INDIV2.DAT record 3 slot 24: pointer 700 lies outside NAME2.DAT, which holds 6 "
        "records"}},
      {"marriage slot outside NAME2.DAT",
       [](DataFiles& f) { setSlot(f.marriages, RecordKind::kMarriage, 1, 4, 65535); },
       {"MARR2.DAT record 1 slot 4: pointer 65535 lies outside NAME2.DAT, which holds 6 "
        "records"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    DataFiles files = soundFiles();
    c.damage(files);
    const CheckOutcome outcome = checkFiles(files);
    EXPECT_EQ(outcome.status, kCheckFaultsFound);
    EXPECT_EQ(outcome.problems(), c.problems);
    const std::string verdict = std::to_string(c.problems.size()) +
                                (c.problems.size() == 1 ? " problem found." : " problems found.");
    EXPECT_EQ(outcome.lines.back(), verdict);
  }
}

TEST(CheckCommand, RecordZeroOfTheRecordFilesAndDeletedRecordsAreNotChecked) {
  // The sound set already holds 0xFFFF in every slot of record 0 and a
  // deleted record pointing to 900; a name that only that record uses
  // counts as unused.
  DataFiles files = soundFiles();
  setSlot(files.individuals, RecordKind::kIndividual, 2, 6, 5);
  const CheckOutcome outcome = checkFiles(files);
  EXPECT_EQ(outcome.status, kCheckSound);
  EXPECT_EQ(outcome.lines.front(),
            "NAME2.DAT: 5 names after the header; 1 of them used by no record");
}

TEST(CheckCommand, FilesAreFoundWithoutRegardToCaseAndReportedByTheirNames) {
  TempDirectory dir;
  DataFiles files = soundFiles();
  setSlot(files.marriages, RecordKind::kMarriage, 1, 1, 40);
  testing::writeDataFiles(dir, files, /*lowerCaseNames=*/true);
  const CheckOutcome outcome = checkDirectory(dir.path());
  EXPECT_EQ(outcome.status, kCheckFaultsFound);
  EXPECT_EQ(outcome.problems(),
            (std::vector<std::string>{
                "marr2.dat record 1 slot 1: pointer 40 lies outside name2.dat, which holds 6 "
                "records"}));
}

TEST(CheckCommand, UnreadableDirectoriesAreStatusTwo) {
  TempDirectory dir;
  const DataFiles files = soundFiles();
  {
    const CheckOutcome outcome = checkDirectory(dir.path() + "missing");
    EXPECT_EQ(outcome.status, kCheckUnreadable);
    ASSERT_EQ(outcome.lines.size(), 1u);
    EXPECT_EQ(outcome.lines[0].rfind("Cannot check " + dir.path() + "missing: ", 0), 0u);
  }
  dir.write("NAME2.DAT", files.names);
  dir.write("INDIV2.DAT", files.individuals);
  {
    const CheckOutcome outcome = checkDirectory(dir.path());
    EXPECT_EQ(outcome.status, kCheckUnreadable);
    EXPECT_EQ(outcome.lines, (std::vector<std::string>{"Cannot check " + dir.path() +
                                                       ": there is no MARR2.DAT in it"}));
  }
  dir.write("MARR2.DAT", files.marriages);
#ifndef _WIN32  // a file system that ignores letter case cannot hold both
  dir.write("indiv2.dat", files.individuals);
  {
    const CheckOutcome outcome = checkDirectory(dir.path());
    EXPECT_EQ(outcome.status, kCheckUnreadable);
    ASSERT_EQ(outcome.lines.size(), 1u);
    EXPECT_NE(outcome.lines[0].find("differ only in letter case"), std::string::npos);
    EXPECT_NE(outcome.lines[0].find("INDIV2.DAT"), std::string::npos);
    EXPECT_NE(outcome.lines[0].find("indiv2.dat"), std::string::npos);
  }
#endif
}

// A data file that is no regular file of the directory is named and never
// opened: a FIFO opened for reading would wait for ever (the test would hang).
TEST(CheckCommand, ADataFileThatIsNoRegularFileIsNeverOpened) {
  const struct {
    const char* label;
    const char* file;
    std::function<void(const std::string& path)> plant;
    const char* reason;
  } cases[] = {
      {"a directory", "MARR2.DAT",
       [](const std::string& p) { std::filesystem::create_directory(p); },
       "MARR2.DAT is not a regular file"},
#ifndef _WIN32
      {"a FIFO", "NAME2.DAT", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "NAME2.DAT is not a regular file"},
      {"a link to a device", "INDIV2.DAT",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "INDIV2.DAT is a link"},
      {"a link to a copy", "NAME2.DAT",
       [](const std::string& p) {
         std::filesystem::copy_file(p + ".orig", p + ".copy");
         std::filesystem::create_symlink(p + ".copy", p);
       },
       "NAME2.DAT is a link"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDirectory dir;
    testing::writeDataFiles(dir, soundFiles());
    const std::string path = dir.path() + c.file;
    std::filesystem::rename(path, path + ".orig");
    c.plant(path);
    const CheckOutcome outcome = checkDirectory(dir.path());
    EXPECT_EQ(outcome.status, kCheckUnreadable);
    EXPECT_EQ(outcome.lines,
              (std::vector<std::string>{"Cannot check " + dir.path() + ": " + c.reason}));
  }
}

// A file the memory cannot hold is said to be so; nothing is read of it.
TEST(CheckCommand, AFileTooLargeForTheMemoryIsUnreadable) {
  TempDirectory dir;
  testing::writeDataFiles(dir, soundFiles());
  const std::uint64_t size =
      physicalMemorySize() / kIndividualRecordSize * kIndividualRecordSize + kIndividualRecordSize;
  std::filesystem::resize_file(dir.path() + "INDIV2.DAT", size);
  const CheckOutcome outcome = checkDirectory(dir.path());
  EXPECT_EQ(outcome.status, kCheckUnreadable);
  EXPECT_EQ(outcome.lines,
            (std::vector<std::string>{
                "Cannot check " + dir.path() + ": INDIV2.DAT cannot be read: it holds " +
                std::to_string(size) + " bytes, too many to hold in memory"}));
}

// A journal tells of a run that is not over: it comes first, and the status
// is 1 whatever the files are like.
TEST(CheckCommand, APendingJournalComesFirstAndTheStatusIsOne) {
  const std::string pending =
      "An interrupted run is pending: start treskavine on this folder to finish it.";
  const auto notOurs = [](const std::string& reason) {
    return "treskavine.journal " + reason +
           ": treskavine leaves it and the files as they are; see treskavine(1), RECOVERY.";
  };
  const std::string foreign = notOurs("is not a regular file");
  const struct {
    const char* label;
    std::function<void(const TempDirectory&)> make;
    std::string first;
    int status;
  } cases[] = {
      {"sound files",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         d.write("treskavine.journal", {'x', '\n'});
       },
       pending, kCheckFaultsFound},
      {"faults in the files",
       [](const TempDirectory& d) {
         DataFiles files = soundFiles();
         files.names.resize(files.names.size() + 3);
         testing::writeDataFiles(d, files);
         d.write("treskavine.journal", {'x', '\n'});
       },
       pending, kCheckFaultsFound},
      {"NAME2.DAT missing",
       [](const TempDirectory& d) {
         d.write("INDIV2.DAT", soundFiles().individuals);
         d.write("MARR2.DAT", soundFiles().marriages);
         d.write("treskavine.journal", {'x', '\n'});
       },
       pending, kCheckFaultsFound},
      {"a journal of a newer version",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         const std::string body = "treskavine journal 2\nstaging x.partial\nbackup x\n";
         char crc[9];
         std::snprintf(crc, sizeof crc, "%08" PRIx32, crc32(body));
         d.write("treskavine.journal", bytesOf(body + "end " + crc + "\n"));
       },
       notOurs("was not written by this version"), kCheckFaultsFound},
      {"a journal that names a file outside the folder",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         Journal journal;
         journal.staging = "../treskavine-backup-20240305-060708.partial";
         journal.backup = "treskavine-backup-20240305-060708";
         d.write("treskavine.journal", bytesOf(encodeJournal(journal)));
       },
       notOurs("names a file it may not touch"), kCheckFaultsFound},
      {"a journal that is a directory",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         std::filesystem::create_directory(d.path() + "treskavine.journal");
       },
       foreign, kCheckFaultsFound},
#ifndef _WIN32
      {"a journal that is a FIFO",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         ASSERT_EQ(mkfifo((d.path() + "treskavine.journal").c_str(), 0644), 0);
       },
       foreign, kCheckFaultsFound},
      {"a journal that is a link",
       [](const TempDirectory& d) {
         testing::writeDataFiles(d, soundFiles());
         std::filesystem::create_symlink("/dev/zero", d.path() + "treskavine.journal");
       },
       notOurs("is a link"), kCheckFaultsFound},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDirectory dir;
    c.make(dir);
    const auto before = entriesOf(dir);
    const CheckOutcome outcome = checkDirectory(dir.path());
    EXPECT_EQ(entriesOf(dir), before) << "the check changed the folder";
    EXPECT_EQ(outcome.status, c.status);
    ASSERT_FALSE(outcome.lines.empty());
    EXPECT_EQ(outcome.lines.front(), c.first);
  }
}

// Fails the rename that installs the new MARR2.DAT: past the commit point.
class FailingInstall final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int renameAt(int fromDirectory, const std::string& from, int toDirectory, const std::string& to,
               bool replace) override {
    if (from.ends_with("new-MARR2.DAT")) return EIO;
    return ForwardingFileSystem::renameAt(fromDirectory, from, toDirectory, to, replace);
  }
};

// A run left unfinished past its commit point: pending while the old files
// still to be replaced are as it found them, and said not to be finishable
// once the user changed one; the check changes nothing either way.
TEST(CheckCommand, ARunLeftPastItsCommitPointIsPendingUntilAFileOfItChanges) {
  TempDirectory dir;
  const DataFiles old = soundFiles();
  testing::writeDataFiles(dir, old);
  DataFiles fresh = soundFiles();
  fresh.individuals[0] = 0;  // record 0, never looked at: new bytes all the same
  fresh.marriages[0] = 0;
  DataFileNames names;
  names.name2 = "NAME2.DAT";
  names.indiv2 = "INDIV2.DAT";
  names.marr2 = "MARR2.DAT";
  NativeFileSystem native;
  FailingInstall failing(native);
  EXPECT_THROW(commitFiles(failing, dir.path(), dataFilesRequest(names, fingerprintsOf(old), fresh),
                           1'700'000'000),
               CommitUnfinished);
  ASSERT_TRUE(dir.exists("treskavine.journal"));

  auto before = entriesOf(dir);
  CheckOutcome outcome = checkDirectory(dir.path());
  EXPECT_EQ(outcome.status, kCheckFaultsFound);
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.front(),
            "An interrupted run is pending: start treskavine on this folder to finish it.");
  EXPECT_EQ(entriesOf(dir), before);

  std::vector<std::uint8_t> saved = old.marriages;
  saved.back() ^= 1;
  dir.write("MARR2.DAT", saved);
  before = entriesOf(dir);
  outcome = checkDirectory(dir.path());
  EXPECT_EQ(outcome.status, kCheckFaultsFound);
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.front(),
            "An interrupted run in this folder cannot be finished: MARR2.DAT was changed after it; "
            "see treskavine(1), RECOVERY.");
  EXPECT_EQ(entriesOf(dir), before);
}

// Only a header in the layout that a rebuild writes is held to it; one that
// PAF wrote is said to be so and is no fault.
TEST(CheckCommand, AHeaderThatPafWroteIsNoFault) {
  const struct {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> change;
  } cases[] = {
      {"a letter among the digits", [](std::vector<std::uint8_t>& n) { n[2] = 'x'; }},
      {"a leading zero",
       [](std::vector<std::uint8_t>& n) {
         n[1] = '0';
         n[2] = '5';
       }},
      {"no '0' at byte 11", [](std::vector<std::uint8_t>& n) { n[11] = ' '; }},
      {"byte 0 not a blank", [](std::vector<std::uint8_t>& n) { n[0] = 0; }},
      {"something at byte 15", [](std::vector<std::uint8_t>& n) { n[15] = 'P'; }},
      {"all NULs", [](std::vector<std::uint8_t>& n) { std::fill_n(n.begin(), 21, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    DataFiles files = soundFiles();
    c.change(files.names);
    const CheckOutcome outcome = checkFiles(files);
    EXPECT_EQ(outcome.status, kCheckSound);
    EXPECT_EQ(outcome.problems(), (std::vector<std::string>{"NAME2.DAT record 0: the header was "
                                                            "not written by TRESKAVINE"}));
    EXPECT_EQ(outcome.lines.back(), "No problems found.");
  }
}

TEST(CheckCommand, NeverWrites) {
  TempDirectory dir;
  DataFiles files = soundFiles();
  files.names.resize(files.names.size() + 3);  // a fault to report
  testing::writeDataFiles(dir, files);
  const auto modified = std::filesystem::last_write_time(dir.path() + "NAME2.DAT");
  EXPECT_EQ(checkDirectory(dir.path()).status, kCheckFaultsFound);
  EXPECT_EQ(std::filesystem::last_write_time(dir.path() + "NAME2.DAT"), modified);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT"}));
  EXPECT_EQ(dir.read("NAME2.DAT"), files.names);
  EXPECT_EQ(dir.read("INDIV2.DAT"), files.individuals);
  EXPECT_EQ(dir.read("MARR2.DAT"), files.marriages);
}

TEST(CheckCommand, ManyProblemsOfOneKindAreCutToTwentyLinesAndACount) {
  DataFiles files = soundFiles();
  for (int i = 0; i < 100; ++i) appendRecord(files.individuals, makeIndividualRecord({{1, 50}}));
  const CheckOutcome outcome = checkFiles(files);
  EXPECT_EQ(outcome.status, kCheckFaultsFound);
  const std::vector<std::string> problems = outcome.problems();
  ASSERT_EQ(problems.size(), 21u);
  EXPECT_EQ(problems[0],
            "INDIV2.DAT record 4 slot 1: pointer 50 lies outside NAME2.DAT, which holds 6 records");
  EXPECT_EQ(
      problems[19],
      "INDIV2.DAT record 23 slot 1: pointer 50 lies outside NAME2.DAT, which holds 6 records");
  EXPECT_EQ(problems[20], "... and 80 more name pointers outside NAME2.DAT");
  EXPECT_EQ(outcome.lines.back(), "100 problems found.");
}

// 65535 names in ascending order, each the greaterLink of the one before:
// the deepest tree a name file can hold.
std::vector<NameEntry> chainOfNames() {
  std::vector<NameEntry> chain;
  for (std::uint32_t n = 1; n <= kMaxNamePointer; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "N%05u", n);
    chain.push_back({name, 0, static_cast<NamePointer>(n < kMaxNamePointer ? n + 1 : 0)});
  }
  return chain;
}

TEST(CheckCommand, WalksAChainAsDeepAsTheFileWithoutRecursion) {
  std::vector<NameEntry> chain = chainOfNames();
  DataFiles files;
  files.names = nameFile(chain);
  files.individuals.assign(kIndividualRecordSize, 0);
  files.marriages.assign(kMarriageRecordSize, 0);
  {
    std::ostringstream out;
    EXPECT_EQ(checkDataFileContents(files, {}, out), kCheckSound) << out.str();
  }
  // The last link of the chain back to its first record.
  chain.back().greater = 1;
  files.names = nameFile(chain);
  std::ostringstream out;
  EXPECT_EQ(checkDataFileContents(files, {}, out), kCheckFaultsFound);
  EXPECT_EQ(linesOf(out.str()).front(),
            "NAME2.DAT record 1: reached a second time, through the greaterLink of record 65535 "
            "(a cycle or a shared subtree)");
}

struct NoProgress : PassProgress {
  void individualRecord(std::uint32_t) override {}
  void marriagePassBegins() override {}
  void marriageRecord(std::uint32_t) override {}
};

TEST(CheckCommand, RebuiltNameFilesPass) {
  using datamaker::DataSetOptions;
  using datamaker::NameOrder;
  EditChoices allEdits;
  allEdits.countyEdit = '1';
  allEdits.stateEdit = '3';
  allEdits.usaEdit = '5';
  allEdits.countyLevelBirthDeath = allEdits.countyLevelBurial = allEdits.countyLevelChristening =
      '2';
  allEdits.stateLevelBirthDeath = allEdits.stateLevelBurial = allEdits.stateLevelChristening = '3';
  DataSetOptions sorted;
  sorted.order = NameOrder::kSorted;
  sorted.names = 3000;
  sorted.individuals = 2000;
  DataSetOptions edges;
  edges.edgeCases = true;
  const struct {
    const char* label;
    datamaker::PafDataSet set;
  } sets[] = {
      {"random", datamaker::makePafDataSet(DataSetOptions{})},
      {"sorted", datamaker::makePafDataSet(sorted)},
      {"edge cases", datamaker::makePafDataSet(edges)},
      {"demo", datamaker::makeDemoDataSet()},
  };
  for (const auto& s : sets) {
    for (const EditChoices& choices : {EditChoices{}, allEdits}) {
      SCOPED_TRACE(std::string(s.label) +
                   (choices == EditChoices{} ? ", no edits" : ", all edits"));
      DataFiles old{s.set.names, s.set.individuals, s.set.marriages};
      NoProgress progress;
      const RebuildResult result = rebuildDataFiles(old, choices, progress);
      std::ostringstream out;
      EXPECT_EQ(checkDataFileContents(result.newFiles, {}, out), kCheckSound) << out.str();
    }
  }
}

}  // namespace
}  // namespace treskavine
