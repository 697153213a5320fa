// The data sets of the benchmarks and the folder they live in.
//
// Each set is written once by the project's data maker into the work folder
// and left there untouched; a run that changes its files works on a fresh,
// synced copy of it.
#ifndef TRESKAVINE_BENCH_DATA_SETS_H_
#define TRESKAVINE_BENCH_DATA_SETS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "places/edit_context.h"
#include "tools/paf_data_maker.h"

namespace treskavine::bench {

struct SetShape {
  const char* name;
  std::uint32_t names;        // records after record 0 of NAME2.DAT
  std::uint32_t individuals;  // records after record 0 of INDIV2.DAT
  std::uint32_t marriages;    // records after record 0 of MARR2.DAT
};

// Small and medium hold two marriages for every five individuals, as the
// large set does; the large set is at the format's limit of names.
inline constexpr SetShape kSmallSet{"small", 1'000, 5'000, 2'000};
inline constexpr SetShape kMediumSet{"medium", 10'000, 50'000, 20'000};
inline constexpr SetShape kLargeSet{"large", 65'000, 500'000, 200'000};
inline constexpr SetShape kSetShapes[] = {kSmallSet, kMediumSet, kLargeSet};

std::string_view nameOf(datamaker::NameOrder order);

// The edits of a run: none, or every edit on ('1', '3' and '5', with the
// county at level 2 and the state at level 3 of every kind of place, as the
// data maker writes places: town, county, state, country).
enum class EditSet { kNone, kAll };
std::string_view nameOf(EditSet edits);
EditChoices choicesOf(EditSet edits);

class WorkFolder {
 public:
  // `path` is made when missing.
  explicit WorkFolder(std::string path);

  const std::string& path() const { return path_; }

  // The folder (no trailing '/') of a data set, written on first use.
  std::string dataSet(const SetShape& shape, datamaker::NameOrder order) const;

  // The bytes of a data set's NAME2.DAT, INDIV2.DAT and MARR2.DAT.
  std::uint64_t threeFileBytes(const SetShape& shape, datamaker::NameOrder order) const;

  // A sub-folder for one kind of run (no trailing '/'), not made here.
  std::string scratch(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_DATA_SETS_H_
