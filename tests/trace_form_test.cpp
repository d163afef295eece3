// SPDX-License-Identifier: MIT
// The readable form of the expected traces: what it folds, and that it gives back the per-call
// lines exactly.
#include "trace_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each row holds the same calls in both forms, and the first test checks it in both directions, so
// the two strings must match the converters' output byte for byte, down to the last newline.
struct Folding {
  const char* perCall;
  const char* readable;
};

// In the first row 72 and 105 are the codes of H and i, so two calls become one quoted line, and
// the break call after them ends the run. In the second, 34 and 92 are the quote and the
// backslash, which are escaped inside the quotes. Arguments without a known name keep their
// numbers, as 5 does after char-attribute and 300 does altogether.
const Folding kFoldings[] = {
    {"SOPutChar(72)\nSOPutChar(105)\nSOPutBreak(1, 0) -> 1\n",
     "SOPutChar \"Hi\"\nSOPutBreak(1 paragraph, 0) -> 1\n"},
    {"SOPutChar(34)\nSOPutChar(92)\nSOPutChar(32)\n", "SOPutChar \"\\\"\\\\ \"\n"},
    // Codes outside printable ASCII stay calls and end a run.
    {"SOPutChar(65)\nSOPutChar(233)\nSOPutChar(31)\nSOPutChar(127)\nSOPutChar(66)\n",
     "SOPutChar \"A\"\nSOPutChar(233)\nSOPutChar(31)\nSOPutChar(127)\nSOPutChar \"B\"\n"},
    {"SOSetAttribute(8, 2, 1, 0)\nSOSetAttribute(8, 12, 0, 0)\nSOSetAttribute(8, 5, 1, 0)\n",
     "SOSetAttribute(8 bold, on)\nSOSetAttribute(8 strike, off)\n"
     "SOSetAttribute(8 char-attribute, 5, 1, 0)\n"},
    {"SOSetAttribute(12, 3, 0, 0)\nSOSetAttribute(20, 0, 0, 2)\nSOSetAttribute(12, 9, 0, 0)\n",
     "SOSetAttribute(12 align, centre)\nSOSetAttribute(20 after-align, 0, 0, 2)\n"
     "SOSetAttribute(12 align, 9, 0, 0)\n"},
    {"SOSetAttribute(88, 1170, 0, 0)\nSOSetAttribute(13, 540, 0, 0)\nSOSetAttribute(300, 1, 2, 3)\n",
     "SOSetAttribute(88 wrap, preformatted)\nSOSetAttribute(13 indents, 540, 0, 0)\n"
     "SOSetAttribute(300, 1, 2, 3)\n"},
    {"SOBeginTaggedRange(0x8003000C, 1, {0, 1})\nSOEndTaggedRange(0x8003000C, 1)\n"
     "SOPutSpecialChar(5)\nSOSetTextColor(1, 0)\n",
     "SOBeginTaggedRange(0x8003000C hyperlink, 1, {0, 1})\nSOEndTaggedRange(0x8003000C hyperlink, 1)\n"
     "SOPutSpecialChar(5 line-break)\nSOSetTextColor(1 default, 0)\n"},
    {"== VwStreamRead\nSOPutFontTableEntry(1, 2, \"roman\")\nSOSetCharSet(0x14B00000)\n",
     "== VwStreamRead\nSOPutFontTableEntry(1, 2, \"roman\")\nSOSetCharSet(0x14B00000)\n"},
};

TEST(TraceForm, FoldsTextRunsAndNamesProtocolNumbers) {
  for (const Folding& f : kFoldings) {
    EXPECT_EQ(vstest::FoldTrace(f.perCall), f.readable) << f.perCall;
    EXPECT_EQ(vstest::UnfoldTrace(f.readable), f.perCall) << f.readable;
    // The per-call form is its own unfolded form.
    EXPECT_EQ(vstest::UnfoldTrace(f.perCall), f.perCall) << f.perCall;
  }
}

TEST(TraceForm, CutsLongRunsOfText) {
  std::string perCall;
  // Code 120 is x. Three calls more than one line holds must give a full line and then a line of
  // three.
  for (std::size_t i = 0; i < vstest::kTextLineLength + 3; ++i) perCall += "SOPutChar(120)\n";
  const std::string readable = vstest::FoldTrace(perCall);
  EXPECT_EQ(readable, "SOPutChar \"" + std::string(vstest::kTextLineLength, 'x') +
                          "\"\nSOPutChar \"xxx\"\n");
  // Neighbouring text lines unfold to one unbroken sequence of calls, so the place of the cut is
  // lost without harm.
  EXPECT_EQ(vstest::UnfoldTrace(readable), perCall);
}

// Every expected trace, in whichever form it is kept, folds and unfolds to the same calls.
TEST(TraceForm, ExpectedTracesRoundTrip) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(VSHTML_SOURCE_DIR) / "tests" / "cases")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".trace") continue;
    // Binary mode keeps the platform from translating line ends before the comparison.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // Unfolding first brings either kept form to per-call lines, so the calls are compared and not
    // the file's own text.
    const std::string perCall = vstest::UnfoldTrace(s.str());
    EXPECT_EQ(vstest::UnfoldTrace(vstest::FoldTrace(perCall)), perCall) << entry.path();
    ++files;
  }
  // With no trace found the loop would check nothing and still pass.
  EXPECT_GT(files, 0);
}

}  // namespace
