// What a run changed, gathered by the passes: the figures, where every old
// name record went (the new records its uses became), every distinct edit of
// a name and the level-four pointers set or emptied. The change report is
// written from it, and only from it.
#ifndef TRESKAVINE_RUN_CHANGE_LOG_H_
#define TRESKAVINE_RUN_CHANGE_LOG_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace treskavine {

// The edit that changed a name.
enum class EditKind { kCountyTerm, kStateName, kPostalCode };

// The places whose level four the USA edits change, one count for each
// PlaceEvent.
inline constexpr std::size_t kUsaPlaceCount = kRecordPlaces.size();

// A record of either data file: an individual's RIN, or a marriage's MRIN
// with this bit set.
inline constexpr std::uint32_t kMarriageRecordBit = 1u << 31;

// The records where something applies: how many, and the first five met.
// The passes meet individuals by ascending RIN, then marriages by ascending
// MRIN, so the first five are the lowest.
struct RecordRefs {
  static constexpr std::size_t kShown = 5;
  std::size_t count = 0;
  std::array<std::uint32_t, kShown> first{};
  std::uint32_t last = 0;

  // Counts `record` once however many of its places it applies to.
  void add(std::uint32_t record) {
    if (count != 0 && last == record) return;
    if (count < kShown) first[count] = record;
    ++count;
    last = record;
  }
};

struct NameEdit {
  EditKind kind;
  std::string before;  // as the rules read it, without trailing NULs
  std::string after;   // what the edit made of it, as a record stores it
  // The spelling the new file keeps when it differs from `after` (the
  // record was made earlier for a spelling that differs in letter case).
  std::string kept;
  friend bool operator<(const NameEdit& a, const NameEdit& b) {
    return std::tie(a.kind, a.before, a.after, a.kept) <
           std::tie(b.kind, b.before, b.after, b.kept);
  }
};

// One new record that the uses of an old name went to.
struct NameForm {
  std::uint32_t newRecord = 0;
  // The name it was looked up with, as a record stores it (the edits' result).
  std::string text;
  // When this form was first met, counted over the whole run; a new record's
  // earliest form is the one that made it.
  std::size_t order = 0;
  RecordRefs records;
};

// Where one record of the old NAME2.DAT went.
struct OldNameUse {
  std::string stored;           // the whole name field as stored, without trailing NULs
  std::string read;             // as the rules read it (at most 16 characters)
  std::vector<NameForm> forms;  // in the order first met
  std::size_t emptied = 0;      // uses whose level four the USA removal emptied
  RecordRefs records;           // every record that uses it
};

struct ChangeLog {
  std::size_t individualsProcessed = 0;
  std::size_t individualsDeleted = 0;
  std::size_t marriagesProcessed = 0;
  std::size_t marriagesDeleted = 0;
  // Each distinct edit with the records where it changed a name.
  std::map<NameEdit, RecordRefs> edits;
  std::array<std::size_t, kUsaPlaceCount> usaSet{};
  std::array<std::size_t, kUsaPlaceCount> usaEmptied{};
  // By record number of the old name file (entry 0, the header, unused):
  // an old name that no undeleted record uses has no forms, unless it is a
  // name the run puts in itself ("NAME", "USA" with '5'), which it joins.
  std::vector<OldNameUse> oldNames;
  // The stored spelling of each record of the new name file (entry 0 unused).
  std::vector<std::string> newNames;
  // Records 1 ("NAME") and, with '5', 2 ("USA"), which the run puts in itself.
  std::size_t seededNames = 1;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_LOG_H_
