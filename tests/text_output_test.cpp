// SPDX-License-Identifier: MIT
// Text emission: a Unicode character in any set, byte strings, and the paragraph break with its
// stop request and the return from an ISO-2022 switch.
#include "styles/text_output.h"

#include <gtest/gtest.h>

#include "lexer_fixture.h"

namespace {

using lexertest::Instance;
using Calls = std::vector<std::string>;

// Checks text emission against the call log of a synthetic instance: each test presets what it
// needs in the instance, calls an emitter, and compares the characters, breaks and set switches
// logged, in order. Fields such as lastChar, textFlags and readState are then read back to pin
// down what the emitter changes and what it leaves to its caller.
TEST(PutUnicodeCharacter, SwitchesToUnicodeOnlyWhenNeeded) {
  Instance sjis("", CS_SHIFT_JIS);
  PutUnicodeCharacter(0x00A0, sjis.proc);
  EXPECT_EQ(sjis.log.calls, (Calls{"charset 14B00000", "char 00A0", "charset 13A40000"}));
  EXPECT_EQ(sjis.proc->save.textFlags & 0x2000, 0x2000);

  Instance cp1252("", CS_CP1252);
  cp1252.proc->save.lastChar = 'x';
  PutUnicodeCharacter(0x2019, cp1252.proc);
  EXPECT_EQ(cp1252.log.calls, (Calls{"char 2019"}));
  EXPECT_EQ(cp1252.proc->save.lastChar, 'x') << "lastChar is the caller's";
}

// 0x1F600 less 0x10000 is 0xF600: its upper bits, 0x3D, give D83D and its low ten, 0x200, give
// DE00. One switch encloses both halves.
TEST(PutUnicodeCharacter, BeyondSixteenBitsIsASurrogatePairInsideTheSwitch) {
  Instance sjis("", CS_SHIFT_JIS);
  PutUnicodeCharacter(0x1F600, sjis.proc);
  EXPECT_EQ(sjis.log.calls,
            (Calls{"charset 14B00000", "char D83D", "char DE00", "charset 13A40000"}));
  Instance utf8("", CS_UTF8);
  PutUnicodeCharacter(0x10FFFF, utf8.proc);
  EXPECT_EQ(utf8.log.calls, (Calls{"char DBFF", "char DFFF"}));
}

TEST(HtmlPutString, BytesAndLineFeeds) {
  Instance in("");
  in.proc->save.lastChar = 'q';
  // The line feed turns into a break, and the byte 0xE9 arrives as 00E9, not sign-extended.
  HtmlPutString("a\nb\xE9", in.proc);
  EXPECT_EQ(in.log.calls, (Calls{"char 0061", "break 1", "char 0062", "char 00E9"}));
  EXPECT_EQ(in.proc->save.lastChar, 0);
  EXPECT_EQ(in.proc->save.textFlags & 0x2000, 0x2000);

  Instance empty("");
  empty.proc->save.lastChar = 'q';
  HtmlPutString("", empty.proc);
  EXPECT_TRUE(empty.log.calls.empty());
  EXPECT_EQ(empty.proc->save.lastChar, 0);
}

TEST(LeaveContentWithParaBreak, ClearsTheParagraphState) {
  Instance in("");
  // From 0x3014 the bits 0x3000 and 0x0010 are cleared and 0x0004 is kept.
  in.proc->save.textFlags = 0x3014;
  in.proc->save.lastChar = 'x';
  EXPECT_EQ(LeaveContentWithParaBreak(in.proc), 0);
  EXPECT_EQ(in.log.calls, (Calls{"break 1"}));
  EXPECT_EQ(in.proc->save.textFlags, 0x0004);
  EXPECT_EQ(in.proc->save.lastChar, 0);
  EXPECT_EQ(in.proc->readState, 0);
}

TEST(LeaveContentWithParaBreak, AStopIsTakenOnlyOutsideTables) {
  Instance in("");
  in.log.breakResult = 1;
  EXPECT_EQ(LeaveContentWithParaBreak(in.proc), 1);
  EXPECT_EQ(in.proc->readState, RS_STOP);

  in.proc->readState = 0;
  // In table mode the host's 1 is dropped: the result is 0 and readState stays as it was.
  in.proc->save.runFlags = 0x4000;
  EXPECT_EQ(LeaveContentWithParaBreak(in.proc), 0);
  EXPECT_EQ(in.proc->readState, 0);

  in.proc->save.runFlags = 0;
  in.log.breakResult = 2;
  EXPECT_EQ(LeaveContentWithParaBreak(in.proc), 2) << "other results are passed on";
  EXPECT_EQ(in.proc->readState, 0);
}

TEST(LeaveContentWithParaBreak, ReturnsToTheDocumentSetOnce) {
  // The escape designates KS C 5601 and the shift byte 0x0E turns it on, so the document's set is
  // not the current one when the break comes.
  Instance in("\x1B$)C\x0E\xB0\xA1", CS_CP1252);
  in.Chars();
  in.log.calls.clear();
  EXPECT_EQ(in.proc->save.currentCharSet, CS_KSC5601);
  LeaveContentWithParaBreak(in.proc);
  LeaveContentWithParaBreak(in.proc);
  // The return to the document's set follows the first break; by the second call there is nothing
  // left to undo, so it sends its break alone.
  EXPECT_EQ(in.log.calls, (Calls{"break 1", "charset 14B00000", "break 1"}));
  EXPECT_EQ(in.proc->save.currentCharSet, CS_CP1252);
  EXPECT_EQ(in.proc->save.textFlags & 0x0040, 0);
}

}  // namespace
