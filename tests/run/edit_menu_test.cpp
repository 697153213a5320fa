/*
 * Feeds the edit menu scripted keys and checks what it leaves behind: the EditChoices it fills,
 * the quit key, and the screen and cursor recorded at each read. The tests go through runMenu,
 * which also demands that the script is used up. A script has to end with '7' or a quit key,
 * because those make the menu return, and switching on a county or state edit takes three level
 * answers before the menu reads on.
 */
#include "run/edit_menu.h"

#include <gtest/gtest.h>

#include "support/builders.h"
#include "support/scripted_console.h"

namespace treskavine {
namespace {

using testing::CursorPosition;
using testing::ScriptedConsole;

// `text` at `column` of an 80-column row.
using testing::rowText;

// Zero unread items ties the return to the last scripted key: a menu that left early could still
// hand back plausible choices. quitKey goes in as the caller set it, so a test can tell an
// untouched value from a stored key.
EditChoices runMenu(ScriptedConsole& console, char& quitKey) {
  EditChoices choices;
  runEditMenu(console, choices, quitKey);
  EXPECT_EQ(console.unreadItems(), 0u);
  return choices;
}

TEST(EditMenu, DrawsEveryLineAndWaitsAfterTheFirstPrompt) {
  ScriptedConsole console;
  console.typeKeys("7");
  // 16 is neither '7' nor a quit letter, so finding it again afterwards shows that '7' ends the
  // menu without storing a key.
  char quitKey = 16;
  EXPECT_EQ(runMenu(console, quitKey), EditChoices{});
  EXPECT_EQ(quitKey, 16);
  const testing::ScreenGrid& shown = console.read(0).screen;
  EXPECT_EQ(shown.row(2),
            rowText(4, "You may make several Name changes while running this program."));
  EXPECT_EQ(shown.row(3), rowText(7, "The following options are available:"));
  EXPECT_EQ(shown.row(5), rowText(7, "1> Add the term 'Co.' to the County names."));
  EXPECT_EQ(shown.row(15),
            rowText(7, "6> Remove 'USA' from level four for United States locations."));
  EXPECT_EQ(shown.row(17), rowText(7, "7> No More Selections-- Begin Processing."));
  EXPECT_EQ(shown.row(19), rowText(7, "Q> Exit program without processing any names. "));
  EXPECT_EQ(shown.row(21), rowText(7, "Enter the number of your choice.  "));
  // The prompt starts at column 7 and is 34 characters long with its two trailing spaces, so the
  // cursor waits at column 41.
  EXPECT_EQ(console.read(0).cursor, (CursorPosition{7 + 34, 21}));
}

TEST(EditMenu, IgnoredKeysCauseNoRedraw) {
  ScriptedConsole console;
  console.keys({'0', '8', '9', 13, 27, 'x', 'P', 0, 59}).typeKeys("7");
  char quitKey = 0;
  runMenu(console, quitKey);
  EXPECT_EQ(console.clearCount(), 1u);
  for (const auto& read : console.reads()) EXPECT_EQ(read.cursor, (CursorPosition{41, 21}));
}

TEST(EditMenu, PairsAreThreeWayTogglesAndMarksFollowThem) {
  ScriptedConsole console;
  // '5' on; '6' replaces it; '1' with questions; '3' with questions; '7'.
  console.typeKeys("56").typeKeys("1232").typeKeys("3343").typeKeys("7");
  char quitKey = 0;
  const EditChoices choices = runMenu(console, quitKey);
  EXPECT_EQ(choices.usaEdit, '6');
  EXPECT_EQ(choices.countyEdit, '1');
  EXPECT_EQ(choices.stateEdit, '3');
  // Questions are asked birth & death, christening, burial; held otherwise.
  EXPECT_EQ(choices.countyLevelBirthDeath, '2');
  EXPECT_EQ(choices.countyLevelChristening, '3');
  EXPECT_EQ(choices.countyLevelBurial, '2');
  EXPECT_EQ(choices.stateLevelBirthDeath, '3');
  EXPECT_EQ(choices.stateLevelChristening, '4');
  EXPECT_EQ(choices.stateLevelBurial, '3');
  const testing::ScreenGrid& last = console.reads().back().screen;
  // Index 4 is column 5, two to the left of the option text. Options 1, 3 and 6 are on; 5 lost its
  // mark when 6 replaced it, and 2 was not chosen.
  EXPECT_EQ(last.row(5)[4], '*');
  EXPECT_EQ(last.row(9)[4], '*');
  EXPECT_EQ(last.row(15)[4], '*');
  EXPECT_EQ(last.row(13)[4], ' ');
  EXPECT_EQ(last.row(7)[4], ' ');
  EXPECT_EQ(last.row(21), rowText(7, "Enter number of your next choice.  "));
}

TEST(EditMenu, SameDigitSwitchesOffWithoutQuestionsAndKeepsAnswers) {
  ScriptedConsole console;
  // The second '1' clears the edit. If it asked its questions again, the two 5s and the 7 would be
  // ignored as wrong answers and the menu could not end.
  console.typeKeys("1332").typeKeys("1").typeKeys("55").typeKeys("7");
  char quitKey = 0;
  const EditChoices choices = runMenu(console, quitKey);
  EXPECT_EQ(choices.countyEdit, ' ');
  EXPECT_EQ(choices.usaEdit, ' ');
  EXPECT_EQ(choices.countyLevelBirthDeath, '3');
  EXPECT_EQ(choices.countyLevelBurial, '2');
  EXPECT_EQ(choices.countyLevelChristening, '3');
}

TEST(EditMenu, SwitchingWithinAPairAsksTheQuestionsAgain) {
  ScriptedConsole console;
  // If '4' took over from '3' without asking, the four 4s would act as on, off, on, off and
  // stateEdit would end as ' '.
  console.typeKeys("3333").typeKeys("4444").typeKeys("7");
  char quitKey = 0;
  const EditChoices choices = runMenu(console, quitKey);
  EXPECT_EQ(choices.stateEdit, '4');
  EXPECT_EQ(choices.stateLevelBirthDeath, '4');
  EXPECT_EQ(choices.stateLevelBurial, '4');
  EXPECT_EQ(choices.stateLevelChristening, '4');
}

TEST(EditMenu, LevelQuestionsIgnoreKeysOutsideTheirPairAndPlaceTheCursor) {
  ScriptedConsole console;
  console.typeKeys("1")
      .typeKeys(
          "14"
          "2")
      .typeKeys(
          "9"
          "3")
      .typeKeys(
          "0"
          "2")
      .typeKeys("7");
  char quitKey = 0;
  const EditChoices choices = runMenu(console, quitKey);
  EXPECT_EQ(choices.countyLevelBirthDeath, '2');
  EXPECT_EQ(choices.countyLevelChristening, '3');
  EXPECT_EQ(choices.countyLevelBurial, '2');
  const std::string first = "What level are your birth & death Counties entered in 2 or 3 ? ";
  const std::string second = "What level are your christening Counties entered in 2 or 3 ? ";
  const std::string third = "What level are your burial Counties entered in 2 or 3 ? ";
  // reads: 0 menu, 1-3 first question, 4-5 second, 6-7 third, 8 menu
  EXPECT_EQ(console.read(1).cursor, (CursorPosition{7 + static_cast<int>(first.size()), 4}));
  EXPECT_EQ(console.read(4).cursor, (CursorPosition{1, 7}));  // a line end after question 2
  EXPECT_EQ(console.read(6).cursor, (CursorPosition{7 + static_cast<int>(third.size()), 8}));
  EXPECT_EQ(console.read(4).screen.row(4), rowText(7, first));
  EXPECT_EQ(console.read(4).screen.row(6), rowText(7, second));
  // Row 8 is still blank here because the third question is drawn only after the second has its
  // answer.
  EXPECT_EQ(console.read(4).screen.row(8), rowText(1, ""));
  EXPECT_EQ(console.read(6).screen.row(8), rowText(7, third));
}

TEST(EditMenu, StatesQuestionsUseTheirOwnWords) {
  ScriptedConsole console;
  console
      .typeKeys(
          "3"
          "2"
          "3"
          "4"
          "3")
      .typeKeys("7");
  char quitKey = 0;
  runMenu(console, quitKey);
  // Read 1 is the first question; the '2' is refused there, so read 2 still shows the same one.
  EXPECT_EQ(console.read(2).screen.row(4),
            rowText(7, "What level are your birth & death States entered in 3 or 4 ? "));
}

TEST(EditMenu, QuitKeepsTheKeyAsTyped) {
  for (const char q : {'Q', 'q'}) {
    ScriptedConsole console;
    // The '5' comes first to show that quitting still hands back the choices made so far.
    console.typeKeys("5").key(q);
    char quitKey = 16;
    const EditChoices choices = runMenu(console, quitKey);
    EXPECT_EQ(quitKey, q);
    EXPECT_EQ(choices.usaEdit, '5');
  }
}

}  // namespace
}  // namespace treskavine
