// SPDX-License-Identifier: MIT
// Telling an undeclared UTF-8 document, and the choice of vshtml --charset applied to a block
// file.
#include "charset_probe.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "charset_choice.h"
#include "host.h"

namespace {

// Checks the test for undeclared UTF-8, on whole documents and in pieces, and then how a charset
// choice changes what a block file delivers. Apply parses a choice, applies it to a document in
// memory and returns the first bytes read and the format id, so a test sees either a prefix put
// before the document or a changed format. The last test swaps the file's read routine for a
// counting one, which relies on two globals that must be set before the choice is applied.
bool Undeclared(const std::string& bytes) {
  return VsIsUndeclaredUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A true answer needs at least one multi-byte character, no malformed sequence, no byte-order mark
// and no declaration. One bad sequence outweighs good ones: the surrogate row, whose first
// sequence would be U+D800, also holds a valid \xC3\xA9. An XML declaration counts only if it
// names an encoding.
TEST(CharsetProbe, UndeclaredUtf8) {
  struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"<p>caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80</p>", true},
      {"<p>plain ASCII</p>", false},        // reads the same in every set
      {"<p>caf\xE9</p>", false},            // code page 1252
      {"<p>\xC0\xAF overlong</p>", false},  // no shortest form
      {"<p>\xED\xA0\x80 surrogate \xC3\xA9</p>", false},
      {"<p>\xF4\x90\x80\x80 beyond</p>", false},
      {"<p>cut \xE6\x97", false},                 // cut off at the end
      {"\xEF\xBB\xBF<p>caf\xC3\xA9</p>", false},  // a byte-order mark says it
      {"<head><meta charset=utf-8></head>caf\xC3\xA9", false},
      {"<head><META HTTP-EQUIV=content-type CONTENT='text/html; Charset = x'>\xC3\xA9", false},
      {"<?xml version='1.0' encoding='utf-8'?><p>\xC3\xA9", false},
      {"<?xml version='1.0'?><p>\xC3\xA9", true},
      {"<!-- <meta charset=latin1> --><p>\xC3\xA9", true},  // a comment declares nothing
      {"<body><meta charset=latin1><p>\xC3\xA9", true},     // nor the body
      {"<meta name=charset content=x><p>\xC3\xA9", true},   // no "charset="
      {"<metadata charset=x><p>\xC3\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Undeclared(c.bytes), c.utf8) << c.bytes;
}

TEST(CharsetProbe, PiecesGiveTheSameAnswer) {
  const std::string bytes = "a\xE6\x97\xA5\xF0\x9F\x98\x80z";
  // The nine bytes are cut at each position from 0 to 9. Cuts 2 and 3 fall inside the three-byte
  // character and 5 to 7 inside the four-byte one, so the check must carry a half-read character
  // from one call to the next; cuts 0 and 9 pass an empty piece.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    VsUtf8Check check;
    VsUtf8CheckStart(&check);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    VsUtf8CheckBytes(&check, p, cut);
    VsUtf8CheckBytes(&check, p + cut, bytes.size() - cut);
    EXPECT_TRUE(VsUtf8CheckPassed(&check)) << cut;
  }
}

// What the filter is given: the first bytes the block file reads, and the format id.
struct Applied {
  std::string first;
  std::uint16_t format;
};

Applied Apply(const std::string& document, const char* name, bool formatGiven = false) {
  vshost::CharsetChoice choice;
  // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(vshost::ParseCharsetChoice(name, &choice)) << name;
  BlockFile* file = vshost::OpenMemoryBlock(document.data(), document.size());
  std::uint16_t format = 1101;
  vshost::ApplyCharsetChoice(file, choice, formatGiven, &format);
  // A document and its prefix must fit in these 64 bytes, or the size check below fails; the
  // longest here is 44 bytes of XML declaration plus 8 of document.
  char buffer[64] = {};
  VS_U32 got = 0;
  file->read(file, buffer, sizeof buffer, &got);
  Applied out{std::string(buffer, got), format};
  // The reported size must include the prefix: 12 bytes of document read back as 15 with a mark
  // give 12 + 3. The comparison keeps the unsigned subtraction from wrapping when fewer bytes are
  // read than the document has.
  EXPECT_EQ(vshost::BlockSize(file), document.size() + (out.first.size() > document.size()
                                                             ? out.first.size() - document.size()
                                                             : 0));
  vshost::CloseBlock(file);
  return out;
}

TEST(CharsetChoice, PresentsAMarkOrPicksAFormat) {
  const std::string utf8 = "<p>caf\xC3\xA9</p>";
  const std::string mark = "\xEF\xBB\xBF";
  EXPECT_EQ(Apply(utf8, "auto").first, mark + utf8);
  EXPECT_EQ(Apply(utf8, "auto", true).first, utf8) << "a format was given";
  EXPECT_EQ(Apply(utf8, "windows-1252").first, utf8);
  // Naming UTF-8 adds the mark even to plain ASCII, which the probe alone does not report as
  // UTF-8.
  EXPECT_EQ(Apply("<p>x</p>", "UTF8").first, mark + "<p>x</p>");
  EXPECT_EQ(Apply("<p>caf\xE9</p>", "auto").first, "<p>caf\xE9</p>");
  const std::string declared = "<head><meta charset=koi8-r></head>\xC3\xA9";
  EXPECT_EQ(Apply(declared, "utf-8").first, declared) << "a document that says keeps its set";
  EXPECT_EQ(Apply(declared, "shift_jis").format, 1101);
  EXPECT_EQ(Apply("<p>\x82\xA0</p>", "Shift_JIS").format, 1110);
  EXPECT_EQ(Apply("<p>x</p>", "gb18030").format, 1114);
  EXPECT_EQ(Apply("<p>x</p>", "iso-2022-jp").format, 1101) << "its escapes switch the sets";
  EXPECT_EQ(Apply("<p>x</p>", "latin1").format, 1101);
  // A set that no format reads: an XML declaration that names it is presented.
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"iso-8859-15\"?>";
  EXPECT_EQ(Apply("<p>\xA4</p>", "ISO-8859-15").first, declaration + "<p>\xA4</p>");
  EXPECT_EQ(Apply(declared, "koi8-u").first, declared) << "a document that says keeps its set";
}

TEST(CharsetChoice, UnknownNames) {
  vshost::CharsetChoice choice;
  // "autox" shows that "auto" must match as a whole name.
  for (const char* name : {"", "iso-8859-17", "utf-16", "utf 8", "autox"})
    EXPECT_FALSE(vshost::ParseCharsetChoice(name, &choice)) << name;
}

// The automatic choice reads a bounded prefix of a long document, and nothing of one too large
// to convert. Sparse files stand for the long documents; the reads are counted at the block
// file's read routine.
BlockReadFn countedRead = nullptr;
std::uint64_t bytesCounted = 0;

int CountingRead(BlockFile* file, void* dest, VS_U16 count, VS_U32* bytesRead) {
  const int result = countedRead(file, dest, count, bytesRead);
  // The count comes from what the real routine delivered and not from the size asked for, so short
  // reads are not overcounted.
  bytesCounted += *bytesRead;
  return result;
}

TEST(CharsetChoice, AutoReadsABoundedPrefix) {
  // A writable array, since mkdtemp replaces the X characters in place.
  char dir[] = "/tmp/vshtml_probeXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/sparse.htm";
  const std::string head = "<p>caf\xC3\xA9 ";
  struct Case {
    std::uint64_t size;
    bool utf8;
    // For the 64 MiB file this is 8 MiB plus 65536 bytes, room for one more read, whose 16-bit
    // count is at most 65535. From 4 GiB on, a size no longer fits in 32 bits, and no byte may be
    // read.
    std::uint64_t mostRead;
  } cases[] = {
      {std::uint64_t{64} << 20, true, (std::uint64_t{8} << 20) + 65536},
      {std::uint64_t{4} << 30, false, 0},
      {(std::uint64_t{4} << 30) + 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    // Extends the file without writing: the gap reads as zero bytes, which are valid UTF-8, so
    // only the nine bytes of head decide the answer.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
    ::close(fd);
    std::string error;
    BlockFile* file = vshost::OpenFileBlock(path, &error);
    ASSERT_NE(file, nullptr) << error;
    // The real routine must be saved before it is replaced, or CountingRead would end up calling
    // itself.
    countedRead = file->read;
    file->read = &CountingRead;
    bytesCounted = 0;
    // Left as constructed, without a parsed name, the choice acts as the automatic one.
    vshost::CharsetChoice choice;
    std::uint16_t format = 1101;
    vshost::ApplyCharsetChoice(file, choice, false, &format);
    EXPECT_LE(bytesCounted, c.mostRead);
    EXPECT_EQ(vshost::BlockSize(file), c.size + (c.utf8 ? 3 : 0)) << "a mark presented";
    vshost::CloseBlock(file);
  }
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
}

}  // namespace
