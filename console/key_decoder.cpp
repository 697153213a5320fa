#include "console/key_decoder.h"

namespace treskavine {

namespace {

struct KeySequence {
  std::string_view bytes;
  int scanCode;
};

// The sequences that xterm, the VT220 family, rxvt and the Linux console send
// for the keys that have a PC scan code, without Shift, Ctrl or Alt. A cursor
// key comes as CSI (ESC [) or, in the terminal's application mode, as SS3
// (ESC O); Home and End have three forms each.
static constexpr KeySequence kKeySequences[] = {
    {"\x1bOP", kScanF1},         // F1: SS3 P (xterm, VT100 PF1)
    {"\x1bOQ", kScanF1 + 1},     // F2: SS3 Q
    {"\x1bOR", kScanF1 + 2},     // F3: SS3 R
    {"\x1bOS", kScanF1 + 3},     // F4: SS3 S
    {"\x1b[11~", kScanF1},       // F1: VT220 form (rxvt)
    {"\x1b[12~", kScanF1 + 1},   // F2
    {"\x1b[13~", kScanF1 + 2},   // F3
    {"\x1b[14~", kScanF1 + 3},   // F4
    {"\x1b[[A", kScanF1},        // F1: Linux console
    {"\x1b[[B", kScanF1 + 1},    // F2: Linux console
    {"\x1b[[C", kScanF1 + 2},    // F3: Linux console
    {"\x1b[[D", kScanF1 + 3},    // F4: Linux console
    {"\x1b[[E", kScanF1 + 4},    // F5: Linux console
    {"\x1b[15~", kScanF1 + 4},   // F5
    {"\x1b[17~", kScanF1 + 5},   // F6 (16 is not used)
    {"\x1b[18~", kScanF1 + 6},   // F7
    {"\x1b[19~", kScanF1 + 7},   // F8
    {"\x1b[20~", kScanF1 + 8},   // F9
    {"\x1b[21~", kScanF10},      // F10 (22 is not used)
    {"\x1b[23~", kScanF11},      // F11
    {"\x1b[24~", kScanF12},      // F12
    {"\x1b[A", kScanUp},         // cursor up: CSI A
    {"\x1b[B", kScanDown},       // cursor down
    {"\x1b[C", kScanRight},      // cursor right
    {"\x1b[D", kScanLeft},       // cursor left
    {"\x1bOA", kScanUp},         // cursor up, application mode: SS3 A
    {"\x1bOB", kScanDown},       // cursor down, application mode
    {"\x1bOC", kScanRight},      // cursor right, application mode
    {"\x1bOD", kScanLeft},       // cursor left, application mode
    {"\x1b[H", kScanHome},       // Home: xterm
    {"\x1bOH", kScanHome},       // Home: xterm application mode
    {"\x1b[1~", kScanHome},      // Home: VT220 Find, Linux console
    {"\x1b[7~", kScanHome},      // Home: rxvt
    {"\x1b[F", kScanEnd},        // End: xterm
    {"\x1bOF", kScanEnd},        // End: xterm application mode
    {"\x1b[4~", kScanEnd},       // End: VT220 Select, Linux console
    {"\x1b[8~", kScanEnd},       // End: rxvt
    {"\x1b[2~", kScanInsert},    // Insert
    {"\x1b[3~", kScanDelete},    // Delete
    {"\x1b[5~", kScanPageUp},    // Page Up
    {"\x1b[6~", kScanPageDown},  // Page Down
};

// A sequence that has not ended after this many bytes is not one a keyboard
// sends; it is swallowed so that the buffer stays bounded.
constexpr std::size_t kLongestSequence = 64;

// An X10 mouse report is ESC [ M followed by three raw bytes (button,
// column, row), which may be any values.
constexpr std::size_t kX10MouseLength = 6;

unsigned byteAt(std::string_view bytes, std::size_t index) {
  return static_cast<unsigned char>(bytes[index]);
}

KeyDecoding needMore() { return {KeyDecoding::Status::kNeedMore, 0, {0, 0}, 0}; }

KeyDecoding character(unsigned code) {
  return {KeyDecoding::Status::kComplete, 1, {static_cast<int>(code), 0}, 1};
}

KeyDecoding swallowed(std::size_t length) {
  return {KeyDecoding::Status::kComplete, length, {0, 0}, 0};
}

// A whole sequence: a key of the table, or swallowed.
KeyDecoding sequence(std::string_view bytes) {
  for (const KeySequence& known : kKeySequences) {
    if (known.bytes == bytes) {
      return {KeyDecoding::Status::kComplete, bytes.size(), {0, known.scanCode}, 2};
    }
  }
  return swallowed(bytes.size());
}

// The sequence is cut short by the end of the bytes read so far.
KeyDecoding unfinished(std::string_view bytes, bool moreMayFollow) {
  if (moreMayFollow && bytes.size() < kLongestSequence) return needMore();
  return swallowed(bytes.size());
}

// Control sequences: `start` is the first byte after ESC [ or ESC O. They
// are parameter bytes (0x30 to 0x3F: digits ; < = > ?) and intermediate
// bytes (0x20 to 0x2F), ended by a final byte (0x40 to 0x7E). A byte outside
// these ends a broken sequence before it, and is a key of its own.
KeyDecoding controlSequence(std::string_view bytes, std::size_t start, bool moreMayFollow) {
  std::size_t end = start;
  while (end < bytes.size() && byteAt(bytes, end) >= 0x20 && byteAt(bytes, end) <= 0x3F) {
    ++end;
  }
  if (end == bytes.size()) return unfinished(bytes, moreMayFollow);
  const unsigned last = byteAt(bytes, end);
  if (last >= 0x40 && last <= 0x7E) return sequence(bytes.substr(0, end + 1));
  return swallowed(end);
}

// The bytes of a UTF-8 character that begins with `lead`, or 1 when `lead`
// does not begin one of several bytes.
std::size_t utf8Length(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

KeyDecoding escapeSequence(std::string_view bytes, bool moreMayFollow) {
  if (bytes.size() == 1) return moreMayFollow ? needMore() : character(kEscape);
  const unsigned second = byteAt(bytes, 1);
  if (second == '[') {
    if (bytes.size() == 2) return unfinished(bytes, moreMayFollow);
    const unsigned third = byteAt(bytes, 2);
    if (third == 'M') {
      // X10 mouse report.
      if (bytes.size() < kX10MouseLength) return unfinished(bytes, moreMayFollow);
      return swallowed(kX10MouseLength);
    }
    if (third == '[') {
      // Linux console F1 to F5: ESC [ [ and one letter.
      if (bytes.size() == 3) return unfinished(bytes, moreMayFollow);
      return sequence(bytes.substr(0, 4));
    }
    return controlSequence(bytes, 2, moreMayFollow);
  }
  if (second == 'O') {
    // SS3, or Alt-O when nothing follows.
    if (bytes.size() == 2) return unfinished(bytes, moreMayFollow);
    return controlSequence(bytes, 2, moreMayFollow);
  }
  if (second == static_cast<unsigned char>(kEscape)) {
    // Alt with a key that is itself a sequence (ESC ESC [ A is Alt-Up in
    // some terminals), or Esc pressed twice.
    if (bytes.size() == 2) return moreMayFollow ? needMore() : character(kEscape);
    const unsigned third = byteAt(bytes, 2);
    if (third != '[' && third != 'O') return character(kEscape);
    const KeyDecoding inner = escapeSequence(bytes.substr(1), moreMayFollow);
    if (inner.status == KeyDecoding::Status::kNeedMore) return inner;
    return swallowed(1 + inner.consumed);
  }
  // Alt with a character: ESC and the character's bytes.
  const std::size_t length = 1 + utf8Length(second);
  if (bytes.size() < length) return unfinished(bytes, moreMayFollow);
  return swallowed(length);
}

}  // namespace

KeyDecoding decodeKey(std::string_view bytes, bool moreMayFollow) {
  if (bytes.empty()) return needMore();
  const unsigned first = byteAt(bytes, 0);
  if (first == 0) return {KeyDecoding::Status::kComplete, 1, {0, kScanCtrlAt}, 2};
  if (first != static_cast<unsigned char>(kEscape)) return character(first);
  return escapeSequence(bytes, moreMayFollow);
}

}  // namespace treskavine
