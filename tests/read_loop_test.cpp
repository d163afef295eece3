// SPDX-License-Identifier: MIT
// The read loop: text and white space, literal modes, element ids, stop and resume, and the end of
// the input.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "doc_trace.h"
#include "host.h"
#include "host_formatting.h"
#include "html_proc.h"
#include "lean_host.h"
#include "so_routines.h"
#include "support.h"
#include "vw_entry.h"

namespace {

using doctrace::Converted;
using doctrace::TextOf;

TEST(ReadLoop, TypicalDocumentGivesTheCallsInOrder) {
  const std::string doc =
      "<html><head><title>T</title></head><body><p>Hi <b>you</b></p></body></html>";
  const std::vector<std::string> expected = {
      // title: a property range of kind 6 holding the title text
      "SOBeginTaggedRange(0xA0010004, 1, {6, 0})", "SOSetCharSet(0x14B00000)", "SOPutChar(84)",
      "SOEndTaggedRange(0xA0010004, 1)",
      // p: nothing to end, the alignment in force is restated
      "SOSetAttribute(12, 1, 0, 0)", "SOSetAttribute(20, 0, 0, 2)", "SOPutChar(72)",
      "SOPutChar(105)", "SOPutChar(32)",
      "SOSetAttribute(8, 2, 1, 0)",  // b
      "SOPutChar(121)", "SOPutChar(111)", "SOPutChar(117)",
      "SOSetAttribute(8, 2, 0, 0)",            // b end
      "SOPutBreak(1, 0)", "SOPutBreak(1, 0)",  // p end: the paragraph and an empty one
      "SOSetAttribute(12, 1, 0, 0)", "SOSetAttribute(20, 0, 0, 2)", "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted(doc), expected);
}

TEST(ReadLoop, TextAndWhiteSpace) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"a  b", "a b$"},
      {"a\r\n\tb", "a b$"},
      {"<p>  x", "x$"},  // white space at a paragraph start
      {"a\x01\x1f"
       "b",
       "ab$"},                                    // control characters are dropped
      {"<pre>a\tb\r\nc  d</pre>", "a\tb|c  d$"},  // pre: tab, line feed, carriage return, spaces
      {"&copy; &amp; &bogus; &#65;", "{U+00A9} & &bogus; A$"},
      {"x &lt;y", "x <y$"},
      {"<xmp><b>&copy;</b></xmp>z", "<b>&copy;</b>z$"},  // xmp: tags and entities are text
      {"<listing><i>&amp;</i></listing>", "<i>&</i>$"},
      {"<plaintext><b>x</b></plaintext>", "<b>x</b></plaintext>$"},
      {"<title>a<b>c</b></title>d", "a<b>c</b>d$"},  // markup inside a title is text
      {"<title>a<body>b", "ab$"},                    // a body tag ends the title
      {"<script>x = 1;</script>s<style>p{}</style>t<applet>a</applet>", "st$"},
      {"<table>x<tr><td>y\tz</td></tr></table>", "x|yz$"},  // text before the first cell in
                                                            // front; a tab in a cell is dropped
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.doc;
}

TEST(ReadLoop, EveryElementIdIsAnEmptyBookmark) {
  const std::vector<std::string> lines = Converted("<b id=first>a</b><zz id=second>");
  const std::vector<std::string> expected = {
      "SOStoreString(\"first\", 0x00030100, 5) -> 1", "SOBeginTagDef() -> 1",
      "SOSetAttribute(193, 512, 1, 0)", "SOSetAttribute(194, 0, 0, 0)",
      "SOBeginTaggedRange(0x80020008, 0, {0, 1})", "SOEndTaggedRange(0x80020008, 0)",
      "SOSetAttribute(8, 2, 1, 0)", "SOPutChar(97)", "SOSetAttribute(8, 2, 0, 0)",
      // an unknown element with an id gets the next number
      "SOStoreString(\"second\", 0x00030100, 6) -> 2", "SOBeginTagDef() -> 2",
      "SOSetAttribute(193, 512, 2, 0)", "SOSetAttribute(194, 0, 0, 0)",
      "SOBeginTaggedRange(0x80020008, 1, {0, 2})", "SOEndTaggedRange(0x80020008, 1)",
      "SOPutBreak(2, 0)"};
  EXPECT_EQ(lines, expected);
}

TEST(ReadLoop, EndOfInputClosesOpenElementsAndEndsTheDocumentOnce) {
  const std::vector<std::string> lines = Converted("<h1>a<i>b");
  // Each open element is popped (its style differences go out) and then ended, from the top.
  const std::vector<std::string> expected = {"SOSetAttribute(8, 2, 1, 0)",
                                             "SOSetFontSize(48)",
                                             "SOSelectFontById(2)",
                                             "SOPutChar(97)",
                                             "SOSetAttribute(8, 3, 1, 0)",
                                             "SOPutChar(98)",
                                             "SOSetAttribute(8, 3, 0, 0)",  // i
                                             "SOSetAttribute(8, 2, 0, 0)",
                                             "SOSetFontSize(24)",
                                             "SOSetAttribute(12, 1, 0, 0)",
                                             "SOSetAttribute(20, 0, 0, 2)",
                                             "SOSelectFontById(1)",  // h1 popped
                                             "SOPutBreak(1, 0)",
                                             "SOPutBreak(1, 0)",  // and ended
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(lines, expected);
  // A document that ends in a stop is ended by the next call, once.
  const std::vector<std::string> sliced = vstest::Calls("<p>a</p><b>b", 1101, true);
  EXPECT_EQ(std::count(sliced.begin(), sliced.end(), "SOPutBreak(2, 0)"), 1);
  EXPECT_EQ(sliced.back(), "SOPutBreak(2, 0)");
}

TEST(ReadLoop, StoppedAtTheFirstBreakTheNextCallRestatesFirst) {
  const std::vector<std::string> lines = vstest::Trace("<p>one</p>two", 1101, true);
  std::vector<std::string> second;
  int reads = 0;
  for (const std::string& line : lines) {
    if (line == "== VwStreamRead")
      ++reads;
    else if (reads == 2 && line.rfind("== ", 0) != 0)
      second.push_back(line);
  }
  ASSERT_EQ(reads, 2);
  std::vector<std::string> expected = doctrace::StartOfRead();
  for (const char* l : {"SOPutChar(116)", "SOPutChar(119)", "SOPutChar(111)", "SOPutBreak(2, 0)"})
    expected.push_back(l);
  EXPECT_EQ(second, expected);
}

// ---- a host that stops at every break sees the same document as one that never stops ----

// Every content call with the formatting the host holds when it arrives.
std::vector<std::string> ContentUnderFormatting(const vshost::ConvertResult& r) {
  static const std::set<int> kContent = {SO_PUTCHAR,          SO_PUTSPECIALCHAR, SO_PUTBREAK,
                                         SO_BEGINTAGGEDRANGE, SO_ENDTAGGEDRANGE, SO_PUTRULEBORDER};
  vstest::HostFormatting state;
  std::vector<std::string> out;
  for (const vshost::HostCall& call : r.calls) {
    if (call.routine == 0) continue;
    if (kContent.count(call.routine)) {
      std::string line = vshost::FormatTraceLine(call);
      line = line.substr(0, line.find(" -> "));
      out.push_back(line + "  under  " + state.Describe());
    }
    state.Apply(call);
  }
  return out;
}

TEST(ReadLoop, ResumingChangesNothingTheHostSees) {
  const char* docs[] = {
      // a colour given by font, across a stop inside the font element
      "<font color=red>a<p>b</p>c</font>d",
      // an explicit colour sent at a font end, then a stop
      "<font color=red>r</font>b<div>c</div>d",
      // an open hyperlink keeps its colour and underline across a stop
      "<a href=x.htm>a<div>b</div>c</a>d",
      // a colour set inside the link
      "<a href=x.htm><font color=green>a<div>b</div></font>c</a>",
      // an underlined element around a link keeps its underline after the link
      "<u><a href=x>l</a> t<div>m</div>n</u>",
      // a pending block break (div end) is not turned into a paragraph by the restatement
      "<ul><li>a<div>b</div>c</ul>",
      "<blockquote>q<div>a</div>b</blockquote>",
      // the alignment of an open p
      "<p align=center>a<div>b</div>c</p>d",
      "<p align=right>a<b>b<div>c</div></b>d",
      // body colours and background
      "<body text=blue bgcolor=yellow link=red><p>a</p><a href=y>l<p>m</a><p>n",
      "<h1>t</h1><p>x<br>y</p><pre>p\nq\nr</pre><dl><dt>d<dd>e</dl>",
  };
  for (const char* doc : docs) {
    vshost::ConvertOptions options;
    const vshost::ConvertResult whole = vshost::ConvertBytes(doc, options);
    options.stopAtBreaks = true;
    const vshost::ConvertResult sliced = vshost::ConvertBytes(doc, options);
    ASSERT_TRUE(whole.ok && sliced.ok) << doc;
    std::size_t reads = 0;
    for (const auto& c : sliced.calls)
      if (c.routine == 0 && c.name == "VwStreamRead") ++reads;
    EXPECT_GT(reads, 1u) << doc;
    EXPECT_EQ(ContentUnderFormatting(whole), ContentUnderFormatting(sliced)) << doc;
  }
}

// ---- a failure before the first read ends the document at once ----

std::vector<std::string>* g_seen = nullptr;
extern "C" VS_U16 SeenChar(VS_U16 ch, VS_U32, VS_U32) {
  g_seen->push_back("char " + std::to_string(ch));
  return 0;
}
extern "C" VS_U16 SeenBreak(VS_U16 type, VS_U32, VS_U32, VS_U32) {
  g_seen->push_back("break " + std::to_string(type));
  return 0;
}
extern "C" VS_U16 SeenEnd(VS_U32, VS_U32, VS_U32) {
  g_seen->push_back("end of stream");
  return 0;
}

TEST(ReadLoop, FailureBeforeTheFirstReadEndsTheDocument) {
  const std::string doc = "<p>text";
  BlockFile* file = vshost::OpenMemoryBlock(doc.data(), doc.size());
  HtmlProc* proc = VwAllocProc();
  CharStream* stream = nullptr;
  VwLocalUp(file, &stream, proc);
  std::vector<std::string> seen;
  g_seen = &seen;
  VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&SeenChar), proc);
  VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&SeenBreak), proc);
  VwSetSoRtn(SO_ENDOFSTREAM, reinterpret_cast<SORoutine>(&SeenEnd), proc);
  VwStreamOpen(stream, 1101, 0, nullptr, proc);
  VwStreamSection(stream, proc);
  proc->readState |= RS_NO_MEMORY;  // as storing the base style would leave it
  VwStreamRead(stream, proc);
  EXPECT_EQ(seen, (std::vector<std::string>{"end of stream", "break 2"}));
  g_seen = nullptr;
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  vshost::CloseBlock(file);
}

// A read of the host's file that fails part-way ends the document as a failed allocation does:
// SOEndOfStream(0), then the one document end. A read that fails at the file's end (as some read
// routines do) is the end of data, as before. Whole and with a stop at every break; the failure
// also meets the table pre-scan and the markup look-aheads.
TEST(ReadLoop, AFailedReadIsToldAsAFailure) {
  std::string doc;
  for (int i = 0; i < 300; ++i) doc += "<p>paragraph <table><tr><td>cell</table><!-- c --> <a href=x>";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(doc.data());
  const auto size = static_cast<std::uint32_t>(doc.size());
  for (std::uint32_t from : {0u, 1u, 4096u, 4097u, size / 2, size, size + 1}) {
    for (bool stops : {false, true}) {
      MemoryFile file(bytes, size);
      file.failReadsFrom = from;
      const leanhost::Counts c = leanhost::ConvertFile(file, 1101, stops);
      SCOPED_TRACE("reads fail from " + std::to_string(from) + (stops ? " with stops" : ""));
      EXPECT_EQ(c.endOfStreams, from < size ? 1u : 0u);
      EXPECT_EQ(c.documentEnds, 1u);
      EXPECT_FALSE(c.stalled);
    }
  }
}

}  // namespace
