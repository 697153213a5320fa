#include "console/windows_keys.h"

#include "console/key_decoder.h"
#include "text/utf8.h"

namespace treskavine {

namespace {

struct VirtualKeyScanCode {
  std::uint16_t virtualKey;
  int scanCode;
};

// The keys without a character that arrive as 0 and a PC scan code. The
// number pad's keys with Num Lock off have the same virtual keys, and DOS
// gave them the same codes.
constexpr VirtualKeyScanCode kExtendedKeys[] = {
    {kVirtualKeyHome, kScanHome},     {kVirtualKeyUp, kScanUp},
    {kVirtualKeyPageUp, kScanPageUp}, {kVirtualKeyLeft, kScanLeft},
    {kVirtualKeyRight, kScanRight},   {kVirtualKeyEnd, kScanEnd},
    {kVirtualKeyDown, kScanDown},     {kVirtualKeyPageDown, kScanPageDown},
    {kVirtualKeyInsert, kScanInsert}, {kVirtualKeyDelete, kScanDelete},
};

constexpr std::uint32_t kAnyAlt = kLeftAltPressed | kRightAltPressed;
constexpr std::uint32_t kAnyCtrl = kLeftCtrlPressed | kRightCtrlPressed;

int scanCodeOf(std::uint16_t virtualKey) {
  if (virtualKey >= kVirtualKeyF1 && virtualKey <= kVirtualKeyF12) {
    const int index = virtualKey - kVirtualKeyF1;
    return index < 10 ? kScanF1 + index : kScanF11 + (index - 10);
  }
  for (const VirtualKeyScanCode& key : kExtendedKeys) {
    if (key.virtualKey == virtualKey) return key.scanCode;
  }
  return 0;
}

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

ConsoleKey translateKeyEvent(const ConsoleKeyEvent& event) {
  const int times = event.repeatCount > 0 ? event.repeatCount : 1;
  auto character = [times](char16_t c) {
    return ConsoleKey{ConsoleKey::Kind::kCharacter, c, 0, times};
  };
  auto extended = [times](int scanCode) {
    return ConsoleKey{ConsoleKey::Kind::kExtended, 0, scanCode, times};
  };
  const bool alt = (event.controlState & kAnyAlt) != 0;
  const bool ctrl = (event.controlState & kAnyCtrl) != 0;
  const bool shift = (event.controlState & kShiftPressed) != 0;

  if (!event.keyDown) {
    // Alt and digits on the number pad: the character comes with the
    // release of Alt.
    if (event.virtualKey == kVirtualKeyAlt && event.character != 0) {
      return character(event.character);
    }
    return {};
  }
  if (event.virtualKey == kVirtualKeyEscape) return character(27);
  if (event.character != 0) {
    // Alt with a key, not AltGr (which the console reports as Ctrl and
    // right Alt): swallowed, as the terminal's ESC-letter is.
    if (alt && !ctrl) return {};
    return character(event.character);
  }
  if (ctrl && !alt &&
      (event.virtualKey == kVirtualKeyDigit2 || event.virtualKey == kVirtualKeySpace)) {
    return extended(kScanCtrlAt);
  }
  if (alt || ctrl || shift) return {};
  const int scanCode = scanCodeOf(event.virtualKey);
  if (scanCode == 0) return {};
  return extended(scanCode);
}

std::string Utf8FromUtf16::take(char16_t unit) {
  std::string out;
  if (highSurrogate_ != 0) {
    const char16_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (isLowSurrogate(unit)) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) +
                          (static_cast<char32_t>(unit) - 0xDC00));
      return out;
    }
    appendUtf8(out, kReplacement);
  }
  if (isHighSurrogate(unit)) {
    highSurrogate_ = unit;
  } else if (isLowSurrogate(unit)) {
    appendUtf8(out, kReplacement);
  } else {
    appendUtf8(out, unit);
  }
  return out;
}

}  // namespace treskavine
