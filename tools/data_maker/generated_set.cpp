// The generated data set: names drawn from the lists and numbered, records
// that fill their slots by chance, the names dealt out so that every used one
// is met, then the edge-case records and the bad input.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "tools/data_maker/bad_inputs.h"
#include "tools/data_maker/file_builders.h"
#include "tools/data_maker/name_field.h"
#include "tools/data_maker/name_lists.h"
#include "tools/data_maker/random.h"
#include "tools/data_maker/record_plans.h"
#include "tools/paf_data_maker.h"

namespace treskavine::datamaker {

namespace {

// The kind of name each slot holds.
constexpr Kind G = Kind::kGiven, S = Kind::kSurname, T = Kind::kTown, C = Kind::kCounty,
               St = Kind::kState, Co = Kind::kCountry;
constexpr std::array<Kind, 24> kIndividualSlotKinds = {
    G, G, S,  G,  S,             // 1-5
    T, C, St, Co, T, C, St, Co,  // 6-13 birth, christening
    T, C, St, Co, T, C, St, Co,  // 14-21 death, burial
    G, S, G,                     // 22-24
};
constexpr std::array<Kind, 5> kMarriageSlotKinds = {T, C, St, Co, S};

constexpr bool placeSlotsHoldPlaceNames() {
  constexpr std::array<Kind, kPlaceLevels> levels = {T, C, St, Co};
  for (const RecordPlace& place : kRecordPlaces) {
    const std::span<const Kind> kinds = place.kind == RecordKind::kIndividual
                                            ? std::span<const Kind>(kIndividualSlotKinds)
                                            : std::span<const Kind>(kMarriageSlotKinds);
    for (int level = 1; level <= kPlaceLevels; ++level) {
      if (kinds[static_cast<std::size_t>(slotOfLevel(place, level) - 1)] !=
          levels[static_cast<std::size_t>(level - 1)]) {
        return false;
      }
    }
  }
  return true;
}
static_assert(placeSlotsHoldPlaceNames());

// How often a generated record fills a slot. A place is present or not as a
// whole; its levels are then filled one by one.
constexpr std::array<double, 5> kPersonalNameChance = {0.97, 0.55, 0.98, 0.04, 0.03};
constexpr double kLateNameChance = 0.05;                                  // slots 22-24
constexpr std::array<double, 4> kPlaceChance = {0.80, 0.30, 0.50, 0.40};  // b, c, d, bu
constexpr std::array<double, 4> kLevelChance = {0.90, 0.70, 0.90, 0.35};
constexpr double kMarriagePlaceChance = 0.70;
constexpr double kMarriageNameChance = 0.15;

// The share of each kind among generated names.
constexpr std::array<std::uint32_t, kKinds> kKindWeights = {12, 40, 30, 10, 5, 3};

// The smallest number of generated individuals that leaves room for the
// first use of 65535 names.
constexpr std::uint32_t kTooManyNamesIndividuals = 30000;

// Every name of the plans, with their rebuild keys, for the generator to keep
// clear of.
std::vector<NameField> planFields(const std::vector<RecordPlan>& individuals,
                                  const std::vector<RecordPlan>& marriages,
                                  std::span<const std::string_view> unused) {
  std::vector<NameField> fields;
  std::set<NameField> seen;
  const auto add = [&](std::string_view text) {
    const NameField field = fieldOf(text);
    if (seen.insert(field).second) fields.push_back(field);
  };
  for (const auto* plans : {&individuals, &marriages}) {
    for (const RecordPlan& plan : *plans) {
      for (const SlotText& s : plan.slots) add(s.text);
    }
  }
  for (const std::string_view text : unused) add(text);
  return fields;
}

// The generated names: distinct by rebuild key from each other, from
// `taken`, and from "NAME".
struct GeneratedName {
  NameField field;
  Kind kind;
};

std::vector<GeneratedName> generateNames(std::size_t count, std::unordered_set<std::string> taken,
                                         Rng& rng) {
  taken.insert(rebuildKeyOf(fieldOf("NAME")));
  std::array<std::vector<std::string_view>, kKinds> pools;
  for (std::size_t k = 0; k < kKinds; ++k) {
    const std::span<const std::string_view> real = realNames(static_cast<Kind>(k));
    pools[k].assign(real.rbegin(), real.rend());
    rng.shuffle(pools[k]);
  }
  std::uint32_t totalWeight = 0;
  for (const std::uint32_t w : kKindWeights) totalWeight += w;

  std::vector<GeneratedName> names;
  names.reserve(count);
  std::size_t attempts = 0;
  while (names.size() < count) {
    if (++attempts > 100 * count + 10000) throw std::runtime_error("cannot make enough names");
    std::uint32_t draw = rng.below(totalWeight);
    std::size_t k = 0;
    while (draw >= kKindWeights[k]) draw -= kKindWeights[k++];
    auto kind = static_cast<Kind>(k);
    std::string text;
    if (!pools[k].empty()) {
      text = pools[k].back();
      pools[k].pop_back();
    } else if (kind == Kind::kState || kind == Kind::kCountry) {
      continue;
    } else {
      text = syntheticName(kind, rng);
    }
    if (text.size() > kStoredNameLength) continue;
    const NameField field = fieldOf(text);
    if (!taken.insert(rebuildKeyOf(field)).second) continue;
    names.push_back({field, kind});
  }
  return names;
}

// Hands out the names of the generated records. A filled slot draws a name
// of its kind from all the used names of that kind, so first uses spread
// over the records as they would in real data; when the names of a kind not
// yet met are as many as the slots left for it, the next slot takes one of
// them, so every used name is met. In sorted order a draw that falls on a
// name not yet met takes the next name in key order instead.
class NameDealer {
 public:
  // `fresh`: the used names of each kind, in random order. `inKeyOrder`: all
  // used names in ascending key order. `fills`: the filled slots of each
  // kind that deal() will be called for.
  NameDealer(NameOrder order, std::array<std::vector<NamePointer>, kKinds> fresh,
             std::vector<NamePointer> inKeyOrder, std::array<std::size_t, kKinds> fills,
             std::size_t nameCount, Rng& rng)
      : order_(order),
        pool_(fresh),
        fresh_(std::move(fresh)),
        inKeyOrder_(std::move(inKeyOrder)),
        fills_(fills),
        freshAt_(nameCount + 1, 0),
        met_(nameCount + 1, 0),
        rng_(rng) {
    for (const std::size_t f : fills_) totalFills_ += f;
    for (const auto& list : fresh_) {
      for (std::size_t i = 0; i < list.size(); ++i) freshAt_[list[i]] = i;
    }
  }

  // The name for one filled slot of `kind`; 0 when there is none to give.
  NamePointer deal(Kind kind) {
    const auto k = static_cast<std::size_t>(kind);
    const NamePointer name = order_ == NameOrder::kRandom ? dealRandom(k) : dealSorted(k);
    if (fills_[k] > 0) --fills_[k];
    if (totalFills_ > 0) --totalFills_;
    return name;
  }

 private:
  NamePointer dealRandom(std::size_t k) {
    std::vector<NamePointer>& fresh = fresh_[k];
    if (!fresh.empty() && fresh.size() >= fills_[k]) return meet(fresh.back());
    if (!pool_[k].empty()) return meet(pool_[k][rng_.below(pool_[k].size())]);
    return anyMet();
  }

  NamePointer dealSorted(std::size_t k) {
    const std::size_t left = inKeyOrder_.size() - next_;
    if (left > 0 && left >= totalFills_) return meet(inKeyOrder_[next_++]);
    if (!pool_[k].empty()) {
      const NamePointer drawn = pool_[k][rng_.below(pool_[k].size())];
      if (met_[drawn] != 0) return drawn;
      if (left > 0) return meet(inKeyOrder_[next_++]);
    } else if (left > 0) {
      return meet(inKeyOrder_[next_++]);
    }
    return anyMet();
  }

  NamePointer meet(NamePointer name) {
    if (met_[name] != 0) return name;
    met_[name] = 1;
    all_.push_back(name);
    if (order_ == NameOrder::kRandom) {
      // Out of the list of names not yet met: swap with the last, drop it.
      for (auto& list : fresh_) {
        const std::size_t at = freshAt_[name];
        if (at < list.size() && list[at] == name) {
          freshAt_[list.back()] = at;
          list[at] = list.back();
          list.pop_back();
          break;
        }
      }
    }
    return name;
  }

  NamePointer anyMet() { return all_.empty() ? 0 : all_[rng_.below(all_.size())]; }

  NameOrder order_;
  std::array<std::vector<NamePointer>, kKinds> pool_;   // every used name, by kind
  std::array<std::vector<NamePointer>, kKinds> fresh_;  // not met yet, by kind
  std::vector<NamePointer> inKeyOrder_;
  std::size_t next_ = 0;
  std::array<std::size_t, kKinds> fills_;
  std::size_t totalFills_ = 0;
  std::vector<std::size_t> freshAt_;  // index of a name in its fresh_ list
  std::vector<std::uint8_t> met_;
  std::vector<NamePointer> all_;  // met so far
  Rng& rng_;
};

// The bit of the slot of `level` (from 0) of `place`: bit 0 is slot 1.
unsigned slotBit(const RecordPlace& place, std::size_t level) {
  return static_cast<unsigned>(slotOfLevel(place, static_cast<int>(level) + 1) - 1);
}

// Which slots of one generated record are filled, as a bit per slot.
std::uint32_t individualFills(Rng& rng) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < kPersonalNameChance.size(); ++i) {
    if (rng.chance(kPersonalNameChance[i])) bits |= 1u << i;
  }
  for (std::size_t p = 0; p < kPlaceChance.size(); ++p) {
    if (!rng.chance(kPlaceChance[p])) continue;
    for (std::size_t level = 0; level < 4; ++level) {
      if (rng.chance(kLevelChance[level])) bits |= 1u << slotBit(kRecordPlaces[p], level);
    }
  }
  for (std::size_t i = 21; i < 24; ++i) {
    if (rng.chance(kLateNameChance)) bits |= 1u << i;
  }
  return bits;
}

std::uint32_t marriageFills(Rng& rng) {
  std::uint32_t bits = 0;
  if (rng.chance(kMarriagePlaceChance)) {
    for (std::size_t level = 0; level < 4; ++level) {
      if (rng.chance(kLevelChance[level])) bits |= 1u << slotBit(kRecordPlaces[4], level);
    }
  }
  if (rng.chance(kMarriageNameChance)) bits |= 1u << 4;
  return bits;
}

// The options as the set is made: raised to hold the edge cases, and set for
// kTooManyNames. Throws std::invalid_argument for options that cannot be met.
DataSetOptions settledOptions(const DataSetOptions& requested, std::size_t edgeNames,
                              std::size_t edgeIndividualCount, std::size_t edgeMarriageCount) {
  DataSetOptions options = requested;
  options.names = std::max<std::uint32_t>(options.names, static_cast<std::uint32_t>(edgeNames));
  options.individuals =
      std::max<std::uint32_t>(options.individuals, static_cast<std::uint32_t>(edgeIndividualCount));
  options.marriages =
      std::max<std::uint32_t>(options.marriages, static_cast<std::uint32_t>(edgeMarriageCount));
  if (options.names > kMaxNamePointer) {
    throw std::invalid_argument("a name file holds at most 65535 names after its header");
  }
  // A pointer to the record just past the end, or to 65535 past it, needs
  // the name file to end before that.
  if ((options.bad == BadInput::kPointerAtEnd && options.names >= kMaxNamePointer) ||
      (options.bad == BadInput::kPointerPastEnd && options.names + 1 >= kMaxNamePointer)) {
    throw std::invalid_argument(std::string(nameOf(options.bad)) + " needs fewer names");
  }
  return options;
}

// The name file of a generated set, and what each of its records is for.
struct NumberedNames {
  NameFileBuilder file;
  std::map<NameField, NamePointer> edgeNumbers;  // the edge-case names
  std::vector<Kind> kindOf;                      // by record number
  std::vector<NamePointer> used;                 // generated, to be used
  std::vector<NamePointer> unused;               // generated, used by no record
};

// The generated names and the edge-case names, shuffled or in key order, then
// numbered; each generated name is drawn used or unused.
NumberedNames numberNames(const DataSetOptions& options, const std::vector<NameField>& edgeFields,
                          Rng& rng) {
  std::unordered_set<std::string> taken;
  for (const NameField& f : edgeFields) taken.insert(rebuildKeyOf(f));
  std::vector<GeneratedName> generated =
      generateNames(options.names - edgeFields.size(), std::move(taken), rng);
  struct Entry {
    NameField field;
    Kind kind;
    bool generated;
  };
  std::vector<Entry> entries;
  entries.reserve(options.names);
  for (const GeneratedName& g : generated) entries.push_back({g.field, g.kind, true});
  for (const NameField& f : edgeFields) entries.push_back({f, Kind::kSurname, false});
  if (options.order == NameOrder::kRandom) {
    rng.shuffle(entries);
  } else {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return checkKeyOf(a.field) < checkKeyOf(b.field);
    });
  }
  NumberedNames names;
  names.kindOf.assign(entries.size() + 1, Kind::kSurname);
  for (const Entry& e : entries) {
    const NamePointer n = names.file.add(e.field);
    names.kindOf[n] = e.kind;
    if (!e.generated) {
      names.edgeNumbers.emplace(e.field, n);
    } else if (rng.chance(options.unusedFraction)) {
      names.unused.push_back(n);
    } else {
      names.used.push_back(n);
    }
  }
  return names;
}

// The generated records of one file: which are deleted and which slots they
// fill, a bit per slot.
struct RecordFills {
  std::span<const Kind> slotKinds;
  std::vector<std::uint32_t> bits;
  std::vector<std::uint8_t> deleted;
};

// Draws the records in order, each its deletion and then its filled slots;
// counts the filled slots of undeleted records in `fills`, by kind.
RecordFills drawFills(std::size_t records, std::span<const Kind> slotKinds,
                      std::uint32_t (*drawRecordFills)(Rng&), double deletedFraction, Rng& rng,
                      std::array<std::size_t, kKinds>& fills) {
  RecordFills drawn{slotKinds, std::vector<std::uint32_t>(records),
                    std::vector<std::uint8_t>(records)};
  for (std::size_t i = 0; i < records; ++i) {
    drawn.deleted[i] = rng.chance(deletedFraction) ? 1 : 0;
    drawn.bits[i] = drawRecordFills(rng);
    if (drawn.deleted[i] != 0) continue;
    for (std::size_t s = 0; s < slotKinds.size(); ++s) {
      if ((drawn.bits[i] >> s & 1u) != 0) ++fills[static_cast<std::size_t>(slotKinds[s])];
    }
  }
  return drawn;
}

// Fills empty slots of kind `k` in undeleted records, first to last, until
// `need` more are filled or none is left.
void addFills(RecordFills& records, std::size_t k, std::size_t& need,
              std::array<std::size_t, kKinds>& fills) {
  for (std::size_t i = 0; i < records.bits.size() && need > 0; ++i) {
    if (records.deleted[i] != 0) continue;
    for (std::size_t s = 0; s < records.slotKinds.size() && need > 0; ++s) {
      if (static_cast<std::size_t>(records.slotKinds[s]) != k || (records.bits[i] >> s & 1u) != 0)
        continue;
      records.bits[i] |= 1u << s;
      ++fills[k];
      --need;
    }
  }
}

// Writes the generated records: the deletion marks and a name in every
// filled slot, dealt for an undeleted record, drawn from the unused names (or
// from all) for a deleted one.
void dealRecords(const RecordFills& records, NameDealer& dealer, const NumberedNames& names,
                 Rng& rng, RecordFileBuilder& file) {
  for (std::size_t i = 0; i < records.bits.size(); ++i) {
    const std::size_t n = i + 1;
    if (records.deleted[i] != 0) file.setMark(n, 'D');
    for (std::size_t s = 0; s < records.slotKinds.size(); ++s) {
      if ((records.bits[i] >> s & 1u) == 0) continue;
      NamePointer name;
      if (records.deleted[i] == 0) {
        name = dealer.deal(records.slotKinds[s]);
      } else if (!names.unused.empty()) {
        name = names.unused[rng.below(names.unused.size())];
      } else {
        const std::size_t count = names.file.recordCount();
        name = count == 0 ? 0 : static_cast<NamePointer>(1 + rng.below(count));
      }
      file.setSlot(n, static_cast<int>(s + 1), name);
    }
  }
}

}  // namespace

PafDataSet makePafDataSet(const DataSetOptions& requested) {
  DataSetOptions options = requested;
  if (options.deletedFraction < 0 || options.deletedFraction > 1 || options.unusedFraction < 0 ||
      options.unusedFraction > 1) {
    throw std::invalid_argument("fractions lie between 0 and 1");
  }
  if (options.bad == BadInput::kTooManyNames) {
    if (options.edgeCases) {
      throw std::invalid_argument("too-many-names cannot be combined with edge cases");
    }
    options.names = kMaxNamePointer;
    options.unusedFraction = 0;
    options.individuals = std::max(options.individuals, kTooManyNamesIndividuals);
  }
  const std::vector<RecordPlan> edgeI =
      options.edgeCases ? edgeIndividuals() : std::vector<RecordPlan>{};
  const std::vector<RecordPlan> edgeM =
      options.edgeCases ? edgeMarriages() : std::vector<RecordPlan>{};
  const std::vector<NameField> edgeFields =
      options.edgeCases ? planFields(edgeI, edgeM, edgeUnusedNames()) : std::vector<NameField>{};
  options = settledOptions(options, edgeFields.size(), edgeI.size(), edgeM.size());

  Rng rng(options.seed);
  NumberedNames names = numberNames(options, edgeFields, rng);

  std::array<std::size_t, kKinds> fills{};
  RecordFills individualsFills = drawFills(options.individuals - edgeI.size(), kIndividualSlotKinds,
                                           individualFills, options.deletedFraction, rng, fills);
  RecordFills marriagesFills = drawFills(options.marriages - edgeM.size(), kMarriageSlotKinds,
                                         marriageFills, options.deletedFraction, rng, fills);

  // Too few filled slots for the first use of every name of a kind: fill
  // more slots of that kind, as long as there are empty ones.
  std::array<std::vector<NamePointer>, kKinds> usedByKind;
  for (const NamePointer n : names.used) {
    usedByKind[static_cast<std::size_t>(names.kindOf[n])].push_back(n);
  }
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (usedByKind[k].size() <= fills[k]) continue;
    std::size_t need = usedByKind[k].size() - fills[k];
    addFills(individualsFills, k, need, fills);
    addFills(marriagesFills, k, need, fills);
  }
  if (options.order == NameOrder::kRandom) {
    for (auto& list : usedByKind) rng.shuffle(list);
  }

  NameDealer dealer(options.order, std::move(usedByKind), names.used, fills,
                    names.file.recordCount(), rng);
  RecordFileBuilder individuals(kIndividualLayout, options.individuals, rng);
  RecordFileBuilder marriages(kMarriageLayout, options.marriages, rng);
  dealRecords(individualsFills, dealer, names, rng, individuals);
  dealRecords(marriagesFills, dealer, names, rng, marriages);

  // The edge-case records come last.
  const std::size_t firstEdgeI = individualsFills.bits.size() + 1;
  writePlans(edgeI, firstEdgeI, names.edgeNumbers, individuals);
  writePlans(edgeM, marriagesFills.bits.size() + 1, names.edgeNumbers, marriages);
  if (options.edgeCases && names.file.recordCount() + 1 <= kMaxNamePointer) {
    for (std::size_t i = 0; i < edgeI.size(); ++i) {
      if (edgeI[i].mark == 'D')
        individuals.setSlot(firstEdgeI + i, kDeletedStraySlot, kStrayPointer);
    }
  }

  PafDataSet set;
  set.names = names.file.bytes();
  set.individuals = individuals.take();
  set.marriages = marriages.take();
  if (options.writeAlpha) set.alpha = alphaIndex(names.file);
  set.lowerCaseFileNames = options.lowerCaseFileNames;
  applyBadInput(options.bad, set, rng);
  set.summary = summarise(set);
  if (options.bad == BadInput::kTooManyNames && set.summary.unusedNames != 0) {
    throw std::logic_error("too-many-names left a name unused");
  }
  return set;
}

}  // namespace treskavine::datamaker
