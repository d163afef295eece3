// SPDX-License-Identifier: MIT
// Text-block and inline begin tags: paragraphs, breaks, divisions, centring, quotations,
// headings, notes, footnotes, the base font, images and definition lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_trace.h"
#include "host.h"
#include "so_routines.h"

namespace {

using doctrace::Converted;
using doctrace::TextOf;

TEST(BlockTags, BreaksAndBlocks) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"text<p>more", "text||more$"},  // a paragraph with text ends, and an empty one follows
      {"<br><p>x", "\n|x$"},           // after a line break only one
      {"a<br>b", "a\nb$"},
      {"a<div>b</div>c", "a|b|c$"},
      {"a<l>b", "a|b$"},
      {"<q>x</q>", "{U+201C}x{U+201D}$"},
      {"a<address>b</address>c", "a|b|c$"},
      {"a<blockquote>q</blockquote>b", "a||q||b$"},
      {"a<center>c</center>b", "a|c|b$"},
      {"<h3 dingbat='*'>y</h3>", "*y||$"},
      {"<h3 dingbat>y</h3>", "y||$"},
      {"<h3 dingbat=''>y</h3>", "{U+2022}y||$"},
      {"<h3 dingbat='&amp;'>y</h3>", "{U+2022}y||$"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.doc;
}

// The sectioning and grouping elements are blocks that behave as div does, in every call: in a
// paragraph, around character formatting they close, with an alignment and inside a table.
TEST(BlockTags, SectioningElementsAreDivisions) {
  const char* const names[] = {"article", "aside",  "details", "dialog", "figcaption",
                               "figure",  "footer", "header",  "hgroup", "main",
                               "nav",     "search", "section", "summary"};
  const char* const docs[] = {
      "<p>a<X>b</X>c",
      "x<X><b>bold</X>plain",
      "<X align=right>r</X>l",
      "<table><tr><td>cell<X>block</X>text</td><td>y</td></tr></table>",
  };
  auto with = [](std::string doc, const std::string& name) {
    for (std::size_t at; (at = doc.find('X')) != std::string::npos;) doc.replace(at, 1, name);
    return doc;
  };
  for (const char* doc : docs) {
    const std::vector<std::string> asDiv = vstest::Trace(with(doc, "div"));
    for (const char* name : names) EXPECT_EQ(vstest::Trace(with(doc, name)), asDiv) << with(doc, name);
  }
  EXPECT_EQ(TextOf("<p>a<details>b</details>c"), "a|b|c$");
}

TEST(BlockTags, ParagraphAlignment) {
  // align gives the paragraph a style of its own; its end restates the alignment around it.
  const std::vector<std::string> expected = {"SOSetAttribute(12, 3, 0, 0)",
                                             "SOSetAttribute(20, 0, 0, 2)",
                                             "SOPutChar(97)",
                                             "SOPutBreak(1, 0)",
                                             "SOPutBreak(1, 0)",
                                             "SOSetAttribute(12, 1, 0, 0)",
                                             "SOSetAttribute(20, 0, 0, 2)",
                                             "SOPutChar(98)",
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<p align=center>a</p>b"), expected);
  // Without align the alignment in force is restated.
  const std::vector<std::string> plain = Converted("<center><p>x");
  const std::vector<std::string> restated =
      doctrace::Between(plain, "SOSetAttribute(12, 3, 0, 0)", "SOPutChar(120)");
  EXPECT_EQ(restated.size(), 7u) << "center sends it twice (directly and by its style), p once";
}

TEST(BlockTags, Headings) {
  const std::vector<std::string> right = Converted("<h2 align=right>x</h2>");
  const std::vector<std::string> head(right.begin(), right.begin() + 6);
  const std::vector<std::string> expected = {
      "SOSetAttribute(8, 2, 1, 0)",  "SOSetFontSize(36)",   "SOSetAttribute(12, 2, 0, 0)",
      "SOSetAttribute(20, 0, 0, 2)", "SOSelectFontById(2)", "SOPutChar(120)"};
  EXPECT_EQ(head, expected);
  // Without align: the table row, whose alignment 0 sends none.
  const std::vector<std::string> plain = Converted("<h2>x</h2>");
  const std::vector<std::string> start(plain.begin(), plain.begin() + 4);
  const std::vector<std::string> row = {"SOSetAttribute(8, 2, 1, 0)", "SOSetFontSize(36)",
                                        "SOSelectFontById(2)", "SOPutChar(120)"};
  EXPECT_EQ(start, row);
  // A heading or note with src begins with that graphic.
  EXPECT_TRUE(doctrace::Contains(Converted("<h1 src=h.gif>t</h1>"),
                                 "SOStoreString(\"h.gif\", 0x00030100, 5) -> 1"));
  EXPECT_TRUE(doctrace::Contains(Converted("<note src=n.gif>t</note>"),
                                 "SOStoreString(\"n.gif\", 0x00030100, 5) -> 1"));
}

TEST(BlockTags, NotesOpenAndCloseWithRulesOfTheirRole) {
  const std::vector<std::string> expected = {
      "SOSetParaSpacing(3, 72, 72, 144)",
      "SOPutRuleBorder({2, 545, 0, 0xFFFFFFB8, 0, 0, 0, 0}, 0, 255, 9360, 72)",
      "SOPutBreak(1, 0)",
      "SOSetParaSpacing(1, 0, 0, 0)",
      "SOSetAttribute(8, 2, 1, 0)",
      "SOSetAttribute(8, 3, 1, 0)",
      "SOSetFontSize(40)",  // row 29
      "SOPutChar(110)",
      "SOPutBreak(1, 0)",
      "SOSetParaSpacing(3, 72, 72, 144)",
      "SOPutRuleBorder({2, 545, 0, 0xFFFFFFB8, 0, 0, 0, 0}, 0, 255, 9360, 72)",
      "SOPutBreak(1, 0)",
      "SOSetParaSpacing(1, 0, 0, 0)",
      "SOSetAttribute(8, 2, 0, 0)",
      "SOSetAttribute(8, 3, 0, 0)",
      "SOSetFontSize(24)",
      "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<note role=WARNING>n</note>"), expected);
  struct Case {
    const char* doc;
    const char* spacing;
  } roles[] = {{"<note role=caution>n</note>", "SOSetParaSpacing(3, 36, 72, 144)"},
               {"<note role=note>n</note>", "SOSetParaSpacing(3, 1, 72, 144)"},
               {"<note role=other>n</note>", "SOSetParaSpacing(3, 1, 72, 144)"},
               {"<note>n</note>", "SOSetParaSpacing(3, 1, 72, 144)"}};
  for (const Case& c : roles) {
    const std::vector<std::string> lines = Converted(c.doc);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), c.spacing), 2) << c.doc;
  }
}

TEST(BlockTags, Footnotes) {
  // The twelfth footnote writes 12 as its mark and again at the start of its text.
  std::string doc;
  for (int i = 0; i < 11; ++i) doc += "<footnote></footnote>";
  doc += "a<footnote>b</footnote>c";
  const std::vector<std::string> lines = Converted(doc);
  const std::vector<std::string> note =
      doctrace::Between(lines, "SOBeginNote(1, 12)", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)");
  ASSERT_FALSE(note.empty());
  EXPECT_EQ(note[1], "SOBeginTaggedRange(0x80050000, 12, null)");
  EXPECT_EQ(doctrace::Text(note), "1212b");
  // The restated style inside the note ends no paragraph: the text around it stays whole.
  EXPECT_EQ(TextOf("a<footnote>b</footnote>c"), "a11bc$");
}

TEST(BlockTags, BaseFont) {
  struct Case {
    const char* doc;
    const char* size;  // the size a font size=+1 then gives
  } cases[] = {{"<basefont size=7><font size=+1>a", "SOSetFontSize(72)"},
               {"<basefont size=1><font size=+1>a", "SOSetFontSize(20)"},
               {"<basefont size=+1><font size=+1>a", "SOSetFontSize(32)"},
               {"<basefont size=9><font size=+1>a", "SOSetFontSize(32)"}};
  for (const Case& c : cases) {
    const std::vector<std::string> lines = Converted(c.doc);
    ASSERT_FALSE(lines.empty()) << c.doc;
    EXPECT_EQ(lines[0], c.size) << c.doc;
  }
}

// The width and height words of every graphic record of a document.
std::vector<std::pair<unsigned, unsigned>> GraphicSizes(const std::string& doc) {
  std::vector<std::pair<unsigned, unsigned>> out;
  for (const vshost::HostCall& call : vshost::ConvertBytes(doc, {}).calls)
    if (call.routine == SO_PUTGRAPHICOBJECT && !call.args.empty() && call.args[0].words.size() > 5)
      out.emplace_back(call.args[0].words[5], call.args[0].words[4]);
  return out;
}

TEST(BlockTags, ImagesByTag) {
  using Sizes = std::vector<std::pair<unsigned, unsigned>>;
  EXPECT_EQ(GraphicSizes("<img src=a.gif width=10 height=20>"), (Sizes{{150, 300}}));
  EXPECT_EQ(GraphicSizes("<img src=a.gif units=in width=10 height=20>"), (Sizes{{14400, 28800}}));
  EXPECT_EQ(GraphicSizes("<image src=a.gif width=10 height=20>"), (Sizes{{150, 300}}));
  EXPECT_EQ(GraphicSizes("<img alt=x><fig>"), Sizes{}) << "no source, no graphic";

  const std::vector<std::string> lines = Converted("<img src=a.gif alt=A>");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SOStoreString(\"a.gif\", 0x00030100, 5) -> 1");
  EXPECT_EQ(lines[1], "SOStoreString(\"A\", 0x00030100, 1) -> 2");
  // An image is content: a paragraph that holds only an image ends with an empty one.
  EXPECT_EQ(TextOf("<img src=a><p>x"), "||x$");
  EXPECT_EQ(TextOf("<fig src=a><p>x"), "x$");
}

TEST(BlockTags, DefinitionLists) {
  const std::vector<std::string> expected = {
      "SOPutChar(116)",
      "SOPutBreak(1, 0)",
      "SOSetAttribute(13, 540, 0, 540)",  // dd: one indent level more
      "SOPutChar(100)",
      "SOPutBreak(1, 0)",
      "SOSetAttribute(13, 0, 0, 0)",
      "SOPutBreak(1, 0)",  // the end of a top-level list adds an empty paragraph
      "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<dl><dt>t<dd>d</dl>"), expected);
  // Inside another list the definition begins with a tab after its term.
  EXPECT_NE(TextOf("<ul><li>a<dl><dt>u<dd>e</dl></ul>").find("u\t|e"), std::string::npos);
  // Each tag of the list says whether its level is compact.
  EXPECT_EQ(TextOf("<dl compact><dt compact>t<dd compact>d</dl>"), "t|d|$");
  EXPECT_EQ(TextOf("<dl compact><dt>t<dd>d</dl>"), "t|d||$");
}

// A centre inside a table cell changes only the cell's alignment bits: the whole cell is
// centred (word 11 of its format, 3), no paragraph break comes at either end and the paragraph
// alignment stays; outside a cell it centres its own paragraphs.
TEST(BlockTags, CenterInsideACellOnlyAlignsTheCell) {
  struct Row {
    const char* document;
    const char* seen;  // each character with the alignment in force, paragraphs split by '|'
    std::uint32_t cellAlign;
  } rows[] = {
      {"<table><tr><td>a<center>b</center>c</td></tr></table>", "a1b1c1", 3},
      {"<table><tr><td><center>x</center></td></tr></table>", "x1", 3},
      {"<table><tr><td>x</td></tr></table>", "x1", 1},
      {"a<center>b</center>c", "a1|b3|c1", 0},
  };
  for (const Row& r : rows) {
    std::uint32_t align = 0, cellAlign = 0;
    std::string seen;
    for (const vshost::HostCall& call : vshost::ConvertBytes(r.document, {}).calls) {
      if (call.routine == SO_SETATTRIBUTE && call.args[0].value == SO_KEY_ALIGN)
        align = call.args[1].value;
      if (call.routine == SO_PUTCHAR)
        seen += static_cast<char>(call.args[0].value) + std::to_string(align);
      if (call.routine == SO_PUTBREAK && call.args[0].value == SO_BREAK_PARAGRAPH) seen += '|';
      if (call.routine == SO_PUTCELLFORMAT) cellAlign = call.args[0].words[11];
    }
    while (!seen.empty() && seen.back() == '|') seen.pop_back();
    EXPECT_EQ(seen, r.seen) << r.document;
    EXPECT_EQ(cellAlign, r.cellAlign) << r.document;
  }
}

}  // namespace
