// The edit menu and its place-level questions: the user switches the six
// edits on and off in three exclusive pairs, answers at which place level
// counties and states are entered, and begins processing ('7') or quits ('Q').
#ifndef TRESKAVINE_RUN_EDIT_MENU_H_
#define TRESKAVINE_RUN_EDIT_MENU_H_

#include "console/console.h"
#include "places/edit_context.h"

namespace treskavine {

// The menu's lines of the six edits, for keys '1' to '6' in order; the change
// report names the chosen edits in these words.
inline constexpr const char* kEditOptionTexts[6] = {
    "1> Add the term 'Co.' to the County names.",
    "2> Delete the term 'Co.' from County names.",
    "3> Replace full State names with Two Letter Postal Codes.",
    "4> Replace Two Letter Postal Codes with full State names.",
    "5> Put 'USA' in level four for United States locations.",
    "6> Remove 'USA' from level four for United States locations.",
};

// 'C' asks for the county levels (2 or 3), 'S' for the state levels (3 or 4).
enum class PlaceKind : char { kCounties = 'C', kStates = 'S' };

// Returns after '7', 'Q' or 'q'; stores 'Q' or 'q' in `quitKey` when the user
// quits and leaves it untouched otherwise.
void runEditMenu(Console& console, EditChoices& choices, char& quitKey);

// Asks the three questions in the order birth & death, christening, burial,
// the order of the answers.
void askPlaceLevels(Console& console, PlaceKind kind, char& birthDeath, char& christening,
                    char& burial);

}  // namespace treskavine

#endif  // TRESKAVINE_RUN_EDIT_MENU_H_
