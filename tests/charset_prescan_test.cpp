// SPDX-License-Identifier: MIT
// The prescan for the character-set declaration, on the documents of tests/cases/prescan/cases.txt
// (each with the label of the set it declares, or "none").
#include "input/charset_prescan.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "charsets.h"
#include "input/charset_names.h"

namespace {

// Runs the prescan over a file of sample documents, then checks its byte limit and the parsing of
// a content value. Each sample is one line, a label, a tab and the HTML, in which Unescaped turns
// a backslash followed by "n" into a line break and leaves other backslashes alone. The code of
// the label must equal what PrescanCharset finds.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(CharsetPrescan, FindsWhatTheDocumentsDeclare) {
  std::ifstream in(std::string(VSHTML_SOURCE_DIR) + "/tests/cases/prescan/cases.txt");
  ASSERT_TRUE(in.good());
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const std::string label = line.substr(0, tab);
    const std::string html = Unescaped(line.substr(tab + 1));
    // Labels must be ones CharsetLabelCode knows, since an unknown one gives CS_NONE, just like
    // "none".
    u16 want = label == "none" ? static_cast<u16>(CS_NONE)
                               : CharsetLabelCode(label.c_str(), static_cast<u32>(label.size()));
    // A declaration that could be read as ASCII bytes cannot be in UTF-16, so UTF-8 is expected
    // instead.
    if (want == CS_UNICODE) want = CS_UTF8;
    EXPECT_EQ(PrescanCharset(reinterpret_cast<const u8*>(html.data()), static_cast<u32>(html.size())),
              want)
        << html;
    ++cases;
  }
  // Without this, a file with no samples would pass.
  EXPECT_GT(cases, 0);
}

TEST(CharsetPrescan, ReadsTheFirstBytesOnly) {
  // Only 10 of the tag's 21 bytes lie within the limit; with 30 bytes of room below, it ends 9
  // bytes before it.
  const std::string late = std::string(PRESCAN_BYTES - 10, ' ') + "<meta charset=koi8-r>";
  EXPECT_EQ(PrescanCharset(reinterpret_cast<const u8*>(late.data()), static_cast<u32>(late.size())),
            CS_NONE);
  const std::string early = std::string(PRESCAN_BYTES - 30, ' ') + "<meta charset=koi8-r>";
  EXPECT_EQ(PrescanCharset(reinterpret_cast<const u8*>(early.data()), static_cast<u32>(early.size())),
            CS_KOI8_R);
}

TEST(CharsetPrescan, ContentValues) {
  const struct {
    const char* content;
    u16 code;
  } cases[] = {
      {"text/html; charset=koi8-r", CS_KOI8_R},
      {"text/html; CHARSET = \"koi8-r\"; x=y", CS_KOI8_R},
      {"charsets; charset=koi8-r", CS_KOI8_R},
      {"text/html; charset='koi8-r", CS_NONE},
      {"text/html; charset=", CS_NONE},
      {"text/html", CS_NONE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ContentCharset(c.content, static_cast<u32>(std::string(c.content).size())), c.code)
        << c.content;
}

}  // namespace
