// SPDX-License-Identifier: MIT
// End tags: paragraph ends, list ends, range ends and the mode bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_trace.h"

namespace {

using doctrace::Converted;
using doctrace::TextOf;

TEST(EndTags, ParagraphAndBlockEnds) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"<h2>a</h2>b", "a||b$"},      // a heading with text: its paragraph and an empty one
      {"<h2></h2>b", "b$"},          // nothing to end
      {"<div>a</div></p>", "a||$"},  // div ended the text; the p end adds one break
      {"<div></div></p>x", "x$"},
      {"a<center>b</center>c", "a|b|c$"},
      {"a<form>b</form>c", "a|b|c$"},
      {"<l>a</l>b", "a|b$"},
      {"<blockquote>a</blockquote>b", "a||b$"},
      {"a</blockquote>b", "ab$"},      // stray: the depth stays 0, nothing is ended
      {"<b>a</b></q>", "a{U+201D}$"},  // the closing mark even without an open q
      {"x</h1>y<b>z", "xyz$"},         // end tags before the first begin tag are ignored
      {"<dir><li>a</dir>b", "{U+2022}\ta||b$"},
      {"<b>a</b></ul>b", "a|b$"},  // a stray list end ends the paragraph
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.doc;

  // The p end restates the alignment of the element around it.
  const std::vector<std::string> expected = {"SOPutChar(97)",
                                             "SOPutBreak(1, 0)",
                                             "SOPutBreak(1, 0)",
                                             "SOSetAttribute(12, 1, 0, 0)",
                                             "SOSetAttribute(20, 0, 0, 2)",
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<div>a</div></p>"), expected);
}

TEST(EndTags, NestedListsEndOneLevelEach) {
  const std::vector<std::string> lines = Converted("<ul><li>a<ul><li>b</ul>c</ul>d");
  // The inner end: one break and the outer level's indents; the outer end (level 0, not
  // compact) adds an empty paragraph and the indents of no list.
  const std::vector<std::string> inner = doctrace::Between(lines, "SOPutChar(98)", "SOPutChar(99)");
  const std::vector<std::string> innerExpected = {
      "SOPutChar(98)", "SOPutBreak(1, 0)", "SOSetAttribute(13, 540, 0, 540)", "SOPutChar(99)"};
  EXPECT_EQ(inner, innerExpected);
  const std::vector<std::string> outer =
      doctrace::Between(lines, "SOPutChar(99)", "SOPutChar(100)");
  const std::vector<std::string> outerExpected = {"SOPutChar(99)", "SOPutBreak(1, 0)",
                                                  "SOPutBreak(1, 0)", "SOSetAttribute(13, 0, 0, 0)",
                                                  "SOPutChar(100)"};
  EXPECT_EQ(outer, outerExpected);
}

TEST(EndTags, RangesEndOnce) {
  struct Case {
    const char* doc;
    const char* end;  // the end of the range the begin tag opened
  } cases[] = {
      {"<title>t</title>", "SOEndTaggedRange(0xA0010004, 1)"},
      {"<comment>c</comment>", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)"},
      {"<footnote>f</footnote>", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)"},
      {"<frameset><noframes>n</noframes></frameset>", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)"},
      {"<frameset><noframes>n</frameset>", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)"},
  };
  for (const Case& c : cases) {
    // A second end tag of the same element finds nothing open.
    const std::vector<std::string> lines = Converted(std::string(c.doc) +
                                                     "</title></comment>"
                                                     "</footnote></noframes>x");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.end), 1) << c.doc;
  }
}

TEST(EndTags, ModeEndsLetTextThrough) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"<script>s</script>a", "a$"},
      {"<style>s</style>a", "a$"},
      {"<applet>s</applet>a", "a$"},
      {"<frameset>s</frameset>a", "a$"},
      {"<select><option>a<option>b</select><option>c", "a|bc$"},  // option breaks in a select
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.doc;
}

}  // namespace
