// SPDX-License-Identifier: MIT
// Lists: item numbers in every style, bullets, nesting, and the levels without a record.
#include "elements/lists.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "html_proc.h"
#include "support.h"
#include "vw_entry.h"

namespace {

// The document's text as the host received it: characters (U+0080 and above as <XXXX>), "\t"
// for a tab, "|" for a paragraph break. With keepUnderline, underline switches show as [u+] and
// [u-]. Every other call is left out.
std::string Text(const std::string& document, bool keepUnderline = false) {
  std::string out;
  for (const std::string& line : vstest::ReadCalls(document)) {
    unsigned v = 0;
    if (std::sscanf(line.c_str(), "SOPutChar(%u)", &v) == 1) {
      if (v < 0x80) {
        out += static_cast<char>(v);
      } else {
        char b[16];
        std::snprintf(b, sizeof b, "<%04X>", v);
        out += b;
      }
    } else if (line == "SOPutSpecialChar(1)") {
      out += "\t";
    } else if (line == "SOPutBreak(1, 0)") {
      out += "|";
    } else if (keepUnderline && line == "SOSetAttribute(8, 4, 1, 0)") {
      out += "[u+]";
    } else if (keepUnderline && line == "SOSetAttribute(8, 4, 0, 0)") {
      out += "[u-]";
    } else if (line.rfind("!! ", 0) == 0) {
      out += "{" + line + "}";
    }
  }
  return out;
}

struct Case {
  const char* name;
  const char* document;
  const char* text;
};

class ListDocuments : public ::testing::TestWithParam<Case> {};

TEST_P(ListDocuments, Marks) {
  EXPECT_EQ(Text(GetParam().document), GetParam().text) << GetParam().document;
}

const Case kListCases[] = {
    {"StartNumbersTheFirstItem", "<ol start=5><li>a<li>b<li>c</ol>", "5.\ta|6.\tb|7.\tc||"},
    {"SeqnumWhenNoStart", "<ol seqnum=3><li>a</ol>", "3.\ta||"},
    {"StartZeroOrBelowCountsFromOne", "<ol start=0><li>a<li>b</ol>", "1.\ta|2.\tb||"},
    {"ItemValueAndTypeLastOneItem", "<ol><li>a<li value=10 type=i>b<li>c</ol>",
     "1.\ta|x.\tb|11.\tc||"},
    {"UnknownItemTypeIsDecimal", "<ol type=A><li>a<li type=q>b<li>c</ol>", "A.\ta|2.\tb|C.\tc||"},
    {"UpperLetters", "<ol type=A start=26><li>a<li>b<li>c</ol>", "Z.\ta|AA.\tb|AB.\tc||"},
    {"NamedStylesIgnoreCase", "<ol type=LowerRoman start=4><li>a</ol>", "iv.\ta||"},
    {"SingleLetterTypesKeepCase", "<ol type=I start=9><li>a</ol><ol type=a start=3><li>b</ol>",
     "IX.\ta||c.\tb||"},
    {"SkipAddsAtTheNextItem", "<ol><li skip=3>a<li>b</ol>", "1.\ta|5.\tb||"},
    {"ContinueResumesTheSavedCounter", "<ol><li>a<li>b</ol><ol continue><li>c</ol>",
     "1.\ta|2.\tb||3.\tc||"},
    {"InheritPrefixesTheEnclosingNumbers", "<ol><li>a<li>b<ol inherit><li>c<li>d</ol></ol>",
     "1.\ta|2.\tb|2.1.\tc|2.2.\td||"},
    {"DefaultBulletsByLevel", "<ul><li>a<ul><li>b<ul><li>c</ul></ul></ul>",
     "<2022>\ta|<25CB>\tb|<25AA>\tc||"},
    {"MenuAndDirUseTheDisc", "<menu><li>a</menu><dir><li>b</dir>", "<2022>\ta||<2022>\tb||"},
    {"SquareStaysForLaterSiblings", "<ul><li>a<ul type=square><li>b</ul><ul><li>c</ul></ul>",
     "<2022>\ta|<25AA>\tb|<25AA>\tc||"},
    {"NewOutermostListResetsBullets", "<ul type=circle><li>a</ul><ul><li>b</ul>",
     "<25CB>\ta||<2022>\tb||"},
    {"ItemTypeOverridesTheBullet", "<ul><li type=square>a<li>b</ul>", "<25AA>\ta|<2022>\tb||"},
    {"PlainListHasNoMark", "<ul plain><li>a<li>b</ul>", "a|b||"},
    {"DingbatNamesAnEntity", "<ul dingbat=hearts><li>a</ul>", "<2665>\ta||"},
    {"DingbatWithAmpersandForm", "<ul dingbat=\"&amp;spades;x\"><li>a</ul>", "<2660>\ta||"},
    {"UnknownDingbatGivesItsFirstByte", "<ul dingbat=zork><li>a</ul>", "z\ta||"},
    {"UnknownAmpersandDingbatGivesTheDisc", "<ul dingbat=\"&zork;\"><li>a</ul>", "<2022>\ta||"},
    {"ItemOutsideAnyListOnlyBreaks", "a<li>b", "a|b"},
    {"OutermostListAfterTextIsSetOff", "a<ul><li>b</ul>", "a||<2022>\tb||"},
    {"CompactListEndsWithoutEmptyParagraph", "<ol compact><li>a</ol>b", "1.\ta|b"},
};

INSTANTIATE_TEST_SUITE_P(Lists, ListDocuments, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Lists, BulletInsideALinkIsNotUnderlined) {
  EXPECT_EQ(Text("<a href=x><ul><li>a</ul></a>", true), "[u+][u-]<2022>\t[u+]a||[u-]");
}

TEST(Lists, BulletPicturesComeWithATab) {
  // A picture for the whole list, then one item with a picture of its own and one with a type.
  std::vector<std::string> marks;
  for (const std::string& line :
       vstest::ReadCalls("<ul src=dot.gif><li>a<li src=sq.gif>b<li type=circle>c</ul>")) {
    if (line.rfind("SOSetAttribute(193", 0) == 0 || line == "SOPutSpecialChar(1)" ||
        line.rfind("SOPutGraphicObject", 0) == 0 || line.rfind("SOPutChar", 0) == 0)
      marks.push_back(line.substr(0, 30));
  }
  EXPECT_EQ(marks, (std::vector<std::string>{
                       "SOSetAttribute(193, 128, 1, 0)", "SOPutGraphicObject({160, 0, 1,",
                       "SOPutSpecialChar(1)", "SOPutChar(97)", "SOSetAttribute(193, 128, 2, 0)",
                       "SOPutGraphicObject({160, 0, 1,", "SOPutSpecialChar(1)", "SOPutChar(98)",
                       "SOPutChar(9675)", "SOPutSpecialChar(1)", "SOPutChar(99)"}));
}

TEST(Lists, ListInsideADefinitionListRestartsTheBullets) {
  // Level 1 is a dl: the ul at level 2 starts again with the disc, its inner list the circle;
  // without the dl both would keep the square of the outermost reset.
  std::string text = Text("<ul><li>a<dl><dd><ul><li>b<ul><li>c</ul></ul></dl></ul>");
  EXPECT_NE(text.find("<2022>\tb"), std::string::npos) << text;
  EXPECT_NE(text.find("<25CB>\tc"), std::string::npos) << text;
}

TEST(Lists, LevelsTenAndDeeperGetAPlainBulletWithoutTab) {
  // Twelve nested lists: the items of the levels without a record (10 and 11) get a bullet
  // written as text; a list begun inside a definition list at such a level reads no record.
  std::string document;
  for (int i = 0; i < 10; ++i) document += "<ul>";
  document += "<li>j<ul><li>k<dl><dd><ul><li>m</ul></dl></ul>";
  for (int i = 0; i < 10; ++i) document += "</ul>";
  document += "<ul><li>n</ul>";
  std::string text = Text(document);
  EXPECT_NE(text.find("<25AA>\tj"), std::string::npos) << text;
  EXPECT_NE(text.find("<2022>k"), std::string::npos) << text;
  EXPECT_NE(text.find("<2022>m"), std::string::npos) << text;
  // The levels count down again: the last list is an outermost one.
  EXPECT_NE(text.find("<2022>\tn"), std::string::npos) << text;
}

TEST(Lists, NestingBeyondTheLargestLevelDoesNotWrap) {
  const int depth = 33000;  // more than a signed 16-bit level holds
  std::string document;
  for (int i = 0; i < depth; ++i) document += "<ol>";
  document += "<li>x";
  for (int i = 0; i < depth; ++i) document += "</ol>";
  document += "<ul><li>y</ul>";
  std::string text = Text(document);
  EXPECT_NE(text.find("<2022>x"), std::string::npos) << text.substr(0, 80);
  EXPECT_NE(text.find("<2022>\ty"), std::string::npos) << text.substr(0, 80);
}

// ---- numbers built directly from the level records ----

constexpr u16 kDecimal = 0x80, kUpper = 0x100, kLower = 0x200, kUpperRoman = 0x400,
              kLowerRoman = 0x800;

class Numbers : public ::testing::Test {
 protected:
  void SetUp() override {
    proc_ = VwAllocProc();
    ASSERT_NE(proc_, nullptr);
  }
  void TearDown() override { VwFreeProc(proc_); }

  std::string Format(u16 style, u16 counter, u16 level = 0, u16 size = 1022) {
    ListLevelRec& r = proc_->save.listLevels[level];
    r.Flags = static_cast<u16>((r.Flags & ~0x0FE0) | 0x02 | style);
    r.ItemFlags = r.Flags;
    r.Counter = static_cast<i16>(counter);
    std::vector<char> buffer(size + 2u, '\0');
    BuildFmtNumber(level, buffer.data(), size, proc_);
    return buffer.data();
  }

  HtmlProc* proc_ = nullptr;
};

TEST_F(Numbers, EveryStyle) {
  struct Row {
    u16 style;
    u16 counter;
    const char* text;
  };
  const Row rows[] = {
      {kDecimal, 7, "7"},
      {kDecimal, 0, "0"},
      {kDecimal, 65535, "65535"},
      {0, 12, "12"},
      {0x40, 12, "12"},
      {kUpper, 1, "A"},
      {kUpper, 26, "Z"},
      {kUpper, 27, "AA"},
      {kUpper, 28, "AB"},
      {kUpper, 702, "ZZ"},
      {kUpper, 703, "AAA"},
      {kLower, 53, "ba"},
      {kUpperRoman, 1, "I"},
      {kUpperRoman, 4, "IV"},
      {kUpperRoman, 9, "IX"},
      {kUpperRoman, 14, "XIV"},
      {kUpperRoman, 40, "XL"},
      {kUpperRoman, 90, "XC"},
      {kUpperRoman, 400, "CD"},
      {kUpperRoman, 1994, "MCMXCIV"},
      {kUpperRoman, 3888, "MMMDCCCLXXXVIII"},
      {kUpperRoman, 4000, "MMMCMXCIX"},
      {kUpperRoman, 65535, "MMMCMXCIX"},
      {kLowerRoman, 2024, "mmxxiv"},
      {kUpperRoman, 0, ""},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Format(r.style, r.counter), r.text) << "style " << r.style << " n " << r.counter;
  }
  // A counter driven below zero is a large unsigned number: it still terminates as letters.
  EXPECT_EQ(Format(kUpper, 0).size(), 4u);
}

TEST_F(Numbers, InheritJoinsTheEnclosingLevels) {
  Format(kDecimal, 3, 0);
  Format(kUpper, 2, 1);
  proc_->save.listLevels[2].Flags = 0x2000;
  EXPECT_EQ(Format(kLowerRoman, 4, 2), "B.iv");  // level 1 does not inherit from level 0
  proc_->save.listLevels[1].Flags |= 0x2000;
  proc_->save.listLevels[2].Flags |= 0x2000;
  EXPECT_EQ(Format(kLowerRoman, 4, 2), "3.B.iv");
}

TEST_F(Numbers, AppendsAndStopsAtTheCapacity) {
  ListLevelRec& r = proc_->save.listLevels[0];
  r.ItemFlags = kDecimal;
  r.Counter = 12345;
  char buffer[8] = "ab";
  BuildFmtNumber(0, buffer, 6, proc_);  // room for five characters
  EXPECT_STREQ(buffer, "ab123");
  char full[4] = "ab";
  BuildFmtNumber(0, full, 3, proc_);  // already at its capacity
  EXPECT_STREQ(full, "ab");
  char deep[8] = "";
  BuildFmtNumber(10, deep, sizeof deep, proc_);  // no record: nothing appended
  EXPECT_STREQ(deep, "");
}

}  // namespace
