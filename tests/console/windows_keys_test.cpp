/*
 * Checks how Windows key records become characters or pairs of 0 and a scan code, and how UTF-16
 * units become UTF-8 bytes. down() builds an event, translateKeyEvent() turns it into a ConsoleKey
 * and described() makes that a short text, so a table row can state its result as one string. The
 * tables need no Windows header; where there is one, the constants are also compared with it at
 * compile time. Each key event is translated by itself, while Utf8FromUtf16 holds the first half
 * of a surrogate pair from one call to the next.
 */
#include "console/windows_keys.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace treskavine {
namespace {

using Kind = ConsoleKey::Kind;

#ifdef _WIN32
// The numbers spelt out in windows_keys.h are the system's own.
static_assert(kRightAltPressed == RIGHT_ALT_PRESSED && kLeftAltPressed == LEFT_ALT_PRESSED);
static_assert(kRightCtrlPressed == RIGHT_CTRL_PRESSED && kLeftCtrlPressed == LEFT_CTRL_PRESSED);
static_assert(kShiftPressed == SHIFT_PRESSED && kNumLockOn == NUMLOCK_ON);
static_assert(kEnhancedKey == ENHANCED_KEY);
static_assert(kVirtualKeyAlt == VK_MENU && kVirtualKeyEscape == VK_ESCAPE);
static_assert(kVirtualKeySpace == VK_SPACE && kVirtualKeyPageUp == VK_PRIOR);
static_assert(kVirtualKeyPageDown == VK_NEXT && kVirtualKeyEnd == VK_END);
static_assert(kVirtualKeyHome == VK_HOME && kVirtualKeyLeft == VK_LEFT && kVirtualKeyUp == VK_UP);
static_assert(kVirtualKeyRight == VK_RIGHT && kVirtualKeyDown == VK_DOWN);
static_assert(kVirtualKeyInsert == VK_INSERT && kVirtualKeyDelete == VK_DELETE);
// Only the two ends of the function keys are compared. The tests reach the others by adding, F10
// as kVirtualKeyF1 + 9, which works because the system numbers them in a row.
static_assert(kVirtualKeyF1 == VK_F1 && kVirtualKeyF12 == VK_F12);
#endif

// The virtual key of a letter is its capital, with or without Shift; the character typed is a
// separate field of the event.
constexpr std::uint16_t kVirtualKeyP = 'P';
constexpr std::uint16_t kVirtualKeyQ = 'Q';
constexpr std::uint16_t kVirtualKeyShift = 0x10;
constexpr std::uint16_t kVirtualKeyReturn = 0x0D;
constexpr std::uint16_t kVirtualKeyNumPad5 = 0x0C;  // VK_CLEAR, Num Lock off

// Fields not set here keep the defaults of ConsoleKeyEvent. Tests of releases and repeats change
// keyDown and repeatCount afterwards.
ConsoleKeyEvent down(std::uint16_t virtualKey, char16_t character, std::uint32_t state = 0) {
  ConsoleKeyEvent event;
  event.virtualKey = virtualKey;
  event.character = character;
  event.controlState = state;
  return event;
}

// The prefix keeps equal numbers apart: a capital Q is "char 81", while Page Down is "0, 81".
std::string described(const ConsoleKey& key) {
  switch (key.kind) {
    case Kind::kNone:
      return "none";
    case Kind::kCharacter:
      return "char " + std::to_string(static_cast<int>(key.character));
    case Kind::kExtended:
      return "0, " + std::to_string(key.scanCode);
  }
  // Reached only when kind holds none of the named values. With no default in the switch, a
  // compiler can warn when a Kind is added.
  return "?";
}

TEST(WindowsKeys, KeysGiveTheCodesThatDosGave) {
  static const struct {
    const char* name;
    ConsoleKeyEvent event;
    const char* codes;
  } cases[] = {
      {"letter", down(kVirtualKeyQ, u'q'), "char 113"},
      {"shifted letter", down(kVirtualKeyQ, u'Q', kShiftPressed), "char 81"},
      {"Ctrl-P", down(kVirtualKeyP, 16, kLeftCtrlPressed), "char 16"},
      {"Ctrl-C as a key", down('C', 3, kRightCtrlPressed), "char 3"},
      {"Enter", down(kVirtualKeyReturn, u'\r'), "char 13"},
      {"Esc with its character", down(kVirtualKeyEscape, 27), "char 27"},
      {"Esc without one, as wine gives it", down(kVirtualKeyEscape, 0), "char 27"},
      {"F1", down(kVirtualKeyF1, 0), "0, 59"},
      {"F10", down(kVirtualKeyF1 + 9, 0), "0, 68"},
      {"F11", down(kVirtualKeyF1 + 10, 0), "0, 133"},
      {"F12", down(kVirtualKeyF12, 0), "0, 134"},
      {"Home", down(kVirtualKeyHome, 0, kEnhancedKey), "0, 71"},
      {"Up", down(kVirtualKeyUp, 0, kEnhancedKey), "0, 72"},
      {"Page Up", down(kVirtualKeyPageUp, 0), "0, 73"},
      {"Left", down(kVirtualKeyLeft, 0), "0, 75"},
      {"Right", down(kVirtualKeyRight, 0), "0, 77"},
      {"End", down(kVirtualKeyEnd, 0), "0, 79"},
      {"Down", down(kVirtualKeyDown, 0), "0, 80"},
      {"Page Down (scan code 81, the code of Q)", down(kVirtualKeyPageDown, 0), "0, 81"},
      {"Insert", down(kVirtualKeyInsert, 0), "0, 82"},
      {"Delete on the number pad, Num Lock off", down(kVirtualKeyDelete, 0, 0), "0, 83"},
      {"Ctrl-2", down(kVirtualKeyDigit2, 0, kLeftCtrlPressed), "0, 3"},
      {"Ctrl-Space", down(kVirtualKeySpace, 0, kRightCtrlPressed), "0, 3"},
      {"AltGr character", down('Q', u'@', kRightAltPressed | kLeftCtrlPressed), "char 64"},
      {"Num Lock on changes nothing", down(kVirtualKeyF1, 0, kNumLockOn), "0, 59"},
      {"character beyond ASCII", down(0xDE, u'\u00e9'), "char 233"},
  };
  // The scan codes are not one run: F1 is 59 and F10 is 59 + 9 = 68, but F11 is 133. AltGr is
  // reported as right Alt with left Ctrl, so a character that comes with both is kept, although
  // Alt alone would swallow it.
  for (const auto& c : cases) EXPECT_EQ(described(translateKeyEvent(c.event)), c.codes) << c.name;
}

TEST(WindowsKeys, KeysThatTheTerminalSwallowsGiveNothing) {
  static const struct {
    const char* name;
    ConsoleKeyEvent event;
  } cases[] = {
      {"Alt-Q", down(kVirtualKeyQ, u'q', kLeftAltPressed)},
      {"right Alt alone with a letter", down(kVirtualKeyQ, u'q', kRightAltPressed)},
      {"Shift alone", down(kVirtualKeyShift, 0, kShiftPressed)},
      {"Shift-F1", down(kVirtualKeyF1, 0, kShiftPressed)},
      {"Ctrl-Up", down(kVirtualKeyUp, 0, kLeftCtrlPressed | kEnhancedKey)},
      {"Alt-F4", down(kVirtualKeyF1 + 3, 0, kLeftAltPressed)},
      {"number pad 5, Num Lock off", down(kVirtualKeyNumPad5, 0)},
  };
  for (const auto& c : cases) {
    // Shift, Ctrl or Alt with a function or arrow key gives nothing, while Num Lock and the
    // enhanced flag in the table above do not count as modifiers.
    EXPECT_EQ(translateKeyEvent(c.event).kind, Kind::kNone) << c.name;
  }
}

TEST(WindowsKeys, ReleasesGiveNothingButTheAltThatEndsANumberPadCharacter) {
  ConsoleKeyEvent release = down(kVirtualKeyQ, u'q');
  // Only this flag differs from a press that gives "char 113"; without the rule each key would
  // come twice.
  release.keyDown = false;
  EXPECT_EQ(translateKeyEvent(release).kind, Kind::kNone);

  // Alt held, 0 2 3 3 typed on the number pad: é comes with Alt's release.
  ConsoleKeyEvent altUp = down(kVirtualKeyAlt, u'\u00e9');
  // The control state stays 0, as Alt is no longer held when its own release is reported.
  altUp.keyDown = false;
  EXPECT_EQ(described(translateKeyEvent(altUp)), "char 233");
}

TEST(WindowsKeys, ARepeatedKeyComesAsOftenAsTheRecordSays) {
  ConsoleKeyEvent held = down(kVirtualKeyDown, 0);
  held.repeatCount = 3;
  EXPECT_EQ(translateKeyEvent(held).times, 3);
  held.repeatCount = 0;
  // A count of zero is taken as one press, so the key is not lost.
  EXPECT_EQ(translateKeyEvent(held).times, 1);
}

TEST(WindowsKeys, Utf16UnitsBecomeUtf8Bytes) {
  // One converter serves all the calls below, because a first half waits in it for the next unit.
  Utf8FromUtf16 utf8;
  EXPECT_EQ(utf8.take(u'A'), "A");
  EXPECT_EQ(utf8.take(u'\u00e9'), "\xc3\xa9");
  EXPECT_EQ(utf8.take(u'\u20ac'), "\xe2\x82\xac");
  // A pair gives its bytes with its second half.
  EXPECT_EQ(utf8.take(0xD83D), "");
  // The halves add up to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes.
  EXPECT_EQ(utf8.take(0xDE00), "\xf0\x9f\x98\x80");
  // A half without its other half is U+FFFD; the unit after a lone first
  // half is taken afresh.
  EXPECT_EQ(utf8.take(0xDE00), "\xef\xbf\xbd");
  EXPECT_EQ(utf8.take(0xD83D), "");
  // That the first half stands alone is known only when x arrives, so the replacement character
  // and the x come out of the same call.
  EXPECT_EQ(utf8.take(u'x'), "\xef\xbf\xbdx");
}

}  // namespace
}  // namespace treskavine
