// SPDX-License-Identifier: MIT
// Style records: deriving styles from table rows and change records, storing them once each.

#include "style_fixture.h"
#include "support.h"
#include "styles/style_output.h"

namespace {

using stylefix::Calls;
using stylefix::StyleFixture;

using Styles = StyleFixture;

// A style derived from the base style through a chain of table rows, as nested elements get it.
struct RowChainCase {
  const char* name;
  std::vector<int> tags;  // pushed in order
  u8 fontSize;
  u32 charAttrs;
  u32 blockFlags;
  i16 indent;
  u8 typeface;
  u8 wrap;
  u8 align;
};

TEST_F(Styles, RowChainsGiveTheExpectedStyle) {
  const RowChainCase cases[] = {
      {"b", {TAG_B}, 24, 0x00010000, 0, 0, 1, 0x20, 2},
      {"b i u", {TAG_B, TAG_I, TAG_U}, 24, 0x00070000, 0, 0, 1, 0x20, 2},
      {"pre inside b clears bold", {TAG_B, TAG_PRE}, 20, 0, 0x01, 0, 3, 0x40, 2},
      {"h1 without align", {TAG_H1}, 48, 0x00010000, 0, 0, 2, 0x20, 0},
      {"quote then dl resets the indent", {TAG_QUOTE, TAG_DL}, 24, 0, 0x20, 0, 2, 0x20, 2},
      {"dd inside dl inside quote", {TAG_QUOTE, TAG_DL, TAG_DD}, 24, 0, 0x20, 1, 2, 0x20, 2},
      {"block flags accumulate", {TAG_QUOTE, TAG_XMP}, 20, 0, 0x24, 1, 3, 0x40, 2},
      {"small then big", {TAG_SMALL, TAG_BIG}, 40, 0, 0, 0, 1, 0x20, 2},
      {"kbd inside i", {TAG_I, TAG_KBD}, 20, 0x00030000, 0, 0, 3, 0x20, 2},
      {"byline inside b: italic only", {TAG_B, TAG_BYLINE}, 24, 0x00020000, 0, 0, 1, 0x20, 2},
      {"address resets the indent", {TAG_QUOTE, TAG_ADDRESS}, 24, 0x00020000, 0x20, 0, 1, 0x20, 2},
      {"center", {TAG_CENTER}, 24, 0, 0, 0, 1, 0x20, 4},
      {"th inside td", {TAG_TD, TAG_TH}, 24, 0x00010000, 0, 0, 1, 0x20, 4},
      {"caption-like block", {TAG_CAPTION}, 24, 0, 0x80, 0, 1, 0x20, 2},
      {"sub sup s del ins",
       {TAG_SUB, TAG_SUP, TAG_S, TAG_DEL, TAG_INS},
       24,
       0x01F00000,
       0,
       0,
       1,
       0x20,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    for (int tag : c.tags) ASSERT_GE(PushTag(static_cast<u8>(tag)), 1);
    const StyleRec& s = Top();
    EXPECT_EQ(s.FontSize, c.fontSize);
    EXPECT_EQ(s.CharAttrs, c.charAttrs);
    EXPECT_EQ(s.BlockFlags, c.blockFlags);
    EXPECT_EQ(s.IndentLevel, c.indent);
    EXPECT_EQ(s.Typeface, c.typeface);
    EXPECT_EQ(s.WrapMode, c.wrap);
    EXPECT_EQ(s.Align, c.align);
    EXPECT_EQ(s.Color, COLOR_NONE);
  }
}

TEST_F(Styles, NoteRowsClearTheAttributesTheyDoNotSwitchOn) {
  struct {
    int row;
    u32 charAttrs;
  } const cases[] = {{26, 0}, {27, 0}, {28, 0x00020000}, {29, 0x00030000}, {42, 0x00020000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    StyleRec s = HtmlInit.styles[0];
    s.CharAttrs = 0x03FF0000;  // every attribute on
    ApplyStyle(&HtmlInit.styles[c.row], &s, proc_);
    EXPECT_EQ(s.CharAttrs, c.charAttrs);
    EXPECT_EQ(s.StyleNumber, c.row);
  }
}

TEST_F(Styles, TableRowsAreNumberedAndKeepTheColour) {
  for (int n = 0; n < STYLE_ROWS; ++n) {
    EXPECT_EQ(HtmlInit.styles[n].StyleNumber, n);
    EXPECT_EQ(HtmlInit.styles[n].Color, COLOR_NONE);
  }
}

TEST_F(Styles, EqualStylesShareOneId) {
  // Nested b elements get the same id, and no second item is stored.
  ASSERT_EQ(PushTag(TAG_B), 1);
  u16 count = proc_->stylesArray.count;
  ASSERT_EQ(PushTag(TAG_B), 2);
  EXPECT_EQ(proc_->save.tagStack[1].StyleId, proc_->save.tagStack[2].StyleId);
  EXPECT_EQ(proc_->stylesArray.count, count);

  // Styles that differ only in StyleNumber are equal: b and strong share their row anyway, so
  // change the number by hand.
  StyleRec s = *RetrieveStyle(proc_->save.tagStack[1].StyleId, proc_);
  s.StyleNumber = 99;
  EXPECT_EQ(StoreStyle(&s, proc_), proc_->save.tagStack[1].StyleId);
  // And so are styles that differ only in the clear bits, which mean something in a change record
  // only (a td, whose row changes nothing else, keeps the style of its row).
  s.CharAttrs ^= 0x3FF;
  EXPECT_EQ(StoreStyle(&s, proc_), proc_->save.tagStack[1].StyleId);
  s.CharAttrs ^= 0x3FF;

  // Any compared field makes a new style.
  s.Typeface = 7;
  u16 other = StoreStyle(&s, proc_);
  EXPECT_NE(other, proc_->save.tagStack[1].StyleId);
  EXPECT_EQ(other, proc_->stylesArray.count - 1);
}

TEST_F(Styles, ColourOfAChangeRecord) {
  StyleRec change{};
  change.StyleNumber = 42;
  change.Color = COLOR_NONE;
  proc_->save.textColor = 0x00123456;
  StyleRec s = HtmlInit.styles[0];
  s.Color = 0x00ABCDEF;
  ApplyStyle(&change, &s, proc_);
  EXPECT_EQ(s.Color, 0x00ABCDEFu);
  EXPECT_EQ(proc_->save.textColor, 0x00123456u);

  change.Color = 0x000000FF;
  ApplyStyle(&change, &s, proc_);
  EXPECT_EQ(s.Color, 0x000000FFu);
  EXPECT_EQ(proc_->save.textColor, 0x000000FFu);
  EXPECT_TRUE(calls_.empty());  // nothing is sent here
}

TEST_F(Styles, SelectStyleWithoutARow) {
  for (u8 index : {u8{0}, u8{45}, u8{200}}) {
    Token t = Begin(TAG_SPAN);
    t.StyleIndex = index;
    t.StyleId = 3;
    SelectStyle(&t, proc_);
    EXPECT_EQ(t.StyleId, STYLE_NONE) << int{index};
  }
}

TEST_F(Styles, SelectCustomStyle) {
  Token t = Begin(TAG_FONT);
  SelectCustomStyle(&t, nullptr, proc_);
  EXPECT_EQ(t.StyleId, STYLE_NONE);
  EXPECT_EQ(t.StyleIndex, 0);

  StyleRec change{};
  change.StyleNumber = 42;
  change.FontSize = 32;
  change.Color = COLOR_NONE;
  SelectCustomStyle(&t, &change, proc_);
  EXPECT_EQ(t.StyleIndex, 255);
  const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->FontSize, 32);
  EXPECT_EQ(s->StyleNumber, 42);
  EXPECT_EQ(s->Typeface, 1);  // the rest comes from the current style
}

TEST_F(Styles, RetrieveStyleOfMissingIds) {
  EXPECT_EQ(RetrieveStyle(STYLE_NONE, proc_), nullptr);
  EXPECT_EQ(RetrieveStyle(proc_->stylesArray.count, proc_), nullptr);
  EXPECT_NE(RetrieveStyle(0, proc_), nullptr);
}

TEST_F(Styles, AlignFromTheAttribute) {
  struct {
    const char* tag;
    u8 align;
  } const cases[] = {
      {"<h1>", 0},
      {"<h1 align=center>", 4},
      {"<h1 align=MIDDLE>", 4},
      {"<h1 align=right>", 8},
      {"<h1 align=BleedRight>", 8},
      {"<h1 align=just>", 16},
      {"<h1 align=indent>", 16},
      {"<h1 align=left>", 2},
      {"<h1 align=whatever>", 2},
      {"<h1 align>", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    Open(c.tag);
    Token t = ReadToken();
    ASSERT_EQ(t.TagId, TAG_H1);
    EXPECT_EQ(CheckJustify(proc_), c.align);
    t.StyleIndex = HtmlInit.tags[TAG_H1].style;
    SelectStyle(&t, proc_);
    const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Align, c.align);
    EXPECT_EQ(s->FontSize, 48);
  }
}

TEST_F(Styles, UpdateStyleRestatesTheWholeStyle) {
  ASSERT_EQ(PushTag(TAG_B), 1);
  calls_.clear();
  proc_->save.runFlags = 0x4000;
  UpdateStyle(proc_);
  EXPECT_EQ(calls_, (Calls{
                        "SOSetAttribute(8, 2, 1, 0)",
                        "SOSetFontSize(24)",
                        "SOSetAttribute(12, 1, 0, 0)",
                        "SOSetAttribute(20, 0, 0, 2)",
                        "SOSetAttribute(88, 540, 0, 0)",
                        "SOSelectFontById(1)",
                        "SOSetTextColor(0, 0)",
                    }));
  EXPECT_EQ(proc_->save.runFlags, 0x4000u);
}

// Every distinct style is stored until the array refuses the item that would get the id 0xFFFF;
// then the element inherits the style around it. Finding a stored style must not slow down with
// the number of styles stored (a search that walked the array would make about two thousand
// million comparisons in the second loop).
TEST_F(Styles, StoreUpToTheLastIdThenInherit) {
  StyleRec s = HtmlInit.styles[0];
  u32 stored = proc_->stylesArray.count;  // the base style
  for (u32 colour = 1; stored < 0xFFFF; ++colour) {
    s.Color = colour;
    u16 id = StoreStyle(&s, proc_);
    ASSERT_EQ(id, stored) << "colour " << colour;
    ++stored;
  }
  EXPECT_EQ(proc_->stylesArray.count, 0xFFFF);

  s.Color = 0x00FFFFFF;
  EXPECT_EQ(StoreStyle(&s, proc_), STYLE_NONE);
  EXPECT_EQ(proc_->readState, 0);

  // Every stored style is still found under its id.
  for (u32 colour = 1; colour < 0xFFFF; ++colour) {
    s.Color = colour;
    ASSERT_EQ(StoreStyle(&s, proc_), colour);
  }

  // A bold style was never stored and cannot be now: the b element inherits the current style,
  // and its push sends nothing.
  calls_.clear();
  PushTag(TAG_B);
  EXPECT_EQ(proc_->save.tagStack[1].StyleId, 0);
  EXPECT_TRUE(calls_.empty());
}

// The index follows the array: released at stream close, or left behind by an array that was
// destroyed and created again, it is rebuilt and still returns the stored ids.
TEST_F(Styles, IndexIsRebuiltFromTheArray) {
  StyleRec s = HtmlInit.styles[0];
  std::vector<u16> ids;
  for (u32 c = 1; c <= 200; ++c) {
    s.Color = c;
    ids.push_back(StoreStyle(&s, proc_));
  }
  StyleStoreRelease(proc_);
  EXPECT_EQ(proc_->styleHash, nullptr);
  for (u32 c = 1; c <= 200; ++c) {
    s.Color = c;
    ASSERT_EQ(StoreStyle(&s, proc_), ids[c - 1]);
  }

  VADestroy(&proc_->stylesArray, proc_);
  VACreate(sizeof(StyleRec), 4, &proc_->stylesArray);
  s.Color = 150;
  EXPECT_EQ(StoreStyle(&s, proc_), 0);
  s.Color = 7;
  EXPECT_EQ(StoreStyle(&s, proc_), 1);
  s.Color = 150;
  EXPECT_EQ(StoreStyle(&s, proc_), 0);
}

// A document with more distinct font colours than there are style ids converts to its end: the
// fonts past the last id keep the style around them, so only the colour sent at once by the
// font tag reaches the host, and their end sends no change.
TEST(StylesTrace, MoreFontColoursThanStyleIds) {
  std::string doc = "<p>";
  char tag[40];
  for (unsigned i = 1; i <= 66000; ++i) {
    std::snprintf(tag, sizeof tag, "<font color=#%06x>x</font>", i);
    doc += tag;
  }
  auto calls = vstest::ReadCalls(doc);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "SOPutBreak(2, 0)");
  for (const auto& line : calls) ASSERT_NE(line, "SOEndOfStream(0)");
  // Colour #00FFFE (font 65534) gets the last id; #00FFFF (font 65535) gets none.
  EXPECT_EQ(
      stylefix::Between(calls, "SOSetTextColor(0, 0x00FEFF00)", "SOPutChar(120)"),
      (Calls{"SOSetTextColor(0, 0x00FEFF00)", "SOSetTextColor(0, 0x00FEFF00)", "SOPutChar(120)"}));
  EXPECT_EQ(stylefix::Between(calls, "SOSetTextColor(0, 0x00FFFF00)", "SOSetTextColor(0, 1)"),
            (Calls{"SOSetTextColor(0, 0x00FFFF00)", "SOPutChar(120)", "SOSetTextColor(0, 1)"}));
}

}  // namespace
