// SPDX-License-Identifier: MIT
// Table captions: one bold paragraph before or after the table, converted in place.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace {

// The document as the host received it: characters, "|" for a paragraph break, [table] and
// [/table] for the table's begin and end, [cell] for a cell break, [row] for a row break,
// [b+]/[b-] and [i+]/[i-] for bold and italic, [al N] for an alignment (1 left, 2 right,
// 3 centre). Other calls are left out.
std::string Text(const std::string& document, bool stopAtBreaks = false) {
  std::string out;
  for (const std::string& line : vstest::ReadCalls(document, 1101, stopAtBreaks)) {
    unsigned a = 0, b = 0;
    if (std::sscanf(line.c_str(), "SOPutChar(%u)", &a) == 1) {
      out += a < 0x80 ? std::string(1, static_cast<char>(a)) : "?";
    } else if (line.rfind("SOPutBreak(1, 0)", 0) == 0) {
      out += "|";
    } else if (line.rfind("SOPutBreak(20, 0)", 0) == 0) {
      out += "[cell]";
    } else if (line.rfind("SOPutBreak(19, 0)", 0) == 0) {
      out += "[row]";
    } else if (line == "SOBeginTable()") {
      out += "[table]";
    } else if (line == "SOEndTable()") {
      out += "[/table]";
    } else if (std::sscanf(line.c_str(), "SOSetAttribute(8, %u, %u, 0)", &a, &b) == 2 &&
               (a == 2 || a == 3)) {
      out += std::string(a == 2 ? "[b" : "[i") + (b ? "+]" : "-]");
    } else if (std::sscanf(line.c_str(), "SOSetAttribute(12, %u, 0, 0)", &a) == 1) {
      out += "[al " + std::to_string(a) + "]";
    } else if (line.rfind("!! ", 0) == 0) {
      out += "{" + line + "}";
    }
  }
  return out;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Position of part in text, or npos with a note.
::testing::AssertionResult Before(const std::string& text, const std::string& first,
                                  const std::string& second) {
  std::size_t a = text.find(first), b = text.find(second);
  if (a != std::string::npos && b != std::string::npos && a < b)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << first << "\" is not before \"" << second << "\" in " << text;
}

TEST(Captions, AboveTheTableComeFirstAlignedLikeTheTable) {
  struct Row {
    const char* document;
    const char* paragraph;
  };
  const Row rows[] = {
      {"<table><caption>Cap</caption><tr><td>x</table>", "[al 1]Cap|"},
      {"<table align=right><caption>Cap</caption><tr><td>x</table>", "[al 2]Cap|"},
      {"<table align=center><caption>Cap</caption><tr><td>x</table>", "[al 3]Cap|"},
  };
  for (const Row& r : rows) {
    std::string text = Text(r.document);
    EXPECT_TRUE(Before(text, r.paragraph, "[table]")) << r.document;
    EXPECT_TRUE(Before(text, "[b+]", r.paragraph)) << r.document;
    EXPECT_EQ(Count(text, "Cap"), 1u) << text;
    EXPECT_EQ(Count(text, "[/table]"), 1u) << text;
    EXPECT_NE(text.find('x'), std::string::npos) << text;
  }
}

TEST(Captions, BelowTheTableComeAfterItsEnd) {
  std::string text = Text("<table><caption align=bottom>Cap</caption><tr><td>x</table>after");
  EXPECT_TRUE(Before(text, "[/table]", "[al 1]Cap|")) << text;
  EXPECT_TRUE(Before(text, "Cap|", "after")) << text;
  EXPECT_EQ(Count(text, "Cap"), 1u) << text;
}

TEST(Captions, WhiteSpaceBecomesOneSpaceEach) {
  std::string text = Text("<table><caption>a\tb\r\n c</caption><tr><td>x</table>");
  EXPECT_NE(text.find("a b   c|"), std::string::npos) << text;
}

TEST(Captions, InlineElementsSwitchInsideTheParagraph) {
  std::string text = Text("<table><caption>a<i>b</i>c</caption><tr><td>x</table>");
  EXPECT_NE(text.find("a[i+]b[i-]c|"), std::string::npos) << text;
}

TEST(Captions, WithoutEndTagRunUntilTheFirstRowOrCellTag) {
  for (const char* document :
       {"<table><caption>Cap<tr><td>x</table>", "<table><caption>Cap<td>x</table>",
        "<table><caption>Cap</td>x</table>"}) {
    std::string text = Text(document);
    EXPECT_TRUE(Before(text, "Cap|", "[table]")) << document;
    EXPECT_EQ(Count(text, "Cap"), 1u) << text;
  }
}

// A table tag inside the caption's content ends the caption: the caption neither ends its own
// table again from inside (which would send the caption below once more, without end) nor
// starts another table.
TEST(Captions, TableTagsEndTheCaption) {
  struct Row {
    const char* document;
    const char* caption;
  };
  const Row rows[] = {
      {"<table><tr><td>x</td></tr><caption align=bottom>Cap</table>after", "Cap|"},
      {"<table><tr><td>x</td></tr><caption align=bottom>Cap</table>after</caption>", "Cap|"},
      {"<table><caption>Cap<table><tr><td>y</table></caption><tr><td>x</table>after", "Cap|"},
  };
  for (const Row& r : rows) {
    std::string text = Text(r.document);
    EXPECT_EQ(Count(text, r.caption), 1u) << r.document << " -> " << text;
    EXPECT_EQ(Count(text, "[table]"), 1u) << text;
    EXPECT_EQ(Count(text, "[/table]"), 1u) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
  }
}

// An end tag inside the caption whose element was opened before the caption is ignored there:
// it cannot close the table (or anything else around the caption) from inside.
TEST(Captions, EndTagsOfOuterElementsAreIgnored) {
  std::string text =
      Text("<b><table><tr><td>x</td></tr><caption align=bottom>Cap</b>more</caption></table>z</b>");
  EXPECT_NE(text.find("Capmore|"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "[/table]"), 1u) << text;
  EXPECT_EQ(Count(text, "Cap"), 1u) << text;
  EXPECT_TRUE(Before(text, "Capmore|", "z")) << text;
}

// Elements the caption leaves open are closed with it: its style does not outlive it.
TEST(Captions, ElementsLeftOpenCloseWithTheCaption) {
  std::string text = Text("<table><caption>a<i>b</caption><tr><td>x</table>");
  EXPECT_NE(text.find("a[i+]b[i-]|"), std::string::npos) << text;
  EXPECT_EQ(Count(text, "[i+]"), Count(text, "[i-]")) << text;
  EXPECT_EQ(Count(text, "[b+]"), Count(text, "[b-]")) << text;
}

// Meeting the end of the input inside a caption above the table does not end the conversion of
// the table's content that lies before the caption.
TEST(Captions, EndOfInputInsideTheCaptionLosesNothingBeforeIt) {
  std::string text = Text("<table><tr><td>cell<caption>Cap");
  EXPECT_TRUE(Before(text, "Cap|", "[table]")) << text;
  EXPECT_NE(text.find("cell"), std::string::npos) << text;
}

// A host that asks to stop at every break still gets the whole caption below the table.
TEST(Captions, StopRequestsDoNotCutTheCaption) {
  std::string text =
      Text("<table><caption align=bottom>Cap tion</caption><tr><td>x</table>after", true);
  EXPECT_NE(text.find("Cap tion|"), std::string::npos) << text;
  EXPECT_NE(text.find("after"), std::string::npos) << text;
}

}  // namespace

namespace {

std::size_t CountCalls(const std::vector<std::string>& lines, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// The characters of the read calls, list marks (U+2022, U+25CB) as "*" and "o".
std::string Marks(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    unsigned c = 0;
    if (std::sscanf(line.c_str(), "SOPutChar(%u)", &c) != 1) continue;
    out += c == 0x2022 ? '*' : c == 0x25CB ? 'o' : c < 0x80 ? static_cast<char>(c) : '?';
  }
  return out;
}

// An end tag that the implied closes already handled is not handled again inside a caption: the
// inner list's end closes one list level, and the outer list's next item keeps its mark, as it
// does outside a caption.
TEST(Captions, ImpliedClosesHandleAnEndTagOnce) {
  const std::string list = "<ul><li>a<ul><li>b</ul><li>d</ul>";
  const std::string outside = Marks(vstest::ReadCalls(list));
  ASSERT_EQ(outside, "*aob*d");
  for (const char* align : {"", " align=bottom"}) {
    SCOPED_TRACE(align);
    const std::string inCaption = Marks(vstest::ReadCalls(std::string("<table><caption") + align +
                                                          ">" + list + "</caption><tr><td>x</table>"));
    EXPECT_NE(inCaption.find(outside), std::string::npos) << inCaption;
    EXPECT_EQ(Count(inCaption, "d"), 1u) << inCaption;
  }
}

// What a caption holds besides text (images, rules, list marks, links, bookmarks) reaches the host
// once, from the caption sent in place, whether the caption stands above or below the table, and
// also when the end of the input closes the table.
TEST(Captions, ContentReachesTheHostOnce) {
  const char* const documents[] = {
      "<table><caption><img src=i.gif><hr><ul><li>c</ul><a name=n>m</a></caption><tr><td>x</table>",
      "<table><caption align=bottom><img src=i.gif><hr><ul><li>c</ul><a name=n>m</a></caption>"
      "<tr><td>x</table>after",
      "<table><tr><td>x</td></tr><caption align=bottom><img src=i.gif><hr><ul><li>c</ul>"
      "<a name=n>m</a>",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    for (bool stop : {false, true}) {
      const std::vector<std::string> lines = vstest::ReadCalls(document, 1101, stop);
      EXPECT_EQ(CountCalls(lines, "SOPutGraphicObject("), 1u);
      EXPECT_EQ(CountCalls(lines, "SOPutRuleBorder("), 1u);
      EXPECT_EQ(CountCalls(lines, "SOPutChar(8226)"), 1u);
      EXPECT_EQ(CountCalls(lines, "SOBeginTaggedRange(0x80020008"), 1u);  // the a-name bookmark
      const std::string text = Marks(lines);
      EXPECT_EQ(Count(text, "*c"), 1u) << text;
      EXPECT_EQ(Count(text, "m"), 1u) << text;
    }
  }
}

// The caption's text comes once, also when an end tag inside it closes an element around the
// table (the read loop used to show the text after that end tag a second time).
TEST(Captions, TextAfterAnOuterEndTagComesOnce) {
  std::string text =
      Text("<b><table><tr><td>x</td></tr><caption align=bottom>Cap</b>more</caption></table>z</b>");
  EXPECT_EQ(Count(text, "more"), 1u) << text;
}

}  // namespace
