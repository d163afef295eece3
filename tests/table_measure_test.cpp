// SPDX-License-Identifier: MIT
// Row and cell measurement: the character widths and the column widths that the pre-scan of a
// table leaves in its record, read through the real tokenizer from a document that starts with
// the table's begin tag.
#include "tables/table_measure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "style_fixture.h"
#include "tables/table_prescan.h"

namespace {

TEST(CharWidth, FollowsTheWidthTableAndTheFontSize) {
  struct Case {
    u16 ch;
    u8 fontSize;
    u32 width;
  } cases[] = {
      {'H', 24, 555},  // the table's value at 12 points
      {'A', 24, 576},    {' ', 24, 310},
      {'~', 24, 438},    {0x7F, 24, 0},    // the entry after the table
      {0, 24, 0},        {0xA0, 24, 127},  // a no-break space is 127 whatever the size
      {0xA0, 48, 127},   {0xE9, 24, 700},  // any other character: 700 at 12 points
      {0x3042, 20, 583},                   // 700 x 10 x 460 / 5520
      {'H', 48, 1110},   {'H', 25, 555},   // half-points are halved before scaling
  };
  for (const Case& c : cases) {
    StyleRec style = HtmlInit.styles[0];
    style.FontSize = c.fontSize;
    EXPECT_EQ(HTMLGetCharWidth(c.ch, &style), c.width)
        << std::hex << c.ch << " at " << std::dec << int(c.fontSize);
  }
}

class Measure : public stylefix::StyleFixture {
 protected:
  // Opens the document, reads its first token (the table's begin tag) and pre-scans the table as
  // the table begin tag does; returns a copy of the record.
  TableRec Scan(const std::string& document, u16 charSet = 0x9000) {
    Open(document);
    proc_->documentCharSet = charSet;
    proc_->save.currentCharSet = charSet;
    Token t = ReadToken();
    EXPECT_EQ(t.TagId, TAG_TABLE);
    proc_->save.runFlags |= 0x4000;
    EXPECT_EQ(PreprocessTable(proc_), 0);
    EXPECT_NE(proc_->CurTable, nullptr);
    return proc_->CurTable != nullptr ? *proc_->CurTable : TableRec{};
  }

  static std::vector<u32> Widths(const TableRec& t) {
    return std::vector<u32>(t.colWidth, t.colWidth + t.cols);
  }
};

// Text is measured with 72 % of the character widths; width units become twips x 460 / 1000.
TEST_F(Measure, TextOfCells) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<u32> widths;
  } cases[] = {
      // H e l l o: 399 + 250 + 164 + 164 + 279 = 1256 units
      {"hello", "<table><tr><td>Hello</td></tr></table>", {577}},
      // a, one space, b: 260 + 223 + 276; a run of white space counts once
      {"spaces collapse", "<table><tr><td>a  \t b</td></tr></table>", {349}},
      // a character written as a reference measures as the character: 127 x 72 % for a no-break
      // space, 504 units for an e acute, as one written out in code page 1252
      {"nbsp", "<table><tr><td>&nbsp;</td></tr></table>", {41}},
      {"eacute", "<table><tr><td>&eacute;</td></tr></table>", {231}},
      {"e acute written out", "<table><tr><td>\xE9</td></tr></table>", {231}},
      // 455 + 5 x 509 = 3000 units shared by three columns
      {"colspan 3", "<table><tr><td colspan=3>mMMMMM</td></tr></table>", {460, 460, 460}},
      // the next row's cell skips the column held by the row span: cccc joins b
      {"rowspan",
       "<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>cccc</td></tr></table>",
       {119, 460}},
      // a tr end tag inside an open cell does not end the row
      {"tr end in cell", "<table><tr><td>a</tr><td>b</td></tr></table>", {119, 126}},
      // 750 twips = 1630 units, plus the cell padding raised to 460
      {"image", "<table><tr><td><img width=50></td></tr></table>", {961}},
      {"image percent", "<table><tr><td><img width=50%></td></tr></table>", {211}},
      // text after br starts a new line; the widest line counts
      {"line break", "<table><tr><td>ab<br>Hello</td></tr></table>", {577}},
      // a blockquote raises the indent by 2760 units and adds the indent to the line: 2760 + 1256
      // units; inside another, 2760 + 5520 + 1256
      {"blockquote", "<table><tr><td><blockquote>Hello</blockquote></td></tr></table>", {1847}},
      {"blockquote nested",
       "<table><tr><td><blockquote><blockquote>Hello</blockquote></blockquote></td></tr></table>",
       {4386}},
      // a nested table's text counts for the enclosing cell, each of its cells ending with the
      // width of a space: 1256 + 310 units
      {"nested", "<table><tr><td><table><tr><td>Hello</td></tr></table></td></tr></table>", {720}},
      // without its end tags the table is measured to the end of the input
      {"unclosed", "<table><tr><td>Hello<td>a", {577, 119}},
      {"empty", "<table></table>", {0}},
  };
  for (const Case& c : cases) {
    TableRec t = Scan(c.document);
    EXPECT_EQ(Widths(t), c.widths) << c.name;
    EXPECT_EQ(t.width, 9360u) << c.name;
  }
}

TEST_F(Measure, RowsAndColumnsAreCounted) {
  TableRec t = Scan("<table><tr><td>a<td>b<tr><td>c</table>");
  EXPECT_EQ(t.cols, 2);
  EXPECT_EQ(t.rows, 2);
  t = Scan("<table cols=4><tr><td>a</table>");
  EXPECT_EQ(t.cols, 4);
  EXPECT_EQ(t.rows, 1);
}

// A wide character of the scripts written without spaces stands alone: a line may break before
// and after it, whatever set the document is written in; other text breaks at blanks only, in a
// multi-byte set too.
TEST_F(Measure, WideCharactersStandAloneInEverySet) {
  const std::string doc =
      "<table width=5><tr><td>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E</td></tr></table>";
  TableRec utf8 = Scan(doc, 0x3026);  // three characters of 504 units: 231 twips at the least
  EXPECT_EQ(Widths(utf8), std::vector<u32>{359});
  EXPECT_EQ(utf8.width, 360u);
  // The same three characters in EUC-JP.
  TableRec euc = Scan("<table width=5><tr><td>\xC6\xFC\xCB\xDC\xB8\xEC</td></tr></table>", 0x2004);
  EXPECT_EQ(Widths(euc), Widths(utf8));
  // The same bytes in code page 1252: a run of nine characters, but for the dash that 0x97
  // stands for, which stands alone as in the East Asian sets.
  TableRec single = Scan(doc, 0x9000);
  EXPECT_EQ(Widths(single), std::vector<u32>{1622});
  EXPECT_EQ(single.width, 1622u);
  // A run of nine characters in ISO 8859-1.
  TableRec latin1 = Scan(doc, 0x800C);
  EXPECT_EQ(Widths(latin1), std::vector<u32>{2086});
  // Latin text measures alike in a single-byte set, in UTF-8 and in a double-byte set.
  const std::string latin =
      "<table><tr><td>Note<td>words words words words words words words words words words "
      "words words words words words words words words words words words words words</table>";
  const std::vector<u32> widths = Widths(Scan(latin, 0x9000));
  EXPECT_EQ(Widths(Scan(latin, 0x3026)), widths);
  EXPECT_EQ(Widths(Scan(latin, 0x2005)), widths);
}

TEST_F(Measure, RequestedWidths) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<u32> widths;
    u32 width;
  } cases[] = {
      {"col elements",
       "<table width=400><col width=100><col width=300><tr><td>a<td>b</table>",
       {1500, 4500},
       6000},
      // col elements without widths leave the measured widths
      {"col elements without widths",
       "<table><col><col span=1><tr><td>a<td>bbbbbbbbbb</table>",
       {119, 1269},
       9360},
      {"col elements and an undescribed column",
       "<table><col width=200><tr><td>a<td>b</table>",
       {6240, 3120},
       9360},
      // two halves leave a share of 0 for the third column
      {"percent cells",
       "<table><tr><td width=50%>a<td width=50%>b<td>c</table>",
       {2152, 2152, 0},
       9360},
      // requests above 100 % leave nothing either (no wrapped share)
      {"percent above 100",
       "<table><tr><td width=60%>a<td width=60%>b<td>c</table>",
       {2583, 2583, 0},
       9360},
      {"fractional percent", "<table><tr><td width=25.5%>a<td>b</table>", {1076, 3229}, 9360},
      // pixel requests alone are not used
      {"pixel cell", "<table><tr><td width=300>a<td>b</table>", {119, 126}, 9360},
      // requested widths whose sum needs more than 32 bits
      {"huge col widths",
       "<table><col width=2147483600><col width=2147483600><col "
       "width=96><tr><td>a<td>b<td>c</table>",
       {4679, 4679, 0},
       9360},
  };
  for (const Case& c : cases) {
    TableRec t = Scan(c.document);
    EXPECT_EQ(Widths(t), c.widths) << c.name;
    EXPECT_EQ(t.width, c.width) << c.name;
  }
}

TEST_F(Measure, AvailableWidth) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<u32> widths;
    u32 width;
  } cases[] = {
      // minimum widths beyond the available width: the table grows
      {"grows", "<table width=10><tr><td>Hello<td>Hello</table>", {577, 577}, 1154},
      {"grows with gaps",
       "<table width=10 cellspacing=2><tr><td>Hello<td>Hello</table>",
       {577, 577},
       1244},
      // gaps wider than the table still leave 360 twips per column
      {"gaps beyond width", "<table cellspacing=400><tr><td>a<td>b</table>", {119, 126}, 18720},
      // between the minimum and the maximum: the slack is shared by the difference
      {"squeezed", "<table width=80><tr><td>aaaa aaaa aaaa<td>b</table>", {1072, 126}, 1200},
      // a percentage width spreads narrow content over the whole width
      {"percent width", "<table width=100%><tr><td>a<td>b</table>", {4546, 4813}, 9360},
      {"percent width, empty", "<table width=50%><tr><td></td></tr></table>", {4680}, 4680},
      // 15000000 twips of image: the conversion to twips needs more than 32 bits
      {"wide image", "<table><tr><td><img width=1000000></td></tr></table>", {15000211}, 15000211},
  };
  for (const Case& c : cases) {
    TableRec t = Scan(c.document);
    EXPECT_EQ(Widths(t), c.widths) << c.name;
    EXPECT_EQ(t.width, c.width) << c.name;
  }
}

TEST_F(Measure, Captions) {
  struct Case {
    const char* name;
    std::string document;
    u32 captionPos;
    u16 bits;
  } cases[] = {
      {"top", "<table><caption>T</caption><tr><td>a</table>", 16, 0x0800},
      {"bottom", "<table><caption align=bottom>T</caption><tr><td>a</table>", 29, 0x1000},
      {"left", "<table><caption align=LEFT>T</caption><tr><td>a</table>", 27, 0x2000},
      {"right", "<table><caption align=right>T</caption><tr><td>a</table>", 28, 0x4000},
      {"none", "<table><tr><td>a</table>", 0, 0},
      // a nested table's caption does not displace the table's own
      {"nested after own",
       "<table><caption>T</caption><tr><td><table><caption "
       "align=bottom>U</caption></table></table>",
       16, 0x0800},
      {"nested only", "<table><tr><td><table><caption align=bottom>U</caption></table></table>", 44,
       0x1000},
  };
  for (const Case& c : cases) {
    TableRec t = Scan(c.document);
    EXPECT_EQ(t.captionPos, c.captionPos) << c.name;
    EXPECT_EQ(t.flags & 0x7800, c.bits) << c.name;
  }
}

// A row of more cells than there are columns keeps 256 columns, and spans stop at the last one.
TEST_F(Measure, MoreThan256Cells) {
  std::string doc = "<table><tr>";
  for (int i = 0; i < 300; ++i) doc += "<td>x";
  doc += "<tr>";
  for (int i = 0; i < 250; ++i) doc += "<td>";
  doc += "<td colspan=20 rowspan=3>HelloHelloHello<td>y</table>";
  TableRec t = Scan(doc);
  EXPECT_EQ(t.cols, 256);
  EXPECT_EQ(t.rows, 2);
  EXPECT_EQ(t.colWidth[0], 132u);  // x: 289 units
  EXPECT_EQ(t.colWidth[249], 132u);
  // 3768 units shared by the six columns left to the span: 628 each
  EXPECT_EQ(t.colWidth[250], 288u);
  EXPECT_EQ(t.colWidth[255], 288u);
}

}  // namespace
