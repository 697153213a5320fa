#include "run/rebuild.h"

#include <algorithm>
#include <cassert>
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
      // The names of a record are met in no order: the tallies and the
      // stored characters of those some twenty slots on are fetched while
      // this record is done.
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

  // After both passes, before the tree is finished: what only the passes
  // need goes, so that the tree's links and the change log are made in the
  // room it leaves.
  void endPasses() {
    memo_.reset();
    // (Assigning {} would keep the room: it is the assignment of an empty
    // list.)
    edited_ = std::vector<EditedName>();
  }

  // After endPasses: the names of every old record (`texts`, which the old
  // name file handed over), the names that no record used joined to a
  // record the run put in itself when they are its name.
  void finish(OldNameTexts texts) {
    moveEditsIntoLog();
    // The tallies become the change log's map of old names.
    moveOldNames(std::move(texts), std::move(uses_));
  }

 private:
  // The names of every old record into the change log, with what `uses`
  // gathered of them.
  void moveOldNames(OldNameTexts texts, NameUses uses) {
    OldNameMap& names = log_.oldNames;
    names = OldNameMap(std::move(texts));
    std::move(uses).moveInto(names);
    std::vector<NameTree::Key> seededKeys;
    for (NamePointer seeded = 1; seeded <= log_.seededNames; ++seeded) {
      seededKeys.push_back(NameTree::keyOf(NameText(tree_.storedName(seeded))));
    }
    const std::size_t reached =
        std::min<std::size_t>(names.size(), std::size_t{kMaxNamePointer} + 1);
    for (std::size_t p = 1; p < reached; ++p) {
      if (names.formCount(p) != 0 || names.emptied(p) != 0) continue;
      StoredName stored{};
      const std::string_view read = names.read(p);
      std::copy(read.begin(), read.end(), stored.begin());
      const NameTree::Key key = NameTree::keyOf(stored);
      for (NamePointer seeded = 1; seeded <= log_.seededNames; ++seeded) {
        if (key == seededKeys[seeded - 1]) names.joinForm(p, seeded);
      }
    }
  }

  using LevelFours = std::array<NamePointer, 4>;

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

  // What the edits made of one slot, kept in the memo's cell for its old
  // name, rules and facts, so that a slot met again with the same three
  // costs one lookup: whether the USA rules mark the slot's place, and
  // whether the name is carried over as stored (pointerOf counts the use),
  // left out because the USA removal empties its level four, or edited,
  // with the number of what the edit made of it in edited_.
  class EditOutcome {
   public:
    enum class Kind : std::uint32_t { kUnchanged = 1, kEmptied = 2, kEdited = 3 };
    // Room for the number of an edited outcome: the memo has fewer cells.
    static constexpr std::uint32_t kMaxNumber = (1u << 29) - 1;

    explicit EditOutcome(PlaceMemo::Cell cell) : cell_(cell) {}
    EditOutcome(Kind kind, bool marksPlace, std::uint32_t number = 0)
        : cell_(number << 3 | (marksPlace ? 4u : 0u) | static_cast<std::uint32_t>(kind)) {}

    Kind kind() const { return static_cast<Kind>(cell_ & 3); }
    bool marksPlace() const { return (cell_ & 4) != 0; }
    std::uint32_t number() const { return cell_ >> 3; }
    PlaceMemo::Cell cell() const { return cell_; }

   private:
    PlaceMemo::Cell cell_;  // never kNotWorkedOut: the kind is not 0
  };

  // An old name as the edits made it: the new record it goes to, the old
  // name's form it counts in, and the numbers of the change log's edits it
  // counts in (kNoEdit for none).
  static constexpr std::uint32_t kNoEdit = ~0u;
  struct EditedName {
    NamePointer pointer;
    std::uint32_t form;
    std::uint32_t countyEdit;
    std::uint32_t stateEdit;
  };

  // REQUIRES: rules == memo_->rulesOf(kind, slot), and some rule takes the slot up.
  NamePointer editedPointer(RecordKind kind, int slot, const SlotRules& rules,
                            std::span<const std::uint8_t> record, NamePointer old,
                            UsaFlags& flags) {
    memo_->prefetchNext(kind, slot, record);
    const PlaceFacts facts = memo_->factsOf(kind, slot, record);
    PlaceMemo::Cell& cell = memo_->find(old, rules, facts);
    if (cell == PlaceMemo::kNotWorkedOut) [[unlikely]] {
      cell = editOutcomeOf(old, rules, facts).cell();
    }
    const EditOutcome outcome(cell);
    if (outcome.marksPlace()) flags.flags[memo_->usaFlagOf(kind, slot)] = 'Y';
    switch (outcome.kind()) {
      case EditOutcome::Kind::kUnchanged:
        return pointerOf(old);
      case EditOutcome::Kind::kEmptied:
        ++log_.usaEmptied[usaPlaceOf(kind, slot)];
        uses_.countEmptied(old, record_);
        return 0;
      case EditOutcome::Kind::kEdited:
        break;
    }
    const EditedName& edited = edited_[outcome.number()];
    if (edited.countyEdit != kNoEdit) editRecords_[edited.countyEdit].add(record_);
    if (edited.stateEdit != kNoEdit) editRecords_[edited.stateEdit].add(record_);
    uses_.countForm(old, edited.form, record_);
    return edited.pointer;
  }

  // The edit of the old name `old` under `rules` with `facts`, and where its
  // result goes.
  EditOutcome editOutcomeOf(NamePointer old, const SlotRules& rules, const PlaceFacts& facts) {
    const NameText& stored = oldNames_.readNameText(old);
    const bool storedIsState = rules.usa == UsaStep::kMarkState && memo_->isStateAsStored(old);
    const SlotEdit edit = editSlot(stored, storedIsState, rules, facts);
    const NameText& working = edit.name;
    const NameText& afterCounty = edit.afterCounty;
    // A level four that the USA removal empties keeps no name: its USA is
    // not added to the new name file.
    if (emptiesLevelFour(rules, edit.marksPlace)) {
      return EditOutcome(EditOutcome::Kind::kEmptied, edit.marksPlace);
    }
    if (working == stored) return EditOutcome(EditOutcome::Kind::kUnchanged, edit.marksPlace);
    EditedName edited{tree_.findOrInsertName(working), 0, kNoEdit, kNoEdit};
    edited.form = uses_.editedForm(old, edited.pointer, working);
    // The spelling the file keeps, when the record was made for another.
    const std::string after = visibleStoredName(working);
    const std::string keptSpelling = visibleName(tree_.storedName(edited.pointer));
    const std::string kept = keptSpelling == after ? std::string() : keptSpelling;
    const bool stateChanged = working != afterCounty;
    if (afterCounty != stored) {
      edited.countyEdit =
          logEntry(EditKind::kCountyTerm, stored, afterCounty, stateChanged ? std::string() : kept);
    }
    if (stateChanged) {
      edited.stateEdit =
          logEntry(stateEditOf(choices_) == StateEdit::kCodesToNames ? EditKind::kPostalCode
                                                                     : EditKind::kStateName,
                   afterCounty, working, kept);
    }
    const auto number = static_cast<std::uint32_t>(edited_.size());
    assert(number <= EditOutcome::kMaxNumber);
    edited_.push_back(edited);
    return EditOutcome(EditOutcome::Kind::kEdited, edit.marksPlace, number);
  }

  // Removing USA, the rules mark only the place of the level four in hand.
  static bool emptiesLevelFour(const SlotRules& rules, bool marksPlace) {
    return rules.usa == UsaStep::kMarkUsa && marksPlace;
  }

  static std::size_t usaPlaceOf(RecordKind kind, int slot) {
    return static_cast<std::size_t>(placeOfSlot(kind, slot).place->event);
  }

  // The number of the change log's entry for one edit, made when first met.
  std::uint32_t logEntry(EditKind kind, const NameText& before, const NameText& after,
                         std::string kept) {
    const auto [entry, isNew] = editNumbers_.try_emplace(
        NameEdit{kind, visibleName(before), visibleStoredName(after), std::move(kept)},
        static_cast<std::uint32_t>(editRecords_.size()));
    if (isNew) editRecords_.emplace_back();
    return entry->second;
  }

  // The edits met in the passes into the change log, each with its records.
  void moveEditsIntoLog() {
    while (!editNumbers_.empty()) {
      auto entry = editNumbers_.extract(editNumbers_.begin());
      log_.edits.emplace_hint(log_.edits.end(), std::move(entry.key()),
                              editRecords_[entry.mapped()]);
    }
    editRecords_ = std::vector<RecordRefs>();
  }

  const OldNameFile& oldNames_;
  const EditChoices& choices_;
  NameTree& tree_;
  ChangeLog& log_;
  NameUses uses_;
  std::optional<PlaceMemo> memo_;   // for the passes
  std::vector<EditedName> edited_;  // by EditOutcome::number
  // The change log's edits while the passes run: the number of each, given
  // in the order first met, and by number the records where it changed a
  // name, 32 bytes each side by side, so that a slot counts in one of them
  // without a lookup by the edit's texts.
  std::map<NameEdit, std::uint32_t> editNumbers_;
  std::vector<RecordRefs> editRecords_;
  std::uint32_t record_ = 0;  // the record in hand, as RecordRefs count it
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

RebuildResult& RebuildResult::operator=(RebuildResult&& other) noexcept {
  if (this == &other) return *this;
  // The new name file's buffer moves with its vector: the names are viewed
  // in this result's own.
  newFiles = std::move(other.newFiles);
  oldNameCount = other.oldNameCount;
  newNameCount = other.newNameCount;
  marriagePassRan = other.marriagePassRan;
  changes = std::move(other.changes);
  changes.newNames = NewNameList(newFiles.names);
  other.changes.newNames = NewNameList();
  return *this;
}

RebuildResult& RebuildResult::operator=(const RebuildResult& other) {
  if (this == &other) return *this;
  newFiles = other.newFiles;
  oldNameCount = other.oldNameCount;
  newNameCount = other.newNameCount;
  marriagePassRan = other.marriagePassRan;
  changes = other.changes;
  changes.newNames = NewNameList(newFiles.names);
  return *this;
}

bool marriagePassRuns(const DataFiles& files) {
  return recordsIn(files.marriages, kMarriageRecordSize) >= 2;
}

RebuildResult rebuildDataFiles(DataFiles files, const EditChoices& choices,
                               PassProgress& progress) {
  RebuildResult result;
  result.marriagePassRan = marriagePassRuns(files);
  OldNameFile oldNames(std::move(files.names));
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

  rewriter.endPasses();
  tree.finish();
  result.oldNameCount = oldNames.recordCount();
  result.newNameCount = tree.recordCount();
  rewriter.finish(std::move(oldNames).takeTexts());
  result.newFiles.names = tree.takeBytes();
  result.changes.newNames = NewNameList(result.newFiles.names);
  return result;
}

}  // namespace treskavine
