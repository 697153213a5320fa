#include "run/check_command.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "paf/name_file.h"
#include "paf/records.h"
#include "storage/commit.h"
#include "storage/file_operations.h"
#include "storage/journal.h"
#include "text/text.h"

namespace treskavine {

namespace {

// The kinds of problem, each limited to kCheckLinesPerKind lines.
enum class ProblemKind {
  kPartialRecord,
  kHeader,
  kLinkOutside,
  kReachedTwice,
  kNotReached,
  kKeyOrder,
  kSlotOutside,
};
inline constexpr std::size_t kProblemKinds = 7;

// How the count line of a kind names the problems left out.
inline constexpr std::array<const char*, kProblemKinds> kProblemKindNames = {
    "partial records",
    "header problems",
    "links outside the file",
    "records reached twice",
    "records not reached from record 1",
    "records out of key order",
    "name pointers outside NAME2.DAT",
};

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}

  template <typename... Parts>
  void problem(ProblemKind kind, const Parts&... parts) {
    const int count = ++counts_[static_cast<std::size_t>(kind)];
    ++total_;
    if (count <= kCheckLinesPerKind) {
      (out_ << ... << parts);
      out_ << '\n';
    }
  }

  // Writes the count of the problems of `kind` that were left out.
  void endOfKind(ProblemKind kind) {
    const int count = counts_[static_cast<std::size_t>(kind)];
    if (count > kCheckLinesPerKind) {
      out_ << "... and " << count - kCheckLinesPerKind << " more "
           << kProblemKindNames[static_cast<std::size_t>(kind)] << '\n';
    }
  }

  long total() const { return total_; }

 private:
  std::ostream& out_;
  std::array<int, kProblemKinds> counts_{};
  long total_ = 0;
};

class NameFileView {
 public:
  explicit NameFileView(const std::vector<std::uint8_t>& bytes)
      : bytes_(bytes), count_(bytes.size() / kNameRecordSize) {}

  std::size_t recordCount() const { return count_; }
  std::span<const std::uint8_t> record(std::size_t n) const {
    return std::span<const std::uint8_t>(bytes_).subspan(n * kNameRecordSize, kNameRecordSize);
  }
  std::uint32_t lessLink(std::size_t n) const { return linkAt(n, kLessLinkOffset); }
  std::uint32_t greaterLink(std::size_t n) const { return linkAt(n, kGreaterLinkOffset); }

  // The key of a record read: all 17 name bytes.
  NameKey keyOf(std::size_t n) const {
    return keyOfNameBytes(record(n).subspan(kNameOffset, kNameFieldLength));
  }

  // The name as it can be shown on one line: trailing blanks and NULs left
  // off, other bytes outside 32 to 126 written as \xNN.
  std::string shown(std::size_t n) const {
    const auto r = record(n).subspan(kNameOffset, kNameFieldLength);
    std::size_t end = r.size();
    while (end > 0 && (r[end - 1] == ' ' || r[end - 1] == 0)) --end;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "\"";
    for (std::size_t i = 0; i < end; ++i) {
      const std::uint8_t c = r[i];
      if (c >= 32 && c <= 126 && c != '\\' && c != '"') {
        text += static_cast<char>(c);
      } else {
        text += "\\x";
        text += kHex[c >> 4];
        text += kHex[c & 15];
      }
    }
    return text + "\"";
  }

 private:
  std::uint32_t linkAt(std::size_t n, std::size_t offset) const {
    const auto r = record(n);
    return decodeLe16(r[offset], r[offset + 1]);
  }

  const std::vector<std::uint8_t>& bytes_;
  std::size_t count_;
};

void checkWholeRecords(const std::vector<std::uint8_t>& bytes, std::size_t recordSize,
                       const std::string& file, Report& report) {
  const std::uint64_t left = partialRecordBytes(bytes.size(), recordSize);
  if (left != 0) {
    report.problem(ProblemKind::kPartialRecord, file, " record ", bytes.size() / recordSize,
                   ": only ", left, " of its ", recordSize,
                   " bytes are there (a partial record at the end of the file)");
  }
}

// The header is held to the layout only when this program wrote it: a
// header that PAF wrote has its own, which is said and not counted.
void checkHeader(const NameFileView& names, const std::string& file, Report& report,
                 std::ostream& out) {
  if (names.recordCount() == 0) {
    report.problem(ProblemKind::kHeader, file,
                   " record 0: missing; the file holds no whole record, not even its header");
    return;
  }
  const auto header = names.record(0);
  if (isPlaceholderNameFileHeader(header)) {
    report.problem(ProblemKind::kHeader, file,
                   " record 0: the header still holds the placeholder of an unfinished "
                   "rebuild, not the record count");
    return;
  }
  const std::optional<std::uint64_t> count = countOfFinalNameFileHeader(header);
  if (!count) {
    out << file << " record 0: the header was not written by TRESKAVINE\n";
    return;
  }
  const std::string digits = std::to_string(*count);
  const std::string expected = std::to_string(names.recordCount() - 1);
  if (digits != expected) {
    report.problem(ProblemKind::kHeader, file, " record 0: the header holds ", digits, ", but ",
                   expected, " records follow it");
  }
}

// Every link lies within the file; the tree walk follows only those that do.
void checkLinks(const NameFileView& names, const std::string& file, Report& report) {
  const std::size_t count = names.recordCount();
  for (std::size_t n = 1; n < count; ++n) {
    const std::uint32_t less = names.lessLink(n);
    const std::uint32_t greater = names.greaterLink(n);
    if (less >= count) {
      report.problem(ProblemKind::kLinkOutside, file, " record ", n, ": lessLink ", less,
                     " lies outside the file, which holds ", count, " records");
    }
    if (greater >= count) {
      report.problem(ProblemKind::kLinkOutside, file, " record ", n, ": greaterLink ", greater,
                     " lies outside the file, which holds ", count, " records");
    }
  }
  report.endOfKind(ProblemKind::kLinkOutside);
}

// Walks the tree from record 1 in order, without recursion: every record is
// to be reached once, and the keys are to rise strictly along the walk. A
// link to a record already reached is reported and not followed, so a cycle
// ends the walk of its branch.
void checkTree(const NameFileView& names, const std::string& file, Report& report) {
  const std::size_t count = names.recordCount();
  if (count < 2) return;
  std::vector<std::uint8_t> reached(count, 0);
  std::vector<std::uint32_t> path;  // records whose left side is being walked

  // Follows lessLinks down from `node`, the `linkName` of `parent`.
  const auto descend = [&](std::uint32_t node, std::uint32_t parent, const char* linkName) {
    while (node != 0 && node < count) {
      if (reached[node] != 0) {
        report.problem(ProblemKind::kReachedTwice, file, " record ", node,
                       ": reached a second time, through the ", linkName, " of record ", parent,
                       " (a cycle or a shared subtree)");
        return;
      }
      reached[node] = 1;
      path.push_back(node);
      parent = node;
      linkName = "lessLink";
      node = names.lessLink(node);
    }
  };

  descend(1, 0, "root");
  std::uint32_t previous = 0;
  NameKey previousKey{};
  while (!path.empty()) {
    const std::uint32_t node = path.back();
    path.pop_back();
    const NameKey key = names.keyOf(node);
    if (previous != 0 && !(previousKey < key)) {
      if (previousKey == key) {
        report.problem(ProblemKind::kKeyOrder, file, " record ", node, ": same key as record ",
                       previous, " (", names.shown(node), " and ", names.shown(previous), ")");
      } else {
        report.problem(ProblemKind::kKeyOrder, file, " record ", node, " ", names.shown(node),
                       ": sorts before record ", previous, " ", names.shown(previous),
                       ", which comes before it in the tree");
      }
    }
    previous = node;
    previousKey = key;
    descend(names.greaterLink(node), node, "greaterLink");
  }
  report.endOfKind(ProblemKind::kReachedTwice);
  report.endOfKind(ProblemKind::kKeyOrder);

  for (std::size_t n = 1; n < count; ++n) {
    if (reached[n] == 0) {
      report.problem(ProblemKind::kNotReached, file, " record ", n, ": not reached from record 1");
    }
  }
  report.endOfKind(ProblemKind::kNotReached);
}

// Every slot of an undeleted record, records 1 on, points within the name
// file; the names pointed to are marked in `used`.
void checkSlots(const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                const std::string& file, const std::string& nameFile, std::size_t nameCount,
                std::vector<std::uint8_t>& used, Report& report) {
  const std::size_t count = bytes.size() / layout.recordSize;
  const std::span<const std::uint8_t> all(bytes);
  for (std::size_t n = 1; n < count; ++n) {
    const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
    if (isDeleted(layout, record)) continue;
    for (std::size_t i = 0; i < layout.slots.size(); ++i) {
      const SlotOffsets offsets = layout.slots[i];
      const NamePointer pointer = decodeNamePointer(record[offsets.low], record[offsets.high]);
      if (pointer == 0) continue;
      if (pointer >= nameCount) {
        report.problem(ProblemKind::kSlotOutside, file, " record ", n, " slot ", i + 1,
                       ": pointer ", pointer, " lies outside ", nameFile, ", which holds ",
                       nameCount, " records");
      } else {
        used[pointer] = 1;
      }
    }
  }
}

// "1 marriage", "2 marriages".
std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// A data file that a check can hold in memory, or why not.
struct ReadFile {
  std::vector<std::uint8_t> bytes;
  std::string why;  // empty when the file was read
};

// Reads the whole of a file that unusableDataFile has let through; the open
// does not wait, should a FIFO or a device have taken its place since.
ReadFile readWholeFile(FileSystem& fileSystem, int directory, const std::string& name) {
  ReadFile file;
  OpenedFile opened = openFile(fileSystem, directory, name, O_RDONLY);
  if (opened.error != 0) {
    file.why = opened.error == EISDIR ? "it is a directory" : std::strerror(opened.error);
    return file;
  }
  const Outcome<FileStatus> status = fileSystem.status(opened.descriptor.get());
  if (!status.ok()) {
    file.why = std::strerror(status.error);
  } else if (!status.value.regular) {
    file.why = status.value.directory ? "it is a directory" : "it is not a regular file";
  } else if (const std::uint64_t memory = physicalMemorySize();
             memory != 0 && status.value.size > memory) {
    file.why =
        "it holds " + std::to_string(status.value.size) + " bytes, too many to hold in memory";
  } else {
    try {
      const int read = readAll(fileSystem, opened.descriptor.get(), status.value.size, file.bytes);
      if (read < 0) file.why = "it ended before its size";
      if (read > 0) file.why = std::strerror(read);
    } catch (const std::bad_alloc&) {
      file.why =
          "it holds " + std::to_string(status.value.size) + " bytes, too many to hold in memory";
    } catch (const std::length_error&) {
      file.why =
          "it holds " + std::to_string(status.value.size) + " bytes, too many to hold in memory";
    }
  }
  if (!file.why.empty()) file.bytes = {};
  return file;
}

// Passes on every call that only looks, and refuses with EROFS, before it
// reaches the file system, every call that would change something; says
// whether one came.
class LookingFileSystem final : public FileSystem {
 public:
  explicit LookingFileSystem(FileSystem& base) : base_(base) {}
  bool changeRefused() const { return changeRefused_; }

  Outcome<int> openDirectory(const std::string& path) override { return base_.openDirectory(path); }
  Outcome<int> openAt(int directory, const std::string& name, int flags, mode_t mode) override {
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) {
      return {-1, refuse()};
    }
    return base_.openAt(directory, name, flags, mode);
  }
  int close(int fd) override { return base_.close(fd); }
  Outcome<std::size_t> readAt(int fd, std::span<std::uint8_t> buffer,
                              std::uint64_t offset) override {
    return base_.readAt(fd, buffer, offset);
  }
  Outcome<std::size_t> writeAt(int, std::span<const std::uint8_t>, std::uint64_t) override {
    return {0, refuse()};
  }
  // Nothing is written, so there is nothing to make durable.
  int sync(int) override { return 0; }
  Outcome<FileStatus> status(int fd) override { return base_.status(fd); }
  Outcome<FileStatus> statusAt(int directory, const std::string& name) override {
    return base_.statusAt(directory, name);
  }
  int changeMode(int, mode_t) override { return refuse(); }
  int changeOwner(int, uid_t, gid_t) override { return refuse(); }
  int renameAt(int, const std::string&, int, const std::string&, bool) override { return refuse(); }
  int linkAt(int, const std::string&, int, const std::string&) override { return refuse(); }
  int unlinkAt(int, const std::string&) override { return refuse(); }
  int makeDirectoryAt(int, const std::string&, mode_t) override { return refuse(); }
  int removeDirectoryAt(int, const std::string&) override { return refuse(); }
  Outcome<std::vector<std::string>> listDirectory(int directory) override {
    return base_.listDirectory(directory);
  }
  int lockExclusive(int) override { return refuse(); }

 private:
  int refuse() {
    changeRefused_ = true;
    return EROFS;
  }

  FileSystem& base_;
  bool changeRefused_ = false;
};

// What the check says of treskavine.journal when the directory holds one:
// the run it belongs to is not over, so the files are not what a finished
// run leaves. The recovery that the next start makes is tried on a file
// system that refuses every change: it ends at its first change when it
// would finish or undo the run, and before any when it would refuse the
// journal, and then says why. Empty when there is no journal.
std::string journalLine(FileSystem& fileSystem, int directory,
                        const std::vector<std::string>& listing) {
  const std::string name(kJournalName);
  if (std::find(listing.begin(), listing.end(), name) == listing.end()) return "";
  const std::string pending =
      "An interrupted run is pending: start treskavine on this folder to finish it.";
  LookingFileSystem looking(fileSystem);
  try {
    recoverInterruptedRun(looking, directory);
  } catch (const RecoveryRefused& refused) {
    if (refused.kind == RecoveryRefused::Kind::kUserChanged) {
      return "An interrupted run in this folder cannot be finished: " + refused.reason + ".";
    }
    return refused.reason +
           ": treskavine leaves it and the files as they are; see treskavine(1), RECOVERY.";
  } catch (const IoError&) {
    // The first change refused, or the journal could not be read: either
    // way a run is not over.
  }
  return pending;
}

}  // namespace

int checkDataFileContents(const DataFiles& files, const CheckedFileNames& fileNames,
                          std::ostream& out) {
  Report report(out);
  checkWholeRecords(files.names, kNameRecordSize, fileNames.names, report);
  checkWholeRecords(files.individuals, kIndividualRecordSize, fileNames.individuals, report);
  checkWholeRecords(files.marriages, kMarriageRecordSize, fileNames.marriages, report);

  const NameFileView names(files.names);
  checkHeader(names, fileNames.names, report, out);
  checkLinks(names, fileNames.names, report);
  checkTree(names, fileNames.names, report);

  const std::size_t nameCount = names.recordCount();
  std::vector<std::uint8_t> used(nameCount, 0);
  checkSlots(files.individuals, kIndividualLayout, fileNames.individuals, fileNames.names,
             nameCount, used, report);
  checkSlots(files.marriages, kMarriageLayout, fileNames.marriages, fileNames.names, nameCount,
             used, report);
  report.endOfKind(ProblemKind::kSlotOutside);

  std::size_t unused = 0;
  for (std::size_t n = 1; n < nameCount; ++n) unused += used[n] == 0 ? 1 : 0;
  const std::size_t nameRecords = nameCount == 0 ? 0 : nameCount - 1;
  out << fileNames.names << ": " << nameRecords << " names after the header; " << unused
      << " of them used by no record\n";
  const std::size_t individuals = files.individuals.size() / kIndividualRecordSize;
  const std::size_t marriages = files.marriages.size() / kMarriageRecordSize;
  out << fileNames.individuals << ": "
      << counted(individuals == 0 ? 0 : individuals - 1, "individual") << "; "
      << fileNames.marriages << ": " << counted(marriages == 0 ? 0 : marriages - 1, "marriage")
      << '\n';

  if (report.total() == 0) {
    out << "No problems found.\n";
    return kCheckSound;
  }
  out << counted(static_cast<std::size_t>(report.total()), "problem") << " found.\n";
  return kCheckFaultsFound;
}

int checkRunRefusals(const DataFiles& files, const CheckedFileNames& fileNames, std::ostream& out) {
  Report report(out);
  checkWholeRecords(files.names, kNameRecordSize, fileNames.names, report);
  checkWholeRecords(files.individuals, kIndividualRecordSize, fileNames.individuals, report);
  checkWholeRecords(files.marriages, kMarriageRecordSize, fileNames.marriages, report);
  const std::size_t nameCount = files.names.size() / kNameRecordSize;
  std::vector<std::uint8_t> used(nameCount, 0);
  checkSlots(files.individuals, kIndividualLayout, fileNames.individuals, fileNames.names,
             nameCount, used, report);
  checkSlots(files.marriages, kMarriageLayout, fileNames.marriages, fileNames.names, nameCount,
             used, report);
  report.endOfKind(ProblemKind::kSlotOutside);
  if (report.total() == 0) return kCheckSound;
  out << counted(static_cast<std::size_t>(report.total()), "problem") << " found.\n";
  return kCheckFaultsFound;
}

DirectoryContents readCheckedDirectory(FileSystem& fileSystem, const std::string& dir,
                                       std::string_view command, JournalHandling journal,
                                       std::ostream& out) {
  DirectoryContents contents;
  const auto cannot = [&]() -> std::ostream& {
    return out << "Cannot " << command << ' ' << dir << ": ";
  };
  const std::string path = directoryPrefix(dir);
  // Opened once: every file checked is an entry of this folder.
  OpenedFile held = openDirectoryPath(fileSystem, path);
  if (held.error != 0) {
    cannot() << std::strerror(held.error) << '\n';
    return contents;
  }
  const int directory = held.descriptor.get();
  const Outcome<std::vector<std::string>> listing = fileSystem.listDirectory(directory);
  if (!listing.ok()) {
    cannot() << std::strerror(listing.error) << '\n';
    return contents;
  }

  // A pending run comes first, and whatever the files are like, they are
  // not yet what it leaves.
  if (const std::string line = journalLine(fileSystem, directory, listing.value); !line.empty()) {
    out << line << '\n';
    contents.journalPending = true;
    if (journal == JournalHandling::kStop) return contents;
  }

  const std::array<std::string, 3> wanted = {"name2.dat", "indiv2.dat", "marr2.dat"};
  std::array<std::string, 3> found;
  for (const std::string& name : listing.value) {
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (!equalsIgnoringCase(name, wanted[i])) continue;
      if (!found[i].empty()) {
        cannot() << "it holds both " << found[i] << " and " << name
                 << ", which differ only in letter case\n";
        return contents;
      }
      found[i] = name;
    }
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (found[i].empty()) {
      cannot() << "there is no " << upperCased(wanted[i]) << " in it\n";
      return contents;
    }
  }
  DataFileNames names;
  names.name2 = found[0];
  names.indiv2 = found[1];
  names.marr2 = found[2];
  if (const std::string reason = unusableDataFile(fileSystem, directory, names); !reason.empty()) {
    cannot() << reason << '\n';
    return contents;
  }

  std::array<std::vector<std::uint8_t>, 3> bytes;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    ReadFile file = readWholeFile(fileSystem, directory, found[i]);
    if (!file.why.empty()) {
      cannot() << found[i] << " cannot be read: " << file.why << '\n';
      return contents;
    }
    bytes[i] = std::move(file.bytes);
  }

  CheckedDirectory& checked = contents.checked.emplace();
  checked.files.names = std::move(bytes[0]);
  checked.files.individuals = std::move(bytes[1]);
  checked.files.marriages = std::move(bytes[2]);
  checked.fileNames = CheckedFileNames{found[0], found[1], found[2]};
  return contents;
}

int checkDataDirectory(const std::string& dir, std::ostream& out) {
  return checkDataDirectory(processFileSystem(), dir, out);
}

int checkDataDirectory(FileSystem& fileSystem, const std::string& dir, std::ostream& out) {
  const DirectoryContents contents =
      readCheckedDirectory(fileSystem, dir, "check", JournalHandling::kGoOn, out);
  const int status = contents.checked ? checkDataFileContents(contents.checked->files,
                                                              contents.checked->fileNames, out)
                                      : kCheckUnreadable;
  return contents.journalPending ? kCheckFaultsFound : status;
}

}  // namespace treskavine
