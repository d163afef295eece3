// SPDX-License-Identifier: MIT
// Table records are bounded: one is kept however many tables a document has, and a record that is
// needed again (a resume from a checkpoint taken before or inside an earlier table) is made again
// with the same result, so the host sees exactly the calls it saw the first time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "html_proc.h"
#include "vw_entry.h"

namespace {

// A host that writes every call it cares about as a line, and answers 1 to the breaks it is told
// to stop at.
struct Host {
  std::string calls;
  bool stopAtRows = false;
  bool stopAtParagraphs = false;
};
Host* g_host = nullptr;

VS_U16 PutChar(VS_U16 ch, VS_U32, VS_U32) {
  g_host->calls += static_cast<char>(ch);
  return 0;
}
VS_U16 PutBreak(VS_U16 type, VS_U32, VS_U32, VS_U32) {
  g_host->calls += "\n[break ";
  g_host->calls += std::to_string(type);
  g_host->calls += "]\n";
  if (type == SO_BREAK_ROW && g_host->stopAtRows) return 1;
  if (type == SO_BREAK_PARAGRAPH && g_host->stopAtParagraphs) return 1;
  return 0;
}
VS_U16 Words(const char* what, const void* record, std::size_t words) {
  const auto* w = static_cast<const VS_U32*>(record);
  g_host->calls += "[";
  g_host->calls += what;
  for (std::size_t i = 0; i < words; ++i) {
    g_host->calls += ' ';
    g_host->calls += std::to_string(w[i]);
  }
  g_host->calls += "]\n";
  return 0;
}
VS_U16 PutRowFormat(const void* row, VS_U32, VS_U32) { return Words("row", row, 7); }
VS_U16 PutCellFormat(const void* cell, VS_U32, VS_U32) { return Words("cell", cell, 32); }
VS_U16 BeginTable(VS_U32, VS_U32) {
  g_host->calls += "[table]\n";
  return 0;
}
VS_U16 EndTable(VS_U32, VS_U32) {
  g_host->calls += "[end table]\n";
  return 0;
}
VS_U16 SetCharSet(VS_U32 code, VS_U32, VS_U32) {
  g_host->calls += "[charset ";
  g_host->calls += std::to_string(code);
  g_host->calls += "]\n";
  return 0;
}

class TableRecords : public ::testing::Test {
 protected:
  void Open(const std::string& document) {
    g_host = &host_;
    file_ = vshost::OpenMemoryBlock(document.data(), document.size());
    proc_ = VwAllocProc();
    ASSERT_NE(proc_, nullptr);
    VwLocalUp(file_, &stream_, proc_);
    ASSERT_NE(stream_, nullptr);
    VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&PutChar), proc_);
    VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&PutBreak), proc_);
    VwSetSoRtn(SO_PUTROWFORMAT, reinterpret_cast<SORoutine>(&PutRowFormat), proc_);
    VwSetSoRtn(SO_PUTCELLFORMAT, reinterpret_cast<SORoutine>(&PutCellFormat), proc_);
    VwSetSoRtn(SO_BEGINTABLE, reinterpret_cast<SORoutine>(&BeginTable), proc_);
    VwSetSoRtn(SO_ENDTABLE, reinterpret_cast<SORoutine>(&EndTable), proc_);
    VwSetSoRtn(SO_SETCHARSET, reinterpret_cast<SORoutine>(&SetCharSet), proc_);
    VwSetUser(0, 0, proc_);
    VwFilterInfo info;
    std::memset(&info, 0, sizeof info);
    VwStreamOpen(stream_, FI_HTML, 0, &info, proc_);
    VwStreamSection(stream_, proc_);
  }
  void TearDown() override {
    if (proc_ != nullptr) {
      VwStreamClose(stream_, proc_);
      BlockFile* back = nullptr;
      VwLocalDown(stream_, &back, proc_);
      VwFreeProc(proc_);
    }
    if (file_ != nullptr) vshost::CloseBlock(file_);
    g_host = nullptr;
  }

  bool Ended() const { return host_.calls.find("[break 2]") != std::string::npos; }
  // Reads until the document has ended.
  void ReadToEnd() {
    for (int i = 0; i < 1000000 && !Ended(); ++i) VwStreamRead(stream_, proc_);
  }
  std::vector<unsigned char> Checkpoint() {
    VwStreamTell(stream_, proc_);
    std::vector<unsigned char> area(VW_SAVE_SIZE);
    VwGetData(area.data(), proc_);
    return area;
  }
  void Restore(const std::vector<unsigned char>& area) {
    VwSetData(area.data(), proc_);
    ASSERT_EQ(VwStreamSeek(stream_, proc_), 0);
  }
  // Reads, with the host's stops as they are set, up to the first break of this type.
  void ReadToFirst(const std::string& breakCall) {
    for (int i = 0; i < 100 && host_.calls.find(breakCall) == std::string::npos; ++i)
      VwStreamRead(stream_, proc_);
  }
  // The calls from a checkpoint to the end of the document, without stops.
  std::string CallsFrom(const std::vector<unsigned char>& area) {
    host_.stopAtRows = false;
    host_.stopAtParagraphs = false;
    host_.calls.clear();
    Restore(area);
    ReadToEnd();
    return host_.calls;
  }

  Host host_;
  BlockFile* file_ = nullptr;
  HtmlProc* proc_ = nullptr;
  CharStream* stream_ = nullptr;
};

// outside: text outside the cells of each table (sent in front of it).
std::string Tables(int count, const std::string& outside = "") {
  std::string doc = "<html><body><p>before</p>";
  for (int i = 0; i < count; ++i) {
    doc += "<table border=";
    doc += std::to_string(i % 3);
    doc += ">" + outside + "<tr><td>a";
    doc += std::to_string(i);
    doc += "<td>";
    doc.append(static_cast<std::size_t>(i % 11), 'w');
    doc += "<tr><td colspan=2>b";
    doc += std::to_string(i);
    doc += "</table>";
  }
  return doc + "<p>after</p></body></html>";
}

// A resume into the first table after every later table has been converted (its record has made
// way for theirs) gives the calls that followed the checkpoint the first time.
TEST_F(TableRecords, ResumeIntoAnEarlierTable) {
  Open(Tables(40));
  host_.stopAtRows = true;
  ReadToFirst("[break 19]");
  ASSERT_NE(proc_->save.CurTableIndex, 0xFFFF) << "the first row break is inside the first table";
  const std::vector<unsigned char> inside = Checkpoint();
  const std::string first = CallsFrom(inside);
  EXPECT_EQ(proc_->TableArray.count, 1);
  EXPECT_EQ(CallsFrom(inside), first);
}

// A resume into a wide table whose row span covers a column far to the right, taken again after
// narrow tables have been converted (their starts clear only the columns they use): the spanned
// column gets the marks of its span from the checkpoint, as the first time.
TEST_F(TableRecords, ResumeIntoAWideTableAfterNarrowOnes) {
  std::string doc = "<html><body><table border=1><tr>";
  for (int c = 0; c < 40; ++c) doc += c == 34 ? "<td rowspan=4 bgcolor=red>s" : "<td>c";
  doc += "<tr><td>x<tr><td>y</table>";
  for (int i = 0; i < 20; ++i) doc += "<table border=1><tr><td>n<td>m</table>";
  Open(doc + "<p>after</p></body></html>");
  host_.stopAtRows = true;
  ReadToFirst("[break 19]");
  ASSERT_NE(proc_->save.CurTableIndex, 0xFFFF) << "the first row break is inside the wide table";
  ASSERT_NE(proc_->save.CellRowSpan[34], 0) << "the span reaches into the next row";
  const std::vector<unsigned char> inside = Checkpoint();
  const std::string first = CallsFrom(inside);
  EXPECT_EQ(CallsFrom(inside), first);
}

// A resume from before the tables meets every table again; each gets the record it had, and
// the text outside its cells is sent in front of it again (from the kept record of the only
// table, and from a record made again).
class TableRecordsBefore : public TableRecords, public ::testing::WithParamInterface<std::string> {};

TEST_P(TableRecordsBefore, ResumeBeforeTheTables) {
  Open(GetParam());
  host_.stopAtParagraphs = true;
  ReadToFirst("[break 1]");
  ASSERT_EQ(proc_->save.CurTableIndex, 0xFFFF);
  const std::vector<unsigned char> before = Checkpoint();
  const std::string first = CallsFrom(before);
  EXPECT_EQ(CallsFrom(before), first);
  EXPECT_EQ(proc_->TableArray.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Documents, TableRecordsBefore,
                         ::testing::Values(Tables(40), Tables(40, "outside "), Tables(1, "outside ")));

// A document of 100 000 outermost tables converts completely: beyond 65 535 tables nothing is
// lost, with a stopping host as with one that never stops.
TEST(TableRecordsMany, HundredThousandTablesConvertCompletely) {
  std::string doc = "<html><body>";
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    doc += "<table><tr><td>" + std::to_string(i) + "</table>\n";
    expected += std::to_string(i);
  }
  doc += "<p>end</p></body></html>";
  expected += "end";
  for (bool stop : {false, true}) {
    struct Chars : vshost::CallConsumer {
      std::string text;
      std::size_t tables = 0;
      void Take(const vshost::HostCall& call) override {
        if (call.routine == SO_PUTCHAR) text += static_cast<char>(call.args[0].value);
        if (call.routine == SO_ENDTABLE) ++tables;
      }
    } chars;
    BlockFile* file = vshost::OpenMemoryBlock(doc.data(), doc.size());
    vshost::ConvertOptions options;
    options.stopAtBreaks = stop;
    vshost::ConvertStatus status = vshost::Convert(file, options, chars);
    vshost::CloseBlock(file);
    EXPECT_TRUE(status.ok) << status.error;
    EXPECT_EQ(chars.tables, 100000u) << (stop ? "stopping" : "whole");
    EXPECT_TRUE(chars.text == expected)
        << (stop ? "stopping" : "whole") << ": " << chars.text.size() << " characters of "
        << expected.size();
  }
}

}  // namespace
