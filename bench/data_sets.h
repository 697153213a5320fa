// The data sets of the benchmark and the folder they live in.
//
// Each set is written once by the project's data maker into the work folder
// and left there untouched; a run that changes its files works on a fresh,
// synced copy of it.
#ifndef TRESKAVINE_BENCH_DATA_SETS_H_
#define TRESKAVINE_BENCH_DATA_SETS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/paf_data_maker.h"

namespace treskavine::bench {

struct SetShape {
  const char* name;
  std::uint32_t names;        // records after record 0 of NAME2.DAT
  std::uint32_t individuals;  // records after record 0 of INDIV2.DAT
  std::uint32_t marriages;    // records after record 0 of MARR2.DAT

  std::uint64_t records() const {
    return static_cast<std::uint64_t>(names) + individuals + marriages;
  }
};

// The benchmark set is the largest that 16-bit name pointers and record
// links address; the tenth scales names and records together; the tenfold
// set keeps the names at the limit and has ten times the records. One name
// in ten is unused (the data maker's default is one in twenty): in sorted
// order edits 1, 3 and 5 add more names than a name file holds otherwise,
// and the run ends in "Too many names".
inline constexpr SetShape kTenthSet{"tenth", 6'553, 6'553, 6'553};
inline constexpr SetShape kBenchmarkSet{"set", 65'535, 65'535, 65'535};
inline constexpr SetShape kTenfoldSet{"tenfold", 65'535, 655'350, 655'350};
inline constexpr SetShape kSetShapes[] = {kTenthSet, kBenchmarkSet, kTenfoldSet};

std::string_view nameOf(datamaker::NameOrder order);

// The edits of a run: none, or edits 1, 3 and 5 with the county at level 2
// and the state at level 3 of every kind of place, as the data maker writes
// places: town, county, state, country.
enum class EditSet { kNone, kAll };
std::string_view nameOf(EditSet edits);

// The keys a user types at the program's screens for a run on `dataPath`:
// Enter at the title, Ctrl-P at the warning, the path, the edits, 7 to begin
// and Enter at the exit prompt. `lineEnd` is "\n" for a pipe, "\r" for a
// terminal.
std::string dialogueKeys(const std::string& dataPath, EditSet edits, std::string_view lineEnd);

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

// NAME2.DAT, INDIV2.DAT and MARR2.DAT, as the data maker spells them.
inline constexpr double kUnusedNames = 0.1;

inline constexpr const char* kThreeFiles[] = {"NAME2.DAT", "INDIV2.DAT", "MARR2.DAT"};

}  // namespace treskavine::bench

#endif  // TRESKAVINE_BENCH_DATA_SETS_H_
