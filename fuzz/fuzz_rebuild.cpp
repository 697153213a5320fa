// Fuzz target over the check and the rebuild of the three data files, for
// arbitrary file bytes and arbitrary edit choices (see rebuild_input.h).
//
// The target holds its own reading of the file formats and checks with it:
// - the file check on the input gives the verdict of an independent check;
// - checkDataFiles refuses (error 100) exactly the files that a pass cannot
//   read: a partial record, or a slot of an undeleted record at or past the
//   end of NAME2.DAT;
// - a rebuild either refuses with NameFileFull or gives files that both the
//   file check and the independent check accept, with every record file the
//   size it was, record 0 and every deleted record unchanged, every byte
//   outside the slots unchanged, empty slots left empty and every other slot
//   pointing into the new name file (but for the level-four slots that the
//   USA edits set);
// - every slot points to the record of its name as the edit stage leaves it
//   (compared upper-cased, over the 16 characters the name file stores),
//   apart from the level fours that the USA edits set or empty;
// - a slot that no edit acts on, and with no edit chosen every slot, points
//   to the record of its old name, whatever the edit rules do;
// - without the USA edits the new records are first used in the order of
//   their numbers, each keeping the spelling of its first use.
// A failed check prints what failed and aborts, which libFuzzer reports.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "failure/io_error.h"
#include "fuzz/rebuild_input.h"
#include "paf/name_tree.h"
#include "paf/records.h"
#include "places/edit_stage.h"
#include "run/check_command.h"
#include "run/rebuild.h"

namespace treskavine::fuzz {

namespace {

[[noreturn]] void fail(const char* what, long record = -1, long slot = -1) {
  std::fprintf(stderr, "fuzz_rebuild: %s", what);
  if (record >= 0) std::fprintf(stderr, " (record %ld", record);
  if (slot >= 0) std::fprintf(stderr, ", slot %ld", slot);
  std::fprintf(stderr, "%s\n", record >= 0 ? ")" : "");
  std::abort();
}

void require(bool holds, const char* what, long record = -1, long slot = -1) {
  if (!holds) fail(what, record, slot);
}

// --- The file formats, as this target reads them -------------------------

constexpr std::size_t kNameSize = 21;  // lessLink 2, name 17, greaterLink 2
constexpr std::size_t kNameBytes = 17;
constexpr std::size_t kStoredBytes = 16;

std::uint8_t upper(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

std::size_t recordCount(const std::vector<std::uint8_t>& file, std::size_t size) {
  return file.size() / size;
}

bool wholeRecords(const DataFiles& files) {
  return files.names.size() % kNameSize == 0 &&
         files.individuals.size() % kIndividualRecordSize == 0 &&
         files.marriages.size() % kMarriageRecordSize == 0;
}

std::uint16_t le16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

class NameFile {
 public:
  explicit NameFile(const std::vector<std::uint8_t>& bytes)
      : bytes_(bytes), count_(bytes.size() / kNameSize) {}
  std::size_t count() const { return count_; }
  const std::uint8_t* record(std::size_t n) const { return bytes_.data() + n * kNameSize; }
  const std::uint8_t* name(std::size_t n) const { return record(n) + 2; }
  std::uint16_t less(std::size_t n) const { return le16(record(n)); }
  std::uint16_t greater(std::size_t n) const { return le16(record(n) + 19); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t count_;
};

// Keys are the 17 name bytes with a to z upper-cased, as unsigned bytes.
int compareKeys(const std::uint8_t* a, const std::uint8_t* b) {
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const std::uint8_t x = upper(a[i]);
    const std::uint8_t y = upper(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Bytes 1 to 10 of record 0: the number of records after it in decimal
// digits, then blanks.
// The header is held to the count only when it has the layout a rebuild
// writes (a blank, the count's digits, blanks, '0' at byte 11, blanks): a
// header that PAF wrote is not this program's to judge. A header that still
// holds the placeholder (2 at byte 1) of an unfinished rebuild is a fault.
bool headerAcceptable(const NameFile& names) {
  const std::uint8_t* header = names.record(0);
  if (header[1] == 2) return false;
  if (header[0] != ' ' || header[11] != '0') return true;
  for (std::size_t i = 12; i < kNameSize; ++i) {
    if (header[i] != ' ') return true;
  }
  std::string digits;
  std::size_t i = 1;
  for (; i <= 10 && header[i] >= '0' && header[i] <= '9'; ++i)
    digits += static_cast<char>(header[i]);
  for (; i <= 10; ++i) {
    if (header[i] != ' ') return true;
  }
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return true;
  return digits == std::to_string(names.count() - 1);
}

// The links from record 1 form one tree that reaches every record after the
// header exactly once, and its in-order walk meets strictly increasing keys.
bool nameTreeSound(const NameFile& names) {
  const std::size_t count = names.count();
  for (std::size_t n = 1; n < count; ++n) {
    if (names.less(n) >= count || names.greater(n) >= count) return false;
  }
  if (count < 2) return true;
  std::vector<bool> reached(count, false);
  std::vector<std::size_t> path;
  std::size_t node = 1;
  std::size_t previous = 0;
  while (node != 0 || !path.empty()) {
    for (; node != 0; node = names.less(node)) {
      if (reached[node]) return false;
      reached[node] = true;
      path.push_back(node);
    }
    node = path.back();
    path.pop_back();
    if (previous != 0 && compareKeys(names.name(previous), names.name(node)) >= 0) return false;
    previous = node;
    node = names.greater(node);
  }
  for (std::size_t n = 1; n < count; ++n) {
    if (!reached[n]) return false;
  }
  return true;
}

bool deleted(const RecordLayout& layout, const std::uint8_t* record) {
  return record[layout.deletionMark] == 'D';
}

// Every slot of an undeleted record, records 1 on, is empty or below
// `nameCount`.
bool slotsBelow(const std::vector<std::uint8_t>& file, const RecordLayout& layout,
                std::size_t nameCount) {
  const std::size_t count = recordCount(file, layout.recordSize);
  for (std::size_t n = 1; n < count; ++n) {
    const std::uint8_t* record = file.data() + n * layout.recordSize;
    if (deleted(layout, record)) continue;
    for (const SlotOffsets& slot : layout.slots) {
      const std::uint16_t pointer = le16(record + slot.low);
      if (pointer != 0 && pointer >= nameCount) return false;
    }
  }
  return true;
}

// What the file check is to say of a set of files.
bool fileCheckSound(const DataFiles& files) {
  if (!wholeRecords(files)) return false;
  const NameFile names(files.names);
  if (names.count() == 0 || !headerAcceptable(names) || !nameTreeSound(names)) return false;
  return slotsBelow(files.individuals, kIndividualLayout, names.count()) &&
         slotsBelow(files.marriages, kMarriageLayout, names.count());
}

// What a rebuild needs: whole records, and every slot that a pass reads
// names a record of NAME2.DAT. The marriage pass runs only when MARR2.DAT
// holds a record after its header.
bool passesCanRead(const DataFiles& files) {
  if (!wholeRecords(files)) return false;
  const std::size_t nameCount = recordCount(files.names, kNameSize);
  if (!slotsBelow(files.individuals, kIndividualLayout, nameCount)) return false;
  return recordCount(files.marriages, kMarriageRecordSize) < 2 ||
         slotsBelow(files.marriages, kMarriageLayout, nameCount);
}

// A name as a pass reads it: from position 17 down, a blank becomes NUL, and
// the scan goes on while the character there is 32 or less. A name that
// still has a 17th character is cut to the 16 a new record stores, and the
// same scan runs again from position 16, so it reads back as it is stored.
std::array<std::uint8_t, kNameBytes> readName(const std::uint8_t* stored) {
  std::array<std::uint8_t, kNameBytes> name;
  std::copy(stored, stored + kNameBytes, name.begin());
  const auto endBlanks = [&name](std::size_t from) {
    for (std::size_t i = from; i-- > 0;) {
      if (name[i] == ' ') name[i] = 0;
      if (name[i] > 32) break;
    }
  };
  endBlanks(kNameBytes);
  if (name[kStoredBytes] != 0) {
    name[kStoredBytes] = 0;
    endBlanks(kStoredBytes);
  }
  return name;
}

// Slot numbers (from 1) of the level-four slots, with the UsaFlags entry of
// their place, and of the slots that no edit acts on: the name slots and
// level one of every place.
bool isLevelFour(RecordKind kind, int slot) {
  if (kind == RecordKind::kMarriage) return slot == 4;
  return slot == 9 || slot == 13 || slot == 17 || slot == 21;
}
std::size_t usaFlagOf(RecordKind kind, int levelFourSlot) {
  return kind == RecordKind::kMarriage ? 0 : static_cast<std::size_t>(levelFourSlot - 9) / 4;
}
bool neverEdited(RecordKind kind, int slot) {
  if (kind == RecordKind::kMarriage) return slot == 1 || slot == 5;
  return slot <= 6 || slot == 10 || slot == 14 || slot == 18 || slot >= 22;
}

bool noEditChosen(const EditChoices& choices) { return choices == EditChoices{}; }

// --- Checks of one rebuild ------------------------------------------------

class Progress : public PassProgress {
 public:
  void individualRecord(std::uint32_t rin) override {
    require(!marriagePass_ && rin == individuals_ + 1, "individual records reported out of order");
    ++individuals_;
  }
  void marriagePassBegins() override {
    require(!marriagePass_, "marriage pass begun twice");
    marriagePass_ = true;
  }
  void marriageRecord(std::uint32_t mrin) override {
    require(marriagePass_ && mrin == marriages_ + 1, "marriage records reported out of order");
    ++marriages_;
  }

  std::uint32_t individuals_ = 0;
  std::uint32_t marriages_ = 0;
  bool marriagePass_ = false;
};

void checkNewNameFile(const std::vector<std::uint8_t>& bytes, const EditChoices& choices) {
  require(bytes.size() % kNameSize == 0, "new name file holds a partial record");
  const NameFile names(bytes);
  const std::size_t seeded = choices.usaEdit == '5' ? 3 : 2;
  require(names.count() >= seeded, "new name file lacks its seeded records");

  // The final header: a blank, the count, blanks, '0' at byte 11, blanks.
  const std::string digits = std::to_string(names.count() - 1);
  std::string header(kNameSize, ' ');
  header.replace(1, digits.size(), digits);
  header[11] = '0';
  require(std::equal(header.begin(), header.end(), names.record(0)), "new header is wrong");

  const auto holds = [&](std::size_t n, std::string_view text) {
    for (std::size_t i = 0; i < kNameBytes; ++i) {
      const std::uint8_t expected = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
      if (names.name(n)[i] != expected) return false;
    }
    return true;
  };
  require(holds(1, "NAME"), "record 1 of the new name file is not NAME");
  if (choices.usaEdit == '5') {
    require(holds(2, "USA") && names.greater(1) == 2, "record 2 is not USA below NAME");
  }
  for (std::size_t n = 1; n < names.count(); ++n) {
    require(names.name(n)[kStoredBytes] == 0, "byte 18 of a new name record is not NUL", n);
  }
  require(nameTreeSound(names), "the new name file is not a sound tree");
}

// Walks the slots of one record file in pass order, after its rebuild. The
// name each slot is to point to is found by running the edit stage on the
// slot afresh, with the record as it was: a rule reads only the slot itself
// and those above it, which the pass has not rewritten yet.
class SlotWalk {
 public:
  SlotWalk(const DataFiles& old, const RebuildResult& result, const EditChoices& choices)
      : oldFile_(old.names),
        oldNames_(old.names),
        newNames_(result.newFiles.names),
        choices_(choices),
        firstUse_(choices.usaEdit == ' '),
        nextNew_(2) {}

  void walk(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
            const RecordLayout& layout, bool passRan) {
    require(before.size() == after.size(), "a record file changed its size");
    if (!passRan) {
      require(before == after, "a record file changed without its pass");
      return;
    }
    const std::size_t size = layout.recordSize;
    std::vector<bool> slotByte(size, false);
    for (const SlotOffsets& slot : layout.slots) slotByte[slot.low] = slotByte[slot.high] = true;

    require(std::equal(before.begin(),
                       before.begin() + static_cast<std::ptrdiff_t>(std::min(size, before.size())),
                       after.begin()),
            "record 0 changed", 0);
    for (std::size_t n = 1; n < recordCount(before, size); ++n) {
      const std::uint8_t* old = before.data() + n * size;
      const std::uint8_t* now = after.data() + n * size;
      if (deleted(layout, old)) {
        require(std::equal(old, old + size, now), "a deleted record changed", n);
        continue;
      }
      for (std::size_t b = 0; b < size; ++b) {
        require(slotByte[b] || old[b] == now[b], "a byte outside the slots changed", n);
      }
      const std::span<const std::uint8_t> record(old, size);
      UsaFlags flags;
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const std::uint16_t pointer = le16(old + layout.slots[i].low);
        if (pointer == 0) continue;
        edited_[i] = oldFile_.readNameText(pointer);
        const SlotContext context{layout.kind, static_cast<int>(i + 1), record, oldFile_, choices_};
        runEditStage(context, edited_[i], flags);
      }
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const int slot = static_cast<int>(i + 1);
        const bool usaFlag =
            isLevelFour(layout.kind, slot) && flags.flags[usaFlagOf(layout.kind, slot)] == 'Y';
        checkSlot(layout.kind, slot, le16(old + layout.slots[i].low),
                  le16(now + layout.slots[i].low), n, edited_[i], usaFlag);
      }
    }
  }

  // Without the USA edits every new record after the seeded one is used.
  void finish() const {
    if (firstUse_) require(nextNew_ == newNames_.count(), "a new name record is used by no slot");
  }

 private:
  // `edited` is the old name after the edit stage; `usaFlag` whether the USA
  // rules marked the place of this level-four slot.
  void checkSlot(RecordKind kind, int slot, std::uint16_t old, std::uint16_t now,
                 std::size_t record, const NameText& edited, bool usaFlag) {
    const long at = static_cast<long>(record);
    const char usa = choices_.usaEdit;
    if (old == 0) {
      require(now == (usaFlag && usa == '5' ? 2 : 0), "an empty slot got a name", at, slot);
      return;
    }
    if (usaFlag && usa == '6') {
      require(now == 0, "a level four holding USA kept its name", at, slot);
      return;
    }
    // '5' puts USA into a marked level four; one that holds a name may keep it.
    if (usaFlag && usa == '5' && now == 2) return;
    require(now != 0, "a slot lost its name", at, slot);
    require(now < newNames_.count(), "a slot points outside the new name file", at, slot);

    const auto storedAs = [&](std::size_t i) -> std::uint8_t {
      return i < edited.size() ? static_cast<std::uint8_t>(edited[i]) : 0;
    };
    for (std::size_t i = 0; i < kStoredBytes; ++i) {
      require(upper(storedAs(i)) == upper(newNames_.name(now)[i]),
              "a slot does not point to the record of its edited name", at, slot);
    }
    if (noEditChosen(choices_) || neverEdited(kind, slot)) {
      const auto name = readName(oldNames_.name(old));
      for (std::size_t i = 0; i < kStoredBytes; ++i) {
        require(upper(name[i]) == upper(newNames_.name(now)[i]),
                "a slot that no edit acts on points to another name", at, slot);
      }
    }
    if (!firstUse_ || now < nextNew_ || now == 1) return;
    require(now == nextNew_, "new name records are not numbered in the order of first use", at,
            slot);
    ++nextNew_;
    for (std::size_t i = 0; i < kStoredBytes; ++i) {
      require(storedAs(i) == newNames_.name(now)[i],
              "a new name record does not keep the spelling of its first use", at, slot);
    }
  }

  const OldNameFile oldFile_;
  NameFile oldNames_;
  NameFile newNames_;
  const EditChoices& choices_;
  const bool firstUse_;
  std::size_t nextNew_;
  std::array<NameText, kIndividualSlots.size()> edited_;
};

void checkRebuild(const RebuildInput& input, const RebuildResult& result,
                  const Progress& progress) {
  const DataFiles& old = input.files;
  const DataFiles& now = result.newFiles;
  const bool marriagePass = recordCount(old.marriages, kMarriageRecordSize) >= 2;
  require(result.marriagePassRan == marriagePass, "the marriage pass ran when it should not");
  require(result.oldNameCount == recordCount(old.names, kNameSize), "old name count is wrong");
  require(result.newNameCount == recordCount(now.names, kNameSize), "new name count is wrong");
  const std::size_t individuals = recordCount(old.individuals, kIndividualRecordSize);
  const std::size_t marriages = recordCount(old.marriages, kMarriageRecordSize);
  require(progress.individuals_ == (individuals == 0 ? 0 : individuals - 1),
          "not every individual record was reported");
  require(progress.marriagePass_ == marriagePass &&
              progress.marriages_ == (marriagePass ? marriages - 1 : 0),
          "not every marriage record was reported");

  checkNewNameFile(now.names, input.choices);
  SlotWalk walk(old, result, input.choices);
  walk.walk(old.individuals, now.individuals, kIndividualLayout, true);
  walk.walk(old.marriages, now.marriages, kMarriageLayout, marriagePass);
  walk.finish();

  require(fileCheckSound(now), "the rebuilt files fail the independent check");
  std::ostringstream report;
  require(checkDataFileContents(now, CheckedFileNames{}, report) == kCheckSound,
          "the file check finds faults in the rebuilt files");
}

}  // namespace

}  // namespace treskavine::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace treskavine;
  using namespace treskavine::fuzz;
  const RebuildInput input = decodeRebuildInput(std::span<const std::uint8_t>(data, size));

  // The file check of the input, which may be anything.
  {
    std::ostringstream report;
    const int verdict = checkDataFileContents(input.files, CheckedFileNames{}, report);
    require(verdict == (fileCheckSound(input.files) ? kCheckSound : kCheckFaultsFound),
            "the file check and the independent check disagree on the input");
  }

  const bool readable = passesCanRead(input.files);
  try {
    checkDataFiles(input.files);
  } catch (const IoError& error) {
    require(error.number == kErrorReadPastEnd, "checkDataFiles refused with another error");
    require(!readable, "checkDataFiles refused files that the passes can read");
    return 0;
  }
  require(readable, "checkDataFiles accepted files that the passes cannot read");

  Progress progress;
  RebuildResult result;
  try {
    result = rebuildDataFiles(input.files, input.choices, progress);
  } catch (const NameFileFull&) {
    return 0;  // a clean refusal; nothing was written
  }
  checkRebuild(input, result, progress);
  return 0;
}
