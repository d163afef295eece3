// SPDX-License-Identifier: MIT
// Helpers for the trace-driven tests of documents: the read calls of a document after the first
// call's restatement of the starting state, and the text those calls carry.
#ifndef VSHTML_TESTS_DOC_TRACE_H
#define VSHTML_TESTS_DOC_TRACE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support.h"

namespace doctrace {

// What the first read call of a 1101 document sends before its first token: the base style
// (size, alignment, wrap mode, typeface, colour, indents), the character set and the text colour.
inline const std::vector<std::string>& StartOfRead() {
  static const std::vector<std::string> lines = {
      "SOSetFontSize(24)",           "SOSetAttribute(12, 1, 0, 0)",
      "SOSetAttribute(20, 0, 0, 2)", "SOSetAttribute(88, 540, 0, 0)",
      "SOSelectFontById(1)",         "SOSetTextColor(0, 0)",
      "SOSetAttribute(13, 0, 0, 0)", "SOSetCharSet(0x14B00000)",
      "SOSetTextColor(1, 0)"};
  return lines;
}

// The read calls of a 1101 document after the starting state.
inline std::vector<std::string> Converted(const std::string& document) {
  std::vector<std::string> lines = vstest::ReadCalls(document);
  const std::vector<std::string>& start = StartOfRead();
  if (lines.size() < start.size() || !std::equal(start.begin(), start.end(), lines.begin())) {
    ADD_FAILURE() << "the first read call does not begin with the starting state: " << document;
    return lines;
  }
  return std::vector<std::string>(lines.begin() + static_cast<long>(start.size()), lines.end());
}

// The content of trace lines as text: characters (printable ASCII as itself, others as
// "{U+XXXX}"), "\t" for a tab, "\n" for a line break, "|" for a paragraph break and "$" for the
// end of the document.
inline std::string Text(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    unsigned v = 0;
    if (std::sscanf(line.c_str(), "SOPutChar(%u)", &v) == 1) {
      if (v >= 32 && v < 127) {
        out += static_cast<char>(v);
      } else {
        char b[16];
        std::snprintf(b, sizeof b, "{U+%04X}", v);
        out += b;
      }
    } else if (line == "SOPutSpecialChar(1)") {
      out += '\t';
    } else if (line == "SOPutSpecialChar(5)") {
      out += '\n';
    } else if (line.rfind("SOPutBreak(1, 0)", 0) == 0) {
      out += '|';
    } else if (line.rfind("SOPutBreak(2, 0)", 0) == 0) {
      out += '$';
    }
  }
  return out;
}

inline std::string TextOf(const std::string& document) { return Text(Converted(document)); }

using vstest::Between;

inline bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace doctrace

#endif
