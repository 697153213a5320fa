/*
 * Builds the byte images of a set of PAF files and writes them to a directory. Names become a
 * numbered name file that is also a search tree; records, generated from a seed or copied from
 * fixed tables, refer to those numbers through their slots. The generated path plans which slots
 * are filled before it deals a single name, so that the used names can all find a place, and
 * applies a requested defect last, just before counting. One random stream runs through all of it,
 * so adding, dropping or reordering a draw changes the bytes that follow.
 */
#include "tools/paf_data_maker.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "paf/records.h"

namespace treskavine::datamaker {

namespace {

using namespace std::string_view_literals;

// splitmix64: small, fast, and the same on every machine, which the
// standard distributions are not.
class Rng {
 public:
  // Any seed will do, 0 included, because next() adds its step before it mixes.
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  // The state moves by a fixed step and the result is a mixed copy of it, so the sequence depends
  // on nothing but the seed and the number of calls made so far.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // REQUIRES: n > 0.
  std::uint32_t below(std::uint64_t n) { return static_cast<std::uint32_t>(next() % n); }
  // The top 53 bits, scaled by 2 to the power -53, give a value from 0 up to but not including 1.
  // So p = 0 never succeeds and p = 1 always does. One draw is used up in either case, which keeps
  // the stream in step whatever the outcome.
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }
  template <typename T>
  void shuffle(std::vector<T>& items) {
    // Fisher-Yates from the back: position i - 1 gets one of the first i items, itself included. A
    // list of 0 or 1 items makes no draw.
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[below(i)]);
  }
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    // Each position is equally likely, so a text that stands twice in a list comes up twice as
    // often; some of the syllable lists below rely on this for their weights.
    return items[below(N)];
  }

 private:
  // The whole state of the generator; a copy would repeat the same sequence, so the functions
  // below take it by reference.
  std::uint64_t state_;
};

// The 17 name bytes of a NameRecord.
using NameField = std::array<std::uint8_t, kNameFieldLength>;

// A name as the tables write it: padded with blanks to 17 bytes, or, when
// the text ends in a NUL, with NULs (the NUL itself is only the marker).
NameField fieldOf(std::string_view text) {
  // Example: "Jones" gives the five letters and 12 blanks, "Jones\0"sv the five letters and 12
  // NULs. The two fields differ as bytes and so become two records of the name file.
  NameField field;
  std::uint8_t pad = ' ';
  if (!text.empty() && text.back() == '\0') {
    pad = 0;
    text.remove_suffix(1);
  }
  // Checked after the marker is gone, so a NUL-padded name may also have 17 characters. An
  // overlong table entry is an error in the tables, hence logic_error and not a message about
  // options.
  if (text.size() > kNameFieldLength) throw std::logic_error("name longer than 17 bytes");
  field.fill(pad);
  std::memcpy(field.data(), text.data(), text.size());
  return field;
}

// The key by which the name file is ordered: a to z upper-cased.
NameField checkKeyOf(const NameField& field) {
  // Works on the raw 17 bytes, padding included, and leaves bytes above 127 as they are, so an
  // accented letter is not folded with its capital.
  NameField key = field;
  for (std::uint8_t& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  }
  return key;
}

// The key under which a rebuild stores the name: trailing blanks made NUL,
// cut to 16 characters, a to z upper-cased. Two names with the same rebuild
// key share one record of the rebuilt name file.
std::string rebuildKeyOf(const NameField& field) {
  // The field is placed into an otherwise zeroed record because nameTextOf reads the text out of a
  // record.
  NameRecord record{};
  std::memcpy(record.data() + kNameOffset, field.data(), field.size());
  NameText text = nameTextOf(record);
  // resize cuts longer text and fills shorter text with NULs, so keys have one length.
  // "Vanderbilt-Smyth" has 16 characters and "Vanderbilt-Smythe" 17; both end up as
  // VANDERBILT-SMYTH and share a key.
  text.resize(kStoredNameLength);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// ---------------------------------------------------------------------------
// Kinds of name and the slots that hold them.

enum class Kind : std::uint8_t { kGiven, kSurname, kTown, kCounty, kState, kCountry };
// Must match the number of enumerators of Kind: their values index the arrays of this size, among
// them the weights, the word lists and the slot counts.
inline constexpr std::size_t kKinds = 6;

// Short forms that let the two slot tables below be read as columns.
constexpr Kind G = Kind::kGiven, S = Kind::kSurname, T = Kind::kTown, C = Kind::kCounty,
               St = Kind::kState, Co = Kind::kCountry;
// The entry at index i belongs to slot i + 1. The same index is the bit number in the fill masks,
// so this order, individualFills and the record layout have to agree.
inline constexpr std::array<Kind, 24> kIndividualSlotKinds = {
    G, G, S,  G,  S,             // 1-5
    T, C, St, Co, T, C, St, Co,  // 6-13 birth, christening
    T, C, St, Co, T, C, St, Co,  // 14-21 death, burial
    G, S, G,                     // 22-24
};
// Slots 1 to 4 are the levels of the place and slot 5 is a name, matching the bits of
// marriageFills.
inline constexpr std::array<Kind, 5> kMarriageSlotKinds = {T, C, St, Co, S};

// How often a generated record fills a slot. A place is present or not as a
// whole; its levels are then filled one by one.
inline constexpr std::array<double, 5> kPersonalNameChance = {0.97, 0.55, 0.98, 0.04, 0.03};
inline constexpr double kLateNameChance = 0.05;                                  // slots 22-24
// Together with kLevelChance this sets the density: the four chances add up to 2.0 places, and a
// place that is present fills 2.85 levels on average, which makes 5.7 place slots per individual.
inline constexpr std::array<double, 4> kPlaceChance = {0.80, 0.30, 0.50, 0.40};  // b, c, d, bu
// Town, county, state, country. The levels are drawn independently, so a place may lack its town,
// and now and then one that counts as present has no level at all.
inline constexpr std::array<double, 4> kLevelChance = {0.90, 0.70, 0.90, 0.35};
inline constexpr double kMarriagePlaceChance = 0.70;
inline constexpr double kMarriageNameChance = 0.15;

// The share of each kind among generated names.
inline constexpr std::array<std::uint32_t, kKinds> kKindWeights = {12, 40, 30, 10, 5, 3};

// ---------------------------------------------------------------------------
// Real names, taken first; synthetic ones follow when a list runs out.

inline constexpr std::array kGivenNames = {
    "Abigail"sv,   "Ada"sv,       "Adam"sv,      "Agnes"sv,      "Albert"sv,    "Alice"sv,
    "Amos"sv,      "Ann"sv,       "Anna"sv,      "Arthur"sv,     "Barbara"sv,   "Benjamin"sv,
    "Bertha"sv,    "Caleb"sv,     "Carl"sv,      "Caroline"sv,   "Catherine"sv, "Charles"sv,
    "Charlotte"sv, "Clara"sv,     "Daniel"sv,    "David"sv,      "Delia"sv,     "Dorothy"sv,
    "Edith"sv,     "Edward"sv,    "Eleanor"sv,   "Elijah"sv,     "Elizabeth"sv, "Ella"sv,
    "Emma"sv,      "Ephraim"sv,   "Esther"sv,    "Ezra"sv,       "Florence"sv,  "Frances"sv,
    "Frank"sv,     "Frederick"sv, "George"sv,    "Grace"sv,      "Hannah"sv,    "Harriet"sv,
    "Harry"sv,     "Helen"sv,     "Henry"sv,     "Ida"sv,        "Isaac"sv,     "Jacob"sv,
    "James"sv,     "Jane"sv,      "Jedediah"sv,  "Jennie"sv,     "John"sv,      "Jonas"sv,
    "Joseph"sv,    "Josiah"sv,    "Julia"sv,     "Katherine"sv,  "Laura"sv,     "Levi"sv,
    "Lillian"sv,   "Louisa"sv,    "Lucy"sv,      "Lydia"sv,      "Margaret"sv,  "Maria"sv,
    "Martha"sv,    "Mary"sv,      "Matilda"sv,   "Michael"sv,    "Minnie"sv,    "Nancy"sv,
    "Nathaniel"sv, "Nellie"sv,    "Obadiah"sv,   "Oliver"sv,     "Patrick"sv,   "Peter"sv,
    "Phoebe"sv,    "Rachel"sv,    "Rebecca"sv,   "Robert"sv,     "Ruth"sv,      "Samuel"sv,
    "Sarah"sv,     "Silas"sv,     "Sophia"sv,    "Stephen"sv,    "Susan"sv,     "Thomas"sv,
    "Walter"sv,    "William"sv,   "Zachariah"sv, "Wilhelmina"sv, "Ignatius"sv,  "Theodosia"sv,
};

// Drawn without replacement: each entry is offered once, and when the list is empty syntheticName
// supplies further surnames.
inline constexpr std::array kSurnames = {
    "Adams"sv,      "Allen"sv,     "Anderson"sv,    "Bailey"sv,    "Baker"sv,      "Barnes"sv,
    "Bell"sv,       "Bennett"sv,   "Brooks"sv,      "Brown"sv,     "Butler"sv,     "Campbell"sv,
    "Carter"sv,     "Clark"sv,     "Collins"sv,     "Cook"sv,      "Cooper"sv,     "Davis"sv,
    "Edwards"sv,    "Evans"sv,     "Fisher"sv,      "Foster"sv,    "Gray"sv,       "Green"sv,
    "Hall"sv,       "Harris"sv,    "Hayes"sv,       "Hill"sv,      "Howard"sv,     "Hughes"sv,
    "Jackson"sv,    "Jenkins"sv,   "Johnson"sv,     "Kelly"sv,     "King"sv,       "Lewis"sv,
    "Long"sv,       "Martin"sv,    "Miller"sv,      "Mitchell"sv,  "Moore"sv,      "Morgan"sv,
    "Morris"sv,     "Murphy"sv,    "Nelson"sv,      "Parker"sv,    "Perry"sv,      "Peterson"sv,
    "Phillips"sv,   "Powell"sv,    "Price"sv,       "Reed"sv,      "Richardson"sv, "Roberts"sv,
    "Robinson"sv,   "Rogers"sv,    "Ross"sv,        "Russell"sv,   "Sanders"sv,    "Scott"sv,
    "Stewart"sv,    "Sullivan"sv,  "Taylor"sv,      "Thompson"sv,  "Turner"sv,     "Walker"sv,
    "Ward"sv,       "Watson"sv,    "White"sv,       "Williams"sv,  "Wilson"sv,     "Wright"sv,
    "Young"sv,      "Boudreaux"sv, "Fontenot"sv,    "Hebert"sv,    "Landry"sv,     "Schneider"sv,
    "Weber"sv,      "Fischer"sv,   "Van Buskirk"sv, "O'Neill"sv,   "McKenzie"sv,   "MacGregor"sv,
    "de la Cruz"sv, "St. Clair"sv, "Fitzgerald"sv,  "Rasmussen"sv,
};

// Holds blanks and abbreviations on purpose of variety in length; the longest entries still fit
// the 16 stored characters, which generateNames demands.
inline constexpr std::array kTowns = {
    "Philadelphia"sv, "Boston"sv,     "Salem"sv,          "Springfield"sv, "Columbus"sv,
    "Cleveland"sv,    "Dayton"sv,     "Norfolk"sv,        "Charleston"sv,  "Baltimore"sv,
    "Albany"sv,       "Buffalo"sv,    "Rochester"sv,      "Syracuse"sv,    "Hartford"sv,
    "New Haven"sv,    "Providence"sv, "Burlington"sv,     "Portland"sv,    "Bangor"sv,
    "Concord"sv,      "Trenton"sv,    "Newark"sv,         "Wilmington"sv,  "Raleigh"sv,
    "Savannah"sv,     "Atlanta"sv,    "Mobile"sv,         "Nashville"sv,   "Louisville"sv,
    "Lexington"sv,    "Detroit"sv,    "Chicago"sv,        "Peoria"sv,      "Indianapolis"sv,
    "Milwaukee"sv,    "Madison"sv,    "St. Paul"sv,       "Minneapolis"sv, "Des Moines"sv,
    "Omaha"sv,        "Topeka"sv,     "Cheyenne"sv,       "Bismarck"sv,    "Sioux Falls"sv,
    "Helena"sv,       "Boise"sv,      "Salt Lake City"sv, "Reno"sv,        "San Francisco"sv,
    "Seattle"sv,      "Houston"sv,    "San Antonio"sv,    "Santa Fe"sv,    "Phoenix"sv,
    "Honolulu"sv,     "Leeds"sv,      "Montreal"sv,       "Dublin"sv,      "Glasgow"sv,
    "Hamburg"sv,      "Bremen"sv,     "Stavanger"sv,      "Gothenburg"sv,
};

// The county word appears as Co, Co., County, COUNTY, Parish and Par., or not at all, so that code
// reading place names meets the different forms.
inline constexpr std::array kCounties = {
    "Berks Co"sv,      "Chester Co."sv,      "Essex Co."sv,      "Middlesex County"sv,
    "Hampden"sv,       "Franklin Co."sv,     "Montgomery Co."sv, "Fairfax County"sv,
    "Kanawha"sv,       "Cook County"sv,      "Hennepin Co."sv,   "Sacramento Co."sv,
    "King County"sv,   "St. Landry Par."sv,  "Jefferson"sv,      "Harris County"sv,
    "Bexar Co."sv,     "Ada County"sv,       "Washington Co."sv, "Erie County"sv,
    "Monroe Co."sv,    "Calcasieu Parish"sv, "Rapides"sv,        "Plaquemines Par."sv,
    "Worcester Co."sv, "Dutchess"sv,         "Fulton COUNTY"sv,  "Wayne Co,"sv,
};

// States have no synthetic names, so this list is also the upper limit of generated state names.
// "Ireland" and "Scotland" stand among the countries too; whichever kind draws one first keeps it,
// and the second draw is dropped as a duplicate.
inline constexpr std::array kStates = {
    "Penna"sv,
    "Pa."sv,
    "Ohio"sv,
    "OH"sv,
    "Va."sv,
    "West Virginia"sv,
    "WV"sv,
    "California"sv,
    "CA"sv,
    "North Dakota"sv,
    "ND"sv,
    "New York"sv,
    "N.Y."sv,
    "NY"sv,
    "Massachusetts"sv,
    "Mass."sv,
    "MA"sv,
    "Illinois"sv,
    "Ill."sv,
    "Minnesota"sv,
    "Minn."sv,
    "Texas"sv,
    "Tex."sv,
    "Colorado"sv,
    "CO"sv,
    "Utah"sv,
    "Maryland"sv,
    "Md."sv,
    "Conn."sv,
    "Connecticut"sv,
    "Georgia"sv,
    "Ga."sv,
    "Kentucky"sv,
    "Ky."sv,
    "Tennessee"sv,
    "Michigan"sv,
    "Mich."sv,
    "Wisconsin"sv,
    "Wisc."sv,
    "Iowa"sv,
    "Missouri"sv,
    "Mo."sv,
    "Kansas"sv,
    "Nebraska"sv,
    "Idaho"sv,
    "Washington"sv,
    "Wash."sv,
    "Oregon"sv,
    "Florida"sv,
    "Fla."sv,
    "Alabama"sv,
    "Ala."sv,
    "Mississippi"sv,
    "Miss."sv,
    "New Jersey"sv,
    "N.J."sv,
    "Delaware"sv,
    "Del."sv,
    "Maine"sv,
    "Vermont"sv,
    "Vt."sv,
    "New Hampshire"sv,
    "N.H."sv,
    "Rhode Island"sv,
    "R.I."sv,
    "South Carolina"sv,
    "S.C."sv,
    "North Carolina"sv,
    "N.C."sv,
    "Arizona"sv,
    "Ariz."sv,
    "Nevada"sv,
    "New Mexico"sv,
    "N. Mex."sv,
    "Wyoming"sv,
    "Wyo."sv,
    "Montana"sv,
    "Mont."sv,
    "South Dakota"sv,
    "S. Dak."sv,
    "Oklahoma"sv,
    "Okla."sv,
    "Arkansas"sv,
    "Ark."sv,
    "Indiana"sv,
    "Ind."sv,
    "Hawaii"sv,
    "Puerto Rico"sv,
    "Quebec"sv,
    "Nova Scotia"sv,
    "Alberta"sv,
    "Scotland"sv,
    "Ireland"sv,
    "Yorkshire"sv,
    "Alabama Terr."sv,
};

// Like the states, this list cannot be extended by synthetic names: once it is used up, draws of
// this kind are repeated for another kind.
inline constexpr std::array kCountries = {
    "USA"sv,      "U.S.A."sv, "United States"sv, "England"sv, "Canada"sv, "Germany"sv, "Ireland"sv,
    "Scotland"sv, "Wales"sv,  "France"sv,        "Norway"sv,  "Sweden"sv, "Mexico"sv,  "Denmark"sv,
};

// Syllables of synthetic names.
inline constexpr std::array kOnsets = {
    "Al"sv,    "Ash"sv,  "Bar"sv,  "Bel"sv,   "Ber"sv,  "Black"sv, "Brad"sv, "Bran"sv, "Brook"sv,
    "Cal"sv,   "Cam"sv,  "Car"sv,  "Chad"sv,  "Clay"sv, "Cole"sv,  "Cor"sv,  "Dal"sv,  "Dan"sv,
    "Dar"sv,   "Del"sv,  "Don"sv,  "Dun"sv,   "Ed"sv,   "El"sv,    "Fair"sv, "Far"sv,  "Fen"sv,
    "Fin"sv,   "Ford"sv, "Gar"sv,  "Gil"sv,   "Glen"sv, "Gor"sv,   "Graf"sv, "Grey"sv, "Hal"sv,
    "Har"sv,   "Has"sv,  "Hay"sv,  "Hol"sv,   "Hum"sv,  "Ken"sv,   "Kin"sv,  "Lan"sv,  "Lee"sv,
    "Lind"sv,  "Mar"sv,  "Mer"sv,  "Mil"sv,   "Mont"sv, "Mor"sv,   "Nor"sv,  "Oak"sv,  "Pem"sv,
    "Pen"sv,   "Ral"sv,  "Red"sv,  "Ros"sv,   "Rut"sv,  "Sal"sv,   "Sand"sv, "Shel"sv, "Stan"sv,
    "Stock"sv, "Sum"sv,  "Tal"sv,  "Thorn"sv, "Tre"sv,  "Wal"sv,   "War"sv,  "Wes"sv,  "Whit"sv,
    "Wil"sv,   "Win"sv,  "Wood"sv, "Wy"sv,    "Ath"sv,  "Quin"sv,  "Vel"sv,  "Zeb"sv,
};
// The three empty entries out of 16 make a chosen middle vanish now and then, which gives more
// short names.
inline constexpr std::array kMiddles = {
    ""sv,   ""sv,   ""sv,    "a"sv,  "e"sv,   "i"sv,  "o"sv,  "en"sv,
    "er"sv, "in"sv, "ing"sv, "le"sv, "ley"sv, "ow"sv, "ar"sv, "el"sv,
};
inline constexpr std::array kSurnameEndings = {
    "ton"sv,   "ford"sv,  "wood"sv,  "field"sv, "ley"sv,   "man"sv,   "son"sv,
    "well"sv,  "worth"sv, "by"sv,    "ham"sv,   "hurst"sv, "more"sv,  "shaw"sv,
    "stone"sv, "wick"sv,  "brook"sv, "dale"sv,  "land"sv,  "ridge"sv, "er"sv,
};
inline constexpr std::array kSurnamePrefixes = {"Mc"sv, "O'"sv, "Van "sv, "De"sv, "Mac"sv};
// An ending that begins with a blank makes a second word, as in "Ashby" against "Ash Falls"; the
// others join the stem directly.
inline constexpr std::array kTownEndings = {
    "ville"sv, "burg"sv,   "ton"sv,   "field"sv,  " Falls"sv,    " Springs"sv,
    "port"sv,  "dale"sv,   " City"sv, " Creek"sv, "ham"sv,       "boro"sv,
    " Hill"sv, " Mills"sv, "ford"sv,  "bury"sv,   " Junction"sv,
};
inline constexpr std::array kTownPrefixes = {"New "sv,  "North "sv, "East "sv, "West "sv,
                                             "Fort "sv, "Mount "sv, "Port "sv, "South "sv};
inline constexpr std::array kGivenEndings = {
    "a"sv,   "ia"sv,  "ina"sv, "elle"sv, "ard"sv, "ert"sv, "rick"sv, "ton"sv,
    "win"sv, "wyn"sv, "ene"sv, "ie"sv,   "ey"sv,  "o"sv,   "us"sv,   "iel"sv,
};
// " Co." and the empty term stand here twice, so each comes up in 2 of 9 draws and the remaining
// terms in 1 of 9.
inline constexpr std::array kCountyTerms = {" Co."sv, " County"sv, " Co"sv,   ""sv,       ""sv,
                                            " Co."sv, " Parish"sv, " Par."sv, " COUNTY"sv};

// A synthetic name of `kind` (given, surname, town or county).
std::string syntheticName(Kind kind, Rng& rng) {
  // The result may be longer than 16 characters or repeat an earlier name. This function does not
  // check either; generateNames drops such names and draws again.
  std::string stem(rng.pick(kOnsets));
  // 0, 1 or 2 middles. With none, "Al" and the surname ending "ton" give "Alton".
  const std::uint32_t middles = rng.below(3);
  for (std::uint32_t i = 0; i < middles; ++i) stem += rng.pick(kMiddles);
  switch (kind) {
    case Kind::kGiven:
      return stem + std::string(rng.pick(kGivenEndings));
    case Kind::kSurname: {
      std::string name = stem + std::string(rng.pick(kSurnameEndings));
      // The second chance is drawn only when the first fails, so about 12% of surnames get a
      // prefix, about 4.4% (0.88 times 0.05) get a hyphen and a second part, and none gets both.
      if (rng.chance(0.12)) {
        const std::string_view prefix = rng.pick(kSurnamePrefixes);
        // McAlton, O'Alton, Van Alton: the stem keeps its capital.
        name = std::string(prefix) + name;
      } else if (rng.chance(0.05)) {
        name += "-" + std::string(rng.pick(kOnsets)) + std::string(rng.pick(kSurnameEndings));
      }
      return name;
    }
    case Kind::kTown:
    case Kind::kCounty: {
      // A county is a town name with a county term behind it, for example "Ashton" and then
      // "Ashton Co.".
      std::string name = stem + std::string(rng.pick(kTownEndings));
      if (rng.chance(0.15)) name = std::string(rng.pick(kTownPrefixes)) + name;
      if (kind == Kind::kCounty) name += rng.pick(kCountyTerms);
      return name;
    }
    // Leads to the throw below. generateNames skips these two kinds once their lists are empty, so
    // arriving here means that a caller broke that rule.
    case Kind::kState:
    case Kind::kCountry:
      break;
  }
  throw std::logic_error("no synthetic names of this kind");
}

// ---------------------------------------------------------------------------
// Records written from tables: the edge cases and the demo.

struct SlotText {
  // Counts from 1, as in the record layout comments; setSlot subtracts the 1.
  int slot;
  // A view without ownership. The tables pass string literals, which live as long as the program,
  // so plans can be copied and returned freely.
  std::string_view text;  // as fieldOf reads it
};
// One record as a table states it. Slots that are not listed keep the pointer 0 that
// RecordFileBuilder gave them, and mark goes into the deletion byte unchanged.
struct RecordPlan {
  char mark;
  std::vector<SlotText> slots;
};

// The four levels of one place; an empty level leaves its slot empty.
using Place = std::array<std::string_view, 4>;

// An individual: slots 1-3 the names, then the four places at slots 6, 10,
// 14 and 18.
RecordPlan person(char mark, std::string_view given, std::string_view middle,
                  std::string_view surname, const Place& birth, const Place& christening = {},
                  const Place& death = {}, const Place& burial = {}) {
  // Starts without slots, so the order of the entries is the order of the add calls. The demo
  // numbers its names in that order.
  RecordPlan plan{mark, {}};
  const auto add = [&](int slot, std::string_view text) {
    // An empty text means no entry, not a blank name. A name made of blanks has to be added
    // through withSlot, as one of the edge cases does.
    if (!text.empty()) plan.slots.push_back({slot, text});
  };
  add(1, given);
  add(2, middle);
  add(3, surname);
  const std::array<const Place*, 4> places = {&birth, &christening, &death, &burial};
  for (int p = 0; p < 4; ++p) {
    // Four slots per place from slot 6 on: the county (level 1) of the death place (p = 2) goes to
    // 6 + 8 + 1 = slot 15.
    for (int level = 0; level < 4; ++level) add(6 + 4 * p + level, (*places[p])[level]);
  }
  return plan;
}

// The place goes to slots 1 to 4 and the optional name to slot 5; empty texts are skipped as in
// person.
RecordPlan marriage(char mark, const Place& place, std::string_view name = {}) {
  RecordPlan plan{mark, {}};
  for (int level = 0; level < 4; ++level) {
    if (!place[level].empty()) plan.slots.push_back({level + 1, place[level]});
  }
  if (!name.empty()) plan.slots.push_back({5, name});
  return plan;
}

// Takes the plan by value and returns the extended copy. It does not look for an earlier entry of
// the same slot; writePlans goes through the entries in order, so the later one would win.
RecordPlan withSlot(RecordPlan plan, int slot, std::string_view text) {
  plan.slots.push_back({slot, text});
  return plan;
}

// A deleted edge-case record gets this pointer in slot 24, outside any name
// file of fewer than 65535 records; no check or pass may look at it.
constexpr int kDeletedStraySlot = 24;
// The largest 16-bit number. The pointer-past-end defect uses it as well, there in a record that
// is not deleted.
constexpr NamePointer kStrayPointer = 0xFFFF;

// The edge-case individuals. CP437 bytes: 0x81 u-umlaut, 0x9A U-umlaut,
// 0x94 o-umlaut, 0x87 c-cedilla, 0x82 e-acute, 0xE1 sharp s.
std::vector<RecordPlan> edgeIndividuals() {
  // Texts with an embedded NUL need the sv suffix, since a plain literal would be cut at the NUL
  // when it becomes a view. A hex escape swallows each hex digit that follows, which is why the
  // literal with \xe1 is closed before "en". The records are copied behind the generated ones in
  // this order.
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

// Only the 'D' record counts as deleted. Names that occur nowhere but there, such as "Philadelphia
// Co.", are therefore reported as unused although a slot points at them.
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

// Names in the edge-case name file that no record uses.
inline constexpr std::array kEdgeUnusedNames = {
    "Whitfeild Jr"sv, "Pensilvania"sv, "Smithe"sv, "Mc Donald"sv, "Lancaster Cnty."sv,
};

// ---------------------------------------------------------------------------
// The demo family.

std::vector<RecordPlan> demoIndividuals() {
  // Birth and death: town, county, state, country. Christening and burial:
  // church or cemetery, town, county, state.
  const Place lancaster = {"Lancaster", "Lancaster Co.", "Pennsylvania", "USA"};
  // The same county and state come back in different spellings, here "Lancaster Co." and "Penna",
  // in the next place "Lancaster" and "PA". As the bytes differ, each spelling gets a name record
  // of its own.
  const Place lancasterChurch = {"Trinity Lutheran", "Lancaster", "Lancaster Co.", "Penna"};
  const Place lancasterCem = {"Woodward Hill Cem", "Lancaster", "Lancaster", "PA"};
  // The empty country leaves its slot without a pointer; no name record is made for it.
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
  // 0x81 is u-umlaut in CP437, as in the edge cases; the missing county leaves the second level
  // empty.
  const Place munich = {"M\x81nchen", "", "Bayern", "Germany"};
  const Place cincinnati = {"Cincinnati", "Hamilton County", "Ohio", "USA"};
  const Place springGrove = {"Spring Grove Cem.", "Cincinnati", "Hamilton Co.", "OH"};

  // The position in this list is the record number, starting at 1, and the order also decides how
  // the names are numbered, so inserting a record shifts both. An omitted or empty place leaves
  // its four slots empty. The plans keep views of the literals and not of the local Place objects,
  // so they stay valid after the return.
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

// Names already met among the individuals are reused. "Lancaster Cnty" and "Pensylvania" occur
// only in the deleted marriage and the deleted individual, so the summary counts them as unused
// beside the six corrected names.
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

// Names entered and later corrected, left behind in the demo's name file.
inline constexpr std::array kDemoUnusedNames = {
    "Whitfeld"sv, "Brubacher"sv, "Pittsburg"sv, "Mcdonnell"sv, "Frankln Co."sv, "Boudreau"sv,
};

// ---------------------------------------------------------------------------
// Building the files.

// The name file: records in the order added, linked as a search tree by
// checkKeyOf, equal keys on the greater side. A new record hangs below the
// later-added of its two in-order neighbours, exactly where a walk from the
// root would put it, without walking a tree that may be a chain.
class NameFileBuilder {
 public:
  // The record of exactly these bytes, added when new.
  NamePointer intern(const NameField& field) {
    // The 0 is a placeholder. When the field is new, add supplies the number and it is written
    // over the placeholder through the iterator; otherwise the earlier number is returned and the
    // tree stays as it was.
    const auto [at, added] = byField_.emplace(field, 0);
    if (added) at->second = add(field);
    return at->second;
  }

  // REQUIRES: recordCount() < 65535.
  NamePointer add(const NameField& field) {
    // Record 0 is the header, so the first name gets number 1 and number n lives at index n - 1 of
    // fields_ and links_. The number has to fit a NamePointer, where 0 is taken for an empty link.
    const auto number = static_cast<NamePointer>(fields_.size() + 1);
    fields_.push_back(field);
    links_.push_back({0, 0});
    const Position position{checkKeyOf(field), number};
    // The new number is larger than the earlier ones, so among equal keys the new position comes
    // last. This is what puts equal keys on the greater side.
    const auto successor = ordered_.lower_bound(position);
    if (!ordered_.empty()) {
      // A new smallest key: the former smallest has no lesser child yet, so the link is free.
      if (successor == ordered_.begin()) {
        links_[successor->number - 1].less = number;
      } else {
        const auto predecessor = std::prev(successor);
        // Of two in-order neighbours the later-added one lies below the other, and its link
        // towards the gap is still free. Example: M, D, G get numbers 1, 2, 3. G falls between D
        // (2) and M (1); D is later, so G becomes D's greater child, as a walk from M over D would
        // find. The test for end() has to come first, because end() has no number to read.
        if (successor == ordered_.end() || predecessor->number > successor->number) {
          links_[predecessor->number - 1].greater = number;
        } else {
          links_[successor->number - 1].less = number;
        }
      }
    }
    // successor is still valid and is the exact place for the new element, so the hint saves a
    // second search.
    ordered_.insert(successor, position);
    return number;
  }

  // Counts names without the header record.
  std::size_t recordCount() const { return fields_.size(); }
  // Numbers run from 1 to recordCount(); 0, the empty pointer, has no field.
  const NameField& field(NamePointer number) const { return fields_[number - 1]; }

  // The record numbers in key order.
  std::vector<NamePointer> inKeyOrder() const {
    // ordered_ already holds the in-order sequence of the tree, so no links need to be followed.
    std::vector<NamePointer> numbers;
    numbers.reserve(ordered_.size());
    for (const Position& p : ordered_) numbers.push_back(p.number);
    return numbers;
  }

  // Lays out the header and then the names by number, so name n begins at n times kNameRecordSize.
  // The links were fixed while adding, and a link of 0 means no child.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> bytes((fields_.size() + 1) * kNameRecordSize, ' ');
    // NameFileHeader: a blank, the count from byte 1, blanks, '0' at 11.
    const std::string count = std::to_string(fields_.size());
    // Left-aligned digits without a terminator. The largest count, 65535, takes bytes 1 to 5 and
    // so stays clear of byte 11.
    std::memcpy(bytes.data() + 1, count.data(), count.size());
    bytes[11] = '0';
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      std::uint8_t* record = bytes.data() + (i + 1) * kNameRecordSize;
      encodeLe16(record + kLessLinkOffset, links_[i].less);
      std::memcpy(record + kNameOffset, fields_[i].data(), kNameFieldLength);
      encodeLe16(record + kGreaterLinkOffset, links_[i].greater);
    }
    return bytes;
  }

 private:
  struct Links {
    // Record numbers of the two children, 0 for none.
    NamePointer less, greater;
  };
  // A name's place in the tree's order. The number breaks ties, so names with equal keys can all
  // be in the set, in the order they were added.
  struct Position {
    NameField key;
    NamePointer number;
    bool operator<(const Position& other) const {
      // Arrays compare byte by byte as unsigned values, so bytes above 127 sort behind the ASCII
      // letters.
      return key != other.key ? key < other.key : number < other.number;
    }
  };

  std::vector<NameField> fields_;
  // Runs parallel to fields_: both grow by one in each add.
  std::vector<Links> links_;
  std::set<Position> ordered_;
  // Filled by intern alone. A field given straight to add is unknown here, and interning the same
  // bytes later would make a second record, so a caller should keep to one of the two.
  std::map<NameField, NamePointer> byField_;
};

// A record file: record 0 and every byte outside the slots and the
// deletionMark filled from the seed.
class RecordFileBuilder {
 public:
  // Uses one draw per byte, record 0 included. Creating a builder therefore moves the random
  // stream by the size of its file, and the order in which builders are created is part of the
  // result.
  RecordFileBuilder(const RecordLayout& layout, std::size_t records, Rng& rng)
      : layout_(layout), bytes_((records + 1) * layout.recordSize) {
    for (std::uint8_t& b : bytes_) b = rng.byte();
    // Each record is made valid on top of the filler: not deleted and with empty slots. Without
    // this step the random bytes would read as pointers and marks. Record 0 keeps its random
    // content.
    for (std::size_t n = 1; n <= records; ++n) {
      auto r = record(n);
      r[layout.deletionMark] = ' ';
      for (const SlotOffsets& s : layout.slots) storeSlotPointer(r, 0, s);
    }
  }

  std::span<std::uint8_t> record(std::size_t n) {
    // n runs from 0 to the number of records given to the constructor; a larger one would reach
    // past the buffer.
    return std::span<std::uint8_t>(bytes_).subspan(n * layout_.recordSize, layout_.recordSize);
  }
  void setMark(std::size_t n, char mark) {
    record(n)[layout_.deletionMark] = static_cast<std::uint8_t>(mark);
  }
  // `slot` counts from 1.
  void setSlot(std::size_t n, int slot, NamePointer pointer) {
    storeSlotPointer(record(n), pointer, layout_.slots[static_cast<std::size_t>(slot - 1)]);
  }
  NamePointer slot(std::size_t n, int slot) {
    const SlotOffsets s = layout_.slots[static_cast<std::size_t>(slot - 1)];
    return decodeNamePointer(record(n)[s.low], record(n)[s.high]);
  }
  // Hands the buffer over without a copy. The builder has no bytes afterwards, so this has to be
  // the last call on it.
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  // Held by reference, so the layout must outlive the builder; the callers pass the layout
  // constants.
  const RecordLayout& layout_;
  std::vector<std::uint8_t> bytes_;
};

// Copies plans into consecutive records, plans[0] into record first. Slots a plan does not name
// are not touched, so the target records should still be as the builder made them.
void writePlans(const std::vector<RecordPlan>& plans, std::size_t first,
                const std::map<NameField, NamePointer>& numbers, RecordFileBuilder& file) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    file.setMark(first + i, plans[i].mark);
    for (const SlotText& s : plans[i].slots) {
      // at throws when a name has no number. This makes a plan whose names were not entered into
      // the name file fail at once instead of leaving a wrong pointer.
      file.setSlot(first + i, s.slot, numbers.at(fieldOf(s.text)));
    }
  }
}

// ALPHA.DAT, PAF's index: here a stand-in, the name record numbers in key
// order, two bytes each. The program only deletes it.
std::vector<std::uint8_t> alphaIndex(const NameFileBuilder& names) {
  // Low byte first. Names that no record uses are included, so the size is twice the number of
  // names.
  std::vector<std::uint8_t> bytes;
  for (const NamePointer n : names.inKeyOrder()) {
    bytes.push_back(static_cast<std::uint8_t>(n));
    bytes.push_back(static_cast<std::uint8_t>(n >> 8));
  }
  return bytes;
}

// Counts from the bytes and not from the options, so the result also holds after a defect has been
// applied. Division drops a partial record at the end, and a file of 0 bytes counts as 0 records.
DataSetSummary summarise(const PafDataSet& set) {
  DataSetSummary summary;
  const std::size_t nameCount = set.names.size() / kNameRecordSize;
  summary.nameRecords = static_cast<std::uint32_t>(nameCount == 0 ? 0 : nameCount - 1);
  // One flag per record number, the header's included. Empty slots set flag 0, which the count at
  // the end leaves out.
  std::vector<std::uint8_t> used(nameCount, 0);
  const auto scan = [&](const std::vector<std::uint8_t>& bytes, const RecordLayout& layout,
                        std::uint32_t& records, std::uint32_t& deleted) {
    const std::size_t count = bytes.size() / layout.recordSize;
    records = static_cast<std::uint32_t>(count == 0 ? 0 : count - 1);
    const std::span<const std::uint8_t> all(bytes);
    for (std::size_t n = 1; n < count; ++n) {
      const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
      // The slots of a deleted record are not read, so a name that only deleted records point at
      // stays unused.
      if (isDeleted(layout, record)) {
        ++deleted;
        continue;
      }
      for (const SlotOffsets& s : layout.slots) {
        const NamePointer p = decodeNamePointer(record[s.low], record[s.high]);
        // Pointers may lie beyond the name file, as the pointer defects produce them; they must
        // not index the flags.
        if (p < nameCount) used[p] = 1;
      }
    }
  };
  scan(set.individuals, kIndividualLayout, summary.individualRecords, summary.deletedIndividuals);
  scan(set.marriages, kMarriageLayout, summary.marriageRecords, summary.deletedMarriages);
  for (std::size_t n = 1; n < nameCount; ++n) summary.unusedNames += used[n] == 0 ? 1 : 0;
  return summary;
}

// Every name of the plans, with their rebuild keys, for the generator to keep
// clear of.
std::vector<NameField> planFields(const std::vector<RecordPlan>& individuals,
                                  const std::vector<RecordPlan>& marriages,
                                  std::span<const std::string_view> unused) {
  std::vector<NameField> fields;
  // Duplicates are told apart by exact bytes, so "McDonald", "MCDONALD" and "mcdonald" stay three
  // fields. The result keeps the order of first appearance.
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
  // Padded with blanks, since generated texts carry no NUL marker.
  NameField field;
  Kind kind;
};

// Repeats a draw of a kind and a name of that kind until count names are accepted. The set is
// taken by value and grows with each accepted name, so one insertion checks against the edge cases
// and the names made so far.
std::vector<GeneratedName> generateNames(std::size_t count, std::unordered_set<std::string> taken,
                                         Rng& rng) {
  taken.insert(rebuildKeyOf(fieldOf("NAME")));
  const std::array<std::span<const std::string_view>, kKinds> real = {
      kGivenNames, kSurnames, kTowns, kCounties, kStates, kCountries};
  std::array<std::vector<std::string_view>, kKinds> pools;
  for (std::size_t k = 0; k < kKinds; ++k) {
    // The names are taken from the back of the shuffled copy, which makes each removal cheap and
    // leaves the constant lists alone.
    pools[k].assign(real[k].rbegin(), real[k].rend());
    rng.shuffle(pools[k]);
  }
  std::uint32_t totalWeight = 0;
  for (const std::uint32_t w : kKindWeights) totalWeight += w;

  std::vector<GeneratedName> names;
  names.reserve(count);
  std::size_t attempts = 0;
  while (names.size() < count) {
    // Rejected draws count as attempts. The limit turns an endless search into an error when the
    // supply runs dry; for 200 names it is 30000.
    if (++attempts > 100 * count + 10000) throw std::runtime_error("cannot make enough names");
    // Weighted choice: the weights add up to 100 and each is subtracted in turn. A draw of 57
    // becomes 45 after the given names and 5 after the surnames, which is below 30, so the kind is
    // a town.
    std::uint32_t draw = rng.below(totalWeight);
    std::size_t k = 0;
    while (draw >= kKindWeights[k]) draw -= kKindWeights[k++];
    auto kind = static_cast<Kind>(k);
    std::string text;
    if (!pools[k].empty()) {
      text = pools[k].back();
      pools[k].pop_back();
    } else if (kind == Kind::kState || kind == Kind::kCountry) {
      // The finite lists are used up; the next round draws a kind anew, so the other kinds take
      // over this share.
      continue;
    } else {
      text = syntheticName(kind, rng);
    }
    // Longer names would be cut in a rebuild and could then meet another name. Such cases are left
    // to the edge-case tables.
    if (text.size() > kStoredNameLength) continue;
    const NameField field = fieldOf(text);
    // insert reports false for a key already present. The comparison ignores case, so a synthetic
    // "Mcalton" would be dropped after "McAlton".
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
    // The total over all kinds steers the sorted order, where a name may land in a slot of another
    // kind.
    for (const std::size_t f : fills_) totalFills_ += f;
    for (const auto& list : fresh_) {
      // Remembers where each name stands in its list, so that meet can remove it without a search.
      // The lists of different kinds share no name, so one index per name is enough.
      for (std::size_t i = 0; i < list.size(); ++i) freshAt_[list[i]] = i;
    }
  }

  // The name for one filled slot of `kind`; 0 when there is none to give.
  NamePointer deal(Kind kind) {
    // The choice is made before the counters go down, so while a name is being chosen they still
    // include the current slot. deal must be called once for each counted slot, or the promise
    // that each used name is met no longer holds.
    const auto k = static_cast<std::size_t>(kind);
    const NamePointer name = order_ == NameOrder::kRandom ? dealRandom(k) : dealSorted(k);
    if (fills_[k] > 0) --fills_[k];
    if (totalFills_ > 0) --totalFills_;
    return name;
  }

 private:
  NamePointer dealRandom(std::size_t k) {
    std::vector<NamePointer>& fresh = fresh_[k];
    // With 3 names not yet met and 3 slots left for the kind, each of those slots has to take a
    // new name. A single free draw here could leave one of them unused.
    if (!fresh.empty() && fresh.size() >= fills_[k]) return meet(fresh.back());
    // The pool holds met and unmet names alike, so a draw may repeat a name or bring a new one;
    // meet sorts out which.
    if (!pool_[k].empty()) return meet(pool_[k][rng_.below(pool_[k].size())]);
    // The kind has no used names. The slot then gets some name met earlier, whatever its kind.
    return anyMet();
  }

  NamePointer dealSorted(std::size_t k) {
    // Counted over all kinds, because in this order the next name is taken by key and not by kind.
    const std::size_t left = inKeyOrder_.size() - next_;
    // The same forcing rule as in dealRandom, but against the total. Names are first used strictly
    // along the list, even if a surname thereby lands in a town slot.
    if (left > 0 && left >= totalFills_) return meet(inKeyOrder_[next_++]);
    if (!pool_[k].empty()) {
      const NamePointer drawn = pool_[k][rng_.below(pool_[k].size())];
      // Only names already met may be used out of turn. A name not yet met would break the
      // ascending order of first uses, so the line below takes the next one in the list instead.
      if (met_[drawn] != 0) return drawn;
      if (left > 0) return meet(inKeyOrder_[next_++]);
    } else if (left > 0) {
      // No used name of this kind exists, so the slot helps to work off the list.
      return meet(inKeyOrder_[next_++]);
    }
    return anyMet();
  }

  NamePointer meet(NamePointer name) {
    // Names met before return at once, so all_ holds each name a single time and anyMet favours
    // none of them.
    if (met_[name] != 0) return name;
    met_[name] = 1;
    all_.push_back(name);
    if (order_ == NameOrder::kRandom) {
      // Out of the list of names not yet met: swap with the last, drop it.
      for (auto& list : fresh_) {
        // The stored index belongs to one list but is tried on each of them, so the entry found
        // there has to be compared with the name itself.
        const std::size_t at = freshAt_[name];
        if (at < list.size() && list[at] == name) {
          // The index of the last entry is corrected before that entry moves into the gap. When
          // the name is itself the last entry, the two assignments change nothing and pop_back
          // removes it.
          freshAt_[list.back()] = at;
          list[at] = list.back();
          list.pop_back();
          break;
        }
      }
    }
    return name;
  }

  // Returns 0, an empty slot, as long as no name has been met.
  NamePointer anyMet() { return all_.empty() ? 0 : all_[rng_.below(all_.size())]; }

  NameOrder order_;
  // Has to be declared before fresh_. Members are initialised in the order of declaration, and the
  // constructor copies its argument into this one and then moves it into the next; the other way
  // round this copy would be taken from a moved-from array.
  std::array<std::vector<NamePointer>, kKinds> pool_;   // every used name, by kind
  // Kept up to date in random order only; the sorted order works with next_ instead.
  std::array<std::vector<NamePointer>, kKinds> fresh_;  // not met yet, by kind
  std::vector<NamePointer> inKeyOrder_;
  // Index of the first name in inKeyOrder_ not yet handed out.
  std::size_t next_ = 0;
  std::array<std::size_t, kKinds> fills_;
  std::size_t totalFills_ = 0;
  std::vector<std::size_t> freshAt_;  // index of a name in its fresh_ list
  // Indexed by record number, hence one entry more than there are names.
  std::vector<std::uint8_t> met_;
  std::vector<NamePointer> all_;  // met so far
  Rng& rng_;
};

// Which slots of one generated record are filled, as a bit per slot.
std::uint32_t individualFills(Rng& rng) {
  // Bit i stands for slot i + 1. With the chances above a record fills about 8.4 slots: 2.57
  // personal names, 5.7 place levels and 0.15 late names.
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < kPersonalNameChance.size(); ++i) {
    if (rng.chance(kPersonalNameChance[i])) bits |= 1u << i;
  }
  for (std::size_t p = 0; p < kPlaceChance.size(); ++p) {
    // An absent place makes no draws for its levels, so the number of draws differs from record to
    // record.
    if (!rng.chance(kPlaceChance[p])) continue;
    for (std::size_t level = 0; level < 4; ++level) {
      // The places start at bit 5, four bits each: p = 1 and level 2 give bit 11, which is slot
      // 12, the state of the christening.
      if (rng.chance(kLevelChance[level])) bits |= 1u << (5 + 4 * p + level);
    }
  }
  // Bits 21 to 23 are slots 22 to 24.
  for (std::size_t i = 21; i < 24; ++i) {
    if (rng.chance(kLateNameChance)) bits |= 1u << i;
  }
  return bits;
}

// Same bit numbering, with the place in bits 0 to 3 and the name in bit 4; about 2.1 slots per
// marriage on average.
std::uint32_t marriageFills(Rng& rng) {
  std::uint32_t bits = 0;
  if (rng.chance(kMarriagePlaceChance)) {
    for (std::size_t level = 0; level < 4; ++level) {
      if (rng.chance(kLevelChance[level])) bits |= 1u << level;
    }
  }
  if (rng.chance(kMarriageNameChance)) bits |= 1u << 4;
  return bits;
}

// The first undeleted record, from record 1, with an empty slot: its number
// and the slot, or nothing.
std::optional<std::pair<std::size_t, int>> firstEmptySlot(std::vector<std::uint8_t>& bytes,
                                                          const RecordLayout& layout) {
  const std::size_t count = bytes.size() / layout.recordSize;
  const std::span<std::uint8_t> all(bytes);
  for (std::size_t n = 1; n < count; ++n) {
    const auto record = all.subspan(n * layout.recordSize, layout.recordSize);
    // A pointer put into a deleted record would not be looked at, so the defect would have no
    // effect there.
    if (isDeleted(layout, record)) continue;
    for (std::size_t i = 0; i < layout.slots.size(); ++i) {
      const SlotOffsets s = layout.slots[i];
      if (decodeNamePointer(record[s.low], record[s.high]) == 0) {
        // The slot is turned from an index into a number from 1, as putPointer expects it.
        return std::make_pair(n, static_cast<int>(i + 1));
      }
    }
  }
  return std::nullopt;
}

// Works on finished bytes, where the builders are no longer at hand. The record must exist in full
// and slot counts from 1.
void putPointer(std::vector<std::uint8_t>& bytes, const RecordLayout& layout, std::size_t record,
                int slot, NamePointer pointer) {
  storeSlotPointer(
      std::span<std::uint8_t>(bytes).subspan(record * layout.recordSize, layout.recordSize),
      pointer, layout.slots[static_cast<std::size_t>(slot - 1)]);
}

void applyBadInput(BadInput bad, PafDataSet& set, Rng& rng) {
  // Includes the header, so taken as a pointer it names the record just past the end: with 200
  // names the records are 0 to 200 and this is 201.
  const std::size_t nameCount = set.names.size() / kNameRecordSize;
  const auto appendBytes = [&](std::vector<std::uint8_t>& bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(rng.byte());
  };
  switch (bad) {
    case BadInput::kNone:
    case BadInput::kTooManyNames:  // made by the options
      return;
    case BadInput::kPartialNameRecord:
      appendBytes(set.names, 7);
      return;
    case BadInput::kPartialIndividualRecord:
      appendBytes(set.individuals, 40);
      return;
    case BadInput::kPartialMarriageRecord:
      appendBytes(set.marriages, 13);
      return;
    case BadInput::kPointerAtEnd: {
      const auto at = firstEmptySlot(set.individuals, kIndividualLayout);
      // firstEmptySlot found nothing. An empty slot is required so that the defect adds a pointer
      // without replacing a good one.
      if (!at) throw std::invalid_argument("pointer-at-end needs an undeleted individual");
      putPointer(set.individuals, kIndividualLayout, at->first, at->second,
                 static_cast<NamePointer>(nameCount));
      return;
    }
    case BadInput::kPointerPastEnd: {
      // Marriages are tried first, so that the two pointer defects normally hit different files;
      // individuals serve when no marriage has room.
      if (const auto at = firstEmptySlot(set.marriages, kMarriageLayout)) {
        putPointer(set.marriages, kMarriageLayout, at->first, at->second, kStrayPointer);
      } else if (const auto in = firstEmptySlot(set.individuals, kIndividualLayout)) {
        putPointer(set.individuals, kIndividualLayout, in->first, in->second, kStrayPointer);
      } else {
        throw std::invalid_argument("pointer-past-end needs an undeleted record");
      }
      return;
    }
    case BadInput::kEmptyIndividuals:
      // Not even record 0 remains, unlike the header-only case below.
      set.individuals.clear();
      return;
    case BadInput::kIndividualsHeaderOnly:
      // The buffer has at least record 0 at this point, so resize only cuts and adds no bytes.
      set.individuals.resize(kIndividualRecordSize);
      return;
    case BadInput::kMarriagesHeaderOnly:
      set.marriages.resize(kMarriageRecordSize);
      return;
  }
}

// Read in both directions, by badInputNamed and nameOf, and listed by allBadInputs. A new kind
// needs a line here, a higher array size and a case in applyBadInput.
constexpr std::array<std::pair<BadInput, std::string_view>, 10> kBadInputNames = {{
    {BadInput::kNone, "none"},
    {BadInput::kPartialNameRecord, "partial-name"},
    {BadInput::kPartialIndividualRecord, "partial-indiv"},
    {BadInput::kPartialMarriageRecord, "partial-marr"},
    {BadInput::kPointerAtEnd, "pointer-at-end"},
    {BadInput::kPointerPastEnd, "pointer-past-end"},
    {BadInput::kEmptyIndividuals, "empty-indiv"},
    {BadInput::kIndividualsHeaderOnly, "indiv-header-only"},
    {BadInput::kMarriagesHeaderOnly, "marr-header-only"},
    {BadInput::kTooManyNames, "too-many-names"},
}};

// The smallest number of generated individuals that leaves room for the
// first use of 65535 names.
constexpr std::uint32_t kTooManyNamesIndividuals = 30000;

}  // namespace

// Compares the exact text, letter case included, and returns nothing for an unknown name. "none"
// is found and gives kNone.
std::optional<BadInput> badInputNamed(std::string_view name) {
  for (const auto& [bad, text] : kBadInputNames) {
    if (text == name) return bad;
  }
  return std::nullopt;
}

// The view points at a literal of the table and stays valid. A value that is not in the table
// gives "?".
std::string_view nameOf(BadInput bad) {
  for (const auto& [kind, text] : kBadInputNames) {
    if (kind == bad) return text;
  }
  return "?";
}

// Built on the first call and kept until the program ends, so the reference may be stored. kNone
// is left out because it is no defect.
const std::vector<BadInput>& allBadInputs() {
  static const std::vector<BadInput> all = [] {
    std::vector<BadInput> kinds;
    for (const auto& entry : kBadInputNames) {
      if (entry.first != BadInput::kNone) kinds.push_back(entry.first);
    }
    return kinds;
  }();
  return all;
}

PafDataSet makePafDataSet(const DataSetOptions& requested) {
  // The request stays untouched. The copy is adjusted below, and all later steps must read the
  // copy, or the counts no longer fit together.
  DataSetOptions options = requested;
  if (options.deletedFraction < 0 || options.deletedFraction > 1 || options.unusedFraction < 0 ||
      options.unusedFraction > 1) {
    throw std::invalid_argument("fractions lie between 0 and 1");
  }
  if (options.bad == BadInput::kTooManyNames) {
    if (options.edgeCases) {
      throw std::invalid_argument("too-many-names cannot be combined with edge cases");
    }
    // Fills the name file to the last number a pointer can hold, with no name planned as unused.
    // Surnames need the most room: 30000 individuals offer about 31800 surname slots (0.98 + 0.03
    // + 0.05 each) before deletions.
    options.names = kMaxNamePointer;
    options.unusedFraction = 0;
    options.individuals = std::max(options.individuals, kTooManyNamesIndividuals);
  }
  const std::vector<RecordPlan> edgeI =
      options.edgeCases ? edgeIndividuals() : std::vector<RecordPlan>{};
  const std::vector<RecordPlan> edgeM =
      options.edgeCases ? edgeMarriages() : std::vector<RecordPlan>{};
  const std::vector<NameField> edgeFields =
      options.edgeCases ? planFields(edgeI, edgeM, kEdgeUnusedNames) : std::vector<NameField>{};
  // Raises the counts to what the edge cases need. The subtractions further down are unsigned and
  // would wrap around if a total were smaller than its edge-case part.
  options.names =
      std::max<std::uint32_t>(options.names, static_cast<std::uint32_t>(edgeFields.size()));
  options.individuals =
      std::max<std::uint32_t>(options.individuals, static_cast<std::uint32_t>(edgeI.size()));
  options.marriages =
      std::max<std::uint32_t>(options.marriages, static_cast<std::uint32_t>(edgeM.size()));
  // Tested after the counts were raised, so it judges the number of names that will really be
  // written.
  if (options.names > kMaxNamePointer) {
    throw std::invalid_argument("a name file holds at most 65535 names after its header");
  }
  // A pointer to the record just past the end, or to 65535 past it, needs
  // the name file to end before that.
  if ((options.bad == BadInput::kPointerAtEnd && options.names >= kMaxNamePointer) ||
      (options.bad == BadInput::kPointerPastEnd && options.names + 1 >= kMaxNamePointer)) {
    // With names added by the header, pointer-at-end works up to 65534 names, beyond which the
    // pointer would not fit 16 bits, and pointer-past-end up to 65533.
    throw std::invalid_argument(std::string(nameOf(options.bad)) + " needs fewer names");
  }

  Rng rng(options.seed);

  // The names, numbered.
  std::unordered_set<std::string> taken;
  // Edge-case names may share keys with one another, which is intended. Generated names have to
  // keep clear of them, or they would merge with an edge case in a rebuild.
  for (const NameField& f : edgeFields) taken.insert(rebuildKeyOf(f));
  std::vector<GeneratedName> generated =
      generateNames(options.names - edgeFields.size(), std::move(taken), rng);
  struct Entry {
    NameField field;
    Kind kind;
    // Separates the two sources once the entries are mixed. Edge-case names carry a kind only to
    // fill the field; they are never dealt to generated records.
    bool generated;
  };
  std::vector<Entry> entries;
  entries.reserve(options.names);
  for (const GeneratedName& g : generated) entries.push_back({g.field, g.kind, true});
  for (const NameField& f : edgeFields) entries.push_back({f, Kind::kSurname, false});
  if (options.order == NameOrder::kRandom) {
    rng.shuffle(entries);
  } else {
    // Stable, so entries with equal keys, such as "McDonald" and "MCDONALD", keep their order.
    // Added in ascending order, each name becomes the greater child of the one before, so the tree
    // in the file is a single chain.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return checkKeyOf(a.field) < checkKeyOf(b.field);
    });
  }
  NameFileBuilder names;
  std::map<NameField, NamePointer> edgeNumbers;
  // Indexed by record number, so entry 0 has no meaning.
  std::vector<Kind> kindOf(entries.size() + 1, Kind::kSurname);
  std::vector<NamePointer> fresh, unused;
  for (const Entry& e : entries) {
    // add is enough here, since the entries are already distinct as bytes and intern would only
    // repeat the check.
    const NamePointer n = names.add(e.field);
    kindOf[n] = e.kind;
    if (!e.generated) {
      edgeNumbers.emplace(e.field, n);
    } else if (rng.chance(options.unusedFraction)) {
      unused.push_back(n);
    } else {
      fresh.push_back(n);
    }
  }

  // Which generated records are deleted and which slots they fill.
  const std::size_t generatedI = options.individuals - edgeI.size();
  const std::size_t generatedM = options.marriages - edgeM.size();
  std::vector<std::uint32_t> fillsI(generatedI), fillsM(generatedM);
  std::vector<std::uint8_t> deletedI(generatedI), deletedM(generatedM);
  // The number of filled slots of each kind in records that are not deleted. NameDealer depends on
  // this being exact.
  std::array<std::size_t, kKinds> fills{};
  const auto plan = [&](std::vector<std::uint32_t>& bits, std::vector<std::uint8_t>& deleted,
                        std::span<const Kind> slotKinds, auto drawFills) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
      deleted[i] = rng.chance(options.deletedFraction) ? 1 : 0;
      // Drawn for deleted records too, as they get pointers as well. They are not counted, because
      // a use in a deleted record does not make a name used.
      bits[i] = drawFills(rng);
      if (deleted[i] != 0) continue;
      for (std::size_t s = 0; s < slotKinds.size(); ++s) {
        // The shift binds tighter than the &, so this reads bit s.
        if ((bits[i] >> s & 1u) != 0) ++fills[static_cast<std::size_t>(slotKinds[s])];
      }
    }
  };
  plan(fillsI, deletedI, kIndividualSlotKinds, individualFills);
  plan(fillsM, deletedM, kMarriageSlotKinds, marriageFills);

  // Too few filled slots for the first use of every name of a kind: fill
  // more slots of that kind, as long as there are empty ones.
  std::array<std::vector<NamePointer>, kKinds> freshByKind;
  for (const NamePointer n : fresh) freshByKind[static_cast<std::size_t>(kindOf[n])].push_back(n);
  const auto addFills = [&](std::vector<std::uint32_t>& bits,
                            const std::vector<std::uint8_t>& deleted,
                            std::span<const Kind> slotKinds, std::size_t k, std::size_t& need) {
    // Works from the first record onwards and stops as soon as need is 0. Deleted records are
    // passed over because they would not help a name to be used.
    for (std::size_t i = 0; i < bits.size() && need > 0; ++i) {
      if (deleted[i] != 0) continue;
      for (std::size_t s = 0; s < slotKinds.size() && need > 0; ++s) {
        if (static_cast<std::size_t>(slotKinds[s]) != k || (bits[i] >> s & 1u) != 0) continue;
        bits[i] |= 1u << s;
        // The bit and the count have to change together, or the dealer would run out of slots or
        // of names too early.
        ++fills[k];
        --need;
      }
    }
  };
  for (std::size_t k = 0; k < kKinds; ++k) {
    if (freshByKind[k].size() <= fills[k]) continue;
    // For example 900 names for 700 slots leave a need of 200. It is passed by reference, so the
    // marriages only get what the individuals could not take. If both are full, the remaining
    // names stay unused.
    std::size_t need = freshByKind[k].size() - fills[k];
    addFills(fillsI, deletedI, kIndividualSlotKinds, k, need);
    addFills(fillsM, deletedM, kMarriageSlotKinds, k, need);
  }
  if (options.order == NameOrder::kRandom) {
    // dealRandom takes forced names from the back of these lists; without the shuffle they would
    // come in descending number order.
    for (auto& list : freshByKind) rng.shuffle(list);
  }

  // fresh is in order of record number, which is key order only when the entries were sorted. In
  // random order the dealer does not read it.
  NameDealer dealer(options.order, std::move(freshByKind), fresh, fills, names.recordCount(), rng);
  const auto dealRecords = [&](RecordFileBuilder& file, const std::vector<std::uint32_t>& bits,
                               const std::vector<std::uint8_t>& deleted,
                               std::span<const Kind> slotKinds) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
      // Record 0 is not a record of the data, so generated record i is number i + 1.
      const std::size_t n = i + 1;
      if (deleted[i] != 0) file.setMark(n, 'D');
      for (std::size_t s = 0; s < slotKinds.size(); ++s) {
        if ((bits[i] >> s & 1u) == 0) continue;
        NamePointer name;
        if (deleted[i] == 0) {
          name = dealer.deal(slotKinds[s]);
        } else if (!unused.empty()) {
          // Gives the file names that are reachable from deleted records alone, so a pass that
          // wrongly follows deleted records can be noticed.
          name = unused[rng.below(unused.size())];
        } else {
          // With no unused names at hand a name is picked from the whole file, edge cases
          // included; without any names the slot stays 0.
          name = names.recordCount() == 0
                     ? 0
                     : static_cast<NamePointer>(1 + rng.below(names.recordCount()));
        }
        file.setSlot(n, static_cast<int>(s + 1), name);
      }
    }
  };
  // Both builders draw their filler bytes here, before the first name is dealt.
  RecordFileBuilder individuals(kIndividualLayout, options.individuals, rng);
  RecordFileBuilder marriages(kMarriageLayout, options.marriages, rng);
  // Individuals come before marriages, and in sorted order the first uses continue from one file
  // into the other in that sequence.
  dealRecords(individuals, fillsI, deletedI, kIndividualSlotKinds);
  dealRecords(marriages, fillsM, deletedM, kMarriageSlotKinds);

  // The edge-case records come last.
  writePlans(edgeI, generatedI + 1, edgeNumbers, individuals);
  writePlans(edgeM, generatedM + 1, edgeNumbers, marriages);
  // The stray pointer must lie outside the name file, so it is left out when the file, header
  // included, has more than 65535 records.
  if (options.edgeCases && names.recordCount() + 1 <= kMaxNamePointer) {
    for (std::size_t i = 0; i < edgeI.size(); ++i) {
      // 'd' records are live and must not get the stray pointer.
      if (edgeI[i].mark == 'D')
        individuals.setSlot(generatedI + 1 + i, kDeletedStraySlot, kStrayPointer);
    }
  }

  PafDataSet set;
  set.names = names.bytes();
  set.individuals = individuals.take();
  set.marriages = marriages.take();
  // Made from the intact names, before a defect is applied.
  if (options.writeAlpha) set.alpha = alphaIndex(names);
  set.lowerCaseFileNames = options.lowerCaseFileNames;
  // Comes after the files are complete and before the summary, which is to count the damaged
  // files.
  applyBadInput(options.bad, set, rng);
  set.summary = summarise(set);
  // Can happen when too few undeleted slots exist, for example if the deleted share is very high.
  // The set would then miss its purpose, so it is not returned.
  if (options.bad == BadInput::kTooManyNames && set.summary.unusedNames != 0) {
    throw std::logic_error("too-many-names left a name unused");
  }
  return set;
}

PafDataSet makeDemoDataSet() {
  const std::vector<RecordPlan> individuals = demoIndividuals();
  const std::vector<RecordPlan> marriages = demoMarriages();
  // The names in the order they were entered: record by record, with the
  // corrected misspellings among them.
  NameFileBuilder names;
  // The lookup table for writePlans; it holds the names that plans use, not the corrected ones.
  std::map<NameField, NamePointer> numbers;
  std::size_t nextUnused = 0;
  std::size_t entered = 0;
  for (const auto* plans : {&individuals, &marriages}) {
    for (const RecordPlan& plan : *plans) {
      for (const SlotText& s : plan.slots) {
        const NameField field = fieldOf(s.text);
        // A name met again returns its old number, and emplace leaves the existing entry alone.
        numbers.emplace(field, names.intern(field));
      }
      // One misspelling after every sixth record. The 36 individuals take all six of them, so the
      // loop below adds something only if the tables get shorter. The counter stands first in the
      // condition, so it advances with each record.
      if (++entered % 6 == 0 && nextUnused < kDemoUnusedNames.size()) {
        names.intern(fieldOf(kDemoUnusedNames[nextUnused++]));
      }
    }
  }
  while (nextUnused < kDemoUnusedNames.size())
    names.intern(fieldOf(kDemoUnusedNames[nextUnused++]));

  // A fixed seed makes each run write the same demo. It affects only the filler bytes, since
  // nothing in the demo is drawn or shuffled.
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

void writePafDataSet(const std::string& dir, const PafDataSet& set) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A directory that already exists is not an error, and missing parents are made as well.
  fs::create_directories(dir, error);
  if (error) throw std::runtime_error("cannot make " + dir + ": " + error.message());

  const std::array<std::string, 4> lower = {"name2.dat", "indiv2.dat", "marr2.dat", "alpha.dat"};
  // Collected first and removed afterwards, because deleting entries during the walk makes it
  // unspecified what the iterator still reports.
  std::vector<fs::path> stale;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    // ASCII only, so the comparison does not depend on the locale. Where file names are
    // case-sensitive, several variants such as Name2.dat and NAME2.DAT can exist side by side, and
    // all are found.
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (std::find(lower.begin(), lower.end(), name) != lower.end()) stale.push_back(entry.path());
  }
  for (const fs::path& path : stale) {
    // Stops at the first failure. Without the test a later successful remove would reset error and
    // hide it. An old ALPHA.DAT goes too, even when the new set has none.
    if (!error) fs::remove(path, error);
  }
  if (error) throw std::runtime_error("cannot clear " + dir + ": " + error.message());

  // name is a copy, so the upper-casing does not change the list of lower-case names.
  const auto write = [&](std::string name, const std::vector<std::uint8_t>& bytes) {
    if (!set.lowerCaseFileNames) {
      for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    const std::string path = (fs::path(dir) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered and sets the fail state if that does not work, so
    // the check has to come after it. It also covers a file that could not be opened.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
  };
  write(lower[0], set.names);
  write(lower[1], set.individuals);
  write(lower[2], set.marriages);
  // Written last and only when present.
  if (set.alpha) write(lower[3], *set.alpha);
}

// Makes and writes in one step for callers that do not need the summary.
void writePafDataSet(const std::string& dir, const DataSetOptions& options) {
  writePafDataSet(dir, makePafDataSet(options));
}

}  // namespace treskavine::datamaker
