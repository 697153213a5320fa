/*
 * Spells out, record by record, two hand-written data sets: one of edge cases and one for a demo,
 * each with individuals, marriages and names that no record uses. Helpers turn names and
 * four-level places into pairs of slot number and text, taking the slots of places from the shared
 * table kRecordPlaces and leaving empty texts out. The mark is passed through as given. The plans
 * are built afresh on each call, in the order written, with nothing random and no state kept
 * between calls.
 */
#include "tools/data_maker/record_plans.h"

namespace treskavine::datamaker {

namespace {

using namespace std::string_view_literals;

// The places of an individual plan, in this order, and the marriage place.
constexpr std::array<PlaceEvent, 4> kPersonPlaces = {PlaceEvent::kBirth, PlaceEvent::kChristening,
                                                     PlaceEvent::kDeath, PlaceEvent::kBurial};
constexpr const RecordPlace& kMarriagePlace = kRecordPlaces[4];
// The index 4 above is written by hand; if the table is reordered, the build stops here instead of
// putting marriage places into another event's slots. person() relies on a like rule: the value of
// a PlaceEvent is its position in the table.
static_assert(kMarriagePlace.event == PlaceEvent::kMarriage);

// The four levels of one place; an empty level leaves its slot empty.
using Place = std::array<std::string_view, 4>;

// An individual: slots 1-3 the names, then the four places at slots 6, 10,
// 14 and 18.
RecordPlan person(char mark, std::string_view given, std::string_view middle,
                  std::string_view surname, const Place& birth, const Place& christening = {},
                  const Place& death = {}, const Place& burial = {}) {
  RecordPlan plan{mark, {}};
  // An empty text makes no entry and does not shift the others: {"Washington", "", "DC", "USA"}
  // gives three entries, and "DC" still goes to the slot of level 3.
  const auto add = [&](int slot, std::string_view text) {
    if (!text.empty()) plan.slots.push_back({slot, text});
  };
  add(1, given);
  add(2, middle);
  add(3, surname);
  // Must stay in the order of kPersonPlaces, since the index p pairs a place's texts with its
  // event.
  const std::array<const Place*, 4> places = {&birth, &christening, &death, &burial};
  for (int p = 0; p < 4; ++p) {
    // Levels count from 1 and the texts of a Place from 0, hence level - 1 below. A Place has four
    // texts, so kPlaceLevels must not exceed 4.
    for (int level = 1; level <= kPlaceLevels; ++level) {
      add(slotOfLevel(kRecordPlaces[static_cast<std::size_t>(kPersonPlaces[p])], level),
          (*places[p])[level - 1]);
    }
  }
  return plan;
}

// A marriage: the levels of its place and, if given, one name. Empty levels are left out as in
// person().
RecordPlan marriage(char mark, const Place& place, std::string_view name = {}) {
  RecordPlan plan{mark, {}};
  for (int level = 0; level < 4; ++level) {
    if (!place[level].empty())
      plan.slots.push_back({slotOfLevel(kMarriagePlace, level + 1), place[level]});
  }
  // Slot 5 is given by number, as slotOfLevel serves places only.
  if (!name.empty()) plan.slots.push_back({5, name});
  return plan;
}

// Appends a slot that person() has no argument for. It does not look for an earlier entry of the
// same slot, so use it only for a slot still unset. The new entry comes last whatever its number,
// so the slots of a plan need not be in ascending order.
RecordPlan withSlot(RecordPlan plan, int slot, std::string_view text) {
  plan.slots.push_back({slot, text});
  return plan;
}

// Names in the edge-case name file that no record uses.
constexpr std::array kEdgeUnusedNames = {
    "Whitfeild Jr"sv, "Pensilvania"sv, "Smithe"sv, "Mc Donald"sv, "Lancaster Cnty."sv,
};

// Names entered and later corrected, left behind in the demo's name file.
constexpr std::array kDemoUnusedNames = {
    "Whitfeld"sv, "Brubacher"sv, "Pittsburg"sv, "Mcdonnell"sv, "Frankln Co."sv, "Boudreau"sv,
};

}  // namespace

// The edge-case individuals. CP437 bytes: 0x81 u-umlaut, 0x9A U-umlaut,
// 0x94 o-umlaut, 0x87 c-cedilla, 0x82 e-acute, 0xE1 sharp s.
std::vector<RecordPlan> edgeIndividuals() {
  // Some literals depend on how they are written. "Jones\0"sv needs its suffix: converted from a
  // plain literal, the view would end before the NUL. fieldOf then drops that NUL and fills the 12
  // bytes after "Jones" with zeros. "Preu\xe1" and "en" are separate literals because a hex escape
  // takes in all hex digits that follow, and "e" is one. "Vanderbilt-Smythe" and
  // "Montmorency-Laval" have 17 characters and fill a name field without padding; a longer text
  // would make fieldOf throw. The surname " " is not empty, so it does get an entry.
  return {
      // Case variants of one surname, met in this order: the rebuilt file
      // keeps "McDonald".
      person(' ', "Angus", "", "McDonald", {"Wheeling", "Ohio Co.", "W. Va.", "USA"}, {},
             {"Pittsburgh", "Allegheny County", "Pennsylvania", ""},
             {"Homewood Cem.", "Pittsburgh", "Allegheny", "PA"}),
      person(' ', "Flora", "", "MCDONALD", {"Fargo", "Cass", "N. Dak.", "USA"}, {},
             {"Los Angeles", "Los Angeles", "Calif.", "United States"}),
      person(' ', "Ian", "", "mcdonald", {"Canterbury", "Kent", "England", ""},
             {"St. Mary", "Canterbury", "Kent", "England"}, {"Maidstone", "", "Kent", "England"}),
      // 'd' is not a deletion mark. 16 characters, and 17 characters that
      // share their first 16 with it.
      person('d', "Abigail", "", "Vanderbilt-Smyth",
             {"New Orleans", "Orleans Parish", "Louisiana", "USA"}, {},
             {"Baton Rouge", "East Baton Rouge", "La.", ""},
             {"St. Louis No. 1", "New Orleans", "Orleans Par.", "LA"}),
      withSlot(person(' ', "Cornelius", "", "Vanderbilt-Smythe",
                      {"Lafayette", "Lafayette Par.", "LA", "USA"}, {},
                      {"Houma", "Terrebonne", "Louisiana", "U.S.A."}),
               22, "Montmorency-Laval"),
      person(' ', "Josephine", "", "Montmorency-Laval",
             {"Kingston", "Frontenac", "Ontario", "Canada"}, {},
             {"Charlottetown", "Queens", "Prince Edward Isl", "Canada"}),
      // The same surname padded with blanks, padded with NULs, followed by
      // a control character, and with a blank before the control character.
      person(' ', "Mary", "", "Jones", {"Washington", "", "DC", "USA"}),
      person(' ', "Martha", "", "Jones\0"sv, {"Washington", "", "District of Colu", ""}),
      person(' ', "Ab\x01", "Ab \x01", "Jones\x01", {"Georgetown", "", "D.C.", ""}),
      // Bytes above 127.
      person(' ', "Hans", "", "M\x81ller", {"M\x81nchen", "", "Bayern", "Germany"}, {},
             {"Cincinnati", "Hamilton County", "Ohio", "USA"}),
      person(' ', "Johann", "Fran\x87ois", "M\x9aLLER",
             {"K\x94ln", "",
              "Preu\xe1"
              "en",
              "Germany"},
             {}, {"Z\x81rich", "", "Schweiz", ""}),
      // "name" and "usa" meet the seeded records of a rebuild; a surname of
      // blanks only.
      withSlot(person(' ', "name", "", "", {"Anchorage", "", "Alaska", "usa"}, {},
                      {"Agana", "", "Guam", ""}, {"Christiansted", "", "Virgin Islands", ""}),
               3, " "),
      withSlot(person(' ', "Elijah", "", "Whitfield", {"Lancaster", "Lancaster Co.", "PA", "USA"},
                      {"Trinity Lutheran", "Lancaster", "Lancaster County", "Penna"},
                      {"Richmond", "Henrico", "Virginia", ""},
                      {"Hollywood Cem.", "Richmond", "Henrico Co", "Va."}),
               23, "Whitfield"),
      // Deleted: its names are used by no other record.
      person('D', "Hezekiah", "", "Whitfeild", {"Lancaster", "Lancaster Cnty", "Pensylvania", ""}),
      // A surname and nothing else; then a record with no name at all.
      person(' ', "", "", "Brown", {}),
      RecordPlan{' ', {}},
  };
}

// Marriages of the edge-case set. Two carry case variants of one surname in slot 5. "Hezekiah" is
// named only by the marriage marked 'D' and the individual marked 'D', so no other plan of the set
// keeps that name in use. The Baltimore marriage has the mark 'd', which is not a deletion mark,
// and the last plan has no slots at all.
std::vector<RecordPlan> edgeMarriages() {
  return {
      marriage(' ', {"Cleveland", "Cuyahoga", "Ohio", "USA"}, "McDonald"),
      marriage(' ', {"Sacramento", "Sacramento County", "California", ""}),
      marriage(' ', {"Shreveport", "Caddo Parish", "LA", "USA"}),
      marriage(' ', {"Dover", "Kent", "England", ""}, "MCDONALD"),
      marriage(' ', {"Toronto", "York", "Ontario", "Canada"}),
      marriage('D', {"Philadelphia", "Philadelphia Co.", "Pa.", ""}, "Hezekiah"),
      marriage('d', {"Baltimore", "", "Md.", "USA"}),
      RecordPlan{' ', {}},
  };
}

// The Place constants below are locals, but their views refer to string literals, so the returned
// plans may outlive them. One constant serves several people: changing its spelling changes each
// record that uses it.
std::vector<RecordPlan> demoIndividuals() {
  // Birth and death: town, county, state, country. Christening and burial:
  // church or cemetery, town, county, state.
  const Place lancaster = {"Lancaster", "Lancaster Co.", "Pennsylvania", "USA"};
  // Churches and cemeteries have the same type as towns but start one level earlier, with the
  // country left off. Passing one as a birth or death place would compile and put the church in
  // the town's slot.
  const Place lancasterChurch = {"Trinity Lutheran", "Lancaster", "Lancaster Co.", "Penna"};
  const Place lancasterCem = {"Woodward Hill Cem", "Lancaster", "Lancaster", "PA"};
  // Same county and state as the constant lancaster, spelled differently and without a country, so
  // the two places share no text.
  const Place strasburg = {"Strasburg", "Lancaster County", "Penna", ""};
  const Place columbus = {"Columbus", "Franklin Co.", "Ohio", "USA"};
  const Place columbusCem = {"Green Lawn Cem.", "Columbus", "Franklin", "Ohio"};
  const Place wheeling = {"Wheeling", "Ohio Co.", "W. Va.", ""};
  const Place fargo = {"Fargo", "Cass", "N. Dak.", "USA"};
  const Place neworleans = {"New Orleans", "Orleans Parish", "Louisiana", "USA"};
  const Place neworleansChurch = {"St. Louis Cath.", "New Orleans", "Orleans Par.", "LA"};
  const Place lafayette = {"Lafayette", "Lafayette Par.", "LA", ""};
  const Place sanfrancisco = {"San Francisco", "San Francisco", "Calif.", "USA"};
  const Place washington = {"Washington", "", "DC", "USA"};
  const Place canterbury = {"Canterbury", "Kent", "England", ""};
  const Place canterburyChurch = {"St. Dunstan", "Canterbury", "Kent", "England"};
  const Place kingston = {"Kingston", "Frontenac", "Ontario", "Canada"};
  // The escape ends at "n", which is no hex digit, so this literal needs no split.
  const Place munich = {"M\x81nchen", "", "Bayern", "Germany"};
  const Place cincinnati = {"Cincinnati", "Hamilton County", "Ohio", "USA"};
  // Paired with cincinnati, this puts "Hamilton County" and "Hamilton Co.", "Ohio" and "OH" into
  // one record, as separate names.
  const Place springGrove = {"Spring Grove Cem.", "Cincinnati", "Hamilton Co.", "OH"};

  // Places are given by position, so {} fills the christening when only birth and death are known,
  // and trailing places are simply omitted. Lydia, with a birth place only, gets six entries:
  // slots 1 and 3 and the four levels of sanfrancisco. "McDonald", "MCDONALD" and "Mcdonald"
  // differ only in case, so checkKeyOf gives them one key.
  return {
      person(' ', "Elijah", "", "Whitfield", strasburg, lancasterChurch, lancaster, lancasterCem),
      person(' ', "Hannah", "", "Brubaker", lancaster, lancasterChurch, lancaster, lancasterCem),
      person(' ', "Josiah", "Elijah", "Whitfield", lancaster, lancasterChurch, columbus,
             columbusCem),
      person(' ', "Martha", "Ann", "Whitfield", lancaster, lancasterChurch, wheeling),
      person(' ', "Samuel", "", "Whitfield", strasburg, {}, fargo),
      person(' ', "Margaret", "", "McDonald", wheeling, {}, columbus, columbusCem),
      person(' ', "Angus", "", "MCDONALD", canterbury, canterburyChurch, wheeling),
      person(' ', "Flora", "", "Mcdonald", canterbury, canterburyChurch, wheeling),
      person(' ', "Thomas", "Josiah", "Whitfield", columbus, {}, sanfrancisco),
      person(' ', "Sarah", "Jane", "Whitfield", columbus, {}, cincinnati, springGrove),
      person(' ', "Karl", "", "M\x81ller", munich, {}, cincinnati, springGrove),
      person(' ', "Wilhelmina", "", "Schneider", munich, {}, cincinnati, springGrove),
      person(' ', "Friedrich", "Karl", "M\x81ller", cincinnati, {}, cincinnati, springGrove),
      person(' ', "Jean-Baptiste", "", "Boudreaux", lafayette, neworleansChurch, neworleans),
      person(' ', "Marie", "Celeste", "Fontenot", lafayette, {}, neworleans),
      person(' ', "Celestine", "", "Boudreaux", neworleans, neworleansChurch, washington),
      person(' ', "Edward", "", "Hale", kingston, {}, washington),
      person(' ', "Eleanor", "", "Hale", washington, {}, sanfrancisco),
      person(' ', "Jonas", "", "Whitfield", sanfrancisco, {}, sanfrancisco),
      person(' ', "Lydia", "", "Whitfield", sanfrancisco),
      person(' ', "George", "Edward", "Whitfield", washington),
      person(' ', "Ida", "May", "Whitfield", washington),
      person(' ', "Hezekiah", "", "Whitfeild", strasburg),  // entered twice, deleted below
      person(' ', "Catherine", "", "Miller", {"Frederick", "Frederick Co.", "Maryland", ""}, {},
             {"Baltimore", "", "Md.", "USA"}),
      person(' ', "Ezra", "", "Brubaker", strasburg, lancasterChurch, lancaster, lancasterCem),
      person(' ', "Rebecca", "", "Brubaker", strasburg, lancasterChurch),
      person(' ', "Patrick", "", "O'Neill", {"Cork", "County Cork", "Ireland", ""}, {},
             {"Boston", "Suffolk", "Mass.", "USA"}),
      person(' ', "Bridget", "", "O'Neill", {"Cork", "County Cork", "Ireland", ""}, {},
             {"Boston", "Suffolk", "Mass.", "USA"}),
      person(' ', "Michael", "Patrick", "O'Neill", {"Boston", "Suffolk", "Massachusetts", "USA"},
             {}, fargo),
      person(' ', "Anna", "", "Rasmussen", {"Stavanger", "", "Rogaland", "Norway"}, {}, fargo),
      person(' ', "Olaf", "", "Rasmussen", {"Stavanger", "", "Rogaland", "Norway"}, {}, fargo),
      person(' ', "Ingrid", "", "O'Neill", fargo, {}, {"Bismarck", "Burleigh", "North Dakota", ""}),
      person(' ', "William", "Henry", "Hale", {"Toronto", "York", "Ontario", "Canada"}, {},
             kingston),
      person(' ', "Charlotte", "", "Whitfield", columbus, {},
             {"Houston", "Harris County", "Texas", "USA"}),
      person('D', "Hezekiah", "", "Whitfeild", {"Lancaster", "Lancaster Cnty", "Pensylvania", ""}),
      person(' ', "Mary", "", "Hale", {"Kingston", "Frontenac", "Ont.", "Canada"}),
  };
}

// Marriages of the demo set, with places written out rather than shared with demoIndividuals(), so
// a spelling changed there does not change here: Fargo has "ND" here and "N. Dak." there. Only the
// San Francisco marriage has a name in slot 5. "Lancaster Cnty" and "Pensylvania" occur only in
// the marriage and the individual marked 'D'.
std::vector<RecordPlan> demoMarriages() {
  return {
      marriage(' ', {"Lancaster", "Lancaster Co.", "Pennsylvania", "USA"}),
      marriage(' ', {"Wheeling", "Ohio Co.", "W. Va.", ""}),
      marriage(' ', {"Canterbury", "Kent", "England", ""}),
      marriage(' ', {"Columbus", "Franklin Co.", "Ohio", ""}),
      marriage(' ', {"Cincinnati", "Hamilton County", "Ohio", "USA"}),
      marriage(' ', {"New Orleans", "Orleans Parish", "LA", ""}),
      marriage(' ', {"Kingston", "Frontenac", "Ontario", "Canada"}),
      marriage(' ', {"San Francisco", "San Francisco", "California", "USA"}, "Whitfield"),
      marriage(' ', {"Washington", "", "D.C.", ""}),
      marriage(' ', {"Strasburg", "Lancaster County", "PA", ""}),
      marriage(' ', {"Boston", "Suffolk", "Mass.", "USA"}),
      marriage(' ', {"Fargo", "Cass", "ND", "USA"}),
      marriage(' ', {"Toronto", "York", "Ontario", "Canada"}),
      marriage('D', {"Lancaster", "Lancaster Cnty", "Pensylvania", ""}),
      marriage(' ', {"Houston", "Harris Co.", "Tex.", ""}),
  };
}

// These names stay unused only while no edge-case plan spells one the same way. Some are close:
// "Pensilvania" is one letter from the "Pensylvania" of a plan, and "Lancaster Cnty." differs from
// "Lancaster Cnty" by its full stop.
std::span<const std::string_view> edgeUnusedNames() { return kEdgeUnusedNames; }
// The same holds for the demo plans, which use "Whitfeild" and "Boudreaux" but not "Whitfeld" or
// "Boudreau".
std::span<const std::string_view> demoUnusedNames() { return kDemoUnusedNames; }

}  // namespace treskavine::datamaker
