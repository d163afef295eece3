// SPDX-License-Identifier: MIT
// Conversion speed with a null host: the filter's own routines only (every output routine but
// one that does nothing is the filter's no-op), so the figures are the filter's work.
//
//   TypicalDocument        MB/s of a mixed page: headings, paragraphs with inline formatting
//                          and links, lists, a table
//   DistinctFontColours/N  a paragraph of N elements with N distinct font colours; the
//                          complexity report shows how the time grows with N
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host.h"
#include "vw_entry.h"

namespace {

VS_U16 Ignored(VS_U32, VS_U32, VS_U32) { return 0; }

// Converts a document from memory with one output routine installed that does nothing (an
// open without any fails). Nothing asks the filter to stop, so one read converts the whole
// document.
bool ConvertWithNullHost(const std::string& bytes) {
  VwEntry table[VW_SLOT_COUNT] = {};
  VwGetRtns(table, 29);
  BlockFile* file = vshost::OpenMemoryBlock(bytes.data(), bytes.size());
  if (file == nullptr) return false;
  HtmlProc* proc = VwAllocProc();
  if (proc == nullptr) {
    vshost::CloseBlock(file);
    return false;
  }
  CharStream* stream = nullptr;
  VwLocalUp(file, &stream, proc);
  bool ok = stream != nullptr;
  if (ok) {
    VwSetSoRtn(SO_ENDOFSTREAM, reinterpret_cast<SORoutine>(&Ignored), proc);
    VwSetUser(0, 0, proc);
    VwFilterInfo info{};
    ok = VwStreamOpen(stream, FI_HTML, 0, &info, proc) == 0;
    if (ok) {
      VwStreamSection(stream, proc);
      VwStreamRead(stream, proc);
      VwStreamClose(stream, proc);
    }
    BlockFile* back = nullptr;
    VwLocalDown(stream, &back, proc);
  }
  VwFreeProc(proc);
  vshost::CloseBlock(file);
  return ok;
}

std::string TypicalDocument() {
  std::string doc =
      "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<html><head>"
      "<title>A typical page</title><meta name=\"author\" content=\"Someone\">"
      "<meta name=\"description\" content=\"A page of mixed content for measuring.\">"
      "</head>\n<body bgcolor=white text=black link=blue>\n";
  for (int section = 1; section <= 40; ++section) {
    doc += "<h2>Section " + std::to_string(section) + "</h2>\n";
    for (int p = 0; p < 6; ++p)
      doc +=
          "<p>The filter reads <b>markup</b> and tells its host about <i>text</i>, paragraphs, "
          "<a href=\"page" +
          std::to_string(p) +
          ".html\">links</a> and tables, one call at a "
          "time; white   space\n collapses, and entities such as &amp;, &eacute; and &#8364; "
          "become characters. <font color=\"#336699\" size=+1>Coloured text</font> ends here."
          "</p>\n";
    doc += "<ul><li>first item<li>second item with <code>code</code><li>third item</ul>\n";
    doc += "<table border=1 cellpadding=2><tr><th>Name</th><th>Value</th><th>Note</th></tr>";
    for (int r = 0; r < 5; ++r)
      doc += "<tr><td>row " + std::to_string(r) + "</td><td align=right>" + std::to_string(r * 37) +
             "</td><td>a short note in a cell</td></tr>";
    doc += "</table>\n<hr>\n";
  }
  doc += "</body></html>\n";
  return doc;
}

void TypicalDocumentBench(benchmark::State& state) {
  const std::string doc = TypicalDocument();
  for (auto _ : state)
    if (!ConvertWithNullHost(doc)) state.SkipWithError("the conversion failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(doc.size()));
}
BENCHMARK(TypicalDocumentBench)->Name("TypicalDocument")->Unit(benchmark::kMillisecond);

std::string FontColours(int n) {
  std::string doc = "<html><body><p>";
  for (int i = 0; i < n; ++i) {
    char element[64];
    std::snprintf(element, sizeof element, "<font color=\"#%06X\">w</font> ", i + 1);
    doc += element;
  }
  doc += "</p></body></html>";
  return doc;
}

void DistinctFontColoursBench(benchmark::State& state) {
  const std::string doc = FontColours(static_cast<int>(state.range(0)));
  for (auto _ : state)
    if (!ConvertWithNullHost(doc)) state.SkipWithError("the conversion failed");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(DistinctFontColoursBench)
    ->Name("DistinctFontColours")
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Arg(64000)
    ->Arg(70000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
