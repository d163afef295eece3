// SPDX-License-Identifier: MIT
// Stream open, section start and close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/char_stream.h"
#include "charsets.h"
#include "doc_trace.h"
#include "host.h"
#include "html_proc.h"
#include "data/html_tables.h"
#include "support.h"
#include "vw_entry.h"

namespace {

// Checks the state an instance holds after stream open, section start and close, and the calls a
// host receives from them. Tests of internal state use Opened, which takes a memory document as
// far as VwStreamOpen and undoes it all in its destructor; tests of the host's view compare the
// lines of a trace instead. Section start is not part of Opened, so a test that needs it calls
// VwStreamSection itself.
VS_U16 IgnoreBreak(VS_U16, VS_U32, VS_U32, VS_U32) { return 0; }

// An instance opened over a memory document, as the host does up to VwStreamOpen (with one
// routine of its own installed, unless told not to).
class Opened {
 public:
  Opened(const std::string& bytes, u16 formatId, bool installRoutine = true) {
    file_ = vshost::OpenMemoryBlock(bytes.data(), bytes.size());
    proc_ = VwAllocProc();
    VwLocalUp(file_, &stream_, proc_);
    // This has to sit between VwLocalUp and VwStreamOpen: the open returns -1 when it finds no
    // routine, and a single one is enough for it to return 0.
    if (installRoutine) VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&IgnoreBreak), proc_);
    info_ = {};
    result_ = VwStreamOpen(stream_, formatId, 0, &info_, proc_);
  }
  // Goes back through the constructor's steps, with the block closed last because the stream was
  // set up over it. The last test closes the stream itself, so VwStreamClose then runs a second
  // time here and must cope with arrays already released.
  ~Opened() {
    VwStreamClose(stream_, proc_);
    BlockFile* file = nullptr;
    VwLocalDown(stream_, &file, proc_);
    VwFreeProc(proc_);
    vshost::CloseBlock(file_);
  }
  HtmlProc* proc() { return proc_; }
  CharStream* stream() { return stream_; }
  const VwFilterInfo& info() const { return info_; }
  VS_I16 result() const { return result_; }

 private:
  BlockFile* file_ = nullptr;
  CharStream* stream_ = nullptr;
  HtmlProc* proc_ = nullptr;
  VwFilterInfo info_{};
  VS_I16 result_ = -1;
};

TEST(Stream, OpenChoosesTheCharacterSetAndTheTypefaces) {
  // For UTF-16 the byte order is the second byte of the mark: FF FE gives 0xFE and FE FF gives
  // 0xFF, both with reading starting at 2. Those strings are built with an explicit length because
  // a zero byte would otherwise end them. A UTF-8 mark changes the character set but not the
  // typefaces: 1109 becomes CS_UTF8 and still has 4.
  struct Case {
    u16 format;
    std::string bytes;
    u16 charSet;
    u16 byteOrder;
    u32 position;  // where reading starts
    u16 typefaces;
  } cases[] = {
      {1101, "<p>", CS_CP1252, 0, 0, 3},
      {1101, "\xEF\xBB\xBFx", CS_UTF8, 0, 3, 3},
      {1182, "\xEF\xBB\xBFx", CS_UTF8, 0, 3, 3},
      {1110, "\xEF\xBB\xBFx", CS_SHIFT_JIS, 0, 0, 4},  // only single-byte sets look for the mark
      {1109, "\xEF\xBB\xBFx", CS_UTF8, 0, 3, 4},
      {1116, "x", CS_CP1251, 0, 0, 4},
      {1153, "x", CS_JIS_X0208, 0, 0, 4},
      {1181, std::string("\xFF\xFE<\0", 4), CS_UNICODE, 0xFE, 2, 3},
      {1181, std::string("\xFE\xFF\0<", 4), CS_UNICODE, 0xFF, 2, 3},
      {1181, std::string("<\0", 2), CS_NONE, 0, 0, 3},  // no mark: one byte per character
  };
  for (const Case& c : cases) {
    Opened o(c.bytes, c.format);
    HtmlProc* p = o.proc();
    EXPECT_EQ(o.result(), 0);
    EXPECT_EQ(p->documentCharSet, c.charSet) << c.format;
    EXPECT_EQ(p->save.currentCharSet, c.charSet) << c.format;
    EXPECT_EQ(p->utf16ByteOrder, c.byteOrder) << c.format;
    EXPECT_EQ(VwCharTell(o.stream()), c.position) << c.format;
    EXPECT_EQ(p->typefacesArray.count, c.typefaces) << c.format;
    EXPECT_EQ(o.info().field1, 0x78u);
    EXPECT_EQ(o.info().charSet, 0x14B00000u);
    EXPECT_STREQ(o.info().name, "Internet HTML") << c.format;
  }
}

// Routines installed before VwLocalUp are lost: the open fails with -1, as VwStreamSeek does,
// whatever the format id, and prepares the instance all the same.
TEST(Stream, OpenWithoutRoutinesFails) {
  for (u16 format : {1101, 4242}) {
    Opened none("<p>x", format, false);
    EXPECT_EQ(none.result(), -1) << format;
    // The info record is filled in even though the open failed.
    EXPECT_EQ(none.info().field1, 0x78u);
    Opened one("<p>x", format);
    EXPECT_EQ(one.result(), 0) << format;
  }
}

TEST(Stream, OpenSetsTheStartingState) {
  Opened o("x", 1101);
  const HtmlSave& s = o.proc()->save;
  EXPECT_EQ(s.textFlags, 0x0004);
  // The tag stack is empty at -1; the base entry at index 0 comes only with section start.
  EXPECT_EQ(s.tagStackTop, -1);
  EXPECT_EQ(s.baseFontSize, 24);
  EXPECT_EQ(s.listLevel, -1);
  EXPECT_EQ(s.textColorMode, 1u);
  EXPECT_EQ(s.linkColor, 0x00FF0000u);
  EXPECT_EQ(s.docBackColor, 0xFFFFFFFFu);
  EXPECT_EQ(s.CurTableIndex, 0xFFFF);
  EXPECT_EQ(o.proc()->readState, 0);
}

// The text never reaches the host, and no section is started: the trace goes from the open
// straight to the end of the stream and the close.
TEST(Stream, UnknownFormatOnlyEndsTheStream) {
  for (u16 format : {1147, 1148, 1149, 4242}) {
    const std::vector<std::string> lines = vstest::Trace("<p>text", format);
    const std::vector<std::string> expected = {"== VwStreamOpen", "SOEndOfStream(0)",
                                               "== VwStreamClose"};
    EXPECT_EQ(lines, expected) << format;
  }
}

// Keeps the calls between the "== VwStreamSection" marker and the next "== " marker, leaving the
// markers out. The result is empty if the section never starts.
std::vector<std::string> SectionLines(u16 format) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : vstest::Trace("x", format)) {
    if (line == "== VwStreamSection")
      in = true;
    else if (line.rfind("== ", 0) == 0)
      in = false;
    else if (in)
      out.push_back(line);
  }
  return out;
}

TEST(Stream, SectionAnnouncesTheFontTableAndPushesTheBaseStyle) {
  const std::vector<std::string> head = {"SOStartSection(0, 0, 0)", "SOBeginFontTable()"};
  const std::vector<std::string> table = {
      "SOPutFontTableEntry(1, 2, \"roman\")", "SOPutFontTableEntry(2, 3, \"helvetica\")",
      "SOPutFontTableEntry(3, 4, \"courier\")", "SOEndFontTable()", "SOSetAttribute(27, 136, 0, 0)",
      // the push of the base style sends all of it
      "SOSetFontSize(24)", "SOSetAttribute(12, 1, 0, 0)", "SOSetAttribute(20, 0, 0, 2)",
      "SOSetAttribute(88, 540, 0, 0)"};
  for (u16 format : {1101, 1182, 1181}) {
    std::vector<std::string> expected = head;
    expected.insert(expected.end(), table.begin(), table.end());
    // 1181 takes typeface 0 for its base style although it announces the same three typefaces as
    // 1101 and 1182, which take 1.
    expected.push_back(format == 1181 ? "SOSelectFontById(0)" : "SOSelectFontById(1)");
    expected.push_back("SOSetTextColor(0, 0)");
    EXPECT_EQ(SectionLines(format), expected) << format;
  }
  // National sets announce their own typeface first; the base style takes typeface 0.
  for (u16 format : {1109, 1110, 1111, 1112, 1113, 1114, 1115, 1116, 1117, 1153}) {
    std::vector<std::string> expected = head;
    expected.push_back("SOPutFontTableEntry(4, 1, \"\")");
    expected.insert(expected.end(), table.begin(), table.end());
    expected.push_back("SOSelectFontById(0)");
    expected.push_back("SOSetTextColor(0, 0)");
    EXPECT_EQ(SectionLines(format), expected) << format;
  }
  // The formats above that select typeface 0 must change a copy of the base row; a write to the
  // table itself would carry over to every instance opened later.
  EXPECT_EQ(HtmlInit.styles[0].Typeface, 1) << "the shared table is never written";
}

TEST(Stream, SectionPushesTheBaseEntryAndCloseReleasesTheArrays) {
  Opened o("x", 1110);
  HtmlProc* p = o.proc();
  VwStreamSection(o.stream(), p);
  ASSERT_EQ(p->save.tagStackTop, 0);
  EXPECT_EQ(p->save.tagStack[0].TagId, 0);
  // A real id shows that the base style was stored before its entry was pushed.
  EXPECT_NE(p->save.tagStack[0].StyleId, STYLE_NONE);
  VwStreamClose(o.stream(), p);
  EXPECT_EQ(p->stylesArray.memory, nullptr);
  EXPECT_EQ(p->typefacesArray.memory, nullptr);
  EXPECT_EQ(p->TableArray.memory, nullptr);
}

}  // namespace
