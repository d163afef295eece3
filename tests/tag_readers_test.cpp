// SPDX-License-Identifier: MIT
// The tag grammar is read by the fast run path over the reader's buffer (byte-oriented sets)
// and by the general path (every set; the only one for UTF-16). The same markup in UTF-8 and in
// UTF-16 must give the same calls: names with digits, hyphens, underscores and colons, values
// quoted and not, delimiters and blanks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "doc_trace.h"
#include "support.h"

namespace {

// The read calls of a document, less the font selections, whose numbers depend on the format
// (formats other than 1101 and 1182 select the built-in typefaces as font 0).
std::vector<std::string> ContentCalls(const std::string& bytes, std::uint16_t formatId) {
  std::vector<std::string> out;
  for (const std::string& line : vstest::ReadCalls(bytes, formatId))
    if (line.rfind("SOSelectFontById(", 0) != 0) out.push_back(line);
  return out;
}

// An ASCII document in UTF-16 (little-endian, with its byte-order mark).
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const char* const kDocuments[] = {
    "a<p9>b",  // no tag of the filter: ignored, nothing ends the paragraph
    "a<p>b",
    "a<h1>b</h1>c<h7>d</h7>e<h1x>f",
    "a<b2>b</b2>c<b>bold</b>",
    "a<p-1>b<p_1>c<p:1>d<br-x>e<br>f",
    "a<td1>b<table2>c<li3>d",
    "x<div align=right>r</div><div align='center'>c</div><div align=\"left\">l</div>",
    "x<div\talign\n=\fright >r</div><p / align=center>p",
    "<a href=one>1</a><a href='t w o'>2</a><a href=\"th>ree\">3</a>",
    "<font size=+2 face=\"x y\">big</font><font size=-1>small</font>",
    "<img src=a.png alt=A9 width=10 height=20><img src=b.png alt='B 9'>",
    "a<P9 class=x>b</P9 >c</p9>d",
    "a<!-- c9 -->b<!x9>c<?p9?>d",
};

TEST(TagReaders, Utf8AndUtf16GiveTheSameCalls) {
  for (const char* doc : kDocuments) {
    EXPECT_EQ(ContentCalls(Utf16(doc), 1181), ContentCalls(doc, 1101)) << doc;
  }
  // and what they give is right
  EXPECT_EQ(doctrace::Text(vstest::ReadCalls(Utf16("a<p9>b"), 1181)),
            doctrace::Text(vstest::ReadCalls("ab", 1101)));
}

}  // namespace
