#include "run/rebuild.h"

#include "paf/name_tree.h"
#include "places/edit_stage.h"
#include "places/usa_level_four.h"
#include "run/error_locations.h"

namespace treskavine {

namespace {

std::size_t recordsIn(const std::vector<std::uint8_t>& bytes, std::size_t recordSize) {
  return bytes.size() / recordSize;
}

void requireWholeRecords(const std::vector<std::uint8_t>& bytes, std::size_t recordSize,
                         ErrorLocation location) {
  if (bytes.size() % recordSize != 0) throw IoError{kErrorReadPastEnd, location};
}

void checkPointers(const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                   std::size_t nameCount, ErrorLocation location) {
  const std::size_t count = recordsIn(bytes, layout.recordSize);
  const std::span<const std::uint8_t> all(bytes);
  for (std::size_t n = 1; n < count; ++n) {
    const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
    if (isDeleted(layout, record)) continue;
    for (const SlotOffsets& offsets : layout.slots) {
      if (decodeNamePointer(record[offsets.low], record[offsets.high]) >= nameCount) {
        throw IoError{kErrorReadPastEnd, location};
      }
    }
  }
}

// One pass over a record file, rewriting its records in place.
class Pass {
 public:
  Pass(const OldNameFile& oldNames, const EditChoices& choices, NameTree& tree)
      : oldNames_(oldNames),
        choices_(choices),
        tree_(tree),
        edits_(anyEditChosen(choices)),
        newPointerOf_(oldNames.recordCount(), 0) {}

  template <typename Report>
  void run(std::vector<std::uint8_t>& bytes, const RecordLayout& layout, Report report) {
    const std::size_t count = recordsIn(bytes, layout.recordSize);
    UsaFlags flags;
    for (std::size_t n = 1; n < count; ++n) {
      report(static_cast<std::uint32_t>(n));
      const std::span<std::uint8_t> record(bytes.data() + n * layout.recordSize,
                                           layout.recordSize);
      if (isDeleted(layout, record)) continue;
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const SlotOffsets offsets = layout.slots[i];
        const NamePointer old = decodeNamePointer(record[offsets.low], record[offsets.high]);
        if (old == 0) continue;
        const NamePointer renumbered =
            edits_ ? editedPointer(layout.kind, static_cast<int>(i + 1), record, old, flags)
                   : pointerOf(old);
        storeSlotPointer(record, renumbered, offsets);
      }
      applyUsaFlags(layout.kind, record, choices_, flags);
      resetUsaFlags(layout.kind, flags);
    }
  }

 private:
  // A name carried over unchanged gets the same record wherever it stands,
  // so the lookup is made once per old record number.
  NamePointer pointerOf(NamePointer old) {
    std::uint32_t& known = newPointerOf_[old];
    if (known == 0) known = tree_.findOrInsertName(oldNames_.readNameText(old));
    return static_cast<NamePointer>(known);
  }

  NamePointer editedPointer(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                            NamePointer old, UsaFlags& flags) {
    const NameText& stored = oldNames_.readNameText(old);
    working_ = stored;
    runEditStage(SlotContext{kind, slot, record, oldNames_, choices_}, working_, flags);
    return working_ == stored ? pointerOf(old) : tree_.findOrInsertName(working_);
  }

  const OldNameFile& oldNames_;
  const EditChoices& choices_;
  NameTree& tree_;
  const bool edits_;
  std::vector<std::uint32_t> newPointerOf_;
  NameText working_;
};

}  // namespace

void checkDataFiles(const DataFiles& files) {
  requireWholeRecords(files.names, kNameRecordSize, kLocationCheckNames);
  requireWholeRecords(files.individuals, kIndividualRecordSize, kLocationCheckIndividuals);
  requireWholeRecords(files.marriages, kMarriageRecordSize, kLocationCheckMarriages);
  const std::size_t nameCount = recordsIn(files.names, kNameRecordSize);
  checkPointers(files.individuals, kIndividualLayout, nameCount, kLocationCheckIndividualSlots);
  if (marriagePassRuns(files)) {
    checkPointers(files.marriages, kMarriageLayout, nameCount, kLocationCheckMarriageSlots);
  }
}

bool marriagePassRuns(const DataFiles& files) {
  return recordsIn(files.marriages, kMarriageRecordSize) >= 2;
}

RebuildResult rebuildDataFiles(const DataFiles& files, const EditChoices& choices,
                               PassProgress& progress) {
  const OldNameFile oldNames(files.names);
  NameTree tree(choices.usaEdit);
  Pass pass(oldNames, choices, tree);

  RebuildResult result;
  result.newFiles.individuals = files.individuals;
  pass.run(result.newFiles.individuals, kIndividualLayout,
           [&](std::uint32_t rin) { progress.individualRecord(rin); });

  result.newFiles.marriages = files.marriages;
  result.marriagePassRan = marriagePassRuns(files);
  if (result.marriagePassRan) {
    progress.marriagePassBegins();
    pass.run(result.newFiles.marriages, kMarriageLayout,
             [&](std::uint32_t mrin) { progress.marriageRecord(mrin); });
  }

  tree.writeNameFileHeader();
  result.oldNameCount = oldNames.recordCount();
  result.newNameCount = tree.recordCount();
  result.newFiles.names = tree.takeBytes();
  return result;
}

}  // namespace treskavine
