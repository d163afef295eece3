// SPDX-License-Identifier: MIT
// Table, row and cell begin and end tags, traced through the stand-alone host. Characters are
// joined into quoted text; row and cell formats are shown by name only (their contents are the
// business of the cell and row output tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Lines = std::vector<std::string>;

Lines Structure(const std::string& html) {
  Lines out;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out.push_back('"' + text + '"');
    text.clear();
  };
  for (const std::string& line : vstest::Calls(html)) {
    if (line.rfind("SOPutChar(", 0) == 0) {
      text += static_cast<char>(std::stoi(line.substr(10)));
      continue;
    }
    std::string kept;
    for (const char* prefix : {"SOBeginTable(", "SOEndTable(", "SOPutBreak(20", "SOPutBreak(19",
                               "SOPutBreak(1,", "SOPutSpecialChar(6)"})
      if (line.rfind(prefix, 0) == 0) kept = line;
    if (line.rfind("SOPutRowFormat(", 0) == 0) kept = "row format";
    if (line.rfind("SOPutCellFormat(", 0) == 0) kept = "cell format";
    if (kept.empty()) continue;
    flush();
    out.push_back(kept);
  }
  flush();
  return out;
}

// The lines after the first occurrence of marker.
Lines After(const Lines& lines, const std::string& marker) {
  auto at = std::find(lines.begin(), lines.end(), marker);
  return at == lines.end() ? Lines{} : Lines(at + 1, lines.end());
}

TEST(TableTags, RowsAndCells) {
  struct Case {
    const char* name;
    const char* document;
    Lines structure;
  } cases[] = {
      // a cell without a row opens one; the first cell sends no cell break before it
      {"implicit row",
       "<table><td>x</table>",
       {"SOBeginTable()", "\"x\"", "SOPutBreak(20, 0)", "row format", "cell format",
        "SOPutBreak(19, 0)", "SOEndTable()"}},
      {"two cells",
       "<table><tr><td>a<td>b</tr></table>",
       {"SOBeginTable()", "\"a\"", "SOPutBreak(20, 0)", "\"b\"", "SOPutBreak(20, 0)", "row format",
        "cell format", "cell format", "SOPutBreak(19, 0)", "SOEndTable()"}},
      // text before the table ends its paragraph; text between cells goes out in front of the
      // table, in a paragraph of its own
      {"paragraph before",
       "x<table>junk<tr>junk<td>a</table>",
       {"\"x\"", "SOPutBreak(1, 0)", "\"junkjunk\"", "SOPutBreak(1, 0)", "SOBeginTable()", "\"a\"", "SOPutBreak(20, 0)", "row format",
        "cell format", "SOPutBreak(19, 0)", "SOEndTable()"}},
      // a table inside a cell is text of that cell: its rows start paragraphs, its cells are
      // separated, and no second table begins
      {"nested",
       "<table><tr><td>a<table><tr><td>b<td>c</table>d</table>",
       {"SOBeginTable()", "\"a\"", "SOPutBreak(1, 0)", "SOPutSpecialChar(6)", "\"b\"",
        "SOPutSpecialChar(6)", "\"c\"", "SOPutBreak(1, 0)", "\"d\"", "SOPutBreak(20, 0)",
        "row format", "cell format", "SOPutBreak(19, 0)", "SOEndTable()"}},
      {"nested rows",
       "<table><tr><td><table><tr><td>b<tr><td>c</table></table>",
       {"SOBeginTable()", "SOPutSpecialChar(6)", "\"b\"", "SOPutBreak(1, 0)", "SOPutSpecialChar(6)",
        "\"c\"", "SOPutBreak(1, 0)", "SOPutBreak(20, 0)", "row format", "cell format",
        "SOPutBreak(19, 0)", "SOEndTable()"}},
      // the text end tag ends the row
      {"text end",
       "<table><tr><td>a</text><td>b</table>",
       {"SOBeginTable()", "\"a\"", "SOPutBreak(20, 0)", "row format", "cell format", "cell format",
        "SOPutBreak(19, 0)", "\"b\"", "SOPutBreak(20, 0)", "row format", "cell format",
        "cell format", "SOPutBreak(19, 0)", "SOEndTable()"}},
  };
  for (const Case& c : cases) {
    Lines s = Structure(c.document);
    // what follows the table is the document's own end
    auto end = std::find(s.begin(), s.end(), "SOEndTable()");
    if (end != s.end()) s.erase(end + 1, s.end());
    EXPECT_EQ(s, c.structure) << c.name;
  }
}

TEST(TableTags, Captions) {
  // above: before the table begins, and not again inside it
  Lines top = Structure("<table><caption>Cap</caption><tr><td>a</table>");
  auto begin = std::find(top.begin(), top.end(), "SOBeginTable()");
  ASSERT_NE(begin, top.end());
  EXPECT_NE(std::find(top.begin(), begin, "\"Cap\""), begin);
  EXPECT_EQ(std::count(top.begin(), top.end(), "\"Cap\""), 1);
  // below: after the table ends
  Lines bottom = Structure("<table><caption align=bottom>Cap</caption><tr><td>a</table>");
  Lines after = After(bottom, "SOEndTable()");
  EXPECT_NE(std::find(after.begin(), after.end(), "\"Cap\""), after.end());
  EXPECT_EQ(std::count(bottom.begin(), bottom.end(), "\"Cap\""), 1);
}

// Row-group and cell tags outside a table change nothing.
TEST(TableTags, OutsideATable) {
  EXPECT_EQ(vstest::Calls("<p>x<thead><tbody><tfoot>y</p>"), vstest::Calls("<p>xy</p>"));
  Lines cells = Structure("<td>a<tr><td>b</td></tr>c");
  EXPECT_EQ(std::count(cells.begin(), cells.end(), "SOBeginTable()"), 0);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), "SOPutBreak(20, 0)"), 0);
  EXPECT_EQ(std::count(cells.begin(), cells.end(), "SOPutBreak(19, 0)"), 0);
}

// A table nested in a cell leaves the list state that the outer table restores at its end.
TEST(TableTags, ListAfterANestedTable) {
  Lines nested =
      vstest::Calls("<ul><li>a<table><tr><td>x<table><tr><td>y</table></table><li>b</ul>");
  Lines plain = vstest::Calls("<ul><li>a<table><tr><td>x y</table><li>b</ul>");
  EXPECT_EQ(After(nested, "SOEndTable()"), After(plain, "SOEndTable()"));
  EXPECT_FALSE(After(plain, "SOEndTable()").empty());
}

// Filler rows at the table end complete the spans still open, but never more rows than the table
// has had: an absurd rowspan in a small wide table cannot make the filter send millions of rows.
TEST(TableTags, RowSpansBeyondTheTableAreBounded) {
  auto rowsOf = [](const std::string& html) {
    Lines lines = Structure(html);
    return std::count(lines.begin(), lines.end(), "row format");
  };
  EXPECT_EQ(rowsOf("<table><tr><td rowspan=2>a<td>b</table>"), 2);
  EXPECT_EQ(rowsOf("<table><tr><td>a<tr><td rowspan=3>b</table>"), 4);
  // two rows of its own, then two filler rows and the last one that closes the spans
  EXPECT_EQ(rowsOf("<table cols=256><tr><td>a<tr><td rowspan=65535>b</table>"), 5);
}

// A host that stops at row breaks gets each row in a read call of its own.
TEST(TableTags, RowBreakStops) {
  Lines trace = vstest::Trace("<table><tr><td>a<tr><td>b</table>", 1101, true);
  auto stop = std::find(trace.begin(), trace.end(), "SOPutBreak(19, 0) -> 1");
  ASSERT_NE(stop, trace.end());
  auto b = std::find(stop, trace.end(), "SOPutChar(98)");
  ASSERT_NE(b, trace.end());
  EXPECT_NE(std::find(stop, b, "== VwStreamRead"), b);
  EXPECT_EQ(std::find(trace.begin(), stop, "SOPutChar(98)"), stop);
}

}  // namespace
