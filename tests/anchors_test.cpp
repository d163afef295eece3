// SPDX-License-Identifier: MIT
// Stored strings, hyperlink ranges and bookmark ranges.
#include "base/name_lookup.h"
#include "elements/anchors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_trace.h"
#include "html_proc.h"
#include "vw_entry.h"
#include "styles/text_output.h"

namespace {

using doctrace::Converted;

TEST(Anchors, HyperlinkRange) {
  const std::vector<std::string> expected = {"SOStoreString(\"x.htm\", 0x00030100, 5) -> 1",
                                             "SOBeginTagDef() -> 1",
                                             "SOSetAttribute(193, 128, 1, 0)",
                                             "SOSetAttribute(194, 0, 0, 0)",
                                             "SOBeginTaggedRange(0x8003000C, 1, {0, 1})",
                                             "SOSetTextColor(0, 0x00FF0000)",
                                             "SOSetAttribute(8, 4, 1, 0)",
                                             "SOPutChar(108)",
                                             "SOSetTextColor(1, 0)",
                                             "SOSetAttribute(8, 4, 0, 0)",
                                             "SOEndTaggedRange(0x8003000C, 1)",
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<a href=x.htm>l</a>"), expected);

  // A title is stored too; the record only says that it was.
  const std::vector<std::string> titled = Converted("<a href=x.htm title=t>l</a>");
  ASSERT_GE(titled.size(), 6u);
  EXPECT_EQ(titled[1], "SOStoreString(\"t\", 0x00030100, 1) -> 2");
  EXPECT_EQ(titled[5], "SOBeginTaggedRange(0x8003000C, 1, {1, 1})");

  // An empty target: the range without a tag definition.
  const std::vector<std::string> empty = Converted("<a href=\"\">l</a>");
  ASSERT_FALSE(empty.empty());
  EXPECT_EQ(empty[0], "SOBeginTaggedRange(0x8003000C, 1, {0, 0xFFFFFFFF})");
}

TEST(Anchors, LongTargetIsStoredWhole) {
  const std::string target(1022, 'h');
  const std::vector<std::string> lines = Converted("<a href=" + target + ">l</a>");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "SOStoreString(\"" + target + "\", 0x00030100, 1022) -> 1");
}

TEST(Anchors, NamedAnchorIsABookmarkWithoutLinkLook) {
  const std::vector<std::string> expected = {"SOStoreString(\"n\", 0x00030100, 1) -> 1",
                                             "SOBeginTagDef() -> 1",
                                             "SOSetAttribute(193, 512, 1, 0)",
                                             "SOSetAttribute(194, 0, 0, 0)",
                                             "SOBeginTaggedRange(0x80020008, 1, {0, 1})",
                                             "SOPutChar(97)",
                                             "SOEndTaggedRange(0x80020008, 1)",
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<a name=n>a</a>"), expected);
}

TEST(Anchors, ANewAnchorEndsTheOpenOne) {
  const std::vector<std::string> lines = Converted("<a href=x name=n>a<a href=y>b</a>");
  // Both ranges of the first anchor end before the second link begins.
  const std::vector<std::string> ends = doctrace::Between(
      lines, "SOEndTaggedRange(0x8003000C, 1)", "SOBeginTaggedRange(0x8003000C, 2, {0, 3})");
  ASSERT_FALSE(ends.empty());
  EXPECT_EQ(ends[1], "SOEndTaggedRange(0x80020008, 1)");
}

// Bookmark numbers are unique across element ids and a-names, and every end ends the range
// begun; each kind alone keeps its own numbering (ids from 0, a-names from 1).
TEST(Anchors, BookmarkNumbersNeverCollide) {
  struct Case {
    const char* doc;
    std::vector<std::string> ranges;  // begins and ends of bookmark ranges, in order
  } cases[] = {
      {"<a name=x>a</a><b id=y>b</b>", {"B1", "E1", "B2", "E2"}},
      {"<a name=x>a<b id=y>b</b></a>", {"B1", "B2", "E2", "E1"}},
      {"<b id=y>b</b><a name=x>a</a><i id=z>c</i>", {"B0", "E0", "B2", "E2", "B3", "E3"}},
      {"<a name=x>a</a><a name=y>b</a>", {"B1", "E1", "B2", "E2"}},
      {"<i id=a><i id=b><i id=c>", {"B0", "E0", "B1", "E1", "B2", "E2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ranges;
    for (const std::string& line : Converted(c.doc)) {
      unsigned n = 0;
      char rec[64];
      if (std::sscanf(line.c_str(), "SOBeginTaggedRange(0x80020008, %u, %63s", &n, rec) == 2)
        ranges.push_back(std::string("B").append(std::to_string(n)));
      else if (std::sscanf(line.c_str(), "SOEndTaggedRange(0x80020008, %u)", &n) == 1)
        ranges.push_back(std::string("E").append(std::to_string(n)));
    }
    EXPECT_EQ(ranges, c.ranges) << c.doc;
  }
}

TEST(Anchors, LinkEndGivesBackTheLookAroundIt) {
  // The colour of a font element around the link comes back with mode 0 (not as the default).
  const std::vector<std::string> coloured = doctrace::Between(
      Converted("<font color=red><a href=x>l</a>r</font>"), "SOPutChar(108)", "SOPutChar(114)");
  const std::vector<std::string> expected = {"SOPutChar(108)", "SOSetTextColor(0, 255)",
                                             "SOSetAttribute(8, 4, 0, 0)",
                                             "SOEndTaggedRange(0x8003000C, 1)", "SOPutChar(114)"};
  EXPECT_EQ(coloured, expected);
  // The underline of a u element around the link stays on.
  const std::vector<std::string> underlined =
      doctrace::Between(Converted("<u><a href=x>l</a>r</u>"), "SOPutChar(108)", "SOPutChar(114)");
  EXPECT_FALSE(doctrace::Contains(underlined, "SOSetAttribute(8, 4, 0, 0)"));
  EXPECT_TRUE(doctrace::Contains(underlined, "SOEndTaggedRange(0x8003000C, 1)"));
}

TEST(Anchors, PropertyStrings) {
  HtmlProc* proc = VwAllocProc();  // no host routines at all
  EXPECT_EQ(HTMLPutPropertyString("", proc), 0xFFFFFFFFu);
  // A host without a string store leaves no reference: the answer is "none", never garbage.
  EXPECT_EQ(HTMLPutPropertyString("abc", proc), 0xFFFFFFFFu);
  VwFreeProc(proc);

  u16 wide[5] = {9, 9, 9, 9, 9};
  EXPECT_EQ(wsstrcpy(wide, "a\xE9"), wide);
  EXPECT_EQ(wide[0], 'a');
  EXPECT_EQ(wide[1], 0xE9);  // each byte becomes a unit of the same value
  EXPECT_EQ(wide[2], 0);
  EXPECT_EQ(wide[3], 9);
}

}  // namespace
