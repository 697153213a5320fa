// The demo data set: the family of the demo's record tables, its names in the
// order they were entered.
#include <map>

#include "tools/data_maker/file_builders.h"
#include "tools/data_maker/record_plans.h"
#include "tools/paf_data_maker.h"

namespace treskavine::datamaker {

PafDataSet makeDemoDataSet() {
  const std::vector<RecordPlan> individuals = demoIndividuals();
  const std::vector<RecordPlan> marriages = demoMarriages();
  const std::span<const std::string_view> unusedNames = demoUnusedNames();
  // The names in the order they were entered: record by record, with the
  // corrected misspellings among them.
  NameFileBuilder names;
  std::map<NameField, NamePointer> numbers;
  std::size_t nextUnused = 0;
  std::size_t entered = 0;
  for (const auto* plans : {&individuals, &marriages}) {
    for (const RecordPlan& plan : *plans) {
      for (const SlotText& s : plan.slots) {
        const NameField field = fieldOf(s.text);
        numbers.emplace(field, names.intern(field));
      }
      if (++entered % 6 == 0 && nextUnused < unusedNames.size()) {
        names.intern(fieldOf(unusedNames[nextUnused++]));
      }
    }
  }
  while (nextUnused < unusedNames.size()) names.intern(fieldOf(unusedNames[nextUnused++]));

  Rng rng(20240229);
  RecordFileBuilder indiv(kIndividualLayout, individuals.size(), rng);
  RecordFileBuilder marr(kMarriageLayout, marriages.size(), rng);
  writePlans(individuals, 1, numbers, indiv);
  writePlans(marriages, 1, numbers, marr);

  PafDataSet set;
  set.names = names.bytes();
  set.individuals = indiv.take();
  set.marriages = marr.take();
  set.alpha = alphaIndex(names);
  set.summary = summarise(set);
  return set;
}

}  // namespace treskavine::datamaker
