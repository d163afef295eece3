// SPDX-License-Identifier: MIT
// The text form rendered from synthetic call lists.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "charsets.h"
#include "host.h"
#include "so_routines.h"
#include "text_decode.h"

namespace {

using vshost::CallArg;
using vshost::HostCall;

// Builds a call list the way the recording host keeps it.
class Calls {
 public:
  // Appends one call with plain number arguments. Like the other builders it returns the list, so
  // calls chain in the order a host would get them.
  Calls& Call(int id, std::initializer_list<std::uint32_t> values) {
    HostCall call;
    call.routine = id;
    for (std::uint32_t v : values) call.args.push_back(Number(v));
    list_.push_back(call);
    return *this;
  }
  // One SOPutChar per code unit.
  Calls& Units(const std::u16string& units) {
    for (char16_t u : units) Call(SO_PUTCHAR, {u});
    return *this;
  }
  Calls& Text(const std::string& ascii) {
    // The cast keeps a byte such as \x95 at 0x95 where char is signed.
    for (char c : ascii) Call(SO_PUTCHAR, {static_cast<unsigned char>(c)});
    return *this;
  }
  Calls& Charset(std::uint32_t code) { return Call(SO_SETCHARSET, {code}); }
  Calls& Para() { return Call(SO_PUTBREAK, {SO_BREAK_PARAGRAPH, 0}); }
  Calls& Cell() { return Call(SO_PUTBREAK, {SO_BREAK_CELL, 0}); }
  Calls& End() { return Call(SO_PUTBREAK, {SO_BREAK_DOCUMENT, 0}); }
  Calls& Record(int id, std::vector<std::uint32_t> words,
                std::initializer_list<std::uint32_t> after = {}) {
    HostCall call;
    call.routine = id;
    CallArg rec;
    rec.kind = CallArg::Record;
    rec.words = std::move(words);
    call.args.push_back(rec);
    for (std::uint32_t v : after) call.args.push_back(Number(v));
    list_.push_back(call);
    return *this;
  }
  Calls& BeginRange(std::uint32_t cls, std::uint32_t number, std::vector<std::uint32_t> rec) {
    HostCall call;
    call.routine = SO_BEGINTAGGEDRANGE;
    call.args.push_back(Number(cls));
    call.args.push_back(Number(number));
    CallArg record;
    // An empty rec is sent as a null record, not as a record of no words. The test has to come
    // before the move on the next line, which takes the words out of rec.
    record.kind = rec.empty() ? CallArg::NullRecord : CallArg::Record;
    record.words = std::move(rec);
    call.args.push_back(record);
    list_.push_back(call);
    return *this;
  }
  Calls& EndRange(std::uint32_t cls, std::uint32_t number) {
    return Call(SO_ENDTAGGEDRANGE, {cls, number});
  }
  // SOStoreString of 8-bit text widened; the host's reference is the next number.
  Calls& Store(const std::string& text) {
    HostCall call;
    call.routine = SO_STORESTRING;
    CallArg s;
    s.kind = CallArg::String16;
    for (char c : text) s.text16 += static_cast<char16_t>(static_cast<unsigned char>(c));
    call.args.push_back(s);
    call.args.push_back(Number(SO_STRING_FORMAT));
    call.args.push_back(Number(static_cast<std::uint32_t>(text.size())));
    call.hasResult = true;
    // Counting up before use makes the first reference 1, and LastString gives the one just handed
    // out.
    call.result = ++strings_;
    list_.push_back(call);
    return *this;
  }
  // SOBeginTagDef and the attribute that names a target (128) or bookmark (512).
  Calls& TagDef(std::uint32_t kind, std::uint32_t ref) {
    HostCall call;
    call.routine = SO_BEGINTAGDEF;
    call.hasResult = true;
    call.result = ++tagDefs_;
    list_.push_back(call);
    Call(SO_SETATTRIBUTE, {193, kind, ref, 0});
    return Call(SO_SETATTRIBUTE, {194, 0, 0, 0});
  }
  // A hyperlink around ascii text: target stored, tag definition, range.
  Calls& Link(const std::string& target, const std::string& text) {
    // The order matters: Store sets strings_ to the target's reference, TagDef uses it and sets
    // tagDefs_, and the range record carries that as its second word. Links have a count of their
    // own, which ranges begun by hand do not advance.
    Store(target);
    TagDef(128, strings_);
    const std::uint32_t n = ++links_;
    BeginRange(0x8003000C, n, {0, tagDefs_});
    Text(text);
    return EndRange(0x8003000C, n);
  }
  // Each cell: width in twips, merge bits, alignment (1), lines drawn (1).
  Calls& Row(std::int32_t indent, std::vector<std::vector<std::uint32_t>> cells) {
    // The cells' text, closed by Cell, has to be sent before this; then come the row format, one
    // cell format per cell and the row break. A negative indent travels as its two's complement.
    Record(SO_PUTROWFORMAT, {0, static_cast<std::uint32_t>(indent), 0, 1, 0, 1,
                             static_cast<std::uint32_t>(cells.size())});
    for (auto& cell : cells) {
      // width, merge, alignment
      std::vector<std::uint32_t> words(32, 0);
      // 128 is the record's size in bytes: 32 words of 4.
      words[0] = 128;
      words[4] = cell[0];
      words[5] = cell[1];
      words[11] = cell.size() > 2 ? cell[2] : 1;
      // Four sides drawn with a line of 15 twips, unless the cell asks for none.
      const bool lines = cell.size() > 3 ? cell[3] != 0 : true;
      for (int side = 0; side < 4; ++side) {
        // Each side takes five words, so the widths land at 12, 17, 22 and 27 and the last flag at
        // 29, inside the 32 words. The flag is 0 for a drawn line and 1 for none.
        words[12 + 5 * side] = 15;
        words[14 + 5 * side] = lines ? 0 : 1;
      }
      Record(SO_PUTCELLFORMAT, words);
    }
    return Call(SO_PUTBREAK, {SO_BREAK_ROW, 0});
  }
  std::uint32_t LastTagDef() const { return tagDefs_; }
  const std::vector<HostCall>& List() const { return list_; }
  std::uint32_t LastString() const { return strings_; }

  std::string Render(bool properties = false, bool links = false) const {
    vshost::TextOptions options;
    options.properties = properties;
    options.links = links;
    return vshost::RenderText(list_, options);
  }

 private:
  static CallArg Number(std::uint32_t v) {
    // Only the value is set; the kind stays at CallArg's default, which has to mean a number.
    CallArg a;
    a.value = v;
    return a;
  }
  std::vector<HostCall> list_;
  std::uint32_t strings_ = 0, tagDefs_ = 0, links_ = 0;
};

// ---- decoding ----

struct DecodeCase {
  const char* what;
  std::uint32_t charset;
  std::u16string units;
  const char* expected;
};

TEST(TextRenderDecode, CharacterSets) {
  const DecodeCase cases[] = {
      {"unicode", SO_CS_UNICODE, u"Hi \u00E9\u4E2D", "Hi é中"},
      {"surrogate pair joined", SO_CS_UNICODE, u"\xD83D\xDE00!", "😀!"},
      {"lone surrogate", SO_CS_UNICODE,
       u"a\xD800"
       u"b",
       "a\uFFFD"
       "b"},
      {"C1 units as code page 1252", SO_CS_UNICODE, u"\x93q\x94 \x80 \x96", "“q” € –"},
      {"C1 unit without a 1252 character", SO_CS_UNICODE,
       u"a\x81"
       u"b",
       "a\uFFFD"
       "b"},
      {"units are characters, never the bytes of UTF-8", SO_CS_UNICODE,
       u"CAF\xC9\xA0! Fu\xDF\xA0"
       u"ball caf\xC3\xA9",
       "CAFÉ ! Fuß ball cafÃ©"},
      {"Latin-1 byte that is no UTF-8", SO_CS_UNICODE, u"caf\xE9", "café"},
      {"Shift-JIS codes", SO_CS_SHIFT_JIS,
       u"\x93\xFA\x96\x7B"
       u"a",
       "日本a"},
      {"Shift-JIS double-byte codes", SO_CS_SHIFT_JIS, u"\x93FA\x967B", "日本"},
      {"Shift-JIS backslash stays", SO_CS_SHIFT_JIS, u"C:\\", "C:\\"},
      {"Shift-JIS half-width katakana", SO_CS_SHIFT_JIS, u"\xB1", "ｱ"},
      {"Shift-JIS lead without trail", SO_CS_SHIFT_JIS, u"a\x93", "a\uFFFD"},
      {"Big5", SO_CS_BIG5, u"\xA4A4\xA4E5", "中文"},
      {"GB2312", SO_CS_GB2312, u"\xD6D0\xCEC4", "中文"},
      {"EUC-KR", SO_CS_KSC5601, u"\xC7D1\xB1DB", "한글"},
      {"KOI8-R", SO_CS_KOI8_R, u"\xF0\xD2\xC9", "При"},
      {"code page 1250", SO_CS_CP1250, u"\x8A\xE8", "Šč"},
      {"code page 1251", SO_CS_CP1251, u"\xC0\xFF", "Ая"},
      {"code page 1253", SO_CS_CP1253, u"\xE1", "α"},
      {"code page 1257", SO_CS_CP1253 + 4 * 0x10000u, u"\xE0", "ą"},
      {"ISO 8859-2", SO_CS_ISO8859_BASE + 2, u"\xA3", "Ł"},
      {"ISO 8859-7", SO_CS_ISO8859_BASE + 7, u"\xE1", "α"},
      {"ISO-2022-JP single bytes", SO_CS_ISO2022_JP, u"abc", "abc"},
      {"Thai", SO_CS_THAI, u"\xA1", "ก"},
      {"Mac Roman", SO_CS_MAC_ROMAN, u"\x8E", "é"},
      {"Mac Central European", SO_CS_MAC_BASE + 2 * 0x10000u, u"\x8B", "č"},
      {"control characters dropped, a tab is white space", SO_CS_UNICODE, u"a\r\x01\tb", "a b"},
      {"unknown host code read as Unicode", 0x12345678u, u"\u00E9", "é"},
  };
  for (const DecodeCase& c : cases) {
    Calls calls;
    calls.Charset(c.charset).Units(c.units).End();
    EXPECT_EQ(calls.Render(), std::string(c.expected) + "\n") << c.what;
  }
}

// Unicode code units as iconv reads them: a run of units 0x80 to 0xFF as code page 1252, any
// other run as UTF-16, each unit that iconv cannot read U+FFFD, and controls but the tab left
// out.
std::string UnitsThroughIconv(const std::u16string& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size();) {
    const bool byte = units[i] >= 0x80 && units[i] <= 0xFF;
    std::string bytes;
    std::size_t j = i;
    for (; j < units.size() && (units[j] >= 0x80 && units[j] <= 0xFF) == byte; ++j) {
      bytes += static_cast<char>(units[j] & 0xFF);
      if (!byte) bytes += static_cast<char>(units[j] >> 8);
    }
    i = j;
    iconv_t cd = iconv_open("UTF-8", byte ? "CP1252" : "UTF-16LE");
    char* in = bytes.data();
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
      char buffer[256];
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t done = iconv(cd, &in, &inLeft, &to, &toLeft);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      out += "\uFFFD";
      const std::size_t skip = std::min<std::size_t>(byte ? 1 : 2, inLeft);
      in += skip;
      inLeft -= skip;
    }
    iconv_close(cd);
  }
  std::string shown;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if ((b < 0x20 && b != '\t') || b == 0x7F) continue;
    if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    shown += out[i];
  }
  return shown;
}

TEST(TextRenderDecode, UnicodeUnitsAsIconvReadsThem) {
  vshost::text::Decoder decoder;
  for (char16_t u = 0; u < 0x100; ++u) {
    const std::u16string units = {u'a', u, u'\u00E9', u, u'b'};
    ASSERT_EQ(decoder.Decode(units, SO_CS_UNICODE), UnitsThroughIconv(units)) << std::hex << +u;
  }
  // Surrogates whole, alone, reversed and at either end, among byte units and others.
  const char16_t pool[] = {u'a',    0x3042, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D,
                           0xDE00,  0x00E9, 0x0080, 0x0081, 0x009D, 0xFFFE, 0xFFFF,
                           0xFEFF,  0x0000, u'\t',  0x001F, 0x007F, 0x0100};
  std::uint32_t seed = 7;
  for (int round = 0; round < 3000; ++round) {
    std::u16string units;
    seed = seed * 1103515245u + 12345u;
    for (std::uint32_t n = 1 + (seed >> 16) % 9; n > 0; --n) {
      seed = seed * 1103515245u + 12345u;
      units += pool[(seed >> 16) % (sizeof pool / sizeof pool[0])];
    }
    ASSERT_EQ(decoder.Decode(units, SO_CS_UNICODE), UnitsThroughIconv(units)) << round;
  }
}

TEST(TextRenderDecode, FollowsEveryCharsetSwitch) {
  // A Shift-JIS paragraph with one Unicode character switched in around it, then KOI8-R.
  Calls calls;
  calls.Charset(SO_CS_SHIFT_JIS)
      .Units(u"\x93FA")
      .Charset(SO_CS_UNICODE)
      .Units(u"\u00A0")
      .Charset(SO_CS_SHIFT_JIS)
      .Units(u"\x967B")
      .Para()
      .Charset(SO_CS_KOI8_R)
      .Units(u"\xE4\xC1")
      .End();
  EXPECT_EQ(calls.Render(), "日 本\nДа\n");  // the no-break space shows as a space
}

// ---- paragraphs ----

TEST(TextRenderText, ParagraphsLineBreaksAndTabs) {
  Calls calls;
  // The opening break ends a paragraph with nothing in it, which is dropped. After "two" one break
  // ends the line and the next leaves the blank one. Of the two line breaks, the first ends "a"
  // and the second makes an empty line.
  calls.Para()
      .Text("one")
      .Para()
      .Text("two")
      .Para()
      .Para()  // an empty paragraph
      .Text("a")
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_LINEBREAK})
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_LINEBREAK})
      .Text("b")
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_TAB})
      .Text("c ")
      .Para()
      .Para()
      .Para()
      .End();
  // Blank lines at the start and end of the body are left out, as are trailing spaces; a tab
  // in running text is a space.
  EXPECT_EQ(calls.Render(), "one\ntwo\n\na\n\nb c\n");
}

// Attribute 12 takes 1 for left, 2 for right and 3 for centred. "middle" leaves 74 of the 80
// columns over, 37 of them in front; "right" leaves 75.
TEST(TextRenderText, IndentsAndAlignment) {
  Calls calls;
  // At 117 twips a column (9360 for 80), 540 gives 4 columns and 260 gives 2, fractions cut. The
  // last value of attribute 13 places the first line, the first value the lines after a line
  // break. The byte 0x95 shows as the bullet although no character set was chosen.
  calls.Call(SO_SETATTRIBUTE, {13, 540, 0, 260})
      .Text("\x95")
      .Units(u"\t")
      .Text("item")
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_LINEBREAK})
      .Text("more")
      .Para()
      .Call(SO_SETATTRIBUTE, {13, 0, 0, 0})
      .Call(SO_SETATTRIBUTE, {12, 3, 0, 0})
      .Text("middle")
      .Para()
      .Call(SO_SETATTRIBUTE, {12, 2, 0, 0})
      .Text("right")
      .Para()
      .Call(SO_SETATTRIBUTE, {12, 1, 0, 0})
      .Text("left")
      .End();
  // A list mark is followed by a space; centred and right-aligned lines fill the 80 columns.
  EXPECT_EQ(calls.Render(),
            "  • item\n"
            "    more\n" +
                std::string(37, ' ') + "middle\n" + std::string(75, ' ') + "right\n" + "left\n");
}

TEST(TextRenderText, LineKeepsTheFormatItBeganWith) {
  // Indents that change after a line's text and before its break do not move the line.
  Calls calls;
  calls.Call(SO_SETATTRIBUTE, {13, 540, 0, 540})
      .Text("indented")
      .Call(SO_SETATTRIBUTE, {13, 0, 0, 0})
      .Para()
      .Text("not")
      .End();
  EXPECT_EQ(calls.Render(), "    indented\nnot\n");
}

TEST(TextRenderText, RulesAreLinesOfDashes) {
  Calls calls;
  // -4680 is minus half of the 9360 twips the rule is long, stored as an unsigned word.
  std::vector<std::uint32_t> centred = {2, 0x80, static_cast<std::uint32_t>(-4680), 0, 0, 0, 0, 0};
  std::vector<std::uint32_t> right = {2, 0x24, 1300, 0, 0, 0, 0, 0};
  calls.Text("above")
      .Para()
      .Record(SO_PUTRULEBORDER, centred, {0, 0x1FF, 9360, 1})
      .Para()
      .Record(SO_PUTRULEBORDER, right, {0, 0xFF, 1300, 1})
      .Para()
      .Text("below")
      .End();
  // 9360 twips are the whole line of 80 columns; 1300 twips are 11 of them.
  EXPECT_EQ(calls.Render(), "above\n" + std::string(80, '-') + "\n" + std::string(69, ' ') +
                                std::string(11, '-') + "\nbelow\n");
}

// ---- tables ----

// ---- long paragraphs ----

// A document of long paragraphs of every kind of running text: words short and longer than a
// line, wide characters with closing punctuation, soft hyphens, no-break spaces, line breaks,
// addresses, list items, quotations, centred and right-aligned text, pre-formatted blocks and
// links.
std::string LongParagraphs(std::uint32_t seed) {
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  static const char* const kPieces[] = {"\xE4\xB8\xAD", "\xE6\x96\x87\xE3\x80\x82",
                                        "&shy;", "&nbsp;", "<br>", "\xEF\xBC\x88OSS\xEF\xBC\x89",
                                        "<a href=\"t\">link</a>", "<sup>2</sup>", "<del>x</del>",
                                        "http://example.org/a/b/c?d=e&f=g&h=i",
                                        "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/b/c"};
  static const char* const kOpen[] = {"<p>", "<p align=center>", "<p align=right>",
                                      "<ol><li>", "<blockquote>", "<pre>", "<ul><li>x<pre>"};
  static const char* const kClose[] = {"</p>", "</p>", "</p>", "</ol>", "</blockquote>",
                                       "</pre>", "</pre></ul>"};
  std::string doc = "<meta charset=utf-8>";
  for (int para = 0; para < 6; ++para) {
    const std::uint32_t kind = next(7);
    doc += kOpen[kind];
    const std::uint32_t length = 200 + next(3000);
    for (std::uint32_t i = 0; i < length; ++i) {
      if (next(4) == 0) {
        doc += kPieces[next(11)];
      } else {
        const std::uint32_t letters = next(7) == 0 ? 20 + next(100) : 1 + next(9);
        doc.append(letters, static_cast<char>('a' + next(26)));
      }
      doc += kind >= 5 && next(8) == 0 ? "\n" : next(5) == 0 ? "" : " ";
    }
    doc += kClose[kind];
  }
  return doc;
}

std::string Text(const std::string& document, int width, std::size_t holdBytes, bool stops) {
  vshost::ConvertOptions convert;
  convert.stopAtBreaks = stops;
  const vshost::ConvertResult result = vshost::ConvertBytes(document, convert);
  vshost::TextOptions options;
  options.width = width;
  options.links = true;
  options.holdBytes = holdBytes;
  return vshost::RenderText(result.calls, options);
}

TEST(TextRenderText, LongParagraphsWrittenAsTheySettle) {
  // A paragraph written line by line as its lines fill gives the lines of the whole paragraph
  // laid out at its end, whatever the width.
  std::vector<std::string> documents;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) documents.push_back(LongParagraphs(seed));
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(fs::path(VSHTML_SOURCE_DIR) / "tests" /
                                                  "cases" / "text"))
    if (entry.path().extension() == ".html") {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      documents.push_back(bytes.str());
    }
  // A paragraph that begins with a line break before a bullet: the bullet is no list mark,
  // whether or not the line before it has been written already.
  Calls calls;
  calls.Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_LINEBREAK})
      .Call(SO_SETATTRIBUTE, {SO_KEY_INDENTS, 1080, 0, 800})
      .Units(u"\u2022")
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_TAB})
      .Text("a")
      .Para()
      .End();
  vshost::TextOptions held;
  held.holdBytes = 2;
  EXPECT_EQ(vshost::RenderText(calls.List(), held), calls.Render());

  for (std::size_t d = 0; d < documents.size(); ++d)
    for (int width : {10, 23, 80}) {
      const std::string whole = Text(documents[d], width, std::size_t{1} << 30, false);
      for (std::size_t hold : {std::size_t{1}, std::size_t{100}, std::size_t{1000}})
        ASSERT_EQ(Text(documents[d], width, hold, hold == 100), whole)
            << "document " << d << ", width " << width << ", held " << hold;
    }
}

TEST(TextRenderText, CharactersStoredInTheRoomKeepTheirPlace) {
  // The text writer takes printable ASCII without a call each, straight from the recording
  // host; between other calls, other codes and character-set switches, and past a full room,
  // the text is that of the same calls each taken by itself.
  std::vector<std::string> documents = {
      std::string(10000, 'a') + "<p>" + std::string(4095, 'b') + "\xC3\xA9" +
          std::string(4097, 'c') + "&#10;d\te<pre>f\tg\nh</pre>",
      "<meta charset=koi8-r>ab\xC1\xC2 cd<b>ef</b>&#x4E2D;gh\xC3"};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) documents.push_back(LongParagraphs(seed));
  namespace fs = std::filesystem;
  for (const char* folder : {"text", "charsets"})
    for (const auto& entry : fs::directory_iterator(fs::path(VSHTML_SOURCE_DIR) / "tests" /
                                                    "cases" / folder))
      if (entry.path().extension() == ".html") {
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        documents.push_back(bytes.str());
      }
  for (std::size_t d = 0; d < documents.size(); ++d)
    for (bool stops : {false, true}) {
      vshost::ConvertOptions convert;
      convert.stopAtBreaks = stops;
      vshost::TextOptions options;
      options.links = true;
      const std::string oneByOne =
          vshost::RenderText(vshost::ConvertBytes(documents[d], convert).calls, options);
      vshost::StringOutput out;
      vshost::TextWriter writer(out, options);
      BlockFile* file = vshost::OpenMemoryBlock(documents[d].data(), documents[d].size());
      const vshost::ConvertStatus status = vshost::Convert(file, convert, writer);
      vshost::CloseBlock(file);
      writer.Finish();
      ASSERT_TRUE(status.ok) << status.error;
      ASSERT_EQ(out.text, oneByOne) << "document " << d << (stops ? ", with stops" : "");
    }
}

TEST(TextRenderTable, GridFollowsCellWidths) {
  Calls calls;
  // Cell text is sent before the row that gives the widths, so the layout has to wait for the row
  // break. The first column's 1150 twips are just under 10 columns, yet it grows to the 20
  // characters of its longest text plus a space on each side. The 2 in the last cell format aligns
  // that cell right, and the empty paragraph after "y" adds no line.
  calls.Text("before")
      .Para()
      .Call(SO_BEGINTABLE, {})
      .Call(SO_SETATTRIBUTE, {12, 3, 0, 0})  // header cells centred as paragraphs
      .Text("a")
      .Cell()
      .Text("bb")
      .Cell()
      .Row(0, {{1150, 0}, {2300, 0}})
      .Call(SO_SETATTRIBUTE, {12, 1, 0, 0})
      .Text("long words wrap here")
      .Cell()
      .Text("x")
      .Para()
      .Text("y")
      .Para()
      .Para()
      .Cell()
      .Row(0, {{1150, 0}, {2300, 0, 2}})
      .Call(SO_ENDTABLE, {})
      .Text("after")
      .End();
  EXPECT_EQ(calls.Render(),
            "before\n"
            "+----------------------+--------------------+\n"
            "|          a           |         bb         |\n"
            "+----------------------+--------------------+\n"
            "| long words wrap here |                  x |\n"
            "|                      |                  y |\n"
            "+----------------------+--------------------+\n"
            "after\n");
  // Where the line is too narrow for what the columns would like, each keeps its longest word
  // and the rest is shared as the filter measured, none getting more than it would like (the
  // second no more than its measured 6 columns).
  vshost::TextOptions narrow;
  narrow.width = 30;
  // Render offers no width, so the list goes to RenderText directly. The grid takes the whole 30
  // columns: 19 and 8 plus three borders.
  EXPECT_EQ(vshost::RenderText(calls.List(), narrow),
            "before\n"
            "+-------------------+--------+\n"
            "|         a         |   bb   |\n"
            "+-------------------+--------+\n"
            "| long words wrap   |      x |\n"
            "| here              |      y |\n"
            "+-------------------+--------+\n"
            "after\n");
}

// A table larger than the blocks its text is kept in, whose rows change formats now and then:
// every cell's text comes back whole and in order, each row with its own alignment.
TEST(TextRenderTable, LargeTableKeepsEveryCell) {
  Calls calls;
  calls.Call(SO_BEGINTABLE, {});
  const int rows = 3000;
  auto word = [](int r) {
    return "row" + std::to_string(r) + std::string(r % 2 == 0 ? 100 : 60, 'x');
  };
  for (int r = 0; r < rows; ++r) {
    calls.Call(SO_SETATTRIBUTE, {12, r % 7 == 0 ? 2u : 1u, 0, 0})
        .Text(word(r))
        .Cell()
        .Text(std::to_string(r))
        .Cell()
        .Row(0, {{4680, 0, r % 5 == 0 ? 2u : 1u, 0}, {4680, 0, 1, 0}});
  }
  calls.Call(SO_ENDTABLE, {}).End();
  vshost::TextOptions options;
  options.width = 200;
  const std::string text = vshost::RenderText(calls.List(), options);
  std::istringstream lines(text);
  std::string line;
  int r = 0;
  while (std::getline(lines, line) && r < rows) {
    const std::string number = std::to_string(r);
    ASSERT_NE(line.find(word(r)), std::string::npos) << line;
    // The second column's number follows the first column's text.
    ASSERT_EQ(line.substr(line.find_last_not_of(' ') + 1 - number.size()), number) << line;
    // A right-aligned word shorter than its column does not begin the line.
    const bool right = r % 5 == 0 || r % 7 == 0;
    const bool shorter = word(r).size() < word(rows - 2).size();
    EXPECT_EQ(line.rfind(word(r), 0) == 0, !(right && shorter)) << line;
    ++r;
  }
  EXPECT_EQ(r, rows);
}

TEST(TextRenderTable, SpannedCellsAreMerged) {
  // Three columns: a row with a cell spanning columns 2 and 3, a cell spanning two rows in
  // column 1, and the row it covers (whose first cell is the empty one for the span).
  Calls calls;
  // Merge value 2 starts a cell across columns and 1 continues it; 8 starts a cell down rows and 4
  // continues it. A cell covered sideways sends no cell break, so the first row has two breaks for
  // three cell formats, while one covered from above sends an empty cell. "wide" gets 6 + 1 + 6 =
  // 13 columns, the border between its two columns included.
  calls.Call(SO_BEGINTABLE, {})
      .Text("a")
      .Cell()
      .Text("wide")
      .Cell()
      .Row(0, {{575, 0}, {575, 2}, {575, 1}})
      .Text("tall")
      .Cell()
      .Text("b")
      .Cell()
      .Text("c")
      .Cell()
      .Row(0, {{575, 8}, {575, 0}, {575, 0}})
      .Cell()
      .Text("d")
      .Cell()
      .Text("e")
      .Cell()
      .Row(0, {{575, 4}, {575, 0}, {575, 0}})
      .Call(SO_ENDTABLE, {})
      .End();
  EXPECT_EQ(calls.Render(),
            "+------+-------------+\n"
            "| a    | wide        |\n"
            "+------+------+------+\n"
            "| tall | b    | c    |\n"
            "|      +------+------+\n"
            "|      | d    | e    |\n"
            "+------+------+------+\n");
}

TEST(TextRenderTable, IndentedNarrowedAndRuledCells) {
  // A row indented by 1080 twips whose widths exceed the line: narrowed to fit 80 columns.
  Calls calls;
  std::vector<std::uint32_t> rule = {2, 0x101, 0, 0, 0, 0, 0, 0};
  // Together the cells ask for 26000 twips, about 222 columns. The rule asks for 13000, about 111,
  // and is cut to its cell's width.
  calls.Call(SO_BEGINTABLE, {})
      .Text("a")
      .Record(SO_PUTRULEBORDER, rule, {0, 0x1FF, 13000, 1})
      .Text("b")
      .Cell()
      .Text("c")
      .Call(SO_PUTSPECIALCHAR, {SO_SPECIAL_CELLSEPARATOR})
      .Text("d")
      .Cell()
      .Row(1080, {{13000, 0}, {13000, 0}})
      .Call(SO_ENDTABLE, {})
      .End();
  const std::string text = calls.Render();
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  // Two borders and three lines of text: "a", the rule and "b" each take a line of the cell
  // without a paragraph break between them.
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    // rfind limited to position 0 tests how the line starts. 1080 twips come to 9.2 columns, and
    // at least 8 blanks are asked for.
    EXPECT_EQ(line.rfind("        ", 0), 0u) << line;
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_NE(lines[2].find("| -----"), std::string::npos) << lines[2];  // the rule fills its cell
  EXPECT_NE(lines[1].find("| c d"), std::string::npos) << lines[1];  // a separator in the text
}

// ---- properties, hidden content, notes ----

TEST(TextRenderProperties, PrintedFirstOnlyOnRequest) {
  Calls calls;
  // The first word of the record picks the property: 6 prints as Title and 4 as Author. Property
  // 62 takes its name from the nested range, so "robots" becomes the label and only "noindex" the
  // value. The double space in the title shrinks to one.
  calls.BeginRange(0xA0010004, 1, {6, 0})
      .Text("The  title")
      .EndRange(0xA0010004, 1)
      .BeginRange(0xA0010004, 2, {4, 0})
      .Text("Ann")
      .EndRange(0xA0010004, 2)
      .BeginRange(0xA0010004, 3, {62, 0})
      .BeginRange(0x201C0000, 3, {62, 0})
      .Text("robots")
      .EndRange(0x201C0000, 3)
      .Text("noindex")
      .EndRange(0xA0010004, 3)
      .BeginRange(0xA0010004, 4, {59, 0})
      .EndRange(0xA0010004, 4)  // empty: left out
      .Text("Body")
      .End();
  EXPECT_EQ(calls.Render(), "Body\n");
  EXPECT_EQ(calls.Render(true), "Title: The title\nAuthor: Ann\nrobots: noindex\n\nBody\n");
}

TEST(TextRenderProperties, TitleWithoutEndClosedByDocumentEnd) {
  Calls calls;
  // The open range ends with the document, so "T" remains the title's text and does not turn into
  // body text. With no body after it, no blank line follows the property.
  calls.BeginRange(0xA0010004, 1, {6, 0}).Text("T").End();
  EXPECT_EQ(calls.Render(), "");
  EXPECT_EQ(calls.Render(true), "Title: T\n");
}

TEST(TextRenderHidden, FollowsTheBodyWithFootnotes) {
  Calls calls;
  // The text in the reference range becomes [1] in the line, and the same mark opening the note
  // becomes its label. Paragraph breaks inside a hidden range end hidden paragraphs only, so "
  // more." continues the line begun with "See". The second hidden range has no note call and gets
  // no label. Both end with number 0xFFFFFFFF instead of their own, so the class must be enough to
  // close them.
  calls.Text("See")
      .Call(SO_BEGINNOTE, {1, 2})
      .BeginRange(0x80050000, 2, {})
      .Text("1")
      .EndRange(0x80050000, 2)
      .BeginRange(0xA00A0000, 2, {})
      .Text("1")
      .Text("The note.")
      .Para()
      .EndRange(0xA00A0000, 0xFFFFFFFF)
      .Text(" more.")
      .Para()
      .BeginRange(0xA00A0000, 3, {})
      .Text("No frames here.")
      .Para()
      .EndRange(0xA00A0000, 0xFFFFFFFF)
      .EndRange(0xA00A0000, 0xFFFFFFFF)  // an end without a begin changes nothing
      .Text("last")
      .End();
  EXPECT_EQ(calls.Render(), "See[1] more.\nlast\n\n[1] The note.\n\nNo frames here.\n");
}

// ---- links and images ----

TEST(TextRenderLinks, NumberedReferencesOnRequest) {
  Calls calls;
  // The printed numbers count the links with a stored target and are not the range numbers:
  // "nowhere" gets none, and the frame, range 4, is shown as [3]. Its paragraph break comes before
  // the range ends, yet the reference still stands on the link's line.
  calls.Text("Go ")
      .Link("x.htm", "there")
      .Text(" or ")
      .Link("http://a.example/", "here")
      .Text(".")
      .Para();
  // A link whose target was not stored has no tag definition.
  calls.BeginRange(0x8003000C, 3, {0, 0xFFFFFFFF}).Text("nowhere").EndRange(0x8003000C, 3).Para();
  // A link that is a paragraph of its own (a frame, an image-map area).
  calls.Store("frame.htm")
      .TagDef(128, calls.LastString())
      .BeginRange(0x8003000C, 4, {0, calls.LastTagDef()})
      .Text("frame.htm")
      .Para()
      .EndRange(0x8003000C, 4)
      .End();
  EXPECT_EQ(calls.Render(), "Go there or here.\nnowhere\nframe.htm\n");
  EXPECT_EQ(calls.Render(false, true),
            "Go there[1] or here[2].\nnowhere\nframe.htm[3]\n\n"
            "Links:\n[1] x.htm\n[2] http://a.example/\n[3] frame.htm\n");
}

TEST(TextRenderLinks, ManyTargetsListedInOrder) {
  // More lines of targets than are kept in memory: the rest waits in a temporary file.
  Calls calls;
  std::string expected;
  const std::string target = "https://example.org/a/long/path/to/a/page/";
  constexpr int kLinks = 30000;
  for (int i = 1; i <= kLinks; ++i) {
    const std::string number = std::to_string(i);
    calls.Link(target + number, "x").Text(" ");
    expected.append(1, '[').append(number).append("] ").append(target).append(number);
    expected += '\n';
  }
  calls.End();
  const std::string text = calls.Render(false, true);
  const std::size_t list = text.find("\n\nLinks:\n");
  ASSERT_NE(list, std::string::npos);
  EXPECT_EQ(text.substr(list + 9), expected);
}

TEST(TextRenderLinks, ImagesShowTheirAlternativeText) {
  Calls calls;
  auto graphic = [](std::uint32_t tagDef, std::uint32_t alt) {
    std::vector<std::uint32_t> rec(40, 0);
    rec[0] = 160;
    rec[1] = alt == 0xFFFFFFFF ? 0 : 4;
    rec[2] = 1;
    rec[33] = tagDef;
    rec[34] = 0xFFFFFFFF;
    rec[35] = alt;
    return rec;
  };
  calls.Store("logo.gif")
      .Store("Our logo")
      .TagDef(128, 1)
      .Record(SO_PUTGRAPHICOBJECT, graphic(calls.LastTagDef(), 2))
      .Para();
  calls.Store("pic.png")
      .TagDef(128, calls.LastString())
      .Record(SO_PUTGRAPHICOBJECT, graphic(calls.LastTagDef(), 0xFFFFFFFF))
      .Para();
  calls.Record(SO_PUTGRAPHICOBJECT, graphic(99, 0xFFFFFFFF)).Para();
  // An empty alternative text: no reference, and 1 in the word at offset 144.
  calls.Record(SO_PUTGRAPHICOBJECT, [&] {
    auto rec = graphic(99, 0xFFFFFFFF);
    rec[36] = 1;
    return rec;
  }());
  calls.Text("decorative").End();
  EXPECT_EQ(calls.Render(), "Our logo\n[image]\n[image]\ndecorative\n");
}

TEST(TextRenderLinks, StoredStringsDecodedInTheirCharacterSet) {
  // Attribute text reaches the string store as bytes of the document's set.
  Calls calls;
  // The link list is printed last, with Unicode in force, so each string needs the set that was
  // current when it was stored: 93 FA as Shift-JIS, C3 A9 as UTF-8.
  calls.Charset(SO_CS_SHIFT_JIS)
      .Store("\x93\xFA.htm")
      .TagDef(128, 1)
      .BeginRange(0x8003000C, 1, {0, 1})
      .Units(u"\x93FA")
      .EndRange(0x8003000C, 1)
      .Charset(SO_CS_UNICODE)
      .Store("caf\xC3\xA9.htm")
      .TagDef(128, 2)
      .BeginRange(0x8003000C, 2, {0, 2})
      .Text("b")
      .EndRange(0x8003000C, 2)
      .End();
  EXPECT_EQ(calls.Render(false, true), "日[1]b[2]\n\nLinks:\n[1] 日.htm\n[2] café.htm\n");
}

// ---- robustness ----

bool ValidUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // n is the number of continuation bytes to follow. A continuation byte in lead position, or a
    // byte from F8 up, gives -1.
    const int n = b < 0x80             ? 0
                  : (b & 0xE0) == 0xC0 ? 1
                  : (b & 0xF0) == 0xE0 ? 2
                  : (b & 0xF8) == 0xF0 ? 3
                                       : -1;
    // Catches a sequence cut off by the end before the loop reads past it: for E2 82 alone n is 2,
    // and 0 + 2 >= 2.
    if (n < 0 || (n > 0 && i + static_cast<std::size_t>(n) >= s.size())) return false;
    for (int k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

TEST(TextRenderRobustness, ArbitraryCallListsGiveUtf8) {
  // Calls in any order with any values: unbalanced ranges and tables, rows without cells,
  // unknown character sets, records of the wrong size.
  const std::uint32_t charsets[] = {SO_CS_UNICODE,    SO_CS_SHIFT_JIS, SO_CS_KSC5601, SO_CS_KOI8_R,
                                    SO_CS_ISO2022_JP, SO_CS_MAC_BASE,  0x12345678u};
  const std::uint32_t ranges[] = {0xA0010004, 0x201C0000, 0xA00A0000,
                                  0x8003000C, 0x80050000, 0x80020008};
  // The fixed seed makes a failing round repeatable with the same build. Another compiler may
  // evaluate function arguments in another order and so draw other lists.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // Gives 0 to n - 1. The low bits of such a generator repeat after a short period, so eight of
    // them are dropped.
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 300; ++round) {
    Calls calls;
    for (int i = 0; i < 200; ++i) {
      switch (next(12)) {
        case 0:
          calls.Charset(charsets[next(7)]);
          break;
        case 1:
          calls.Call(SO_PUTBREAK, {next(2) ? 1u : next(21), 0});
          break;
        case 2:
          calls.Call(SO_PUTSPECIALCHAR, {next(7)});
          break;
        case 3:
          calls.Call(next(2) ? SO_BEGINTABLE : SO_ENDTABLE, {});
          break;
        case 4:
          // Six classes and four numbers let begins and ends meet often, though only by chance.
          calls.BeginRange(ranges[next(6)], next(4), {next(70), next(5)});
          break;
        case 5:
          calls.EndRange(ranges[next(6)], next(4));
          break;
        case 6:
          // About one row in three gets the indent 0xFFFFFF00, which is -256. The second cell's
          // width is 0 or the largest word.
          calls.Row(static_cast<std::int32_t>(next(3) ? next(3000) : 0xFFFFFF00u),
                    {{next(20000), next(16), next(4)}, {next(3) ? 0u : 0xFFFFFFFFu, next(16)}});
          break;
        case 7:
          // A record of three words whose first word claims 128 bytes.
          calls.Record(SO_PUTCELLFORMAT, {128, 0, 0});
          break;
        case 8:
          calls.Link("t", "x");
          break;
        case 9:
          calls.Call(SO_SETATTRIBUTE, {12 + next(2), next(5), next(100000), seed});
          break;
        case 10:
          calls.Record(SO_PUTRULEBORDER, {2, next(0x300)}, {0, 0xFF, seed, 1});
          break;
        default:
          // Draws from the whole 16-bit range, lone surrogates and control codes included.
          calls.Call(SO_PUTCHAR, {next(0x10000)});
          break;
      }
    }
    for (bool extras : {false, true}) {
      // The same list is rendered plain and then with properties and links on, so both forms meet
      // the same disorder.
      const std::string text = calls.Render(extras, extras);
      ASSERT_TRUE(ValidUtf8(text)) << "round " << round;
    }
  }
}

}  // namespace
