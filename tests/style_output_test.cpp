// SPDX-License-Identifier: MIT
// Style change output: what a push or pop sends, alignment codes, and paragraph indents.
#include "styles/style_output.h"

#include "style_fixture.h"
#include "support.h"

namespace {

using stylefix::Between;
using stylefix::Calls;
using stylefix::StyleFixture;

using StyleOutput = StyleFixture;

// The push sends attribute 2 with 1 and the pop sends it with 0. Size, font, alignment and colour
// are the same in the base style and the bold one, so a call for any of them here would mean the
// comparison of old and new style is broken.
TEST_F(StyleOutput, BoldPushAndPopSendOnlyTheAttribute) {
  ASSERT_EQ(PushTag(TAG_B), 1);
  Token end = End(TAG_B);
  ASSERT_EQ(TagStackPop(&end, proc_), 0);
  EXPECT_EQ(calls_, (Calls{"SOSetAttribute(8, 2, 1, 0)", "SOSetAttribute(8, 2, 0, 0)"}));
}

// Bold is cleared by the pre row, not inherited, so entering pre switches attribute 2 off and
// leaving it must switch it on again. Alignment and colour do not differ, so neither is sent in
// either direction.
TEST_F(StyleOutput, EnteringPreFromBoldText) {
  ASSERT_EQ(PushTag(TAG_B), 1);
  proc_->save.runFlags |= 0x4000;  // a bit that no style owns
  calls_.clear();
  ASSERT_EQ(PushTag(TAG_PRE), 2);
  EXPECT_EQ(calls_, (Calls{
                        "SOSetAttribute(8, 2, 0, 0)",
                        "SOSetFontSize(20)",
                        "SOSetAttribute(88, 1170, 0, 0)",
                        "SOSelectFontById(3)",
                    }));
  // The style change adds the pre block flag 0x01 and must leave the foreign bit 0x4000 alone:
  // 0x4000 | 0x01 = 0x4001. The pop below takes away just 0x01.
  EXPECT_EQ(proc_->save.runFlags, 0x4001u);

  calls_.clear();
  Token end = End(TAG_PRE);
  TagStackPop(&end, proc_);
  EXPECT_EQ(calls_, (Calls{
                        "SOSetAttribute(8, 2, 1, 0)",
                        "SOSetFontSize(24)",
                        "SOSetAttribute(88, 540, 0, 0)",
                        "SOSelectFontById(1)",
                    }));
  EXPECT_EQ(proc_->save.runFlags, 0x4000u);
}

// Without an align attribute the heading's style has alignment 0, which has no code to send, so
// the host keeps the alignment it already had.
TEST_F(StyleOutput, HeadingWithoutAlignSendsNoAlignment) {
  ASSERT_EQ(PushTag(TAG_H2), 1);
  EXPECT_EQ(calls_,
            (Calls{"SOSetAttribute(8, 2, 1, 0)", "SOSetFontSize(36)", "SOSelectFontById(2)"}));
}

TEST_F(StyleOutput, ColourChangeIsSentAndRemembered) {
  StyleRec change{};
  change.StyleNumber = 42;
  change.Color = 0x000000FF;
  Token t = Begin(TAG_FONT);
  SelectCustomStyle(&t, &change, proc_);
  // Selecting the style has already stored 0xFF in textColor, so it is reset here. Otherwise the
  // last check would pass even if the push failed to remember the colour it sent.
  proc_->save.textColor = 0;
  TagStackPush(&t, proc_);
  EXPECT_EQ(calls_, (Calls{"SOSetTextColor(0, 255)"}));
  EXPECT_EQ(proc_->save.textColor, 0x000000FFu);
}

TEST_F(StyleOutput, MissingNewStyleSendsNothing) {
  DeltaStyle(0, 999, 0, proc_);
  // The flag that there is no old style does not help either: without a new style there is nothing
  // to state.
  DeltaStyle(0, STYLE_NONE, DELTA_NO_OLD_STYLE, proc_);
  EXPECT_TRUE(calls_.empty());
}

// With no usable old style the new one is stated in full, even where a value is zero. No attribute
// call with key 8 appears because the base style has no character attribute to switch on.
TEST_F(StyleOutput, UnknownOldStyleCountsAsNone) {
  DeltaStyle(999, 0, 0, proc_);
  EXPECT_EQ(calls_, (Calls{
                        "SOSetFontSize(24)",
                        "SOSetAttribute(12, 1, 0, 0)",
                        "SOSetAttribute(20, 0, 0, 2)",
                        "SOSetAttribute(88, 540, 0, 0)",
                        "SOSelectFontById(1)",
                        "SOSetTextColor(0, 0)",
                    }));
}

TEST_F(StyleOutput, ParagraphAlignmentCodes) {
  struct {
    // A bit, not a code: 2 is left, 4 centre, 8 right and 16 justified. The codes sent follow
    // another order, 2, 8, 4, 16 giving 1, 2, 3, 4. When several bits are set one wins: 10 is 8 +
    // 2 and is sent as left. A value with none of these bits sends nothing.
    u8 align;
    const char* sent;  // null: nothing
  } const cases[] = {
      {2, "SOSetAttribute(12, 1, 0, 0)"},
      {8, "SOSetAttribute(12, 2, 0, 0)"},
      {4, "SOSetAttribute(12, 3, 0, 0)"},
      {16, "SOSetAttribute(12, 4, 0, 0)"},
      {10, "SOSetAttribute(12, 1, 0, 0)"},
      {0, nullptr},
      {1, nullptr},
      {32, nullptr},
  };
  for (const auto& c : cases) {
    calls_.clear();
    SetParaAlign(c.align, proc_);
    Calls expected;
    if (c.sent) expected = {c.sent, "SOSetAttribute(20, 0, 0, 2)"};
    // The cast makes a failure print the number; a u8 would print as a character.
    EXPECT_EQ(calls_, expected) << int{c.align};
  }
}

// Indents from the list level, the list kind, the style's indent level, quotation blocks and
// blockquote depth.
TEST_F(StyleOutput, IndentsFromListsAndQuotes) {
  struct IndentCase {
    const char* name;
    // Level n indents by 540 * (n + 1), so level 1 gives 1080; -1 means no list, and then the
    // style's indent level alone adds nothing.
    i16 listLevel;
    u16 levelFlags;
    // Bit 0x10 pulls the first line back by 280, as in 540 - 280 = 260. A level with flag 0x10
    // (dl) ignores it, so its first line stays at the left indent.
    u16 textFlags;
    // Bit 0x20 with style indent 1 adds 540 on the left and right. Bit 0x01 sets all three indents
    // to 0, even in a list; bit 0x10 does not.
    u32 runFlags;
    // Each level adds 720 on both sides. Two of them in a list at level 0 give 540 + 1440 = 1980
    // on the left, 1440 on the right and 1980 - 280 = 1700 for the first line.
    u16 quoteDepth;
    i16 styleIndent;
    u32 left, right, first;
  } const cases[] = {
      {"no list", -1, 0, 0, 0, 0, 3, 0, 0, 0},
      {"level 0 with hanging first line", 0, 0x01, 0x10, 0, 0, 0, 540, 0, 260},
      {"level 0 after the first line", 0, 0x01, 0, 0, 0, 0, 540, 0, 540},
      {"level 1", 1, 0x02, 0, 0, 0, 0, 1080, 0, 1080},
      {"dl at level 0, indent 1", 0, 0x10, 0x10, 0, 0, 1, 540, 0, 540},
      {"dl at level 2, indent 1", 2, 0x10, 0, 0, 0, 1, 1620, 0, 1620},
      {"quotation block", -1, 0, 0, 0x20, 0, 1, 540, 540, 540},
      {"quotation block in a list", 0, 0x01, 0, 0x20, 0, 1, 1080, 540, 1080},
      {"preformatted in a list", 1, 0x01, 0x10, 0x01, 0, 0, 0, 0, 0},
      {"lit keeps list indents", 0, 0x01, 0, 0x10, 0, 0, 540, 0, 540},
      {"one blockquote", -1, 0, 0, 0, 1, 0, 720, 720, 720},
      {"two blockquotes in a list", 0, 0x01, 0x10, 0, 2, 0, 1980, 1440, 1700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StyleRec s = HtmlInit.styles[0];
    s.IndentLevel = c.styleIndent;
    // Nothing is pushed in this test, so entry 0 is the top of the stack and its style is the one
    // SetIndents uses.
    proc_->save.tagStack[0].StyleId = StoreStyle(&s, proc_);
    proc_->save.listLevel = c.listLevel;
    if (c.listLevel >= 0) proc_->save.listLevels[c.listLevel].Flags = c.levelFlags;
    proc_->save.textFlags = c.textFlags;
    proc_->save.runFlags = c.runFlags;
    proc_->save.quoteDepth = c.quoteDepth;
    // Forget the indents sent for the previous case, so that this case sends its own even if they
    // are equal.
    for (u32& v : proc_->sentIndents) v = 0xFFFFFFFF;
    calls_.clear();
    SetIndents(proc_);
    char line[80];
    std::snprintf(line, sizeof line, "SOSetAttribute(13, %u, %u, %u)", c.left, c.right, c.first);
    EXPECT_EQ(calls_, (Calls{line}));
    // Sent only when they change.
    calls_.clear();
    SetIndents(proc_);
    EXPECT_TRUE(calls_.empty());
  }
}

// List levels of 10 and more have no record: they are indented by their number like the
// others and never read a record, whatever lies beyond the ten records.
TEST_F(StyleOutput, DeepListLevelsReadNoRecord) {
  // These records carry the dl flag, which suppresses the hanging first line. If level 10 read
  // one, its first line would not come out at 5940 - 280 = 5660.
  for (auto& r : proc_->save.savedListLevels) r.Flags = 0x10;
  StyleRec s = HtmlInit.styles[0];
  s.IndentLevel = 5;
  proc_->save.tagStack[0].StyleId = StoreStyle(&s, proc_);
  struct {
    i16 level;
    u16 textFlags;
    const char* sent;
  } const cases[] = {
      {10, 0x10, "SOSetAttribute(13, 5940, 0, 5660)"},
      {12, 0, "SOSetAttribute(13, 7020, 0, 7020)"},
      {32767, 0, "SOSetAttribute(13, 0x010E0000, 0, 0x010E0000)"},
  };
  // The remembered indents are not reset between these cases, so neighbouring cases need different
  // results; an equal one would send nothing. The last is 32768 * 540 = 0x010E0000, which must not
  // be cut to 16 bits.
  for (const auto& c : cases) {
    proc_->save.listLevel = c.level;
    proc_->save.textFlags = c.textFlags;
    calls_.clear();
    SetIndents(proc_);
    EXPECT_EQ(calls_, (Calls{c.sent})) << c.level;
  }
}

// A change of indent level while the paragraph has text ends the paragraph first.
TEST_F(StyleOutput, IndentChangeEndsTheParagraphFirst) {
  // Bit 0x2000 marks a paragraph that has text. The break sent by the push clears it, which is why
  // the pop further down changes the indents without another break.
  proc_->save.textFlags = 0x2000;
  ASSERT_EQ(PushTag(TAG_QUOTE), 1);
  EXPECT_EQ(calls_, (Calls{
                        "SOSelectFontById(2)",
                        "SOPutBreak(1, 0)",
                        "SOSetAttribute(13, 540, 540, 540)",
                    }));
  EXPECT_EQ(proc_->save.textFlags & 0x3000, 0);

  // Without text in the paragraph, no break.
  calls_.clear();
  Token end = End(TAG_QUOTE);
  TagStackPop(&end, proc_);
  EXPECT_EQ(calls_, (Calls{"SOSelectFontById(1)", "SOSetAttribute(13, 0, 0, 0)"}));
}

// Whole documents: the style calls between two characters of the text.
TEST(StyleOutputTrace, StyleChangesBetweenCharacters) {
  // Both end points are part of the expected slice, which starts at the first match of from. In
  // the font case the colour appears twice because the font tag sends it at once and the push then
  // sends it again. In the second case the end tag of b also closes the open i, so attribute 3
  // goes off before 2.
  struct {
    const char* document;
    const char* from;
    const char* to;
    Calls expected;
  } const cases[] = {
      {"<b>a<pre>b</pre>c</b>",
       "SOPutChar(97)",
       "SOPutChar(99)",
       {"SOPutChar(97)", "SOSetAttribute(8, 2, 0, 0)", "SOSetFontSize(20)",
        "SOSetAttribute(88, 1170, 0, 0)", "SOSelectFontById(3)", "SOPutChar(98)",
        "SOSetAttribute(8, 2, 1, 0)", "SOSetFontSize(24)", "SOSetAttribute(88, 540, 0, 0)",
        "SOSelectFontById(1)", "SOPutChar(99)"}},
      {"<b><i>a</b>z",
       "SOPutChar(97)",
       "SOPutChar(122)",
       {"SOPutChar(97)", "SOSetAttribute(8, 3, 0, 0)", "SOSetAttribute(8, 2, 0, 0)",
        "SOPutChar(122)"}},
      {"a<h1 align=center>T</h1>z",
       "SOPutChar(97)",
       "SOPutChar(84)",
       {"SOPutChar(97)", "SOPutBreak(1, 0)", "SOPutBreak(1, 0)", "SOSetAttribute(8, 2, 1, 0)",
        "SOSetFontSize(48)", "SOSetAttribute(12, 3, 0, 0)", "SOSetAttribute(20, 0, 0, 2)",
        "SOSelectFontById(2)", "SOPutChar(84)"}},
      {"<h2>T</h2>",
       "SOSetAttribute(8, 2, 1, 0)",
       "SOPutChar(84)",
       {"SOSetAttribute(8, 2, 1, 0)", "SOSetFontSize(36)", "SOSelectFontById(2)", "SOPutChar(84)"}},
      {"<blockquote>q</blockquote>z",
       "SOSetAttribute(13, 720, 720, 720)",
       "SOPutChar(122)",
       {"SOSetAttribute(13, 720, 720, 720)", "SOPutChar(113)", "SOPutBreak(1, 0)",
        "SOPutBreak(1, 0)", "SOSetAttribute(13, 0, 0, 0)", "SOPutChar(122)"}},
      {"<ul><li>a<ul><li>b</ul></ul>",
       "SOSetAttribute(13, 540, 0, 260)",
       "SOPutChar(98)",
       {"SOSetAttribute(13, 540, 0, 260)", "SOPutChar(8226)", "SOPutSpecialChar(1)",
        "SOPutChar(97)", "SOPutBreak(1, 0)", "SOSetAttribute(13, 1080, 0, 800)", "SOPutChar(9675)",
        "SOPutSpecialChar(1)", "SOPutChar(98)"}},
      {"<p><font size=+2 color=#00ff00>x</font>y",
       "SOSetTextColor(0, 65280)",
       "SOPutChar(121)",
       {"SOSetTextColor(0, 65280)", "SOSetFontSize(40)", "SOSetTextColor(0, 65280)",
        "SOPutChar(120)", "SOSetFontSize(24)", "SOSetTextColor(0, 0)", "SOPutChar(121)"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Between(vstest::ReadCalls(c.document), c.from, c.to), c.expected) << c.document;
  }
}

// A read call that resumes after a stop restates the style in force first.
TEST(StyleOutputTrace, ResumedReadRestatesTheStyle) {
  auto lines = vstest::Trace("<b>a<p>b", 1101, true);
  Calls second;
  int reads = 0;
  // Lines beginning with "== " are markers, not host calls. The counter reaches 2 at the second
  // read, and calls are collected until a third read begins.
  for (const auto& line : lines) {
    if (line == "== VwStreamRead")
      ++reads;
    else if (reads == 2 && line.rfind("== ", 0) != 0)
      second.push_back(line);
  }
  // Stops the test before begin() + 7 could run past the end. Seven is bold on plus the six calls
  // that state a style in full; what the read sends after them is not compared.
  ASSERT_GE(second.size(), 7u);
  EXPECT_EQ(Calls(second.begin(), second.begin() + 7),
            (Calls{"SOSetAttribute(8, 2, 1, 0)", "SOSetFontSize(24)", "SOSetAttribute(12, 1, 0, 0)",
                   "SOSetAttribute(20, 0, 0, 2)", "SOSetAttribute(88, 540, 0, 0)",
                   "SOSelectFontById(1)", "SOSetTextColor(0, 0)"}));
}

}  // namespace
