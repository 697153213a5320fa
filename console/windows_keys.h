// The keys of the Windows console as a DOS program reads them: what one
// KEY_EVENT_RECORD of ReadConsoleInput gives, and the UTF-8 bytes of the
// characters typed.
//
// A key with a character is that character; Esc is 27 (wine's console gives
// it no character); a function or cursor key without Shift, Ctrl or Alt is 0
// followed by its PC scan code (key_decoder.h), and Ctrl-@ (Ctrl-2) is 0, 3,
// as DOS gave them. Every other key is swallowed: keys with Alt (Alt-letter),
// function and cursor keys with Shift, Ctrl or Alt, Shift and the other keys
// that only change keys, exactly as the POSIX terminal swallows the escape
// sequences of those keys. AltGr (Ctrl and right Alt) gives characters.
// Releases give nothing, except the release of Alt that ends a character
// typed as Alt and digits on the number pad.
//
// Pure functions over the record's numbers, so that the rules are tested on
// every platform.
#ifndef TRESKAVINE_CONSOLE_WINDOWS_KEYS_H_
#define TRESKAVINE_CONSOLE_WINDOWS_KEYS_H_

#include <cstdint>
#include <string>

namespace treskavine {

// dwControlKeyState bits (wincon.h).
inline constexpr std::uint32_t kRightAltPressed = 0x0001;
inline constexpr std::uint32_t kLeftAltPressed = 0x0002;
inline constexpr std::uint32_t kRightCtrlPressed = 0x0004;
inline constexpr std::uint32_t kLeftCtrlPressed = 0x0008;
inline constexpr std::uint32_t kShiftPressed = 0x0010;
inline constexpr std::uint32_t kNumLockOn = 0x0020;
inline constexpr std::uint32_t kEnhancedKey = 0x0100;

// Virtual-key codes (winuser.h) that the rules name.
inline constexpr std::uint16_t kVirtualKeyAlt = 0x12;  // VK_MENU
inline constexpr std::uint16_t kVirtualKeyEscape = 0x1B;
inline constexpr std::uint16_t kVirtualKeySpace = 0x20;
inline constexpr std::uint16_t kVirtualKeyPageUp = 0x21;    // VK_PRIOR
inline constexpr std::uint16_t kVirtualKeyPageDown = 0x22;  // VK_NEXT
inline constexpr std::uint16_t kVirtualKeyEnd = 0x23;
inline constexpr std::uint16_t kVirtualKeyHome = 0x24;
inline constexpr std::uint16_t kVirtualKeyLeft = 0x25;
inline constexpr std::uint16_t kVirtualKeyUp = 0x26;
inline constexpr std::uint16_t kVirtualKeyRight = 0x27;
inline constexpr std::uint16_t kVirtualKeyDown = 0x28;
inline constexpr std::uint16_t kVirtualKeyInsert = 0x2D;
inline constexpr std::uint16_t kVirtualKeyDelete = 0x2E;
inline constexpr std::uint16_t kVirtualKeyDigit2 = 0x32;
inline constexpr std::uint16_t kVirtualKeyF1 = 0x70;  // F1 to F12 are 0x70 to 0x7B
inline constexpr std::uint16_t kVirtualKeyF12 = 0x7B;

// The fields of a KEY_EVENT_RECORD that the rules read.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t repeatCount = 1;
  std::uint16_t virtualKey = 0;
  char16_t character = 0;  // uChar.UnicodeChar, a UTF-16 unit
  std::uint32_t controlState = 0;
};

struct ConsoleKey {
  enum class Kind {
    kNone,       // nothing for the program
    kCharacter,  // `character`, a UTF-16 unit (half of a pair, perhaps)
    kExtended,   // 0, then `scanCode`
  };
  Kind kind = Kind::kNone;
  char16_t character = 0;
  int scanCode = 0;
  // How many times the key came (the record's repeat count, at least 1).
  int times = 1;
};

ConsoleKey translateKeyEvent(const ConsoleKeyEvent& event);

// UTF-16 units in, UTF-8 bytes out; a surrogate pair gives its bytes when
// its second half comes. A unit that cannot be decoded gives U+FFFD.
class Utf8FromUtf16 {
 public:
  std::string take(char16_t unit);

 private:
  char16_t highSurrogate_ = 0;
};

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_WINDOWS_KEYS_H_
