// Turns the bytes that a terminal sends for a key press into the key codes of
// a PC keyboard: a character key is its byte; a function or cursor key, sent
// by the terminal as an escape sequence, is 0 followed by its PC scan code;
// Esc alone is 27; every other escape sequence (a key with Ctrl or Alt, a
// mouse report, a reply of the terminal) is swallowed whole and gives no code.
//
// The decoder is incremental and pure: it looks at the start of the bytes
// read so far and either takes one whole key from them or asks for more. An
// escape sequence can arrive split over several reads, and a lone ESC is the
// beginning of a sequence until the terminal has waited a short while without
// a further byte; the caller then decodes again with `moreMayFollow` false.
#ifndef TRESKAVINE_CONSOLE_KEY_DECODER_H_
#define TRESKAVINE_CONSOLE_KEY_DECODER_H_

#include <array>
#include <cstddef>
#include <string_view>

namespace treskavine {

// PC scan codes of the keys without a character code, as they follow the 0.
// These are the numbers a DOS program reads; they must not change.
inline constexpr int kScanF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int kScanF10 = 68;
inline constexpr int kScanF11 = 133;
inline constexpr int kScanF12 = 134;
inline constexpr int kScanHome = 71;
inline constexpr int kScanUp = 72;
inline constexpr int kScanPageUp = 73;
inline constexpr int kScanLeft = 75;
inline constexpr int kScanRight = 77;
inline constexpr int kScanEnd = 79;
inline constexpr int kScanDown = 80;
inline constexpr int kScanPageDown = 81;
inline constexpr int kScanInsert = 82;
inline constexpr int kScanDelete = 83;
// Ctrl-@ (Ctrl-2, Ctrl-Space): the terminal sends byte 0, DOS gives 0, 3.
inline constexpr int kScanCtrlAt = 3;

inline constexpr char kEscape = '\x1b';

struct KeyDecoding {
  enum class Status {
    kNeedMore,  // the bytes may be the beginning of a key: read more
    kComplete,  // `consumed` bytes make one key (or a swallowed sequence)
  };
  Status status;
  // Bytes taken from the start; 0 when more are needed.
  std::size_t consumed;
  // The key codes: none for a swallowed sequence, one for a character or
  // Esc, two (0 and the scan code) for a function or cursor key.
  std::array<int, 2> codes;
  std::size_t codeCount;
};

// Decodes the first key of `bytes`. With `moreMayFollow` false no byte is
// coming soon: an unfinished sequence is then decided (a lone ESC is Esc,
// any longer beginning of a sequence is swallowed). Empty `bytes` always
// need more.
KeyDecoding decodeKey(std::string_view bytes, bool moreMayFollow);

}  // namespace treskavine

#endif  // TRESKAVINE_CONSOLE_KEY_DECODER_H_
