/*
 * Draws the menu, waits for one of its keys and updates the caller's EditChoices until the user
 * begins processing or quits. Every pass of runEditMenu clears and redraws the screen, so the
 * marks are derived afresh from the choices and need no erasing. Switching on a county or state
 * edit leads straight to askPlaceLevels, which overwrites the three levels of that kind; switching
 * one off leaves its levels as they were.
 */
#include "run/edit_menu.h"

namespace treskavine {

namespace {

struct MenuLine {
  int row;
  int column;
  const char* text;
};

constexpr MenuLine kMenuLines[] = {
    {2, 4, "You may make several Name changes while running this program."},
    {3, 7, "The following options are available:"},
    {5, 7, kEditOptionTexts[0]},
    {7, 7, kEditOptionTexts[1]},
    {9, 7, kEditOptionTexts[2]},
    {11, 7, kEditOptionTexts[3]},
    {13, 7, kEditOptionTexts[4]},
    {15, 7, kEditOptionTexts[5]},
    {17, 7, "7> No More Selections-- Begin Processing."},
    {19, 7, "Q> Exit program without processing any names. "},
};

constexpr const char* kFirstPrompt = "Enter the number of your choice.  ";
constexpr const char* kLaterPrompt = "Enter number of your next choice.  ";
constexpr int kPromptColumn = 7;
constexpr int kPromptRow = 21;
// Two columns left of the option texts, so that a mark does not overwrite them.
constexpr int kMarkColumn = 5;

// The row of an option's line: option '1' is on row 5, '2' on row 7, ...
constexpr int rowOfOption(char option) { return 5 + 2 * (option - '1'); }

void drawMenu(Console& console, const EditChoices& choices, const char* prompt) {
  console.clearScreen();
  for (const MenuLine& line : kMenuLines) {
    // moveTo takes the column first, although MenuLine lists the row first.
    console.moveTo(line.column, line.row);
    console.write(line.text);
    console.lineEnd();
  }
  // The range test skips a blank field. A '4' in stateEdit puts its mark on row 5 + 2 * 3 = 11,
  // where kMenuLines has the fourth option.
  for (char chosen : {choices.countyEdit, choices.stateEdit, choices.usaEdit}) {
    if (chosen >= '1' && chosen <= '6') {
      console.moveTo(kMarkColumn, rowOfOption(chosen));
      console.write("*");
    }
  }
  console.moveTo(kPromptColumn, kPromptRow);
  console.write(prompt);
}

int readMenuKey(Console& console) {
  for (;;) {
    const int key = console.readKey();
    if ((key >= '1' && key <= '7') || key == 'Q' || key == 'q') return key;
  }
}

// A three-way toggle: blank, the digit, blank again; the other digit of the
// pair replaces it. Returns whether the field now holds `digit`.
bool toggle(char& field, char digit) {
  field = field == digit ? ' ' : digit;
  return field == digit;
}

struct LevelQuestion {
  int row;
  const char* opening;
  bool lineEndAfter;
};

// Paired by index with `answers` in askPlaceLevels, so the two must keep the same order.
constexpr LevelQuestion kLevelQuestions[] = {
    {4, "What level are your birth & death ", false},
    {6, "What level are your christening ", true},
    {8, "What level are your burial ", false},
};

}  // namespace

void askPlaceLevels(Console& console, PlaceKind kind, char& birthDeath, char& christening,
                    char& burial) {
  const bool counties = kind == PlaceKind::kCounties;
  const char* kindWord = counties ? "Counties" : "States";
  const char* pairText = counties ? "2 or 3" : "3 or 4";
  const char lowest = counties ? '2' : '3';
  const char highest = counties ? '3' : '4';
  // Asked in the order birth & death, christening, burial.
  char* answers[] = {&birthDeath, &christening, &burial};

  console.clearScreen();
  for (int i = 0; i < 3; ++i) {
    const LevelQuestion& q = kLevelQuestions[i];
    console.moveTo(7, q.row);
    console.write(q.opening);
    console.write(kindWord);
    console.write(" entered in ");
    console.write(pairText);
    console.write(" ? ");
    if (q.lineEndAfter) console.lineEnd();
    int key;
    // Repeats until the key is in range, compared as an int before it is narrowed to char. The
    // answer is stored as the digit character, '3' and not 3.
    do {
      key = console.readKey();
    } while (key < lowest || key > highest);
    *answers[i] = static_cast<char>(key);
  }
}

void runEditMenu(Console& console, EditChoices& choices, char& quitKey) {
  const char* prompt = kFirstPrompt;
  for (;;) {
    drawMenu(console, choices, prompt);
    const char key = static_cast<char>(readMenuKey(console));
    prompt = kLaterPrompt;
    switch (key) {
      case 'Q':
      case 'q':
        quitKey = key;
        return;
      case '7':  // no more selections: begin processing
        return;
      // With '5' chosen, key '6' replaces it, and a second '6' leaves the field blank.
      case '5':
      case '6':
        toggle(choices.usaEdit, key);
        break;
      case '1':
      case '2':
        // The levels are asked whenever an edit ends up on, so going from '1' to '2' asks them
        // again.
        if (toggle(choices.countyEdit, key)) {
          askPlaceLevels(console, PlaceKind::kCounties, choices.countyLevelBirthDeath,
                         choices.countyLevelChristening, choices.countyLevelBurial);
        }
        break;
      case '3':
      case '4':
        if (toggle(choices.stateEdit, key)) {
          askPlaceLevels(console, PlaceKind::kStates, choices.stateLevelBirthDeath,
                         choices.stateLevelChristening, choices.stateLevelBurial);
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace treskavine
