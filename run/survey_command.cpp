/*
 * Tallies the place names of a PAF data directory and prints a report with suggested answers.
 * surveyDataDirectory reads and checks the files and stops at the first refusal. surveyPlaces then
 * builds one Surveyor, which numbers the name keys in its constructor, walks the individuals and
 * then the marriages into the same tallies, and ranks the names last, in result(). writeSurvey
 * prints those counts and derives the suggestions from them. The checks must come before the walk,
 * because name pointers index the Surveyor's vectors without a bounds test.
 */
#include "run/survey_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "paf/name_tree.h"
#include "paf/records.h"
#include "places/county_terms.h"
#include "places/place_country.h"
#include "places/state_abbreviation.h"
#include "places/us_place_detection.h"
#include "run/check_command.h"
#include "storage/file_system.h"
#include "text/code_page_437.h"

namespace treskavine {

namespace {

constexpr std::size_t kLevelFour = 3;  // index of place level 4

// The level questions' three kinds of place; the marriage place follows the
// birth & death answers.
constexpr SurveyKind surveyKindOf(PlaceEvent event) {
  // The last three events share the return after the switch, so marriage places are counted
  // together with births and deaths.
  switch (event) {
    case PlaceEvent::kChristening:
      return SurveyKind::kChristening;
    case PlaceEvent::kBurial:
      return SurveyKind::kBurial;
    case PlaceEvent::kBirth:
    case PlaceEvent::kDeath:
    case PlaceEvent::kMarriage:
      break;
  }
  return SurveyKind::kBirthDeath;
}

// How the report names each kind, in SurveyKind order.
constexpr std::array<const char*, kSurveyKinds> kKindHeadings = {
    "Birth & death places, with marriage places",
    "Christening places",
    "Burial places",
};
constexpr std::array<const char*, kSurveyKinds> kKindNames = {
    "birth & death places",
    "christening places",
    "burial places",
};

// A state name held at the level that is not the suggested one is reported
// when more than this share (a tenth) of a kind's state names stand there.
constexpr std::size_t kOtherLevelShareDivisor = 10;

// What the survey needs to know of one name of NAME2.DAT, found once.
struct NameFacts {
  // False until count() first meets the name; the other fields mean nothing before that.
  bool known = false;
  bool usState = false;
  bool province = false;
  bool countyTerm = false;
  PlaceCountry country = PlaceCountry::kNone;
};

// The names of one level, by key: how many places and the first pointer met.
struct KeyTally {
  // While this is 0, `first` is only a placeholder: pointer 0 marks an empty slot and is never
  // tallied.
  std::size_t count = 0;
  NamePointer first = 0;
};

// Keeps two indexes: facts_ by name pointer, and tallies_ by key number, so that several name
// records with the same stored key add up as one name.
class Surveyor {
 public:
  explicit Surveyor(const DataFiles& files) : oldNames_(files.names), facts_(nameCount()) {
    // Key numbers in ascending key order, so that ties sort by the key.
    std::map<NameTree::Key, std::uint32_t> keys;
    // Record 0 is left out here and below, as pointer 0 stands for an empty slot.
    for (std::size_t p = 1; p < nameCount(); ++p) {
      keys.emplace(oldNames_.storedKey(static_cast<NamePointer>(p)), 0);
    }
    // The map iterates in ascending key order, so the numbers are dense and ordered like the keys.
    // If records 1 to 3 hold keys K2, K1, K2 with K1 < K2, K1 gets 0 and K2 gets 1, and keyIds_
    // becomes 0, 1, 0, 1.
    std::uint32_t number = 0;
    for (auto& [key, id] : keys) id = number++;
    // Entry 0 keeps the value 0, which is also a real key number; that does no harm, because
    // walk() passes no pointer 0 on.
    keyIds_.assign(nameCount(), 0);
    for (std::size_t p = 1; p < nameCount(); ++p) {
      keyIds_[p] = keys.at(oldNames_.storedKey(static_cast<NamePointer>(p)));
    }
    // One tally for each distinct key, allocated up front, so that count() can index by key number
    // without growing anything.
    for (auto& kind : tallies_) {
      for (auto& level : kind) level.assign(keys.size(), KeyTally{});
    }
  }

  // Adds the places of one record file to the running totals; a second call continues them. The
  // division leaves out a partial record at the end.
  void walk(const std::vector<std::uint8_t>& bytes, const RecordLayout& layout) {
    const std::size_t records = bytes.size() / layout.recordSize;
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t n = 1; n < records; ++n) {
      const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
      if (isDeleted(layout, record)) continue;
      for (const RecordPlace& place : kRecordPlaces) {
        // The table lists places of more than one record kind; a slot number has meaning only
        // within its own kind.
        if (place.kind != layout.kind) continue;
        const auto kind = static_cast<std::size_t>(surveyKindOf(place.event));
        for (int level = 0; level < kPlaceLevels; ++level) {
          // The four levels of a place lie in consecutive slots, level 4 at levelOneSlot + 3.
          const int slot = place.levelOneSlot + level;
          const NamePointer pointer = readSlot(layout.kind, slot, record).pointer;
          if (pointer != 0) {
            count(kind, static_cast<std::size_t>(level), layout.kind, slot, record, pointer);
          }
        }
      }
    }
  }

  // Works on copies of the counts. The ranking waits until here because it needs the final totals
  // of both files.
  PlaceSurvey result() const {
    PlaceSurvey survey;
    for (std::size_t k = 0; k < kSurveyKinds; ++k) {
      for (std::size_t l = 0; l < static_cast<std::size_t>(kPlaceLevels); ++l) {
        LevelSurvey level = levels_[k][l];
        level.mostCommon = mostCommon(tallies_[k][l]);
        survey.kinds[k].levels[l] = std::move(level);
      }
    }
    return survey;
  }

 private:
  // Records past the reach of a pointer are never a place's name.
  std::size_t nameCount() const {
    // The 1 accounts for record 0: the highest index is then at most kMaxNamePointer, which keeps
    // the casts to NamePointer in the constructor in range.
    return std::min<std::size_t>(oldNames_.recordCount(), kMaxNamePointer + 1);
  }
  NameText name(NamePointer pointer) const { return oldNames_.readNameText(pointer); }

  void count(std::size_t kind, std::size_t level, RecordKind recordKind, int slot,
             std::span<const std::uint8_t> record, NamePointer pointer) {
    // The pointer must be below nameCount(); nothing here tests it.
    NameFacts& facts = facts_[pointer];
    if (!facts.known) {
      // The result depends on the name alone, so it is found once for each
      // record of the name file.
      facts.known = true;
      facts.usState = detectUsPlace(recordKind, DetectionMode::kPlain, slot, record, oldNames_) ==
                      UsPlaceClass::kState;
      const NameText text = name(pointer);
      facts.province = namesProvince(text);
      facts.countyTerm = endsInCountyTerm(text);
      facts.country = countryOfName(text);
    }
    LevelSurvey& tally = levels_[kind][level];
    ++tally.places;
    tally.usStates += facts.usState ? 1 : 0;
    tally.provinces += facts.province ? 1 : 0;
    // A place counts once even when both tests hold, so this can be less than usStates plus
    // provinces.
    tally.stateNames += facts.usState || facts.province ? 1 : 0;
    tally.countyTerms += facts.countyTerm ? 1 : 0;
    if (level == kLevelFour) {
      tally.unitedStates += facts.country == PlaceCountry::kUnitedStates ? 1 : 0;
      // Canada counts as another country. A name with no country adds to neither total, so the two
      // shares need not reach 100%.
      tally.otherCountries +=
          facts.country == PlaceCountry::kOther || facts.country == PlaceCountry::kCanada ? 1 : 0;
    }
    KeyTally& key = tallies_[kind][level][keyIds_[pointer]];
    // The comparison sees the count before the increment, so only the first place met sets the
    // spelling that is shown.
    if (key.count++ == 0) key.first = pointer;
  }

  std::vector<CommonName> mostCommon(const std::vector<KeyTally>& tallies) const {
    std::vector<std::uint32_t> used;
    // Numbers with no place at this kind and level are dropped, so a rarely used level may list
    // fewer than kMostCommonShown names.
    for (std::uint32_t id = 0; id < tallies.size(); ++id) {
      if (tallies[id].count > 0) used.push_back(id);
    }
    const std::size_t shown = std::min(used.size(), kMostCommonShown);
    // Only the leading entries need order. Counts 3, 5, 5 for keys 0, 1, 2 give 1, 2, 0: the
    // higher count first, then the lower key number, which makes the report repeatable.
    std::partial_sort(used.begin(), used.begin() + static_cast<std::ptrdiff_t>(shown), used.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                        if (tallies[a].count != tallies[b].count) {
                          return tallies[a].count > tallies[b].count;
                        }
                        return a < b;
                      });
    std::vector<CommonName> names;
    for (std::size_t i = 0; i < shown; ++i) {
      const KeyTally& tally = tallies[used[i]];
      const NameText& text = name(tally.first);
      // Trailing NUL padding is cut: "UTAH" and two NULs give end 3 and a length of 4. A name of
      // nothing but NULs gives npos and an empty string, which writeLevel prints as "(blank)".
      const std::size_t end = text.find_last_not_of('\0');
      names.push_back(
          {codePage437ToUtf8(std::string_view(text).substr(0, end == NameText::npos ? 0 : end + 1)),
           tally.count});
    }
    return names;
  }

  // Must stay declared before facts_, whose initializer calls nameCount() and so reads this
  // member.
  OldNameFile oldNames_;
  std::vector<NameFacts> facts_;
  std::vector<std::uint32_t> keyIds_;
  std::array<std::array<LevelSurvey, 4>, kSurveyKinds> levels_{};
  std::array<std::array<std::vector<KeyTally>, 4>, kSurveyKinds> tallies_;
};

// A share as a whole percentage, rounded to the nearest; some of it is never
// shown as 0%, nor less than all of it as 100%.
std::string percentage(std::size_t part, std::size_t whole) {
  // Adding half of the divisor rounds to the nearest: 1 of 14 is 214 / 28 = 7. Of 300, 1 gives 0
  // and becomes "<1%", while 299 gives 100 and becomes ">99%". `whole` must not be 0.
  const std::size_t rounded = (part * 200 + whole) / (whole * 2);
  if (part > 0 && rounded == 0) return "<1%";
  if (part < whole && rounded == 100) return ">99%";
  return std::to_string(rounded) + "%";
}

// "US state 4 (7%)", or "US state 0".
std::string share(const char* label, std::size_t part, std::size_t whole) {
  std::string text = std::string(label) + ' ' + std::to_string(part);
  // Skipping the percentage for 0 also keeps a zero `whole` away from the division.
  if (part > 0) text += " (" + percentage(part, whole) + ")";
  return text;
}

void writeLevel(const LevelSurvey& level, std::size_t index, std::ostream& out) {
  out << "  Level " << index + 1 << ": ";
  // Returning here spares an empty name list; past this point at least one name was tallied.
  if (level.places == 0) {
    out << "no places\n";
    return;
  }
  out << level.places << (level.places == 1 ? " place" : " places") << '\n';
  out << "    ";
  for (std::size_t i = 0; i < level.mostCommon.size(); ++i) {
    const CommonName& name = level.mostCommon[i];
    out << (i == 0 ? "" : ", ") << (name.shown.empty() ? "(blank)" : name.shown) << ' '
        << name.count;
  }
  out << '\n';
  out << "    " << share("US state", level.usStates, level.places) << ", "
      << share("Canadian province", level.provinces, level.places) << ", "
      << share("county term", level.countyTerms, level.places);
  out << '\n';
  if (index == kLevelFour) {
    out << "    " << share("United States", level.unitedStates, level.places) << ", "
        << share("another country", level.otherCountries, level.places) << '\n';
  }
}

}  // namespace

PlaceSurvey surveyPlaces(const DataFiles& files) {
  Surveyor surveyor(files);
  // Individuals go first, so where both files use a key at the same birth & death level, the
  // spelling shown comes from an individual.
  surveyor.walk(files.individuals, kIndividualLayout);
  surveyor.walk(files.marriages, kMarriageLayout);
  return surveyor.result();
}

SuggestedLevels suggestLevels(const KindSurvey& kind) {
  const std::size_t atThree = kind.levels[2].stateNames;
  const std::size_t atFour = kind.levels[3].stateNames;
  // The '-' is also the mark by which writeSurvey tells the kinds without a suggestion from the
  // rest.
  if (atThree == 0 && atFour == 0) return {'-', '-'};
  return atFour > atThree ? SuggestedLevels{'3', '4'} : SuggestedLevels{'2', '3'};
}

void writeSurvey(const PlaceSurvey& survey, const std::string& dir, std::ostream& out) {
  out << "Places in " << dir << " (nothing was changed)\n";
  std::array<SuggestedLevels, kSurveyKinds> suggested{};
  for (std::size_t k = 0; k < kSurveyKinds; ++k) {
    out << '\n' << kKindHeadings[k] << '\n';
    for (std::size_t l = 0; l < survey.kinds[k].levels.size(); ++l) {
      writeLevel(survey.kinds[k].levels[l], l, out);
    }
    // Kept for the passes below, since the summary line needs all three kinds before any remark is
    // printed.
    suggested[k] = suggestLevels(survey.kinds[k]);
  }

  out << "\nSuggested answers: counties " << suggested[0].county << ' ' << suggested[1].county
      << ' ' << suggested[2].county << ", states " << suggested[0].state << ' '
      << suggested[1].state << ' ' << suggested[2].state << '\n';
  for (std::size_t k = 0; k < kSurveyKinds; ++k) {
    if (suggested[k].state != '-') continue;
    out << kKindNames[k]
        << ": no state name at level 3 or 4; any answer will do, since nothing there will "
           "change\n";
  }
  for (std::size_t k = 0; k < kSurveyKinds; ++k) {
    if (suggested[k].state == '-') continue;
    // A zero-based index: answer 3 looks at index 3 (level 4), answer 4 at index 2 (level 3).
    // Hence the + 1 when it is printed.
    const std::size_t other = suggested[k].state == '3' ? kLevelFour : kLevelFour - 1;
    const std::size_t atOther = survey.kinds[k].levels[other].stateNames;
    const std::size_t all =
        survey.kinds[k].levels[2].stateNames + survey.kinds[k].levels[3].stateNames;
    // Multiplying avoids a rounded division. With 30 state names in all, 3 at the other level give
    // 30 <= 30 and stay silent; 4 give 40 and are reported as 13%. `all` is above 0 here, because
    // the kind has a suggestion.
    if (atOther * kOtherLevelShareDivisor <= all) continue;
    out << kKindNames[k] << ": " << percentage(atOther, all) << " hold the state at level "
        << other + 1 << "; with the answer " << suggested[k].state << " they are not edited\n";
  }
  if (std::any_of(suggested.begin(), suggested.end(),
                  [](const SuggestedLevels& s) { return s.state == '4'; })) {
    out << "USA at level four (edits 5, 6) looks only at places whose state stands at level 3\n";
  }
}

int surveyDataDirectory(const std::string& dir, std::ostream& out) {
  const DirectoryContents contents =
      readCheckedDirectory(processFileSystem(), dir, "survey", JournalHandling::kStop, out);
  // A pending run is never finished or undone here: the files may be a
  // mixture of the old and the new set until it is.
  if (contents.journalPending) return kSurveyRefused;
  // Must precede the dereference below, as `checked` may be empty.
  if (!contents.checked) return kCheckUnreadable;
  const CheckedDirectory& checked = *contents.checked;
  // This is what establishes the precondition of surveyPlaces, so it cannot move after the survey.
  if (checkRunRefusals(checked.files, checked.fileNames, out) != kCheckSound) {
    return kSurveyRefused;
  }
  writeSurvey(surveyPlaces(checked.files), dir, out);
  return kSurveyDone;
}

}  // namespace treskavine
