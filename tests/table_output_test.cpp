// SPDX-License-Identifier: MIT
// Cell and row output: what a laid-out table sends at each cell and row end, traced through the
// stand-alone host. The table calls of a conversion are summarised as events:
//   "ab"   characters          |     end of cell        row   end of row (row break)
//   table  SOBeginTable        /table SOEndTable
//   R <indent> <padding> <alignment> <columns>                    the row format
//   C <width> m<merge bits> a<alignment> <sides>                  a cell format, sides LRTB with
//                                                                 "-" for a side without line
#include "tables/table_output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "so_routines.h"

namespace {

using Events = std::vector<std::string>;

std::vector<vshost::HostCall> Convert(const std::string& html, bool stop = false) {
  vshost::ConvertOptions options;
  options.stopAtBreaks = stop;
  vshost::ConvertResult r = vshost::ConvertBytes(html, options);
  EXPECT_TRUE(r.ok) << r.error;
  return r.calls;
}

// Words of the cell format records, for the fields the events leave out.
std::vector<std::vector<std::uint32_t>> CellFormats(const std::string& html) {
  std::vector<std::vector<std::uint32_t>> out;
  for (const auto& c : Convert(html))
    if (c.routine == SO_PUTCELLFORMAT) out.push_back(c.args.at(0).words);
  return out;
}

std::string CellEvent(const std::vector<std::uint32_t>& w) {
  std::string sides;
  const char* names = "LRTB";
  for (int s = 0; s < 4; ++s) sides += w.at(12 + s * 5 + 2) == 0 ? names[s] : '-';
  return "C " + std::to_string(w[4]) + " m" + std::to_string(w[5]) + " a" + std::to_string(w[11]) +
         " " + sides;
}

Events TableEvents(const std::string& html, bool stop = false) {
  Events out;
  std::string text;
  auto flush = [&] {
    if (!text.empty()) out.push_back('"' + text + '"');
    text.clear();
  };
  for (const auto& c : Convert(html, stop)) {
    if (c.routine == SO_PUTCHAR) {
      text += static_cast<char>(c.args.at(0).value);
      continue;
    }
    std::string e;
    if (c.routine == SO_PUTBREAK && c.args.at(0).value == SO_BREAK_CELL) e = "|";
    if (c.routine == SO_PUTBREAK && c.args.at(0).value == SO_BREAK_ROW) e = "row";
    if (c.routine == SO_BEGINTABLE) e = "table";
    if (c.routine == SO_ENDTABLE) e = "/table";
    if (c.routine == SO_PUTROWFORMAT) {
      const auto& w = c.args.at(0).words;
      e = "R " + std::to_string(w.at(1)) + " " + std::to_string(w.at(4)) + " " +
          std::to_string(w.at(5)) + " " + std::to_string(w.at(6));
    }
    if (c.routine == SO_PUTCELLFORMAT) e = CellEvent(c.args.at(0).words);
    if (e.empty()) continue;
    flush();
    out.push_back(e);
  }
  flush();
  return out;
}

TEST(ShadeColor, ReducesEachChannelOrGivesGrey) {
  struct Case {
    u32 colour;
    u16 shade;
    u32 result;
  } cases[] = {
      {0x00FFFFFF, 224, 0x00DFDFDF}, {0x00000010, 224, 0x007F7F7F},  // darker than 64 in sum: mid
                                                                     // grey
      {0x00201F00, 224, 0x007F7F7F}, {0x00202000, 224, 0x001C1C00}, {0x00804020, 128, 0x00402010},
      {0xFFFFFFFF, 224, 0x00DFDFDF},  // no document colour
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetShadeColor(c.colour, c.shade), c.result) << std::hex << c.colour;
}

TEST(CellOutput, ColumnSpan) {
  // a: 119 twips; b (138 units) is shared by the two columns it spans
  EXPECT_EQ(TableEvents("<table border=1><tr><td>a<td colspan=2>b</tr></table>"),
            (Events{"table", "\"a\"", "|", "\"b\"", "|", "R 0 40 1 3", "C 119 m0 a1 LRTB",
                    "C 63 m2 a1 L-TB", "C 63 m1 a1 -RTB", "row", "/table"}));
}

TEST(CellOutput, RowSpan) {
  // The second row's first cell first gives an empty cell for the column held by the span.
  EXPECT_EQ(TableEvents("<table border=1><tr><td rowspan=2>a<td>b<tr><td>c</table>"),
            (Events{"table", "\"a\"", "|", "\"b\"", "|", "R 0 40 1 2", "C 119 m8 a1 LRT-",
                    "C 126 m0 a1 LRTB", "row", "|", "\"c\"", "|", "R 0 40 1 2", "C 119 m4 a1 LR-B",
                    "C 126 m0 a1 LRTB", "row", "/table"}));
}

// The rows still held by row spans at the table end are sent as rows of empty cells.
TEST(CellOutput, RowsOwedToSpansAtTheTableEnd) {
  EXPECT_EQ(TableEvents("<table><tr><td rowspan=3>a<td>b</tr></table>"),
            (Events{"table",
                    "\"a\"",
                    "|",
                    "\"b\"",
                    "|",
                    "R 0 40 1 2",
                    "C 119 m8 a1 ----",
                    "C 126 m0 a1 ----",
                    "row",
                    "|",
                    "|",
                    "R 0 40 1 2",
                    "C 119 m12 a1 ----",
                    "C 126 m0 a1 ----",
                    "row",
                    "|",
                    "|",
                    "R 0 40 1 2",
                    "C 119 m4 a1 ----",
                    "C 126 m0 a1 ----",
                    "row",
                    "/table"}));
  // Without pending spans the table end only ends an open row.
  EXPECT_EQ(TableEvents("<table><tr><td>a</table>"),
            (Events{"table", "\"a\"", "|", "R 0 40 1 1", "C 119 m0 a1 ----", "row", "/table"}));
}

TEST(CellOutput, Alignment) {
  auto cells = CellFormats(
      "<table><tr><th>a<td align=center>b<td align=right>c<td align=left>d<td align=x>e</table>");
  ASSERT_EQ(cells.size(), 5u);
  const std::uint32_t expected[] = {1, 3, 2, 1, 1};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(cells[i][11], expected[i]) << i;
}

TEST(CellOutput, BackgroundColours) {
  // cell colour, row colour, and the table's colour (here the document's none)
  auto cells = CellFormats(
      "<table><tr bgcolor=silver><td bgcolor=red>a<td>b<td rgb=#00ff00>c<tr><td>d</table>");
  ASSERT_EQ(cells.size(), 6u);
  const std::uint32_t expected[] = {0x000000FF, 0x00FAE8E6, 0x0000FF00,
                                    0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(cells[i][8], expected[i]) << i;
    EXPECT_EQ(cells[i][9], 0xFFFFFFFFu) << i;
  }
  // A table colour; a spanned column keeps the spanning cell's colour in the rows below.
  cells = CellFormats("<table bgcolor=navy><tr><td rowspan=2 bgcolor=red>a<td>b<tr><td>c</table>");
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[0][8], 0x000000FFu);
  EXPECT_EQ(cells[1][8], 0x008E2323u);
  EXPECT_EQ(cells[2][8], 0x000000FFu);
  EXPECT_EQ(cells[3][9], 0x008E2323u);
}

TEST(CellOutput, FixedFieldsAndLineColour) {
  // Lines are drawn in the inverse of the document background.
  auto cells = CellFormats("<body bgcolor=red><table border=2><tr><td>a</table>");
  ASSERT_EQ(cells.size(), 1u);
  const auto& w = cells[0];
  ASSERT_EQ(w.size(), 32u);
  EXPECT_EQ(w[0], 128u);
  EXPECT_EQ(w[1] | w[2] | w[3] | w[10], 0u);
  EXPECT_EQ(w[6], 13u);
  EXPECT_EQ(w[7], 255u);
  EXPECT_EQ(w[8], 0x000000FFu);  // the table takes the document colour
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(w[12 + side * 5], 30u) << side;
    EXPECT_EQ(w[12 + side * 5 + 1], 0x00FFFF00u) << side;
    EXPECT_EQ(w[12 + side * 5 + 3] | w[12 + side * 5 + 4], 0u) << side;
  }
}

TEST(CellOutput, Rules) {
  struct Case {
    const char* table;
    Events cells;
  } cases[] = {
      {"<table>", {"C 119 m0 a1 ----", "C 119 m0 a1 ----"}},
      {"<table border=1>", {"C 119 m0 a1 LRTB", "C 119 m0 a1 LRTB"}},
      {"<table border=1 rules=rows>", {"C 119 m0 a1 --TB", "C 119 m0 a1 --TB"}},
      {"<table border=1 rules=cols>", {"C 119 m0 a1 LR--", "C 119 m0 a1 LR--"}},
      {"<table border=1 rules=none>", {"C 119 m0 a1 ----", "C 119 m0 a1 ----"}},
      // row groups only: the first cell keeps its top line, the last row its bottom line
      {"<table border=1 rules=basic>", {"C 119 m0 a1 LRT-", "C 119 m0 a1 LR-B"}},
  };
  for (const Case& c : cases) {
    Events cells;
    for (const auto& e : TableEvents(std::string(c.table) + "<tr><td>a<tr><td>a</table>"))
      if (e[0] == 'C') cells.push_back(e);
    EXPECT_EQ(cells, c.cells) << c.table;
  }
}

TEST(RowOutput, IndentAlignmentPadding) {
  struct Case {
    const char* document;
    const char* row;
  } cases[] = {
      {"<table cellpadding=3><tr><td>a</table>", "R 0 45 1 1"},
      {"<table align=center><tr><td>a</table>", "R 0 40 3 1"},
      {"<table align=right><tr><td>a</table>", "R 0 40 2 1"},
      {"<center><table><tr><td>a</table></center>", "R 0 40 3 1"},
      {"<blockquote><blockquote><table><tr><td>a</table></blockquote></blockquote>",
       "R 1440 40 1 1"},
      {"<table cols=3><tr><td>a</table>", "R 0 40 1 3"},
  };
  for (const Case& c : cases) {
    Events rows;
    for (const auto& e : TableEvents(c.document))
      if (e[0] == 'R') rows.push_back(e);
    EXPECT_EQ(rows, Events{c.row}) << c.document;
  }
}

// A host that stops at every row break gets the same table as one that never stops, including
// the merge marks, colour and alignment that a row span carries into the rows below.
TEST(RowOutput, StopAtRowBreaksChangesNothing) {
  const std::string doc =
      "<p>before</p><table border=1 rules=basic><thead><tr><th>h1<th>h2<th>h3</thead>"
      "<tr bgcolor=silver><td rowspan=3 bgcolor=red align=right>a<td colspan=2 rowspan=2>b"
      "<tr><td>c<tr><td>d<td align=center>e<tr><td>f<td>g<td>h</table><p>after</p>";
  Events whole = TableEvents(doc);
  EXPECT_EQ(whole, TableEvents(doc, true));
  // and the stops happened at the row breaks
  int reads = 0;
  for (const auto& c : Convert(doc, true)) reads += c.routine == 0 && c.name == "VwStreamRead";
  EXPECT_GE(reads, 7);
}

// Rows of more cells than the table has columns, and spans reaching the last column: cells beyond
// the 256th get no state, and no per-column record is indexed past the end.
TEST(RowOutput, MoreThan256Cells) {
  std::string doc = "<table><tr>";
  for (int i = 0; i < 255; ++i) doc += "<td>x";
  doc += "<td rowspan=3 colspan=9>y<tr>";
  for (int i = 0; i < 300; ++i) doc += "<td>z";
  doc += "</table>";
  Events events = TableEvents(doc);
  int cells = 0, rows = 0, breaks = 0;
  for (const auto& e : events) {
    cells += e[0] == 'C';
    rows += e == "row";
    breaks += e == "|";
  }
  EXPECT_EQ(rows, 3);  // two rows and the one owed to the row span
  EXPECT_EQ(cells, 3 * 256);
  EXPECT_EQ(breaks, 256 + 300 + 256);
}

}  // namespace
