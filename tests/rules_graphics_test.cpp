// SPDX-License-Identifier: MIT
// Horizontal rules and graphic objects: the records the host receives.
#include "elements/rules_graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "html_proc.h"
#include "recorder.h"
#include "support.h"
#include "vw_entry.h"

namespace {

// The trace lines of a document's read calls that belong to rules and graphics.
std::vector<std::string> RuleCalls(const std::string& document) {
  // Calls are picked by the start of their trace line, so other calls in the document do not
  // affect the cases. Lines starting with "!! " are kept as well: no expected list holds one, so a
  // document that gives one fails its case.
  std::vector<std::string> out;
  for (const std::string& line : vstest::ReadCalls(document)) {
    if (line.rfind("SOSetParaSpacing", 0) == 0 || line.rfind("SOPutRuleBorder", 0) == 0 ||
        line.rfind("SOPutBreak(1", 0) == 0 || line.rfind("SOPutGraphicObject", 0) == 0 ||
        line.rfind("!! ", 0) == 0) {
      out.push_back(line);
    }
  }
  return out;
}

// Spells the trace line of one rule. The first argument is a record of eight words, of which the
// cases vary word 1 (placement) and word 2 (horizontal offset). The arguments are strings because
// they must match the trace's own spelling, where a negative offset appears as hexadecimal: -4680
// is 0xFFFFEDB8.
std::string Rule(const char* placement, const char* offset, const char* shade, const char* width,
                 const char* height) {
  return std::string("SOPutRuleBorder({2, ") + placement + ", " + offset + ", 0, 0, 0, 0, 0}, 0, " +
         shade + ", " + width + ", " + height + ")";
}

// One document with the complete list of calls that RuleCalls must return for it, in order.
struct RuleCase {
  const char* name;
  const char* document;
  std::vector<std::string> calls;
};

class RuleDocuments : public ::testing::TestWithParam<RuleCase> {};

// Whole lists are compared, so a missing, extra or reordered spacing, rule or break call fails the
// case.
TEST_P(RuleDocuments, Calls) {
  EXPECT_EQ(RuleCalls(GetParam().document), GetParam().calls) << GetParam().document;
}

// Lengths count 15 to a pixel: size=3 gives height 45 and width=200 gives 3000. The full width is
// 9360, so 50% is 4680. A centred rule (128) has minus half its width as offset, a right one (36)
// what is left of the full width, 9360 - 4680 = 4680, and a left one (33) zero. For width=1px,
// half of 15 is cut to 7, hence 0xFFFFFFF9. The height is also the second argument of the spacing
// call before the rule, and noshade turns 511 into 255.
const RuleCase kRuleCases[] = {
    {"DefaultIsCentredFullWidthShaded",
     "<hr>",
     {"SOSetParaSpacing(3, 1, 72, 144)", Rule("128", "0xFFFFEDB8", "511", "9360", "1"),
      "SOPutBreak(1, 0)", "SOSetParaSpacing(1, 0, 0, 0)"}},
    {"SizePercentRightSolid",
     "<hr size=3 width=50% align=right noshade>",
     {"SOSetParaSpacing(3, 45, 72, 144)", Rule("36", "4680", "255", "4680", "45"),
      "SOPutBreak(1, 0)", "SOSetParaSpacing(1, 0, 0, 0)"}},
    {"WidthInPixelsAndLeftIgnoringCase",
     "<hr width=200 align=BleedLeft>",
     {"SOSetParaSpacing(3, 1, 72, 144)", Rule("33", "0", "511", "3000", "1"), "SOPutBreak(1, 0)",
      "SOSetParaSpacing(1, 0, 0, 0)"}},
    {"OddWidthHalvesTowardZero",
     "<hr width=1px>",
     {"SOSetParaSpacing(3, 1, 72, 144)", Rule("128", "0xFFFFFFF9", "511", "15", "1"),
      "SOPutBreak(1, 0)", "SOSetParaSpacing(1, 0, 0, 0)"}},
    {"OutOfRangeValuesAreLimited",
     "<hr size=0 width=250%>",
     {"SOSetParaSpacing(3, 1, 72, 144)", Rule("128", "0xFFFFEDB8", "511", "9360", "1"),
      "SOPutBreak(1, 0)", "SOSetParaSpacing(1, 0, 0, 0)"}},
    {"ParagraphWithTextEndsFirst",
     "a<hr>",
     {"SOPutBreak(1, 0)", "SOSetParaSpacing(3, 1, 72, 144)",
      Rule("128", "0xFFFFEDB8", "511", "9360", "1"), "SOPutBreak(1, 0)",
      "SOSetParaSpacing(1, 0, 0, 0)"}},
};

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rules, RuleDocuments, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The graphic record an image tag gives, as the trace shows it.
std::string GraphicLine(const std::string& document) {
  // The first graphic decides. The text returned when there is none cannot equal an expected line,
  // as those start with the call's name.
  for (const std::string& line : vstest::ReadCalls(document))
    if (line.rfind("SOPutGraphicObject", 0) == 0) return line;
  return "(none)";
}

// Compares the whole record of an image as trace text. The height stands before the width, each at
// 15 to a pixel: width=10 height=20 gives 300, 150. With the width alone both sizes are 0 and the
// word after the border lines is 4 instead of 0.
TEST(Images, GraphicRecords) {
  struct Row {
    const char* document;
    const char* record;
  };
  // The border lines take twenty words, five for each of the four sides.
  const char* noLine = "0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0";
  const char* linkLine =
      "30, 0x00FF0000, 0, 0, 0, 30, 0x00FF0000, 0, 0, 0, 30, 0x00FF0000, 0, 0, 0, "
      "30, 0x00FF0000, 0, 0, 0";
  const Row rows[] = {
      // Strings 1 (source) and 2 (alternative text); tag definition 1.
      {"<img src=a.gif alt=pic width=10 height=20>",
       "{160, 4, 1, 0, 300, 150, 0, 0, 0, 0, 300, 150, "
       "%s, 0, 1, 0xFFFFFFFF, 2, 0, 0, 0, 0}"},
      {"<img src=a.gif width=10>",
       "{160, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
       "%s, 4, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0}"},
      // Inside a link: the link's target is string 1 and tag definition 1.
      {"<a href=x><img src=a.gif width=10 height=20></a>",
       "{160, 0, 1, 0, 300, 150, 0, 0, 0, 0, 300, 150, %l, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, "
       "0}"},
  };
  for (const Row& r : rows) {
    // Each record holds one two-character marker, %s for no lines or %l for lines in the link
    // colour, which is replaced here by the twenty words. A row without a marker would make
    // replace throw.
    std::string expected = r.record;
    std::size_t at = expected.find('%');
    expected.replace(at, 2, expected[at + 1] == 's' ? noLine : linkLine);
    EXPECT_EQ(GraphicLine(r.document), "SOPutGraphicObject(" + expected + ")") << r.document;
  }
}

// The words of the first record argument of the first call with that name, or none.
std::vector<std::uint32_t> FirstRecord(const std::string& document, const std::string& name,
                                       std::size_t* argCount = nullptr) {
  // A call of that name that has no record argument does not end the search; the next one is
  // tried.
  vshost::ConvertOptions options;
  vshost::ConvertResult result = vshost::ConvertBytes(document, options);
  for (const vshost::HostCall& call : result.calls) {
    if (call.name != name) continue;
    if (argCount) *argCount = call.args.size();
    for (const vshost::CallArg& a : call.args)
      if (a.kind == vshost::CallArg::Record) return a.words;
  }
  return {};
}

// The width argument of the first rule.
std::uint32_t RuleWidth(const std::string& document) {
  // A rule has five arguments (record, 0, shade, width, height), so index 3 is the width. The
  // value returned when no rule is found differs from the default 9360, so a missing rule cannot
  // pass for one of default width.
  vshost::ConvertResult result = vshost::ConvertBytes(document, vshost::ConvertOptions{});
  for (const vshost::HostCall& call : result.calls)
    if (call.name == "SOPutRuleBorder" && call.args.size() == 5) return call.args[3].value;
  return 0xDEAD;
}

// The expected width is read from the same conversion's cell formats instead of being fixed here,
// so the test does not depend on how the columns are measured. The long text is there to make the
// second column differ from the first.
TEST(RulesInTables, TakeTheWidthOfTheOpenCellsColumn) {
  const std::string table =
      "<table border><tr><td>a<td>bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb<hr></table>";
  // The second cell's format states the second column's width.
  vshost::ConvertResult result = vshost::ConvertBytes(table, vshost::ConvertOptions{});
  std::vector<std::uint32_t> cellWidths;
  for (const vshost::HostCall& call : result.calls)
    if (call.name == "SOPutCellFormat") cellWidths.push_back(call.args[0].words[4]);
  // Guards the index below: without a second cell format there is nothing to compare with.
  ASSERT_GE(cellWidths.size(), 2u);
  EXPECT_EQ(RuleWidth(table), cellWidths[1]);
  std::vector<std::uint32_t> rule = FirstRecord(table, "SOPutRuleBorder");
  ASSERT_EQ(rule.size(), 8u);
  // In a cell the placement is 0x101 and the offset 0, where a centred rule outside tables has 128
  // and minus half its width.
  EXPECT_EQ(rule[1], 0x101u);
  EXPECT_EQ(rule[2], 0u);
}

// The first document has its rule before any row, the second between two rows, after the end tag
// has closed the last cell.
TEST(RulesInTables, WithNoCellOpenTakeTheDefaultWidth) {
  for (const char* document : {"<table><hr><tr><td>a</table>",
                               "<table><tr><td>a<td>b</td></tr><hr><tr><td>c<td>d</table>"}) {
    EXPECT_EQ(RuleWidth(document), 9360u) << document;
  }
}

// ---- records built directly ----

class Records : public ::testing::Test {
 protected:
  // An empty document opened through the filter's own stream open and section start; the
  // handlers are then called directly.
  void SetUp() override {
    proc_ = VwAllocProc();
    ASSERT_NE(proc_, nullptr);
    file_ = vshost::OpenMemoryBlock("", 0);
    ASSERT_NE(file_, nullptr);
    // The host routines and user values are set before the stream is opened, so that calls made
    // during the open and the section start already have somewhere to go. Those calls are then
    // cleared, which leaves each test with the calls of the handlers it runs itself.
    VwLocalUp(file_, &stream_, proc_);
    for (const auto& r : vshost::Recorder::Routines()) VwSetSoRtn(r.id, r.routine, proc_);
    VwSetUser(recorder_.User1(), recorder_.User2(), proc_);
    VwStreamOpen(stream_, 1101, 0, nullptr, proc_);
    VwStreamSection(stream_, proc_);
    recorder_.Calls().clear();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the stream, then the filter's data, and last the
    // memory block, closed through the pointer kept since it was opened.
    VwStreamClose(stream_, proc_);
    BlockFile* file = nullptr;
    VwLocalDown(stream_, &file, proc_);
    VwFreeProc(proc_);
    vshost::CloseBlock(file_);
  }

  // The record words of the last call with that name.
  std::vector<std::uint32_t> Last(const std::string& name, std::size_t arg = 0) {
    // Searches from the end, so a test can call a handler repeatedly without clearing the
    // recorder. An argument that is a plain number comes back as a list of one word and can be
    // compared like a record.
    for (auto it = recorder_.Calls().rbegin(); it != recorder_.Calls().rend(); ++it)
      if (it->name == name && arg < it->args.size()) {
        if (it->args[arg].kind == vshost::CallArg::Record) return it->args[arg].words;
        return {it->args[arg].value};
      }
    return {};
  }

  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& c : recorder_.Calls()) out.push_back(vshost::FormatTraceLine(c));
    return out;
  }

  vshost::Recorder recorder_{false};
  HtmlProc* proc_ = nullptr;
  BlockFile* file_ = nullptr;
  CharStream* stream_ = nullptr;
};

// Builds the expected record of 40 words, whose first word is its size in bytes, 40 * 4 = 160. The
// height comes before the width here, while IncludeGraphic takes the width first. side must hold
// five words.
std::vector<std::uint32_t> Graphic(std::uint32_t height, std::uint32_t width, bool altGiven,
                                   std::uint32_t tagDef, std::uint32_t alt,
                                   std::vector<std::uint32_t> side) {
  std::vector<std::uint32_t> g(40, 0);
  g[0] = 160;
  g[1] = altGiven ? 4 : 0;
  g[2] = 1;
  g[4] = g[10] = height;
  g[5] = g[11] = width;
  // The same five words are repeated for the four sides, which start at words 12, 17, 22 and 27
  // and end at word 31.
  for (int s = 0; s < 4; ++s)
    for (int w = 0; w < 5; ++w) g[12 + 5 * s + w] = side[static_cast<std::size_t>(w)];
  // Word 32 is 4 when either dimension is missing, as the graphic then has no size of its own.
  g[32] = (width != 0 && height != 0) ? 0 : 4;
  g[33] = tagDef;
  g[34] = 0xFFFFFFFF;
  g[35] = alt;
  return g;
}

// String 7 is the source and 9 the alternative text. The source reaches the host through attribute
// 193 of the tag definition, and the graphic record refers to that definition by its number, 1.
TEST_F(Records, GraphicWithSizeAndAlternativeText) {
  IncludeGraphic(7, 9, 30, 150, 300, proc_);
  // The source is declared like a link target, in a tag definition of its own.
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SOBeginTagDef() -> 1");
  EXPECT_EQ(lines[1], "SOSetAttribute(193, 128, 7, 0)");
  EXPECT_EQ(lines[2], "SOSetAttribute(194, 0, 0, 0)");
  EXPECT_EQ(lines[3].rfind("SOPutGraphicObject(", 0), 0u);
  EXPECT_EQ(Last("SOPutGraphicObject"), Graphic(300, 150, true, 1, 9, {0, 0, 1, 0, 0}));
  EXPECT_EQ(proc_->save.lastChar, 1);
}

// One dimension alone is dropped, not passed on: width 150 with height 0, and the reverse, both
// give 0 for the two sizes. The second graphic gets tag definition 2, since the numbering goes on
// within a test.
TEST_F(Records, GraphicSizeNeedsBothDimensions) {
  IncludeGraphic(7, NO_REF, 30, 150, 0, proc_);
  EXPECT_EQ(Last("SOPutGraphicObject"), Graphic(0, 0, false, 1, NO_REF, {0, 0, 1, 0, 0}));
  IncludeGraphic(NO_REF, NO_REF, 30, 0, 300, proc_);
  EXPECT_EQ(Last("SOPutGraphicObject"), Graphic(0, 0, false, 2, NO_REF, {0, 0, 1, 0, 0}));
  EXPECT_EQ(Last("SOSetAttribute")[0], 194u);
}

// The border width of 30 shows in the record because run flag 0x40 is set; the tests above pass
// the same 30 without setting it and expect no lines.
TEST_F(Records, LinkedGraphicWithBorderHasLinesInTheLinkColour) {
  proc_->save.runFlags = 0x40;
  IncludeGraphic(7, NO_REF, 30, 150, 300, proc_);
  EXPECT_EQ(Last("SOPutGraphicObject"),
            Graphic(300, 150, false, 1, NO_REF, {30, 0x00FF0000, 0, 0, 0}));
  IncludeGraphic(7, NO_REF, 0, 150, 300, proc_);  // a bullet picture: no border
  EXPECT_EQ(Last("SOPutGraphicObject"), Graphic(300, 150, false, 2, NO_REF, {0, 0, 1, 0, 0}));
}

// With flags 0x4000 and 0x8000 both set and a table record present, cell count n selects
// colWidth[n - 1]: 2 gives 2500 and 256 gives 777. A count of 0 or above 256, a missing flag or a
// missing table gives the default 9360.
TEST_F(Records, RuleInsideATableCell) {
  TableRec table{};
  table.colWidth[0] = 1000;
  table.colWidth[1] = 2500;
  table.colWidth[255] = 777;
  struct Row {
    u32 runFlags;
    u16 cellCount;
    bool withTable;
    u32 width;
    u16 columns = 256;
  };
  const Row rows[] = {
      {0x4000 | 0x8000, 2, true, 2500},    // the second cell
      {0x4000 | 0x8000, 256, true, 777},   // the last column there is
      {0x4000 | 0x8000, 0, true, 9360},    // right after the table start
      {0x4000, 1, true, 9360},             // after a row end: no cell open
      {0x4000 | 0x8000, 300, true, 9360},  // more cells than columns
      {0x4000 | 0x8000, 1, false, 9360},   // no table record
      // A cell beyond the columns the measurement found: the width there is no column's (the
      // record keeps the widths of its own columns only).
      {0x4000 | 0x8000, 2, true, 0, 1},
  };
  // Flags, count and table are set directly for each row, so the handler runs without any table
  // markup having been read.
  for (const Row& r : rows) {
    table.cols = r.columns;
    proc_->save.runFlags = r.runFlags;
    proc_->save.CellCount = r.cellCount;
    proc_->CurTable = r.withTable ? &table : nullptr;
    ProcessBeginHR(nullptr, proc_);
    EXPECT_EQ(Last("SOPutRuleBorder", 3), std::vector<std::uint32_t>{r.width})
        << "cells " << r.cellCount << " flags " << r.runFlags;
    // The placement and offset are those of a rule in a table for all rows, even where the width
    // falls back to 9360; each row has 0x4000 set.
    EXPECT_EQ(Last("SOPutRuleBorder"), (std::vector<std::uint32_t>{2, 0x101, 0, 0, 0, 0, 0, 0}));
  }
  // The table is a local variable, so the pointer to it must be gone before TearDown hands proc_
  // to the filter again.
  proc_->CurTable = nullptr;
}

}  // namespace
