/*
 * Feeds terminal input bytes to decodeKey and checks the key codes, the number of bytes consumed
 * and the status. The flag passed with the bytes says whether more may still follow: with true an
 * undecided beginning gives kNeedMore, with false it has to be settled, as after a pause in
 * typing. decodeAll and decodeByteByByte play the part of a caller, removing the consumed bytes
 * and calling again until the input is used up. A complete result may carry no codes at all, which
 * is how sequences without a key of their own disappear.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace treskavine {
namespace {

using Status = KeyDecoding::Status;

// Only the first codeCount entries of the array belong to the key: none for a swallowed sequence,
// one for a character, two for a key that starts with 0.
std::vector<int> codesOf(const KeyDecoding& decoding) {
  return {decoding.codes.begin(), decoding.codes.begin() + decoding.codeCount};
}

// Every whole key in `bytes`, as the terminal takes them: complete keys one
// after the other, and at the end of the bytes the pause that decides.
std::vector<int> decodeAll(std::string_view bytes) {
  std::vector<int> codes;
  // The loop has to stop on empty input itself, because decodeKey answers kNeedMore there even
  // when no more bytes follow.
  while (!bytes.empty()) {
    KeyDecoding decoding = decodeKey(bytes, true);
    // Asks again as if the pause had passed. For input that is not empty this must consume at
    // least one byte, or the loop would never end.
    if (decoding.status == Status::kNeedMore) decoding = decodeKey(bytes, false);
    const std::vector<int> key = codesOf(decoding);
    codes.insert(codes.end(), key.begin(), key.end());
    bytes.remove_prefix(decoding.consumed);
  }
  return codes;
}

// The same, with the bytes arriving one at a time: a key is taken as soon as
// it is complete, and the pause comes only at the end.
std::vector<int> decodeByteByByte(std::string_view all) {
  std::vector<int> codes;
  std::string buffer;
  for (const char byte : all) {
    buffer += byte;
    // One byte can settle two keys, so decoding goes on until more bytes are needed. After ESC [
    // 1, an Enter first ends the broken sequence, whose three bytes are dropped, and is then
    // decoded as a key of its own. An emptied buffer also gives kNeedMore and ends the loop.
    for (;;) {
      const KeyDecoding decoding = decodeKey(buffer, true);
      if (decoding.status == Status::kNeedMore) break;
      const std::vector<int> key = codesOf(decoding);
      codes.insert(codes.end(), key.begin(), key.end());
      buffer.erase(0, decoding.consumed);
    }
  }
  // The bytes left over are a beginning that nothing completed, so the pause decides them.
  const std::vector<int> rest = decodeAll(buffer);
  codes.insert(codes.end(), rest.begin(), rest.end());
  return codes;
}

TEST(KeyDecoder, FunctionAndCursorKeysGiveZeroAndTheScanCode) {
  // Terminals send different sequences for the same key, and all of them have to give one scan
  // code: ESC O P, ESC [ 11 ~ and ESC [ [ A each give 0 and 59.
  static const struct {
    const char* bytes;
    int scanCode;
  } cases[] = {
      {"\x1bOP", 59},   {"\x1bOQ", 60},    {"\x1bOR", 61},    {"\x1bOS", 62},   {"\x1b[11~", 59},
      {"\x1b[12~", 60}, {"\x1b[13~", 61},  {"\x1b[14~", 62},  {"\x1b[[A", 59},  {"\x1b[[E", 63},
      {"\x1b[15~", 63}, {"\x1b[17~", 64},  {"\x1b[18~", 65},  {"\x1b[19~", 66}, {"\x1b[20~", 67},
      {"\x1b[21~", 68}, {"\x1b[23~", 133}, {"\x1b[24~", 134}, {"\x1b[A", 72},   {"\x1bOA", 72},
      {"\x1b[B", 80},   {"\x1bOB", 80},    {"\x1b[C", 77},    {"\x1bOC", 77},   {"\x1b[D", 75},
      {"\x1bOD", 75},   {"\x1b[H", 71},    {"\x1bOH", 71},    {"\x1b[1~", 71},  {"\x1b[7~", 71},
      {"\x1b[F", 79},   {"\x1bOF", 79},    {"\x1b[4~", 79},   {"\x1b[8~", 79},  {"\x1b[2~", 82},
      {"\x1b[3~", 83},  {"\x1b[5~", 73},   {"\x1b[6~", 81},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.bytes;
    // The added x shows that the decoder stops exactly at the end of the sequence and leaves the
    // next key alone.
    const KeyDecoding decoding = decodeKey(bytes + "x", true);
    // The message leaves out the leading escape byte, which would disturb the terminal that shows
    // the test output.
    EXPECT_EQ(decoding.status, Status::kComplete) << bytes.substr(1);
    EXPECT_EQ(decoding.consumed, bytes.size()) << bytes.substr(1);
    EXPECT_EQ(codesOf(decoding), (std::vector<int>{0, c.scanCode})) << bytes.substr(1);
  }
}

TEST(KeyDecoder, CharacterBytesAreTheirOwnCodes) {
  static const struct {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"letter", "q", 'q'},  {"Ctrl-P", "\x10", 16},      {"Ctrl-C", "\x03", 3},
      {"Enter", "\r", 13},   {"line feed", "\n", 10},     {"Backspace", "\x7f", 127},
      {"Ctrl-H", "\x08", 8}, {"high byte", "\xe9", 0xE9}, {"Ctrl-Z", "\x1a", 26},
  };
  for (const auto& c : cases) {
    // The escape byte after the character could begin another sequence, yet the character must be
    // complete at once and take one byte only.
    const KeyDecoding decoding = decodeKey(c.bytes + "\x1b", true);
    EXPECT_EQ(decoding.status, Status::kComplete) << c.name;
    EXPECT_EQ(decoding.consumed, 1u) << c.name;
    EXPECT_EQ(codesOf(decoding), (std::vector<int>{c.code})) << c.name;
  }
}

TEST(KeyDecoder, NulIsCtrlAtAsDosGivesIt) {
  // The length is given because a string_view made from the bare literal would end at the NUL and
  // be empty. One byte gives two codes here, so a 0 still announces a second code.
  const KeyDecoding decoding = decodeKey(std::string_view("\0a", 2), true);
  EXPECT_EQ(decoding.consumed, 1u);
  EXPECT_EQ(codesOf(decoding), (std::vector<int>{0, 3}));
}

TEST(KeyDecoder, OtherEscapeSequencesAreSwallowedWhole) {
  // Each sequence must vanish as a unit, since a remainder would show up as typed characters. The
  // mouse report ESC [ M takes the next three bytes as data whatever they are, even an escape
  // byte, and a UTF-8 letter after ESC goes with all its bytes.
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Ctrl-Up", "\x1b[1;5A"},
      {"Shift-F1", "\x1b[1;2P"},
      {"Ctrl-Delete", "\x1b[3;5~"},
      {"Shift-F5", "\x1b[15;2~"},
      {"keypad 5", "\x1b[E"},
      {"Alt-x", "\x1bx"},
      {"Alt-Enter", "\x1b\r"},
      {"Alt-e acute in UTF-8", "\x1b\xc3\xa9"},
      {"Alt-Up with ESC prefix", "\x1b\x1b[A"},
      {"Alt-F1 with ESC prefix", "\x1b\x1bOP"},
      {"X10 mouse press", "\x1b[M !!"},
      {"X10 mouse with high bytes", "\x1b[M\xff\xfe\x1b"},
      {"SGR mouse press", "\x1b[<0;12;5M"},
      {"SGR mouse release", "\x1b[<0;12;5m"},
      {"urxvt mouse", "\x1b[32;12;5M"},
      {"focus in", "\x1b[I"},
      {"cursor position report", "\x1b[25;80R"},
      {"unknown SS3", "\x1bOZ"},
      {"unknown Linux console", "\x1b[[Z"},
  };
  for (const auto& c : cases) {
    const KeyDecoding decoding = decodeKey(c.bytes, false);
    EXPECT_EQ(decoding.status, Status::kComplete) << c.name;
    EXPECT_EQ(decoding.consumed, c.bytes.size()) << c.name;
    // Complete with no codes means that the bytes are used up but no key was pressed, so a caller
    // has to go on reading.
    EXPECT_EQ(decoding.codeCount, 0u) << c.name;
    // Followed by a key, the sequence ends at the same place and the key is
    // left for the next call.
    EXPECT_EQ(decodeAll(c.bytes + "k"), (std::vector<int>{'k'})) << c.name;
  }
}

TEST(KeyDecoder, EscAloneIsDecidedOnlyWhenNoMoreBytesFollow) {
  EXPECT_EQ(decodeKey("\x1b", true).status, Status::kNeedMore);
  const KeyDecoding alone = decodeKey("\x1b", false);
  EXPECT_EQ(alone.consumed, 1u);
  EXPECT_EQ(codesOf(alone), (std::vector<int>{27}));
  // Esc pressed twice gives two Esc keys.
  EXPECT_EQ(decodeAll("\x1b\x1b"), (std::vector<int>{27, 27}));
  // Esc then Esc and a letter: the first Esc stands alone.
  EXPECT_EQ(decodeAll("\x1b\x1bq"), (std::vector<int>{27}));
  // The first escape byte gives 27, the second is swallowed together with q as an Alt key, and a
  // is the next key.
  EXPECT_EQ(decodeAll("\x1b\x1bq"
                      "a"),
            (std::vector<int>{27, 'a'}));
}

TEST(KeyDecoder, BeginningsOfSequencesNeedMoreBytes) {
  // Every entry could still grow into a longer sequence. The last two end inside a UTF-8
  // character, with one byte of two and two bytes of three.
  static const char* const beginnings[] = {
      "\x1b",      "\x1b[",      "\x1bO",    "\x1b[1",       "\x1b[1;",  "\x1b[1;5",
      "\x1b[15",   "\x1b[[",     "\x1b[M",   "\x1b[M !",     "\x1b[<0;", "\x1b\x1b",
      "\x1b\x1b[", "\x1b\x1b[1", "\x1b\xc3", "\x1b\xe2\x82",
  };
  for (const char* beginning : beginnings) {
    const KeyDecoding decoding = decodeKey(beginning, true);
    EXPECT_EQ(decoding.status, Status::kNeedMore) << std::string(beginning).substr(1);
    // Nothing is consumed while undecided, so the caller keeps the whole beginning and calls again
    // with more bytes behind it.
    EXPECT_EQ(decoding.consumed, 0u);
    // After the pause the beginning is swallowed, or is Esc when it is one
    // (ESC ESC gives Esc twice).
    const KeyDecoding decided = decodeKey(beginning, false);
    EXPECT_EQ(decided.status, Status::kComplete);
    EXPECT_GE(decided.consumed, 1u);
  }
  EXPECT_EQ(decodeKey("", true).status, Status::kNeedMore);
  EXPECT_EQ(decodeKey("", false).status, Status::kNeedMore);
}

TEST(KeyDecoder, APausedPartialSequenceGivesNoKey) {
  // Neither an Esc nor the characters after it may come out as keys, although the sequence never
  // got its final byte.
  EXPECT_EQ(decodeAll("\x1b[1;5"), std::vector<int>{});
  EXPECT_EQ(decodeAll("\x1b[M !"), std::vector<int>{});
  // Alt-O and Alt-[ begin sequences; after the pause they are swallowed.
  EXPECT_EQ(decodeAll("\x1bO"), std::vector<int>{});
  EXPECT_EQ(decodeAll("\x1b["), std::vector<int>{});
}

TEST(KeyDecoder, AControlByteEndsABrokenSequenceAndIsAKeyItself) {
  // ESC [ 1 then Enter: the broken beginning goes, the Enter stays.
  const KeyDecoding decoding = decodeKey("\x1b[1\r", true);
  // The three bytes are ESC, [ and 1. The result is complete although more bytes may follow,
  // because the Enter already shows that the sequence is broken.
  EXPECT_EQ(decoding.consumed, 3u);
  EXPECT_EQ(decoding.codeCount, 0u);
  EXPECT_EQ(decodeAll("\x1b[1\r"), (std::vector<int>{'\r'}));
  EXPECT_EQ(decodeAll("\x1bO\x10"), (std::vector<int>{16}));
}

TEST(KeyDecoder, AnEndlessSequenceIsCutSoTheBufferStaysBounded) {
  // No final byte ever comes in these 102 bytes, so without a limit the answer would stay
  // kNeedMore and a caller's buffer would grow with the input.
  const std::string endless = "\x1b[" + std::string(100, '1');
  const KeyDecoding decoding = decodeKey(endless, true);
  EXPECT_EQ(decoding.status, Status::kComplete);
  EXPECT_EQ(decoding.codeCount, 0u);
  // The digits beyond the cut and the closing ~ must not come out as keys either; only z remains.
  EXPECT_EQ(decodeAll(endless + "~z"), (std::vector<int>{'z'}));
}

TEST(KeyDecoder, SplitArrivalGivesTheSameKeysAsWholeArrival) {
  // Mixes keys with sequences that give none. After the first a, for example, ESC O P gives 0 and
  // 59, ESC [ 1 ; 5 A gives nothing, and b follows; near the end the plain bytes C3 and A9 are two
  // separate codes.
  const std::string typed =
      "a\x1bOP\x1b[1;5A"
      "b\x1b[15~\x1bx\x1b[<0;3;4M"
      "c\x1b[M  !\x1b[A\x10\x1b[[B"
      "\x1b\x1b[Bd\xc3\xa9\x1b[24~";
  const std::vector<int> expected = {'a', 0, 59, 'b', 0,    63,   'c', 0,  72,
                                     16,  0, 60, 'd', 0xC3, 0xA9, 0,   134};
  EXPECT_EQ(decodeAll(typed), expected);
  // With single bytes each sequence passes through its unfinished states, so this would fail if an
  // escape byte were taken as the Esc key before the pause.
  EXPECT_EQ(decodeByteByByte(typed), expected);
}

}  // namespace
}  // namespace treskavine
