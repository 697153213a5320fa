#include "run/rebuild.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "failure/error_locations.h"
#include "paf/name_tree.h"
#include "places/edit_stage.h"
#include "places/place_country.h"
#include "places/place_memo.h"
#include "places/usa_level_four.h"
#include "text/text.h"

namespace treskavine {

namespace {

std::size_t recordsIn(const std::vector<std::uint8_t>& bytes, std::size_t recordSize) {
  return bytes.size() / recordSize;
}

void requireWholeRecords(const std::vector<std::uint8_t>& bytes, std::size_t recordSize,
                         const char* fileName, ErrorLocation location) {
  if (const std::size_t partial = bytes.size() % recordSize; partial != 0) {
    throw IoError{kErrorReadPastEnd, location, partialRecordDetail(fileName, partial)};
  }
}

void checkPointers(const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                   const char* fileName, std::size_t nameCount, ErrorLocation location) {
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

// A name without its trailing NULs, as the change report shows it.
std::string visibleName(std::string_view name) {
  const std::size_t end = name.find_last_not_of('\0');
  return std::string(name.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// The 16 characters of a name as a new record stores them.
std::string storedForm(const NameText& name) {
  const StoredName stored = storedNameOf(name);
  return std::string(stored.begin(), stored.end());
}

// One pass over a record file, rewriting its records in place.
class Pass {
 public:
  Pass(const OldNameFile& oldNames, const EditChoices& choices, NameTree& tree, ChangeLog& log)
      : oldNames_(oldNames),
        choices_(choices),
        tree_(tree),
        log_(log),
        newPointerOf_(oldNames.recordCount(), 0),
        used_(oldNames.recordCount(), false),
        memo_(oldNames) {
    for (const RecordLayout* layout : {&kIndividualLayout, &kMarriageLayout}) {
      for (std::size_t i = 0; i < layout->slots.size(); ++i) {
        covered_[layout->kind == RecordKind::kMarriage][i] =
            editStageCovers(layout->kind, static_cast<int>(i + 1), choices);
      }
    }
  }

  template <typename Report>
  void run(std::vector<std::uint8_t>& bytes, const RecordLayout& layout, Report report) {
    const std::size_t count = recordsIn(bytes, layout.recordSize);
    const bool individuals = layout.kind == RecordKind::kIndividual;
    UsaFlags flags;
    for (std::size_t n = 1; n < count; ++n) {
      report(static_cast<std::uint32_t>(n));
      const std::span<std::uint8_t> record(bytes.data() + n * layout.recordSize, layout.recordSize);
      if (isDeleted(layout, record)) {
        ++(individuals ? log_.individualsDeleted : log_.marriagesDeleted);
        continue;
      }
      ++(individuals ? log_.individualsProcessed : log_.marriagesProcessed);
      for (std::size_t i = 0; i < layout.slots.size(); ++i) {
        const SlotOffsets offsets = layout.slots[i];
        const NamePointer old = decodeNamePointer(record[offsets.low], record[offsets.high]);
        if (old == 0) continue;
        used_[old] = true;
        const NamePointer renumbered =
            covered_[layout.kind == RecordKind::kMarriage][i]
                ? editedPointer(layout.kind, static_cast<int>(i + 1), record, old, flags)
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

  // The names of the old file that no undeleted record used, in key order.
  std::vector<std::string> unusedNames() const {
    std::vector<std::pair<std::string, std::string>> unused;  // key, name
    for (std::size_t p = 1; p < used_.size(); ++p) {
      if (used_[p]) continue;
      const NameText& name = oldNames_.readNameText(static_cast<NamePointer>(p));
      unused.emplace_back(upperCased(name), visibleName(name));
    }
    std::sort(unused.begin(), unused.end());
    std::vector<std::string> names;
    for (auto& entry : unused) names.push_back(std::move(entry.second));
    return names;
  }

  std::vector<CaseVariants> caseVariants() const {
    std::vector<CaseVariants> groups;
    for (const auto& [pointer, spellings] : variants_) {
      groups.push_back({visibleName(tree_.storedName(pointer)),
                        std::vector<std::string>(spellings.begin(), spellings.end())});
    }
    return groups;
  }

 private:
  using LevelFours = std::array<NamePointer, 4>;

  // The level-four pointers of the birth, christening, death and burial
  // place, or of the marriage place alone.
  static LevelFours levelFoursOf(RecordKind kind, std::span<const std::uint8_t> record) {
    LevelFours pointers{};
    const std::size_t places = kind == RecordKind::kMarriage ? 1 : 4;
    for (std::size_t i = 0; i < places; ++i) {
      const int firstSlotOfPlace = kind == RecordKind::kMarriage ? 1 : 6 + 4 * static_cast<int>(i);
      pointers[i] = readSlot(kind, levelFourSlotOf(kind, firstSlotOfPlace), record).pointer;
    }
    return pointers;
  }

  void countUsaChanges(RecordKind kind, const LevelFours& before, const LevelFours& after) {
    for (std::size_t i = 0; i < 4; ++i) {
      if (before[i] == after[i]) continue;
      const std::size_t place =
          kind == RecordKind::kMarriage ? static_cast<std::size_t>(UsaPlace::kMarriage) : i;
      ++(after[i] == 0 ? log_.usaEmptied : log_.usaSet)[place];
    }
  }

  // Finds or adds `name`, noting a spelling that differs from the one the
  // record keeps.
  NamePointer lookUp(const NameText& name) {
    const NamePointer pointer = tree_.findOrInsertName(name);
    const std::string stored = storedForm(name);
    if (stored != tree_.storedName(pointer)) variants_[pointer].insert(visibleName(stored));
    return pointer;
  }

  // A name carried over unchanged gets the same record wherever it stands,
  // so the lookup is made once per old record number.
  NamePointer pointerOf(NamePointer old) {
    std::uint32_t& known = newPointerOf_[old];
    if (known == 0) known = lookUp(oldNames_.readNameText(old));
    return static_cast<NamePointer>(known);
  }

  // What the edit stage made of one slot. The rules read, besides the slot's
  // own name, only the county-check class of the level above and the country
  // of the place's level four, so the outcome is remembered for the slot, its
  // old pointer and those two classes, and a slot met again in the same
  // context costs one lookup.
  struct EditOutcome {
    NamePointer pointer;  // 0 for a level four that the USA removal empties
    UsaFlags flagsSet;
    std::size_t* countyCount;  // the change log's entries the slot counts in
    std::size_t* stateCount;
  };

  std::uint32_t contextKey(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                           NamePointer old) {
    const bool above = static_cast<std::size_t>(slot) < layoutOf(kind).slots.size();
    const NamePointer abovePointer = above ? readSlot(kind, slot + 1, record).pointer : 0;
    std::uint32_t aboveClass = 0;  // no name
    if (abovePointer != 0) {
      const UsPlaceClass placeClass = memo_.usPlaceClass(abovePointer, DetectionMode::kCounty);
      aboveClass = placeClass == UsPlaceClass::kState    ? 1
                   : placeClass == UsPlaceClass::kParish ? 2
                                                         : 3;
    }
    const int levelFour = levelFourSlotOf(kind, slot);
    const NamePointer countryPointer =
        levelFour != 0 ? readSlot(kind, levelFour, record).pointer : 0;
    const auto country = static_cast<std::uint32_t>(
        countryPointer == 0 ? PlaceCountry::kNone : memo_.country(countryPointer));
    return (kind == RecordKind::kMarriage ? 1u << 31 : 0u) |
           static_cast<std::uint32_t>(slot) << 26 | static_cast<std::uint32_t>(old) << 10 |
           aboveClass << 2 | country;
  }

  NamePointer editedPointer(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                            NamePointer old, UsaFlags& flags) {
    const std::uint32_t key = contextKey(kind, slot, record, old);
    auto known = outcomes_.find(key);
    if (known == outcomes_.end()) {
      known = outcomes_.emplace(key, workOut(kind, slot, record, old)).first;
    }
    const EditOutcome& outcome = known->second;
    for (std::size_t i = 0; i < flags.flags.size(); ++i) {
      if (outcome.flagsSet.flags[i] == 'Y') flags.flags[i] = 'Y';
    }
    if (outcome.countyCount != nullptr) ++*outcome.countyCount;
    if (outcome.stateCount != nullptr) ++*outcome.stateCount;
    if (emptiesLevelFour(outcome)) ++log_.usaEmptied[usaPlaceOf(kind, slot)];
    return outcome.pointer;
  }

  EditOutcome workOut(RecordKind kind, int slot, std::span<const std::uint8_t> record,
                      NamePointer old) {
    const NameText& stored = oldNames_.readNameText(old);
    NameText working = stored;
    NameText afterCounty;
    EditOutcome outcome{0, UsaFlags{}, nullptr, nullptr};
    SlotContext context{kind, slot, record, oldNames_, choices_};
    context.memo = &memo_;
    runEditStage(context, working, outcome.flagsSet, &afterCounty);
    // A level four that the USA removal empties keeps no name: its USA is
    // not added to the new name file.
    if (emptiesLevelFour(outcome)) return outcome;
    if (working == stored) {
      outcome.pointer = pointerOf(old);
      return outcome;
    }
    if (afterCounty != stored) {
      outcome.countyCount = &logEntry(EditKind::kCountyTerm, stored, afterCounty);
    }
    if (working != afterCounty) {
      outcome.stateCount =
          &logEntry(choices_.stateEdit == '4' ? EditKind::kPostalCode : EditKind::kStateName,
                    afterCounty, working);
    }
    outcome.pointer = lookUp(working);
    return outcome;
  }

  // With '6' the rules mark only the place of the level four in hand.
  bool emptiesLevelFour(const EditOutcome& outcome) const {
    if (choices_.usaEdit != '6') return false;
    for (const char flag : outcome.flagsSet.flags) {
      if (flag == 'Y') return true;
    }
    return false;
  }

  static std::size_t usaPlaceOf(RecordKind kind, int slot) {
    if (kind == RecordKind::kMarriage) return static_cast<std::size_t>(UsaPlace::kMarriage);
    return static_cast<std::size_t>((slot - 6) / 4);
  }

  // The change log's count for one edit; std::map keeps it in place.
  std::size_t& logEntry(EditKind kind, const NameText& before, const NameText& after) {
    return log_.edits[NameEdit{kind, visibleName(before), visibleName(storedForm(after))}];
  }

  const OldNameFile& oldNames_;
  const EditChoices& choices_;
  NameTree& tree_;
  ChangeLog& log_;
  std::vector<std::uint32_t> newPointerOf_;
  std::vector<bool> used_;
  std::map<NamePointer, std::set<std::string>> variants_;
  PlaceMemo memo_;
  std::unordered_map<std::uint32_t, EditOutcome> outcomes_;
  // Per record kind and slot: whether any rule takes the slot up.
  std::array<std::array<bool, kIndividualSlots.size()>, 2> covered_{};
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

RebuildResult rebuildDataFiles(const DataFiles& files, const EditChoices& choices,
                               PassProgress& progress) {
  const OldNameFile oldNames(files.names);
  NameTree tree(choices.usaEdit == '5');
  RebuildResult result;
  Pass pass(oldNames, choices, tree, result.changes);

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

  tree.finish();
  result.oldNameCount = oldNames.recordCount();
  result.newNameCount = tree.recordCount();
  result.changes.unusedNames = pass.unusedNames();
  result.changes.caseVariants = pass.caseVariants();
  result.newFiles.names = tree.takeBytes();
  return result;
}

}  // namespace treskavine
