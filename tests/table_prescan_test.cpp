// SPDX-License-Identifier: MIT
// The table pre-scan: the table-level attributes in the record, and finding the record of a table
// met again (a resume) by its start position.
#include "tables/table_prescan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/decoder.h"
#include "style_fixture.h"

namespace {

class Prescan : public stylefix::StyleFixture {
 protected:
  // Reads tokens up to the next table begin tag and pre-scans that table as the table begin tag
  // does (table mode on, input moved back to the table's start afterwards).
  TableRec* NextTable() {
    for (int i = 0; i < 100000; ++i) {
      Token t = ReadToken();
      if (proc_->readState & RS_END_OF_DATA) return nullptr;
      if (t.TagId == TAG_TABLE && (t.TokenKind & TOKEN_BEGINTAG)) break;
    }
    proc_->save.runFlags |= 0x4000;
    proc_->save.CurTableIndex = 0xFFFF;
    EXPECT_EQ(PreprocessTable(proc_), 0);
    proc_->readState &= static_cast<u16>(~RS_END_OF_DATA);
    return proc_->CurTable;
  }

  void Reopen(const std::string& document) { Open(document); }

  TableRec Scan(const std::string& document) {
    Reopen(document);
    TableRec* t = NextTable();
    EXPECT_NE(t, nullptr);
    return t != nullptr ? *t : TableRec{};
  }
};

TEST_F(Prescan, TableAttributes) {
  struct Case {
    std::string tag;
    u32 width, border, cellSpacing, cellPadding;
    u16 flags;
    u16 percentWidth;
  } cases[] = {
      // frame on four sides, aligned left like the paragraph, no rules
      {"<table>", 9360, 0, 0, 40, 0x010F, 0},
      {"<table border>", 9360, 15, 15, 40, 0x018F, 0},
      // an unknown frame value means all four sides
      {"<table border=2 rules=rows frame=hsides>", 9360, 30, 30, 40, 0x012F, 0},
      {"<table border=1 rules=cols frame=none>", 9360, 15, 15, 40, 0x0140, 0},
      {"<table border=3 rules=none frame=topbot>", 9360, 45, 45, 40, 0x0103, 0},
      {"<table rules=basic frame=sides>", 9360, 0, 0, 40, 0x011C, 0},
      {"<table border=x>", 9360, 0, 0, 40, 0x010F, 0},
      {"<table frame=bleedright>", 9360, 0, 0, 40, 0x0108, 0},
      {"<table width=50%>", 4680, 0, 0, 40, 0x010F, 1},
      {"<table width=5%>", 1872, 0, 0, 40, 0x010F, 1},
      {"<table width=150%>", 9360, 0, 0, 40, 0x010F, 1},
      // 75 twips, which the measurement raises to 360 for the one column
      {"<table width=1>", 360, 0, 0, 40, 0x010F, 0},
      {"<table width=5000>", 36000, 0, 0, 40, 0x010F, 0},
      {"<table width=wide>", 360, 0, 0, 40, 0x010F, 0},
      {"<table cellspacing=4 cellpadding=0>", 9360, 0, 60, 0, 0x010F, 0},
      {"<table border=1 cellpadding=2px>", 9360, 15, 15, 30, 0x018F, 0},
      {"<table align=center>", 9360, 0, 0, 40, 0x040F, 0},
      {"<table align=right>", 9360, 0, 0, 40, 0x020F, 0},
      {"<table align=justify>", 9360, 0, 0, 40, 0x010F, 0},
  };
  for (const Case& c : cases) {
    TableRec t = Scan(c.tag + "<tr><td>a</td></tr></table>");
    EXPECT_EQ(t.width, c.width) << c.tag;
    EXPECT_EQ(t.border, c.border) << c.tag;
    EXPECT_EQ(t.cellSpacing, c.cellSpacing) << c.tag;
    EXPECT_EQ(t.cellPadding, c.cellPadding) << c.tag;
    EXPECT_EQ(t.flags, c.flags) << c.tag;
    EXPECT_EQ(proc_->save.tablePercentWidth, c.percentWidth) << c.tag;
    EXPECT_EQ(t.startPos, c.tag.size()) << c.tag;
  }
}

TEST_F(Prescan, RulesBasicKeepsTheFirstTopBorder) {
  Scan("<table rules=basic><tr><td>a</table>");
  EXPECT_TRUE(proc_->save.textFlags & 0x0008);
}

TEST_F(Prescan, ColsAttribute) {
  struct Case {
    const char* tag;
    u16 cols;
  } cases[] = {{"<table cols=3>", 3},
               {"<table cols=300>", 256},
               {"<table cols=50%>", 256},
               {"<table cols=0>", 1}};
  for (const Case& c : cases) {
    TableRec t = Scan(std::string(c.tag) + "<tr><td>a</table>");
    EXPECT_EQ(t.cols, c.cols) << c.tag;
    EXPECT_EQ(t.colsGiven, 1) << c.tag;
  }
}

// Without its own alignment (or with "just") the table follows the current paragraph alignment;
// its own centring wins over a right-aligned paragraph.
TEST_F(Prescan, AlignmentFromTheCurrentStyle) {
  struct Case {
    const char* tag;
    u16 bit;
  } cases[] = {{"<table>", 0x0200},
               {"<table align=just>", 0x0200},
               {"<table align=center>", 0x0400},
               {"<table align=left>", 0x0100}};
  for (const Case& c : cases) {
    Reopen(std::string("<div align=right>") + c.tag + "<tr><td>a</table>");
    Token div = ReadToken();
    div.StyleIndex = 6;  // alignment from the align attribute
    SelectStyle(&div, proc_);
    TagStackPush(&div, proc_);
    TableRec* t = NextTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags & 0x0700, c.bit) << c.tag;
  }
}

// A table met again at the same position (a resume) finds its record: nothing is read or scanned
// again and the nesting depth stays.
TEST_F(Prescan, SecondStartFindsTheRecord) {
  Reopen("<p>x</p><table border=1><tr><td>Hello</td></tr></table>");
  TableRec* first = NextTable();
  ASSERT_NE(first, nullptr);
  u16 index = proc_->save.CurTableIndex;
  first->rows = 77;  // would be recounted by a second scan
  u32 start = first->startPos;

  HTMLSetFilePos(0, proc_);
  proc_->save.TableDepth = 5;
  TableRec* again = NextTable();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(proc_->save.CurTableIndex, index);
  EXPECT_EQ(again->startPos, start);
  EXPECT_EQ(again->rows, 77);
  EXPECT_EQ(proc_->TableArray.count, 1);
}

// However many tables there are, one record is kept; a table met again (as after a resume from
// before it) gets the record its first scan made, made again.
TEST_F(Prescan, ManyTablesKeepOneRecord) {
  std::string doc;
  for (int i = 0; i < 300; ++i)
    doc += "<table width=" + std::to_string(100 + i) + "><tr><td>" + std::string(i % 7, 'w') +
           "<td>x</table>";
  Reopen(doc);
  std::vector<TableRec> first;
  for (int i = 0; i < 300; ++i) {
    TableRec* t = NextTable();
    ASSERT_NE(t, nullptr) << i;
    ASSERT_EQ(proc_->save.CurTableIndex, 0);
    first.push_back(*t);
  }
  EXPECT_EQ(proc_->TableArray.count, 1);
  HTMLSetFilePos(0, proc_);
  for (int i = 0; i < 300; ++i) {
    const u16 depth = proc_->save.TableDepth;
    TableRec* t = NextTable();
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(proc_->save.TableDepth, depth) << i;  // as when the record is found
    EXPECT_EQ(std::memcmp(t, &first[i], sizeof *t), 0) << i;
    HTMLSetFilePos(t->startPos, proc_);
  }
  EXPECT_EQ(proc_->TableArray.count, 1);
}

}  // namespace
