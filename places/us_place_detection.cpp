#include "places/us_place_detection.h"

#include <array>
#include <string_view>

#include "places/state_abbreviation.h"
#include "text/text.h"

namespace treskavine {

namespace {

// The state names, abbreviations and postal codes. A key is looked for
// anywhere inside these texts, so any run of their characters counts: "CONN"
// and "PENN" are found, and so are the runs across joined words such as
// "DC.ME." or "GEORGIAHAWAII". Each text is three pieces joined with nothing
// between them.
inline constexpr std::array<std::string_view, 4> StateLists = {
    "AL. AK. AZ. AR. CA. CO. CT. DE. FL. GA. HI. ID. IL. IN. IA. KS. KY. LA. DC."
    "ME. MD. MA. MI. MN. MS. MO. MT. NE. NV. NH. NJ. NM. NY. NC. ND. OH. OK. OR. PA."
    "RI. SC. SD. TN. TX. UT. VT. VA. WA. WV. WI. WY. ALABAMA ALASKA ARIZONA ",
    "ARKANSAS CALIFORNIA COLORADO CONNECTICUT DELAWARE FLORIDA GEORGIA"
    "HAWAII IDAHO ILLINOIS INDIANA IOWA KANSAS KENTUCKY LOUISIANA MAINE"
    "MARYLAND MASSACHUSETTS MICHIGAN MINNESOTA MISSISSIPPI MISSOURI",
    "MONTANA NEBRASKA NEVADA NEW HAMPSHIRE NEW JERSEY NEW MEXICO NEW YORK"
    "NORTH CAROLINA NORTH DAKOTA OHIO OKLAHOMA OREGON PENNSYLVANIA RHODE ISLAND"
    "SOUTH CAROLINA SOUTH DAKOTA TENNESSEE TEXAS UTAH VERMONT VIRGINIA ",
    "WASHINGTON WEST VIRGINIA WISCONSIN WYOMING PENNA FLA CT. ME."
    "S.D. S. DAK W.V. W. VA D.C. N.H. N.J. N.M. N. MEX N.Y. N.C. N.D. N. DAK PENNA R.I. S.C. "
    "PR. VI. GU. C.Z. P.R. V.I. PUERTO RICO VIRGIN ISLANDS GUAM DISTRICT OF COLU ",
};
static_assert(StateLists[0].size() == 225 && StateLists[1].size() == 193 &&
              StateLists[2].size() == 208 && StateLists[3].size() == 224);

// Words that are runs of the state lists but name no state: places abroad,
// Canadian provinces and their codes. Each text begins and ends with a blank
// and has one blank between words, so a key padded with a blank on each side
// matches only whole words. HAMPSHIRE, INDIA and KENT are runs of NEW
// HAMPSHIRE, INDIANA and KENTUCKY that name places abroad.
inline constexpr std::array<std::string_view, 3> ExclusionLists = {
    " HAMSHIRE HAMPSHIRE INDIA KENT JERSEY YORK MEXICO ONTARIO ",
    " AB PE ON NT SK SASKATCHEWAN ALBERTA ",
    " NOVA SCOTIA NS PRINCE EDWARD IS ",
};

// Whole names that the county check rules out although a state list holds
// them: the places without counties, written with periods.
inline constexpr std::array<std::string_view, 8> NoCountyDottedCodes = {
    "D.C.", "DC.", "P.R.", "PR.", "V.I.", "VI.", "AK.", "GU.",
};

bool occursInAny(std::string_view key, std::span<const std::string_view> lists) {
  for (std::string_view list : lists) {
    if (containsText(list, key)) return true;
  }
  return false;
}

// The name up to its first NUL (at most 17 characters), upper-cased, without
// trailing blanks.
Text keyOf(const NameText& name) {
  Text key;
  for (std::size_t i = 0; i < name.size() && i < kNameTextLength && name[i] != '\0'; ++i) {
    key.push_back(upperCaseChar(name[i]));
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// The county check's tests, in order; a later test that holds overrides an
// earlier one. `twoOrLess` is true when the name has at most two characters.
UsPlaceClass countyCheck(std::string_view key, bool twoOrLess, UsPlaceClass result) {
  const auto codeOrName = [&](std::string_view name, std::string_view code) {
    return containsText(key, name) || (twoOrLess && containsText(key, code));
  };
  if (codeOrName("LOUISIANA", "LA") || key == "LA.") result = UsPlaceClass::kParish;
  if (containsText(key, "GUAM")) result = UsPlaceClass::kNone;
  if (containsText("GUAM", key)) result = UsPlaceClass::kNone;
  if (twoOrLess && containsText(key, "GU")) result = UsPlaceClass::kNone;
  if (containsText(key, "DISTRICT OF COLU")) result = UsPlaceClass::kNone;
  if (twoOrLess && containsText(key, "DC")) result = UsPlaceClass::kNone;
  if (codeOrName("PUERTO RICO", "PR")) result = UsPlaceClass::kNone;
  if (codeOrName("VIRGIN ISLANDS", "VI")) result = UsPlaceClass::kNone;
  if (codeOrName("ALASKA", "AK")) result = UsPlaceClass::kNone;
  for (std::string_view code : NoCountyDottedCodes) {
    if (key == code) result = UsPlaceClass::kNone;
  }
  return result;
}

}  // namespace

namespace {

// What both checks share: the key of the name as the state edit would write
// it, whether the name has at most two characters, whether a state list
// holds the key and whether the exclusion lists name it as a whole word.
struct SharedCheck {
  Text key;
  bool twoOrLess = false;
  bool inStateLists = false;
  bool excluded = false;
};

SharedCheck sharedCheckOf(const NameText& storedName) {
  // A name is classified as the state edit would write it: a run that
  // abbreviates the state, and the next run that finds the code, see the
  // same place.
  NameText name = storedName;
  abbreviateStateName(name);
  SharedCheck check;
  check.key = keyOf(name);
  if (check.key.empty()) return check;
  check.inStateLists = occursInAny(check.key, StateLists);
  // Trailing blanks are held as NUL, so a NUL third character means a name
  // of at most two characters.
  check.twoOrLess = name.size() < 3 || name[2] == '\0';
  check.excluded = occursInAny(concatText(concatText(" ", check.key), " "), ExclusionLists);
  return check;
}

// The class by the plain check, or by the county check when `county`; the
// exclusion lists have the last word over both.
UsPlaceClass classOf(const SharedCheck& check, bool county) {
  if (check.key.empty() || check.excluded) return UsPlaceClass::kNone;
  const UsPlaceClass result = check.inStateLists ? UsPlaceClass::kState : UsPlaceClass::kNone;
  return county ? countyCheck(check.key, check.twoOrLess, result) : result;
}

}  // namespace

UsPlaceClass classifyUsPlace(const NameText& storedName, DetectionMode mode) {
  return classOf(sharedCheckOf(storedName), mode == DetectionMode::kCounty);
}

UsPlaceClasses classifyUsPlaceBothWays(const NameText& storedName) {
  const SharedCheck check = sharedCheckOf(storedName);
  return {classOf(check, false), classOf(check, true)};
}

UsPlaceClass detectUsPlace(RecordKind kind, DetectionMode mode, int slot,
                           std::span<const std::uint8_t> record, const OldNameFile& oldNames) {
  const NamePointer pointer = readSlot(kind, slot, record).pointer;
  if (pointer == 0) return UsPlaceClass::kNone;
  return classifyUsPlace(oldNames.readNameText(pointer), mode);
}

}  // namespace treskavine
