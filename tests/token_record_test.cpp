// SPDX-License-Identifier: MIT
// The token record: a table's markup and references taken from what its measurement read give
// the host exactly what reading their bytes again gives, whole and with a stop at every break (a
// resume into the table), also when the record's cap lets a table keep only some of its tokens or
// none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transcript_host.h"

namespace {

struct Case {
  const char* name;
  std::string doc;
};

std::string CaseFile(const char* name) {
  std::ifstream in(std::filesystem::path(VSHTML_SOURCE_DIR) / "tests/cases/documents" / name,
                   std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<Case> Cases() {
  std::vector<Case> cases = {
      // Text outside the cells, nested tables, raw text and comments in cells, captions,
      // attributes kept and read again, tables after tables, a table unclosed at the end.
      {"tables_read_once.html", CaseFile("tables_read_once.html")},
      // Tables in Shift_JIS whose later reading depends on which bytes the reader's buffer holds
      // when each token is taken (and once depended on where a CDATA section in a cell ended).
      {"tables_in_shift_jis.html", CaseFile("tables_in_shift_jis.html")},
      {"plaintext in a cell",
       "<table><tr><td><xmp><td>x</xmp>a<td><plaintext>ends <td> here</table>"},
      {"cut off in a tag", "<table><tr><td>a</td><td class=\"open"},
      {"svg and math in a cell",
       "<table><tr><td><svg><title>tip</title><![CDATA[<td>]]></svg>z<math><mi>x</mi></math>"
       "<td>w</table>"},
      {"svg that closes itself in a cell",
       "<table><tr><td><svg/><![CDATA[ q ]]>x<td>y<math/><title>t</title></table>"},
      {"svg tags the tokenizer reads whole",
       "<table><tr><td><svg/><td>a<td><svg><text>b</text><font color=red>c<td>d<td><svg>"
       "<style/><title/>e<text>f</text></svg><td>g</table>"},
      {"frameset and noframes",
       "<frameset><frame src=a></frameset><table><tr><td><noframes>nf</noframes>x</table>"},
      {"shift sequences",
       "<html><head><meta charset=iso-2022-jp></head><body><table><tr><td>a\x1b$B0!\x1b(Bb"
       "<td title=\"\x1b$B0\"\x1b(B\">c<td>\x1b$B$\"\x1b(B</table>"},
  };
  std::string rows = "<table border=1>";
  for (int i = 0; i < 200; ++i)
    rows += "<tr><td align=left>r" + std::to_string(i) + "<td><b>b</b>&amp;<i>i</i>";
  cases.push_back({"many rows", rows + "</table>"});
  for (const Case& c : cases) EXPECT_FALSE(c.doc.empty()) << c.name;
  return cases;
}

transcript::Transcript Convert(const std::string& doc, std::uint32_t cap, bool stops) {
  transcript::Options o;
  o.tokenRecordCap = cap;
  o.stopAtBreaks = stops;
  return transcript::Convert(doc, o);
}

// A cap of one byte keeps no token: every table is read again, as without the record.
constexpr std::uint32_t kNothingKept = 1;

TEST(TokenRecord, TokensTakenFromTheRecordGiveWhatReadingThemAgainGives) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const transcript::Transcript again = Convert(c.doc, kNothingKept, false);
    ASSERT_EQ(again.documentEnds, 1u);
    EXPECT_EQ(again.tokenRecordBytes, 0u);
    // The filter's cap, a cap that some tables outgrow, and nothing kept.
    for (std::uint32_t cap : {0u, 160u, kNothingKept}) {
      for (bool stops : {false, true}) {
        const transcript::Transcript t = Convert(c.doc, cap, stops);
        EXPECT_EQ(transcript::FirstDifference(again, t), -1)
            << "cap " << cap << (stops ? " with stops" : " whole");
        EXPECT_EQ(t.documentEnds, 1u);
      }
    }
    EXPECT_GT(Convert(c.doc, 0, false).tokenRecordBytes, 0u);
  }
}

// A table whose record would pass the filter's own cap keeps what found room and reads the rest
// again.
TEST(TokenRecord, ATableBeyondTheCapIsReadAgain) {
  std::string doc = "<table>";
  for (int r = 0; r < 2500; ++r) {
    doc += "<tr>";
    for (int c = 0; c < 10; ++c) doc += "<td align=left valign=top>x</td>";
  }
  doc += "</table><p>after";
  const transcript::Transcript again = Convert(doc, kNothingKept, false);
  for (bool stops : {false, true}) {
    const transcript::Transcript t = Convert(doc, 0, stops);
    EXPECT_TRUE(t.tokenRecordFull);
    EXPECT_GT(t.tokenRecordBytes, 1000000u);
    EXPECT_EQ(transcript::FirstDifference(again, t), -1) << (stops ? "with stops" : "whole");
  }
}

}  // namespace
