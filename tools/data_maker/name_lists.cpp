/*
 * Holds fixed lists of real names and tables of syllables, and joins syllables into further names.
 * realNames hands out a list as a view, while syntheticName picks from the tables with the
 * caller's generator, the one piece of state involved. Each pick takes one number modulo the
 * table's size, so the sizes and order of the syllable tables and the order of the draws decide
 * what a seed yields. Adding, dropping or moving a syllable changes the names made from existing
 * seeds.
 */
#include "tools/data_maker/name_lists.h"

#include <array>
#include <stdexcept>

namespace treskavine::datamaker {

namespace {

using namespace std::string_view_literals;

// Real names, taken first; synthetic ones follow when a list runs out.

constexpr std::array kGivenNames = {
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

// Blanks, an apostrophe, inner capitals and a lower-case first letter ("de la Cruz") occur here,
// so code that takes these names must not expect one capitalised word.
constexpr std::array kSurnames = {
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

// Some towns are more than one word; "Salt Lake City", the longest at 14 characters, leaves 3
// bytes of padding in a 17-byte name field.
constexpr std::array kTowns = {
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

// The county terms are spelled unevenly, down to "Fulton COUNTY" and the comma in "Wayne Co,", and
// some entries have none. Each spelling is a name of its own, so evening them out would change the
// data. The longest, such as "Middlesex County", have 16 characters, one fewer than fieldOf
// accepts.
constexpr std::array kCounties = {
    "Berks Co"sv,      "Chester Co."sv,      "Essex Co."sv,      "Middlesex County"sv,
    "Hampden"sv,       "Franklin Co."sv,     "Montgomery Co."sv, "Fairfax County"sv,
    "Kanawha"sv,       "Cook County"sv,      "Hennepin Co."sv,   "Sacramento Co."sv,
    "King County"sv,   "St. Landry Par."sv,  "Jefferson"sv,      "Harris County"sv,
    "Bexar Co."sv,     "Ada County"sv,       "Washington Co."sv, "Erie County"sv,
    "Monroe Co."sv,    "Calcasieu Parish"sv, "Rapides"sv,        "Plaquemines Par."sv,
    "Worcester Co."sv, "Dutchess"sv,         "Fulton COUNTY"sv,  "Wayne Co,"sv,
};

// One state may stand here several times, in full and shortened ("New York", "N.Y.", "NY"), and
// each spelling counts as a separate name. Entries such as "Quebec" and "Yorkshire" show that the
// list is not limited to one country.
constexpr std::array kStates = {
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

// "Ireland" and "Scotland" are also in kStates, so the same text can come from two kinds; the
// lists must not be taken as disjoint.
constexpr std::array kCountries = {
    "USA"sv,      "U.S.A."sv, "United States"sv, "England"sv, "Canada"sv, "Germany"sv, "Ireland"sv,
    "Scotland"sv, "Wales"sv,  "France"sv,        "Norway"sv,  "Sweden"sv, "Mexico"sv,  "Denmark"sv,
};

// Syllables of synthetic names.
constexpr std::array kOnsets = {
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
// Three of the 16 entries are empty, which gives a drawn middle a 3 in 16 chance of adding
// nothing. The repeats act as weights: removing them as duplicates would make the names longer on
// average.
constexpr std::array kMiddles = {
    ""sv,   ""sv,   ""sv,    "a"sv,  "e"sv,   "i"sv,  "o"sv,  "en"sv,
    "er"sv, "in"sv, "ing"sv, "le"sv, "ley"sv, "ow"sv, "ar"sv, "el"sv,
};
// Also used for the second half of a double surname. They begin in lower case because they are
// joined straight to the stem: "Ash" and "ford" give "Ashford".
constexpr std::array kSurnameEndings = {
    "ton"sv,   "ford"sv,  "wood"sv,  "field"sv, "ley"sv,   "man"sv,   "son"sv,
    "well"sv,  "worth"sv, "by"sv,    "ham"sv,   "hurst"sv, "more"sv,  "shaw"sv,
    "stone"sv, "wick"sv,  "brook"sv, "dale"sv,  "land"sv,  "ridge"sv, "er"sv,
};
// Put directly in front of a finished surname, so "Van " brings its own blank, while "De" gives
// "DeAlton".
constexpr std::array kSurnamePrefixes = {"Mc"sv, "O'"sv, "Van "sv, "De"sv, "Mac"sv};
// Endings with a leading blank and a capital make a second word, the others run on from the stem:
// "Al" gives "Al Falls" or "Alville". Counties use them too.
constexpr std::array kTownEndings = {
    "ville"sv, "burg"sv,   "ton"sv,   "field"sv,  " Falls"sv,    " Springs"sv,
    "port"sv,  "dale"sv,   " City"sv, " Creek"sv, "ham"sv,       "boro"sv,
    " Hill"sv, " Mills"sv, "ford"sv,  "bury"sv,   " Junction"sv,
};
// Each ends in its own blank, as nothing is inserted when it is joined: "New " and "Alton" give
// "New Alton".
constexpr std::array kTownPrefixes = {"New "sv,  "North "sv, "East "sv, "West "sv,
                                      "Fort "sv, "Mount "sv, "Port "sv, "South "sv};
// Joined to the stem without a blank: "Ed" and "win" give "Edwin".
constexpr std::array kGivenEndings = {
    "a"sv,   "ia"sv,  "ina"sv, "elle"sv, "ard"sv, "ert"sv, "rick"sv, "ton"sv,
    "win"sv, "wyn"sv, "ene"sv, "ie"sv,   "ey"sv,  "o"sv,   "us"sv,   "iel"sv,
};
// " Co." and the empty term stand twice among the nine, so each comes up 2 times in 9 and the
// other five once in 9. With an empty term a county looks like a town.
constexpr std::array kCountyTerms = {" Co."sv, " County"sv, " Co"sv,   ""sv,       ""sv,
                                     " Co."sv, " Parish"sv, " Par."sv, " COUNTY"sv};

}  // namespace

// The views point into constant arrays that live as long as the program, so callers may keep them.
std::span<const std::string_view> realNames(Kind kind) {
  // Without a default label a compiler can warn when a new Kind has no case here.
  switch (kind) {
    case Kind::kGiven:
      return kGivenNames;
    case Kind::kSurname:
      return kSurnames;
    case Kind::kTown:
      return kTowns;
    case Kind::kCounty:
      return kCounties;
    case Kind::kState:
      return kStates;
    case Kind::kCountry:
      return kCountries;
  }
  // Reached only with a value outside the enumerators; the caller then gets an empty list.
  return {};
}

// The result is not checked for length or repeats, which leaves both to the caller: "Wil" and
// "son" give "Wilson", which kSurnames already holds, and "Mount ", "Thorn", "ing", "ing" and "
// Junction" come to 26 characters, more than fieldOf takes.
std::string syntheticName(Kind kind, Rng& rng) {
  std::string stem(rng.pick(kOnsets));
  // Zero, one or two middles, picked independently: "Al", "en", "" and "ton" make "Alenton". As a
  // middle may be empty, about 41% of stems are a bare onset (1/3 + 1/3 * 3/16 + 1/3 * 9/256).
  const std::uint32_t middles = rng.below(3);
  for (std::uint32_t i = 0; i < middles; ++i) stem += rng.pick(kMiddles);
  switch (kind) {
    case Kind::kGiven:
      return stem + std::string(rng.pick(kGivenEndings));
    case Kind::kSurname: {
      std::string name = stem + std::string(rng.pick(kSurnameEndings));
      // The second chance is drawn only when the first fails, so about 12% of surnames get a
      // prefix, 0.88 * 0.05 = 4.4% a second half, and none gets both. How many numbers a surname
      // uses up depends on the branch.
      if (rng.chance(0.12)) {
        const std::string_view prefix = rng.pick(kSurnamePrefixes);
        // McAlton, O'Alton, Van Alton: the stem keeps its capital.
        name = std::string(prefix) + name;
      } else if (rng.chance(0.05)) {
        // The ending is drawn before the onset: the order that the data
        // sets made so far were drawn in, now the same with every compiler.
        const std::string_view ending = rng.pick(kSurnameEndings);
        // The second half has no middle: after "Ashton", the ending "wood" and then the onset
        // "Bel" give "Ashton-Belwood".
        const std::string_view onset = rng.pick(kOnsets);
        name.append("-").append(onset).append(ending);
      }
      return name;
    }
    case Kind::kTown:
    case Kind::kCounty: {
      std::string name = stem + std::string(rng.pick(kTownEndings));
      // The prefix is settled before the county term, which stays last: "Al", "ton", "New " and "
      // Co." become "New Alton Co.".
      if (rng.chance(0.15)) name = std::string(rng.pick(kTownPrefixes)) + name;
      // Drawn for counties only, so a town and a county made from the same generator state share
      // the text before the term.
      if (kind == Kind::kCounty) name += rng.pick(kCountyTerms);
      return name;
    }
    case Kind::kState:
    case Kind::kCountry:
      break;
  }
  // States and countries get here after the stem was drawn, so the generator has already moved on
  // when the exception leaves.
  throw std::logic_error("no synthetic names of this kind");
}

}  // namespace treskavine::datamaker
