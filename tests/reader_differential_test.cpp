// SPDX-License-Identifier: MIT
// The two readers of the markup must agree. In a byte-oriented set the tokenizer takes tags,
// references and text from the reader's buffer in runs (the fast path) and falls back to its
// general steps where a run cannot go on (the buffer's end, the end of data, a byte the decoder
// reads); in UTF-16 only the text is taken in runs (of units), and the general steps read
// everything else. So every document that is UTF-8 is converted
// twice, as UTF-8 and as UTF-16 (each with its byte-order mark, which decides the set whatever
// the document declares), and the content calls must be the same: every case document, the
// generated benchmark set, and each small document cut at every character, so that the end of
// data falls in every part of its markup.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"
#include "text_decode.h"

namespace {

namespace fs = std::filesystem;

// Documents up to this size are also cut at every character.
constexpr std::size_t kSmall = 2000;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The code points of UTF-8 text; false when it is not UTF-8.
bool DecodeUtf8(const std::string& bytes, std::vector<char32_t>* out) {
  for (std::size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + static_cast<std::size_t>(n) > bytes.size()) return false;
    char32_t c = n == 1 ? b : (b & (0x7F >> n));
    for (int k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((t >> 6) != 2) return false;
      c = (c << 6) | (t & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out->push_back(c);
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Utf8(const std::vector<char32_t>& text, std::size_t count) {
  std::string out = "\xEF\xBB\xBF";
  for (std::size_t i = 0; i < count; ++i) vshost::text::AppendUtf8(out, text[i]);
  return out;
}

std::string Utf16(const std::vector<char32_t>& text, std::size_t count) {
  std::string out = "\xFF\xFE";
  auto unit = [&out](char32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t c = text[i];
    if (c < 0x10000) {
      unit(c);
    } else {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// The read calls less the font selections, whose numbers depend on the format (formats other
// than 1101 and 1182 select the built-in typefaces as font 0).
std::vector<std::string> ContentCalls(const std::string& bytes, std::uint16_t formatId) {
  std::vector<std::string> out;
  for (std::string& line : vstest::ReadCalls(bytes, formatId))
    if (line.rfind("SOSelectFontById(", 0) != 0) out.push_back(std::move(line));
  return out;
}

// The first call in which the two conversions of the first count characters differ, or "".
std::string Difference(const std::vector<char32_t>& text, std::size_t count) {
  const std::vector<std::string> a = ContentCalls(Utf8(text, count), 1101);
  const std::vector<std::string> b = ContentCalls(Utf16(text, count), 1181);
  if (a == b) return "";
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::ostringstream s;
  s << "call " << i << ": UTF-8 " << (i < a.size() ? a[i] : "(none)") << ", UTF-16 "
    << (i < b.size() ? b[i] : "(none)");
  return s.str();
}

// The text of a document that both forms can hold: UTF-8 (a byte-order mark of its own
// dropped), without the shift and escape bytes that only byte-oriented sets interpret.
bool Convertible(const std::string& bytes, std::vector<char32_t>* text) {
  std::string body = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? bytes.substr(3) : bytes;
  if (body.find_first_of(std::string("\x00\x0E\x0F\x1B", 4)) != std::string::npos) return false;
  return DecodeUtf8(body, text);
}

std::vector<fs::path> CaseDocuments() {
  std::vector<fs::path> docs;
  const fs::path source(VSHTML_SOURCE_DIR);
  for (const fs::path& root : {source / "tests" / "cases", source / "examples"})
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() &&
          (e.path().extension() == ".html" || e.path().extension() == ".htm"))
        docs.push_back(e.path());
  std::sort(docs.begin(), docs.end());
  return docs;
}

void CompareWholeAndCut(const fs::path& path, int* compared) {
  std::vector<char32_t> text;
  if (!Convertible(ReadFile(path), &text)) return;
  ++*compared;
  const std::string whole = Difference(text, text.size());
  EXPECT_EQ(whole, "") << path.string();
  if (!whole.empty() || text.size() > kSmall) return;
  for (std::size_t n = 0; n < text.size(); ++n) {
    const std::string cut = Difference(text, n);
    if (!cut.empty()) {
      ADD_FAILURE() << path.string() << " cut after " << n << " characters: " << cut;
      return;
    }
  }
}

TEST(ReaderDifferential, CaseDocumentsWholeAndCut) {
  int compared = 0;
  for (const fs::path& doc : CaseDocuments()) CompareWholeAndCut(doc, &compared);
  EXPECT_GT(compared, 50);
}

TEST(ReaderDifferential, GeneratedBenchmarkSet) {
  // A folder of its own: runs of the test in other builds may be under way at the same time.
  std::string pattern = (fs::temp_directory_path() / "vshtml-differential-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path work(pattern);
  const std::string command = "python3 '" + std::string(VSHTML_SOURCE_DIR) +
                              "/bench/gen_bench_set.py' '" + work.string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    fs::remove_all(work);
    GTEST_SKIP() << "python3 cannot write the generated set";
  }
  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(work))
    if (e.is_regular_file() && e.path().extension() == ".html") CompareWholeAndCut(e.path(), &compared);
  fs::remove_all(work);
  EXPECT_GT(compared, 5);
}

}  // namespace
