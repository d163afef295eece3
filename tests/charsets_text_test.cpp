// SPDX-License-Identifier: MIT
// Documents in national character sets read back as the UTF-8 text they were made from.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "host.h"

namespace {

// The bytes of UTF-8 text in another character set, through iconv.
std::string Encode(const std::string& utf8, const char* charset) {
  // iconv_open takes the target set first and the source set second.
  iconv_t cd = iconv_open(charset, "UTF-8");
  // Failure is reported as the value -1 cast to iconv_t, not as a null pointer.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert to " << charset;
    return std::string();
  }
  // iconv stops with an error when the output is full, so the buffer is generous: four bytes for
  // each input byte, and 16 for escape sequences. A lone kana, three bytes in UTF-8, takes 3 + 2 +
  // 3 = 8 bytes in ISO-2022-JP with its escapes, and has 3 * 4 + 16 = 28.
  std::string out(utf8.size() * 4 + 16, '\0');
  // iconv asks for a pointer to non-const input, although it does not write to the text.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  // The second call, with null input, writes whatever a set with shift states needs to return to
  // its initial state. It runs after a successful first call.
  const bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                  iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  EXPECT_TRUE(ok) << "the text cannot be written in " << charset;
  // outLeft is the unused space, so this cuts the zero filling off the end.
  out.resize(out.size() - outLeft);
  return out;
}

// Runs the two stages in turn: the bytes become a list of output calls, and the list is rendered
// as text. A failed conversion is recorded without stopping the test.
std::string TextOf(const std::string& bytes, std::uint16_t formatId, bool properties = false) {
  vshost::ConvertOptions convert;
  convert.formatId = formatId;
  const vshost::ConvertResult result = vshost::ConvertBytes(bytes, convert);
  EXPECT_TRUE(result.ok) << result.error;
  vshost::TextOptions options;
  options.properties = properties;
  return vshost::RenderText(result.calls, options);
}

// One text and the set it is encoded in. Either formatId implies the set named by iconvName, or
// formatId is the general 1101 and the declaration has to name that same set.
struct CharsetCase {
  const char* what;
  std::uint16_t formatId;
  const char* iconvName;
  const char* declared;  // the charset named in a meta declaration, or null
  const char* byteOrderMark;
  const char* text;
};

// The text is both the source of the document and the expected result, so each row checks a full
// round trip.
TEST(CharsetsText, DocumentsReadBackAsTheirText) {
  const CharsetCase cases[] = {
      {"Shift-JIS", 1110, "CP932", nullptr, "", "日本語のテキスト、カタカナ「テスト」とＡＢＣ。"},
      {"EUC-JP", 1111, "EUC-JP", nullptr, "", "東京と大阪、ひらがなとカタカナ。"},
      {"Big5", 1112, "BIG5", nullptr, "", "繁體中文的測試。"},
      {"GB 2312", 1114, "GB2312", nullptr, "", "简体中文的测试。"},
      {"EUC-KR", 1115, "EUC-KR", nullptr, "", "한국어 텍스트입니다."},
      {"code page 1251", 1116, "CP1251", nullptr, "", "Съешь же ещё этих мягких булок."},
      {"KOI8-R", 1117, "KOI8-R", nullptr, "", "Съешь же ещё этих мягких французских булок."},
      {"code page 1250", 1109, "CP1250", nullptr, "", "Příliš žluťoučký kůň úpěl ďábelské ódy."},
      {"ISO-2022-JP by declaration", 1101, "ISO-2022-JP", "iso-2022-jp", "",
       "漢字とかなの文 and ASCII 混在。"},
      {"ISO-2022-KR by declaration", 1101, "ISO-2022-KR", "iso-2022-kr", "",
       "한국어 텍스트 and ASCII."},
      {"ISO 8859-2 by declaration", 1101, "ISO-8859-2", "iso-8859-2", "", "Zażółć gęślą jaźń."},
      {"UTF-8 by declaration", 1101, "UTF-8", "utf-8", "", "Grüße, ελληνικά, 日本語 “quoted”."},
      {"UTF-16 little-endian", 1181, "UTF-16LE", nullptr, "\xFF\xFE",
       "Mixed: Ελληνικά, 中文, 😀 and €."},
      {"UTF-16 big-endian", 1181, "UTF-16BE", nullptr, "\xFE\xFF",
       "Mixed: русский, 한국어, 𝄞 and ™."},
  };
  for (const CharsetCase& c : cases) {
    std::string document = "<html><head>";
    if (c.declared != nullptr)
      document += std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                  c.declared + "\">";
    document += std::string("</head><body><p>") + c.text + "</p></body></html>";
    // The mark is joined on as raw bytes after the encoding, because iconv writes none for the
    // names UTF-16LE and UTF-16BE.
    const std::string bytes = std::string(c.byteOrderMark) + Encode(document, c.iconvName);
    // The whole output is compared, so a text too long for one line would be broken and fail.
    EXPECT_EQ(TextOf(bytes, c.formatId), std::string(c.text) + "\n") << c.what;
  }
}

TEST(CharsetsText, PropertiesAndTableCellsInTheirSet) {
  // The title is decoded as text; meta content is read back from the attribute and written as
  // a string; the cells are text inside a table.
  const CharsetCase cases[] = {
      {"Shift-JIS", 1110, "CP932", nullptr, "", "山田太郎"},
      {"EUC-KR", 1115, "EUC-KR", nullptr, "", "김철수"},
      {"KOI8-R", 1117, "KOI8-R", nullptr, "", "Иван Петров"},
      {"UTF-8 by declaration", 1101, "UTF-8", "utf-8", "", "山田 Zoë"},
  };
  for (const CharsetCase& c : cases) {
    std::string document = "<html><head>";
    if (c.declared != nullptr)
      document += std::string("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                  c.declared + "\">";
    document += std::string("<title>") + c.text + "</title><meta name=\"author\" content=\"" +
                c.text + "\"></head><body><table border=1><tr><td>" + c.text +
                "</td><td>x</td></tr></table></body></html>";
    const std::string text = TextOf(Encode(document, c.iconvName), c.formatId, true);
    // Compares the properties up to and including the blank line after them. Without a blank line
    // find gives npos, npos + 2 wraps round to 1, and the one-character string cannot match.
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2),
              std::string("Title: ") + c.text + "\nAuthor: " + c.text + "\n\n")
        << c.what;
    // The cell is looked for with the border drawn before it, so the title or author line cannot
    // satisfy the search.
    EXPECT_NE(text.find(std::string("| ") + c.text), std::string::npos) << c.what << "\n" << text;
  }
}

}  // namespace
