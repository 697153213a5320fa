/*
 * Feeds key codes to a LineEditor one at a time and checks the text it holds, the edit it reports
 * for a key and how many screen cells an erase takes away. The table test goes through typed(),
 * which starts a fresh editor for each row; the other tests call take() themselves to look at
 * single steps. The editor carries its text and any half-received character from one take() to the
 * next, so each expectation depends on the calls before it.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace treskavine {
namespace {

using Edit = LineEditor::Edit;

// Feeds `keys` (each byte one key code) until the line ends; the text then,
// or "(not ended)" and the text so far.
std::string typed(const std::string& keys) {
  LineEditor editor;
  for (const char key : keys) {
    // Without the cast, a byte such as 0xE9 would be negative where char is signed, instead of key
    // code 233. Bytes after the ending key are not fed, so "abc\ndef" gives "abc".
    if (editor.take(static_cast<unsigned char>(key)).edit == Edit::kEnded) return editor.text();
  }
  return "(not ended)" + editor.text();
}

TEST(LineEditor, EditsTheLineAsTyped) {
  static const struct {
    const char* name;
    std::string keys;
    std::string line;
  } cases[] = {
      {"plain", "C:\\PAF\\\r", "C:\\PAF\\"},
      {"line feed ends too", "abc\ndef", "abc"},
      {"empty line", "\r", ""},
      {"Backspace as DEL", "abcd\x7f\r", "abc"},
      {"Backspace as Ctrl-H", "abcd\x08\x08x\r", "abx"},
      {"Backspace on nothing",
       "\x7f\x7f"
       "a\r",
       "a"},
      {"Esc erases everything", "abc\x1bxy\r", "xy"},
      {"Esc on nothing", "\x1b\r", ""},
      {"control characters are ignored", "a\x01\x10\x03\tb\x1a\r", "ab"},
      {"high bytes are characters", "a\xe9\r", "a\xe9"},
      {"UTF-8 character erased whole",
       "G\xc3\xa9\x7f"
       "e\r",
       "Ge"},
      {"three-byte character erased whole", "x\xe2\x82\xac\x7f\r", "x"},
      {"stray continuation byte ignored", "a\x80\x7f\r", ""},
      {"broken character kept as typed", "a\xc3z\r", "a\xc3z"},
      {"nothing ends without Enter", "abc", "(not ended)abc"},
  };
  // In the stray byte row 0x80 continues no character and is dropped, so the DEL after it removes
  // the 'a' and the line is empty.
  for (const auto& c : cases) EXPECT_EQ(typed(c.keys), c.line) << c.name;
}

TEST(LineEditor, StepsTellWhatToShow) {
  LineEditor editor;
  EXPECT_EQ(editor.take('a').edit, Edit::kAdded);
  EXPECT_EQ(editor.take(0xC3).edit, Edit::kAdded);
  EXPECT_TRUE(editor.characterPending());
  EXPECT_EQ(editor.take(0xA9).edit, Edit::kAdded);
  EXPECT_FALSE(editor.characterPending());
  EXPECT_EQ(editor.take('b').edit, Edit::kAdded);
  EXPECT_EQ(editor.take(1).edit, Edit::kIgnored);

  const LineEditor::Step one = editor.take(127);
  EXPECT_EQ(one.edit, Edit::kErased);
  EXPECT_EQ(one.erasedCells, 1u);
  // "a" and the two-byte character are two cells on the screen.
  const LineEditor::Step all = editor.take(27);
  EXPECT_EQ(all.edit, Edit::kErased);
  EXPECT_EQ(all.erasedCells, 2u);
  // The Esc before has emptied the line, so this one is reported as ignored, not as an erase of
  // zero cells.
  EXPECT_EQ(editor.take(27).edit, Edit::kIgnored);
  EXPECT_EQ(editor.take('\r').edit, Edit::kEnded);
}

TEST(LineEditor, TakesAtMostTheInputLimit) {
  LineEditor editor;
  for (std::size_t i = 0; i < kLineInputLimit; ++i) {
    ASSERT_EQ(editor.take('x').edit, Edit::kAdded);
  }
  EXPECT_EQ(editor.take('y').edit, Edit::kIgnored);
  EXPECT_EQ(editor.text(), std::string(kLineInputLimit, 'x'));
  // Erasing makes room again.
  EXPECT_EQ(editor.take(8).edit, Edit::kErased);
  EXPECT_EQ(editor.take('z').edit, Edit::kAdded);
  EXPECT_EQ(editor.text().size(), kLineInputLimit);
  EXPECT_EQ(editor.text().back(), 'z');
}

TEST(LineEditor, AUtf8CharacterThatDoesNotFitIsIgnoredWhole) {
  LineEditor editor;
  // Runs kLineInputLimit - 1 times, which leaves room for exactly one byte.
  for (std::size_t i = 0; i + 1 < kLineInputLimit; ++i) editor.take('x');
  // One byte left: the two bytes of e-acute do not fit, a plain letter does.
  EXPECT_EQ(editor.take(0xC3).edit, Edit::kIgnored);
  EXPECT_FALSE(editor.characterPending());
  // The second byte must be refused along with its lead byte; taken alone, it would fill the last
  // place with broken UTF-8.
  EXPECT_EQ(editor.take(0xA9).edit, Edit::kIgnored);
  EXPECT_EQ(editor.take('e').edit, Edit::kAdded);
  EXPECT_EQ(editor.text(), std::string(kLineInputLimit - 1, 'x') + "e");
}

}  // namespace
}  // namespace treskavine
