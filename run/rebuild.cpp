#include "run/rebuild.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "failure/error_locations.h"
#include "paf/name_tree.h"
#include "places/place_country.h"
#include "places/place_memo.h"
#include "places/usa_level_four.h"
#include "run/name_uses.h"
#include "text/text.h"

namespace treskavine {

namespace {

std::size_t recordsIn(const std::vector<std::uint8_t>& bytes, std::size_t recordSize) {
  return bytes.size() / recordSize;
}

void requireWholeRecords(const std::vector<std::uint8_t>& bytes, std::size_t recordSize,
                         const char* fileName, ErrorLocation location) {
  if (const std::uint64_t partial = partialRecordBytes(bytes.size(), recordSize); partial != 0) {
    throw IoError{kErrorReadPastEnd, location, partialRecordDetail(fileName, partial)};
  }
}

void checkPointers(const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                   const char* fileName, std::size_t nameCount, ErrorLocation location) {
  // A name file of 65536 records or more has a record for every pointer.
  if (nameCount > kMaxNamePointer) return;
  const std::size_t count = recordsIn(bytes, layout.recordSize);
  const std::span<const std::uint8_t> all(bytes);
  for (std::size_t n = 1; n < count; ++n) {
    const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
    if (isDeleted(layout, record)) continue;
    for (const SlotOffsets& offsets : layout.slots) {
      const NamePointer pointer = decodeNamePointer(record[offsets.low], record[offsets.high]);
      if (pointer != 0 && pointer >= nameCount) {
        throw IoError{kErrorReadPastEnd, location,
                      std::string(fileName) + " record " + std::to_string(n) +
                          " points past the end of NAME2.DAT."};
      }
    }
  }
}

// Rewrites the name slots of the records, a record file at a time (the
// individual pass, then the marriage pass): every pointer to the old name
// file becomes one to the new, through the edit stage where a rule takes up
// the slot; the change log notes where every old name went.
class SlotRewriter {
 public:
  SlotRewriter(const OldNameFile& oldNames, const EditChoices& choices, NameTree& tree,
               ChangeLog& log)
      : oldNames_(oldNames),
        choices_(choices),
        tree_(tree),
        log_(log),
        uses_(oldNames.recordCount()),
        memo_(std::in_place, oldNames, choices) {
    log_.seededNames = tree.recordCount() - 1;
  }

  // One pass: every record of `bytes`, rewritten in place.
  template <typename Report>
  void rewriteRecords(std::vector<std::uint8_t>& bytes, const RecordLayout& layout, Report report) {
    const std::size_t count = recordsIn(bytes, layout.recordSize);
    const bool individuals = layout.kind == RecordKind::kIndividual;
    UsaFlags flags;
    const std::size_t ahead =
        std::max<std::size_t>(1, kIndividualSlots.size() / layout.slots.size());
    for (std::size_t n = 1; n < count; ++n) {
      report(static_cast<std::uint32_t>(n));
      const std::span<std::uint8_t> record(bytes.data() + n * layout.recordSize, layout.recordSize);
      if (isDeleted(layout, record)) {
        ++(individuals ? log_.individualsDeleted : log_.marriagesDeleted);
        continue;
      }
      ++(individuals ? log_.individualsProcessed : log_.marriagesProcessed);
      record_ = static_cast<std::uint32_t>(n) | (individuals ? 0 : kMarriageRecordBit);
      // The names of a record are met in no order: the tallies of those some
      // twenty slots on are fetched while this record is done.
      if (n + ahead < count) {
        const std::uint8_t* next = record.data() + ahead * layout.recordSize;
        for (const SlotOffsets& offsets : layout.slots) {
          const NamePointer upcoming = decodeNamePointer(next[offsets.low], next[offsets.high]);
          uses_.prefetch(upcoming);
          oldNames_.prefetch(upcoming);
        }
      }
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const SlotOffsets offsets = layout.slots[i];
        const NamePointer old = decodeNamePointer(record[offsets.low], record[offsets.high]);
        if (old == 0) continue;
        const int slot = static_cast<int>(i + 1);
        const SlotRules& rules = memo_->rulesOf(layout.kind, slot);
        const NamePointer renumbered =
            rules.any() ? editedPointer(layout.kind, slot, rules, record, old, flags)
                        : pointerOf(old);
        storeSlotPointer(record, renumbered, offsets);
      }
      if (choices_.usaEdit == ' ') continue;
      const LevelFours before = levelFoursOf(layout.kind, record);
      applyUsaFlags(layout.kind, record, choices_, flags);
      resetUsaFlags(layout.kind, flags);
      countUsaChanges(layout.kind, before, levelFoursOf(layout.kind, record));
    }
  }

  // After both passes: the names of every old record, the names that no
  // record used joined to a record the run put in itself when they are its
  // name, and the spellings of the new records.
  void finish() {
    // What only the passes need goes first, so that the change log is built
    // in the room it leaves.
    memo_.reset();
    outcomes_ = {};
    // The tallies go once they are in the change log, before the new names
    // are put in.
    moveOldNames(std::move(uses_));
    log_.newNames.resize(1);
    log_.newNames.reserve(tree_.recordCount());
    for (std::size_t r = 1; r < tree_.recordCount(); ++r) {
      log_.newNames.emplace_back(tree_.storedName(static_cast<NamePointer>(r)));
    }
  }

 private:
  // The names of every old record into the change log, with what `uses`
  // gathered of them.
  void moveOldNames(NameUses uses) {
    OldNameMap& names = log_.oldNames;
    // The forms of the passes, and one old name joining each record put in
    // itself, as it mostly is ("NAME" and "USA" unused).
    names.reserve(oldNames_.recordCount(), uses.formCount() + log_.seededNames);
    auto order = static_cast<std::uint32_t>(uses.formCount());
    std::vector<NameTree::Key> seededKeys;
    for (NamePointer seeded = 1; seeded <= log_.seededNames; ++seeded) {
      seededKeys.push_back(NameTree::keyOf(NameText(tree_.storedName(seeded))));
    }
    for (std::size_t p = 1; p < oldNames_.recordCount(); ++p) {
      if (p > kMaxNamePointer) {
        names.add(oldNames_.fullNameText(p));
        continue;
      }
      const auto old = static_cast<NamePointer>(p);
      const std::string_view read(oldNames_.storedName(old).data(), kStoredNameLength);
      if (oldNames_.isCutShort(old)) {
        names.add(oldNames_.fullNameText(p), read);
      } else {
        names.add(read);
      }
      uses.moveInto(old, names);
      if (names.formCount(p) != 0 || names.emptied(p) != 0) continue;
      const NameTree::Key key = NameTree::keyOf(oldNames_.storedName(old));
      for (NamePointer seeded = 1; seeded <= log_.seededNames; ++seeded) {
        if (key == seededKeys[seeded - 1]) names.addForm(seeded, read, order++, {});
      }
    }
  }

  using LevelFours = std::array<NamePointer, 4>;
  static constexpr std::uint32_t kNoForm = ~0u;

  // The level-four pointers of the birth, christening, death and burial
  // place, or of the marriage place alone.
  static LevelFours levelFoursOf(RecordKind kind, std::span<const std::uint8_t> record) {
    LevelFours pointers{};
    for (const RecordPlace& place : kRecordPlaces) {
      if (place.kind != kind) continue;
      pointers[static_cast<std::size_t>(place.indexInRecord)] =
          readSlot(kind, slotOfLevel(place, kPlaceLevels), record).pointer;
    }
    return pointers;
  }

  void countUsaChanges(RecordKind kind, const LevelFours& before, const LevelFours& after) {
    for (const RecordPlace& place : kRecordPlaces) {
      if (place.kind != kind) continue;
      const auto i = static_cast<std::size_t>(place.indexInRecord);
      if (before[i] == after[i]) continue;
      ++(after[i] == 0 ? log_.usaEmptied : log_.usaSet)[static_cast<std::size_t>(place.event)];
    }
  }

  // A name carried over unchanged gets the same record wherever it stands,
  // so the lookup is made once per old record number.
  NamePointer pointerOf(NamePointer old) {
    NamePointer known = uses_.unchangedPointer(old);
    if (known == 0) {
      known = tree_.findOrInsertStoredName(oldNames_.storedName(old), oldNames_.storedKey(old));
      uses_.carriedOverTo(old, known);
    }
    uses_.countUnchanged(old, record_);
    return known;
  }

  // What the edits made of one slot, kept by the memo's number for its old
  // name, rules and facts: a slot met again with the same three costs one
  // lookup.
  struct EditOutcome {
    NamePointer pointer;     // 0 for a level four that the USA removal empties
    bool marksPlace;         // the USA rules mark the slot's place
    RecordRefs* countyEdit;  // the change log's entries the slot counts in
    RecordRefs* stateEdit;
    bool unchanged;      // carried over as stored: pointerOf counts the use
    std::uint32_t form;  // else the number of the old name's form it counts in
  };

  // REQUIRES: rules == memo_->rulesOf(kind, slot), and some rule takes the slot up.
  NamePointer editedPointer(RecordKind kind, int slot, const SlotRules& rules,
                            std::span<const std::uint8_t> record, NamePointer old,
                            UsaFlags& flags) {
    const PlaceFacts facts = memo_->factsOf(kind, slot, record, rules);
    const PlaceMemo::Entry entry = memo_->find(old, rules, facts);
    if (entry.isNew) outcomes_.push_back(editOutcomeOf(old, rules, facts));
    const EditOutcome& outcome = outcomes_[entry.number];
    if (outcome.marksPlace) flags.flags[memo_->usaFlagOf(kind, slot)] = 'Y';
    if (emptiesLevelFour(rules, outcome)) {
      ++log_.usaEmptied[usaPlaceOf(kind, slot)];
      uses_.countEmptied(old, record_);
      return 0;
    }
    if (outcome.unchanged) return pointerOf(old);
    if (outcome.countyEdit != nullptr) outcome.countyEdit->add(record_);
    if (outcome.stateEdit != nullptr) outcome.stateEdit->add(record_);
    uses_.countForm(old, outcome.form, record_);
    return outcome.pointer;
  }

  // The edit of the old name `old` under `rules` with `facts`, and where its
  // result goes.
  EditOutcome editOutcomeOf(NamePointer old, const SlotRules& rules, const PlaceFacts& facts) {
    const NameText& stored = oldNames_.readNameText(old);
    const SlotEdit edit = editSlot(stored, rules, facts);
    const NameText& working = edit.name;
    const NameText& afterCounty = edit.afterCounty;
    EditOutcome outcome{0, edit.marksPlace, nullptr, nullptr, false, kNoForm};
    // A level four that the USA removal empties keeps no name: its USA is
    // not added to the new name file.
    if (emptiesLevelFour(rules, outcome)) return outcome;
    if (working == stored) {
      outcome.unchanged = true;
      return outcome;
    }
    outcome.pointer = tree_.findOrInsertName(working);
    outcome.form = uses_.editedForm(old, outcome.pointer, working);
    // The spelling the file keeps, when the record was made for another.
    const std::string after = visibleStoredName(working);
    const std::string keptSpelling = visibleName(tree_.storedName(outcome.pointer));
    const std::string kept = keptSpelling == after ? std::string() : keptSpelling;
    const bool stateChanged = working != afterCounty;
    if (afterCounty != stored) {
      outcome.countyEdit = &logEntry(EditKind::kCountyTerm, stored, afterCounty,
                                     stateChanged ? std::string() : kept);
    }
    if (stateChanged) {
      outcome.stateEdit =
          &logEntry(stateEditOf(choices_) == StateEdit::kCodesToNames ? EditKind::kPostalCode
                                                                      : EditKind::kStateName,
                    afterCounty, working, kept);
    }
    return outcome;
  }

  // Removing USA, the rules mark only the place of the level four in hand.
  static bool emptiesLevelFour(const SlotRules& rules, const EditOutcome& outcome) {
    return rules.usa == UsaStep::kMarkUsa && outcome.marksPlace;
  }

  static std::size_t usaPlaceOf(RecordKind kind, int slot) {
    return static_cast<std::size_t>(placeOfSlot(kind, slot).place->event);
  }

  // The change log's entry for one edit; std::map keeps it in place.
  RecordRefs& logEntry(EditKind kind, const NameText& before, const NameText& after,
                       std::string kept) {
    return log_
        .edits[NameEdit{kind, visibleName(before), visibleStoredName(after), std::move(kept)}];
  }

  const OldNameFile& oldNames_;
  const EditChoices& choices_;
  NameTree& tree_;
  ChangeLog& log_;
  NameUses uses_;
  std::optional<PlaceMemo> memo_;      // for the passes
  std::vector<EditOutcome> outcomes_;  // by the memo's number
  std::uint32_t record_ = 0;           // the record in hand, as RecordRefs count it
};

}  // namespace

void checkDataFiles(const DataFiles& files) {
  requireWholeRecords(files.names, kNameRecordSize, "NAME2.DAT", kLocationCheckNames);
  requireWholeRecords(files.individuals, kIndividualRecordSize, "INDIV2.DAT",
                      kLocationCheckIndividuals);
  requireWholeRecords(files.marriages, kMarriageRecordSize, "MARR2.DAT", kLocationCheckMarriages);
  const std::size_t nameCount = recordsIn(files.names, kNameRecordSize);
  checkPointers(files.individuals, kIndividualLayout, "INDIV2.DAT", nameCount,
                kLocationCheckIndividualSlots);
  if (marriagePassRuns(files)) {
    checkPointers(files.marriages, kMarriageLayout, "MARR2.DAT", nameCount,
                  kLocationCheckMarriageSlots);
  }
}

bool marriagePassRuns(const DataFiles& files) {
  return recordsIn(files.marriages, kMarriageRecordSize) >= 2;
}

RebuildResult rebuildDataFiles(DataFiles files, const EditChoices& choices,
                               PassProgress& progress) {
  RebuildResult result;
  result.marriagePassRan = marriagePassRuns(files);
  const OldNameFile oldNames(std::move(files.names));
  NameTree tree(seedsUsa(choices));
  SlotRewriter rewriter(oldNames, choices, tree, result.changes);

  result.newFiles.individuals = std::move(files.individuals);
  rewriter.rewriteRecords(result.newFiles.individuals, kIndividualLayout,
                          [&](std::uint32_t rin) { progress.individualRecord(rin); });

  result.newFiles.marriages = std::move(files.marriages);
  if (result.marriagePassRan) {
    progress.marriagePassBegins();
    rewriter.rewriteRecords(result.newFiles.marriages, kMarriageLayout,
                            [&](std::uint32_t mrin) { progress.marriageRecord(mrin); });
  }

  tree.finish();
  result.oldNameCount = oldNames.recordCount();
  result.newNameCount = tree.recordCount();
  rewriter.finish();
  result.newFiles.names = tree.takeBytes();
  return result;
}

}  // namespace treskavine
