// SPDX-License-Identifier: MIT
// The character decoder over real byte strings: every character set, ISO-2022 switching and its
// announcements, cut-off characters, peeks, rewinds and positions at the end of data.
#include <gtest/gtest.h>

#include "lexer_fixture.h"

namespace {

using lexertest::Instance;

// Closes the expected lists below, since the recorded results include the end of data.
constexpr i32 E = HTML_EOF;

struct CharCase {
  const char* what;
  u16 charSet;
  // 0xFE reads pairs low byte first and 0xFF high byte first, which is the second byte of the
  // matching mark, FF FE or FE FF. With 0 no order is known, and CS_UNICODE then gives single
  // bytes.
  u16 byteOrder;
  // A string with its own length, so UTF-16 rows can hold null bytes.
  std::string bytes;
  std::vector<i32> chars;  // every HTMLGetChar result, the end included
};

class Decode : public ::testing::TestWithParam<CharCase> {};

TEST_P(Decode, GivesTheCharacters) {
  const CharCase& c = GetParam();
  Instance in(c.bytes, c.charSet, c.byteOrder);
  EXPECT_EQ(in.Chars(), c.chars);
  // The end position is exact however the last character ended.
  in.proc->readState = 0;
  // The bit has to be cleared first, because HTMLGetFilePos answers NO_REF while the end of data
  // is recorded. The read that met the end also counts as a step, so a one-byte document ends at
  // 2.
  EXPECT_EQ(HTMLGetFilePos(in.proc), c.bytes.size() + 1) << "one failed read past the end";
}

const CharCase kCharCases[] = {
    {"cp1252 maps 0x80-0x9F",
     CS_CP1252,
     0,
     "A\x92\x81\x9F\x80\xA0\x8E\x9E",
     {'A', 0x2019, 0, 0x0178, 0x20AC, 0xA0, 0x017D, 0x017E, E}},
    {"other single-byte sets pass bytes", CS_CP1251, 0, "\x92\xC0", {0x92, 0xC0, E}},
    {"UTF-16 without a byte order is bytes", CS_UNICODE, 0, "\x92", {0x92, E}},
    {"ISO-2022-JP as a set is bytes", CS_ISO2022_JP, 0, "\xA4\x22", {0xA4, 0x22, E}},
    {"UTF-8", CS_UTF8, 0, "a\xC3\xA9\xE2\x80\x99", {'a', 0xE9, 0x2019, E}},
    {"UTF-8 four bytes",
     CS_UTF8,
     0,
     "\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF",
     {0x1F600, 'z', 0x10FFFF, E}},
    {"UTF-8 beyond U+10FFFF, surrogates and five bytes",
     CS_UTF8,
     0,
     "\xF4\x90\x80\x80\xED\xA0\x80\xF8\x88\x80\x80\x80z",
     {0xFFFD, 0xFFFD, 0xFFFD, 'z', E}},
    {"UTF-8 stray bytes", CS_UTF8, 0, "\x80\xFE\xFFz", {0, 0, 0, 'z', E}},
    {"UTF-8 U+FFFF is a character", CS_UTF8, 0, "\xEF\xBF\xBF", {0xFFFF, E}},
    {"UTF-8 cut off by the end", CS_UTF8, 0, "a\xE2\x80", {'a', 0xFFFD, E}},
    {"UTF-8 four bytes cut off by the end", CS_UTF8, 0, "a\xF0\x9F\x98", {'a', 0xFFFD, E}},
    {"UTF-8 broken by markup", CS_UTF8, 0, "\xE2<b\xF0\x9F>", {0xFFFD, '<', 'b', 0xFFFD, '>', E}},
    {"UTF-8 overlong forms are replaced",
     CS_UTF8,
     0,
     "\xC0\xA0\xE0\x80\xBC\xF0\x8F\xBF\xBF\xC2\x80",
     {0xFFFD, 0xFFFD, 0xFFFD, 0x80, E}},
    {"Shift-JIS",
     CS_SHIFT_JIS,
     0,
     "\x82\xA0"
     "a\xE0\x40\xA1",
     {0x82A0, 'a', 0xE040, 0xA1, E}},
    // The lead bytes are 0x81 to 0x9F and 0xE0 to 0xFC: the bytes at both ends of each range
    // lead, those beside them stand alone.
    {"Shift-JIS leads at the ends of their ranges",
     CS_SHIFT_JIS,
     0,
     "\x81\x40\x9F\xFC\xE0\x40\xFC\xFC\x80\xA0\xFD",
     {0x8140, 0x9FFC, 0xE040, 0xFCFC, 0x80, 0xA0, 0xFD, E}},
    {"Shift-JIS lead at the end", CS_SHIFT_JIS, 0, "a\x82", {'a', 0, E}},
    {"Shift-JIS lead before markup", CS_SHIFT_JIS, 0, "\x82<", {0, '<', E}},
    {"EUC-JP to Shift-JIS",
     CS_EUC_JP,
     0,
     "\xB0\xA1\xDF\xA1"
     "a",
     {0x889F, 0xE040, 'a', E}},
    {"Big5 leads", CS_BIG5, 0, "\xA4\x40\xC9\xA1\xA1", {0xA440, 0xC9A1, 0, E}},
    // The index's characters beyond the host's Big5 come as Unicode (marked below U+10000); a
    // lead outside the base set that makes none is a byte of its own.
    {"Big5 index beyond the base set",
     CS_BIG5,
     0,
     "\xC7\xC9\x88\x40\x87\x40\x81\x40<\xFA\x40",
     {UNICODE_MARK | 0x30CD, UNICODE_MARK | 0x31C0, UNICODE_MARK | 0x43F0, 0x81, 0x40, '<',
      0x20547, E}},
    {"EUC-JP single shifts",
     CS_EUC_JP,
     0,
     "\x8E\xB1\x8F\xB0\xA1\x8F<\x8E"
     "a",
     {0xB1, UNICODE_MARK | 0x4E02, 0x8F, '<', 0x8E, 'a', E}},
    {"gb18030 four-byte sequences",
     CS_GB2312,
     0,
     "\x81\x30\x81\x30\x84\x31\xA4\x39\x90\x30\x81\x30\xB0\xA1\x81\x30<",
     {UNICODE_MARK | 0x80, UNICODE_MARK | 0xFFFF, 0x10000, 0xB0A1, 0, '0', '<', E}},
    {"ISO-8859-15", CS_ISO8859_15, 0, "a\xA4\xBD\xE9", {'a', 0x20AC, 0x0153, 0xE9, E}},
    {"KOI8-U", CS_KOI8_U, 0, "\xA4\xC1", {0x0454, 0x0430, E}},
    {"IBM866", CS_IBM866, 0, "\x80\xFF", {0x0410, 0x00A0, E}},
    // GBK's and the unified Hangul code's leads: every byte of 0x81 to 0xFE.
    // 0xAAA9 is in GBK's user-defined area, which the host's GBK lacks: Unicode, from the index.
    {"GB 2312 leads", CS_GB2312, 0, "\xB0\xA1\xAA\xA9\xA1", {0xB0A1, UNICODE_MARK | 0xE008, 0, E}},
    {"KS C 5601 leads", CS_KSC5601, 0, "\xB0\xA1\xC9\xCA\xA1\xFE", {0xB0A1, 0xC9CA, 0xA1FE, E}},
    {"Unified Hangul code", CS_KSC5601, 0, "\x81\x41\x81<", {0x8141, 0, '<', E}},
    {"JIS X 0208 pairs", CS_JIS_X0208, 0, "\x30\x21\x5F\x21", {0x889F, 0xE040, E}},
    {"JIS X 0208 single bytes outside 0x21-0x7E",
     CS_JIS_X0208,
     0,
     "\x0A\x30\x21 ",
     {0x0A, 0x889F, ' ', E}},
    {"JIS X 0208 cut off", CS_JIS_X0208, 0, "\x30", {0, E}},
    {"UTF-16 little-endian", CS_UNICODE, 0xFE, std::string("A\0\x19\x20", 4), {0x41, 0x2019, E}},
    {"UTF-16 big-endian", CS_UNICODE, 0xFF, std::string("\0A\xFF\xFF", 4), {0x41, 0xFFFF, E}},
    {"UTF-16 takes no shifts", CS_UNICODE, 0xFF, std::string("\0\x0E\0\x1B", 4), {0x0E, 0x1B, E}},
    {"UTF-16 odd final byte", CS_UNICODE, 0xFE, std::string("A\0B", 3), {0x41, 0, E}},
};

// Test names may hold letters and digits but no blanks, so the index is used and not the
// description.
INSTANTIATE_TEST_SUITE_P(Sets, Decode, ::testing::ValuesIn(kCharCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// ---- shifts and escape sequences ----

struct EscapeCase {
  const char* what;
  u16 charSet;
  std::string bytes;
  std::vector<i32> chars;
  // The calls the decoder makes to report a change of set, in order. The whole list is compared,
  // so an extra or repeated announcement fails too.
  std::vector<std::string> announced;
  // The set in force once all bytes are read, which shows whether a shift was undone by the end.
  u16 currentAfter;
  u16 g1After;
  u16 textFlagsAfter;  // bits 0x0060
};

class Switch : public ::testing::TestWithParam<EscapeCase> {};

// A shift or escape sequence comes back from HTMLGetChar as a single 0, however many bytes it
// took, so each one has its own 0 in the expected characters.
TEST_P(Switch, SwitchesAndAnnounces) {
  const EscapeCase& c = GetParam();
  Instance in(c.bytes, c.charSet);
  EXPECT_EQ(in.Chars(), c.chars) << c.what;
  EXPECT_EQ(in.log.calls, c.announced) << c.what;
  EXPECT_EQ(in.proc->save.currentCharSet, c.currentAfter) << c.what;
  EXPECT_EQ(in.proc->save.g1CharSet, c.g1After) << c.what;
  EXPECT_EQ(in.proc->save.textFlags & 0x0060, c.textFlagsAfter) << c.what;
}

// In the third row ESC $ ) C fills G1 and announces nothing; SO then announces the set and B0 A1
// is read as one character; SI announces the return, and z is a single byte again. In the fourth
// row the pair 30 21 gets its high bits set, 30 + 80 = B0 and 21 + 80 = A1, while the same bytes
// after SI are the characters 0 and !.
const EscapeCase kEscapeCases[] = {
    {"ESC ( J, then ESC ( B",
     CS_CP1252,
     "\x1B(Ja\x1B(Bb",
     {0, 'a', 0, 'b', E},
     {"charset 14B00000", "charset 14B00000"},
     CS_CP1252,
     0x9002,
     0},
    {"ESC $ B enters JIS X 0208",
     CS_ISO2022_JP,
     "\x1B$B\x30\x21\x1B(Bz",
     {0, 0x889F, 0, 'z', E},
     {"charset 13A40000", "charset 0F0C0000"},
     CS_ISO2022_JP,
     0x4003,
     0},
    {"ESC $ ) C designates only; SO and SI switch",
     CS_CP1252,
     "\x1B$)C\x0E\xB0\xA1\x0Fz",
     {0, 0, 0xB0A1, 0, 'z', E},
     {"charset 13B50000", "charset 14B00000"},
     CS_CP1252,
     0x2009,
     0x0040},
    {"shifted out, KS C 5601 comes in its 7-bit form; SI ends it",
     CS_ISO2022_KR,
     "\x1B$)C\x0E\x30\x21\x0F\x30\x21",
     {0, 0, 0xB0A1, 0, '0', '!', E},
     {"charset 13B50000", "charset 15510000"},
     CS_ISO2022_KR,
     0x2009,
     0x0040},
    {"shifted out, GB 2312 pairs are 7-bit; a blank stays a blank",
     CS_CP1252,
     "\x1B$)A\x0E\x3B\x26 \x0F",
     {0, 0, 0xBBA6, ' ', 0, E},
     {"charset 13A80000", "charset 14B00000"},
     CS_CP1252,
     0x2008,
     0},
    {"SO with no G1 makes set 0 current",
     CS_CP1252,
     "\x0E"
     "a",
     {0, 'a', E},
     {"charset 14B00000"},
     0,
     0,
     0},
    {"ESC N with G2 empty is only a single shift",
     CS_CP1252,
     "\x1BNa",
     {0, 'a', E},
     {},
     CS_CP1252,
     0,
     0x0020},
    {"ESC $ * H then ESC N shifts to G2",
     CS_CP1252,
     "\x1B$*H\x1BN\xA4\x40",
     {0, 0, 0xA440, E},
     {"charset 13B60000"},
     CS_BIG5,
     0,
     0x0020},
    {"a lone ESC leaves the text unread",
     CS_CP1252,
     "\x1B"
     "abc",
     {0, 'a', 'b', 'c', E},
     {},
     CS_CP1252,
     0,
     0},
    {"ESC at the end of data", CS_CP1252, "\x1B(", {0, '(', E}, {}, CS_CP1252, 0, 0},
    {"a shift inside a double-byte set",
     CS_SHIFT_JIS,
     "\x1B(J\x82\xA0",
     {0, 0x82, 0xA0, E},
     {"charset 14B00000"},
     CS_JIS_X0201,
     0x9002,
     0},
};

INSTANTIATE_TEST_SUITE_P(Escapes, Switch, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Escape, LookAheadAtTheEndRestoresThePosition) {
  // "ESC $" needs at least one more byte to name a set, so the decoder must look past the end
  // here. It then gives 0 for the ESC alone and goes back to offset 3, where the $ is read as
  // text.
  Instance in("ab\x1B$");
  HTMLGetChar(in.proc);
  HTMLGetChar(in.proc);
  EXPECT_EQ(HTMLGetChar(in.proc), 0);
  EXPECT_EQ(HTMLGetFilePos(in.proc), 3u);
  EXPECT_EQ(in.proc->readState, 0) << "reading past the end inside the look-ahead is no end";
  EXPECT_EQ(HTMLGetChar(in.proc), '$');
  EXPECT_EQ(HTMLGetChar(in.proc), E);
}

// ---- rewinding over whole characters ----

TEST(Rewind, StepsBackOverTheWholeLastCharacter) {
  struct Case {
    u16 charSet;
    u16 byteOrder;
    std::string bytes;
    // The length in bytes of the first character, which the rewind has to take back as a whole.
    u32 posAfterFirst;
  } cases[] = {
      {CS_UTF8, 0, "\xE2\x80\x99z", 3}, {CS_SHIFT_JIS, 0, "\x82\xA0z", 2},
      {CS_EUC_JP, 0, "\xB0\xA1z", 2},   {CS_UNICODE, 0xFF, std::string("\x20\x19\0z", 4), 2},
      {CS_CP1252, 0, "\x92z", 1},
  };
  for (const Case& c : cases) {
    Instance in(c.bytes, c.charSet, c.byteOrder);
    i32 first = HTMLGetChar(in.proc);
    EXPECT_EQ(HTMLGetFilePos(in.proc), c.posAfterFirst);
    // The count is in characters: one step goes back three bytes in the UTF-8 row and two in the
    // double-byte rows.
    HTMLRewindChar(1, in.proc);
    EXPECT_EQ(HTMLGetFilePos(in.proc), 0u);
    EXPECT_EQ(HTMLGetChar(in.proc), first) << "read again whole, set " << c.charSet;
  }
}

TEST(Rewind, AfterAShiftDoesNotReadItAgain) {
  Instance in("\x1B(Jz");
  EXPECT_EQ(HTMLGetChar(in.proc), 0);
  // The rewind has no effect on the sequence just read. Going back over it would repeat the switch
  // and its announcement.
  HTMLRewindChar(1, in.proc);
  EXPECT_EQ(HTMLGetChar(in.proc), 'z');
  EXPECT_EQ(in.log.calls.size(), 1u) << "announced once";
}

TEST(Rewind, OverTheEndOfDataIsExact) {
  Instance in("a");
  HTMLGetChar(in.proc);
  EXPECT_EQ(HTMLGetChar(in.proc), E);
  // The failed read had moved the position to 2, one past the single byte; taking it back gives 1,
  // the true end.
  HTMLRewindChar(1, in.proc);
  in.proc->readState = 0;
  EXPECT_EQ(HTMLGetFilePos(in.proc), 1u);
  EXPECT_EQ(HTMLGetChar(in.proc), E);
}

// ---- peeks ----

TEST(Peek, LooksAheadWithoutConsuming) {
  Instance in("<!-x");
  EXPECT_EQ(HTMLPeekChar(1, in.proc), '<');
  // Peeks count from 1, so 3 is the third character, the hyphen.
  EXPECT_EQ(HTMLPeekChar(3, in.proc), '-');
  EXPECT_EQ(HTMLGetFilePos(in.proc), 0u);
  EXPECT_EQ(HTMLPeekChar(5, in.proc), E);
  EXPECT_EQ(in.proc->readState, RS_END_OF_DATA) << "a peek past the end leaves the bit set";
  // Cleared so that the position can be asked for; with the bit set the answer would be NO_REF.
  in.proc->readState = 0;
  EXPECT_EQ(HTMLGetFilePos(in.proc), 0u) << "and restores the position exactly";
  EXPECT_EQ(HTMLGetChar(in.proc), '<');
}

TEST(Peek, RawBytesInByteSetsUnitsInUtf16) {
  Instance sjis("\x82\xA0", CS_SHIFT_JIS);
  // HTMLGetChar would join these two bytes into 82A0, whereas a peek shows them one by one.
  EXPECT_EQ(HTMLPeekChar(1, sjis.proc), 0x82);
  EXPECT_EQ(HTMLPeekChar(2, sjis.proc), 0xA0);

  Instance le(std::string("A\0\x19\x20", 4), CS_UNICODE, 0xFE);
  // In UTF-16 the count is in two-byte units, so 2 means bytes 3 and 4, put together in the
  // document's byte order.
  EXPECT_EQ(HTMLPeekChar(2, le.proc), 0x2019);
  EXPECT_EQ(HTMLPeekChar(3, le.proc), E);
}

TEST(Peek, OnlyTheEndAndFailuresSilenceIt) {
  Instance in("ab");
  in.proc->readState = RS_STOP;
  EXPECT_EQ(HTMLPeekChar(1, in.proc), 'a') << "a stop request changes no read";
  EXPECT_EQ(HTMLPeekByte(2, in.proc), 'b');
  EXPECT_EQ(HTMLGetChar(in.proc), 'a');
  // With one of these bits already set a peek gives 0, not the end value. The end value comes from
  // the peek that meets the end itself.
  for (u16 bit : {RS_END_OF_DATA, RS_NO_MEMORY, RS_LOCK_FAILED}) {
    in.proc->readState = bit;
    EXPECT_EQ(HTMLPeekChar(1, in.proc), 0);
    EXPECT_EQ(HTMLPeekByte(1, in.proc), 0);
  }
}

TEST(PeekByte, RawBytesAndTheEnd) {
  // The byte order given here makes no difference to HTMLPeekByte: it returns FF and FE singly,
  // where HTMLPeekChar would join them.
  Instance in(std::string("\xFF\xFE<", 3), CS_UNICODE, 0xFE);
  EXPECT_EQ(HTMLPeekByte(1, in.proc), 0xFF);
  EXPECT_EQ(HTMLPeekByte(3, in.proc), '<');
  EXPECT_EQ(HTMLPeekByte(4, in.proc), E);
  // Unlike HTMLPeekChar, a byte peek past the end leaves the read state untouched, so nothing has
  // to be cleared before the position is asked for.
  EXPECT_EQ(in.proc->readState, 0);
  EXPECT_EQ(HTMLGetFilePos(in.proc), 0u);
}

// ---- positions ----

TEST(Position, AtAndAfterTheEndOfData) {
  Instance in("xy");
  HTMLGetChar(in.proc);
  EXPECT_EQ(HTMLGetFilePos(in.proc), 1u);
  HTMLGetChar(in.proc);
  EXPECT_EQ(HTMLGetChar(in.proc), E);
  EXPECT_EQ(HTMLGetFilePos(in.proc), NO_REF);
  // The seek does take effect, as the x read below shows, but reads stay blocked until the caller
  // clears the bit.
  EXPECT_EQ(HTMLSetFilePos(0, in.proc), 0u);
  EXPECT_EQ(HTMLGetChar(in.proc), E) << "a seek does not clear the end of data";
  in.proc->readState = 0;
  EXPECT_EQ(HTMLGetChar(in.proc), 'x');
  // NO_REF is also what HTMLGetFilePos returns at the end, so handing such a saved position back
  // must leave the reader where it is.
  EXPECT_EQ(HTMLSetFilePos(NO_REF, in.proc), NO_REF);
  EXPECT_EQ(HTMLGetChar(in.proc), 'y') << "0xFFFFFFFF does not move";
}

}  // namespace
