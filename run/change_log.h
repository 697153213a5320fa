// What a run changed, gathered by the passes: the figures, every distinct
// edit of a name, the level-four pointers set or emptied, the unused names
// dropped and the case variants merged. The change report is written from it.
#ifndef TRESKAVINE_RUN_CHANGE_LOG_H_
#define TRESKAVINE_RUN_CHANGE_LOG_H_

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace treskavine {

// The edit that changed a name.
enum class EditKind { kCountyTerm, kStateName, kPostalCode };

// The places whose level four the USA edits change.
enum class UsaPlace { kBirth, kChristening, kDeath, kBurial, kMarriage };
inline constexpr std::size_t kUsaPlaceCount = 5;

struct NameEdit {
  EditKind kind;
  std::string before;  // as stored, without trailing NULs
  std::string after;
  friend bool operator<(const NameEdit& a, const NameEdit& b) {
    return std::tie(a.kind, a.before, a.after) < std::tie(b.kind, b.before, b.after);
  }
};

struct CaseVariants {
  std::string kept;                 // the spelling the new record keeps
  std::vector<std::string> merged;  // the other spellings, sorted
};

struct ChangeLog {
  std::size_t individualsProcessed = 0;
  std::size_t individualsDeleted = 0;
  std::size_t marriagesProcessed = 0;
  std::size_t marriagesDeleted = 0;
  // Each distinct edit with the number of slots it changed.
  std::map<NameEdit, std::size_t> edits;
  std::array<std::size_t, kUsaPlaceCount> usaSet{};
  std::array<std::size_t, kUsaPlaceCount> usaEmptied{};
  // Names of the old file that no undeleted record used, in key order.
  std::vector<std::string> unusedNames;
  // New records that several spellings share, in record order.
  std::vector<CaseVariants> caseVariants;
};

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_CHANGE_LOG_H_
