// SPDX-License-Identifier: MIT
// Document records: the text, title, link targets and set of a document, and their JSON line.
#include "document_record.h"

#include <gtest/gtest.h>

#include <string>

#include "charset_choice.h"
#include "host.h"

namespace {

// The record of a document in memory, its format and set chosen as vshtml chooses them.
vshost::DocumentRecord Record(const std::string& bytes, std::uint16_t format = 0,
                              vshost::TextOptions text = {}) {
  // Opening and closing stay paired inside this helper, so a test never holds a block; whatever it
  // needs later has to be in the returned record.
  BlockFile* file = vshost::OpenMemoryBlock(bytes.data(), bytes.size());
  vshost::ConvertOptions options;
  // A format of 0 means "guess". Two bytes are enough for the guess, because they hold a whole
  // UTF-16 byte order mark, and substr gives what there is when the document is shorter.
  options.formatId = format != 0 ? format : vshost::GuessFormat(bytes.substr(0, 2));
  // The call gets the address of the format id as well as the block, so it has to come before the
  // conversion reads the options. The third argument says whether the caller fixed the format.
  vshost::ApplyCharsetChoice(file, vshost::CharsetChoice{}, format != 0, &options.formatId);
  vshost::DocumentRecord record = vshost::ConvertToRecord(file, "doc.htm", options, text);
  vshost::CloseBlock(file);
  return record;
}

// Both runs convert the same bytes and differ in the text options. The link option may change the
// text, while title, targets, path and error have to come out the same.
TEST(DocumentRecord, TextTitleAndLinksApart) {
  // The title carries an entity, a line break and two spaces, which have to end as "A & B". The
  // author tag gives the properties option something that would show if it reached the text.
  const std::string doc =
      "<html><head><title>A &amp;\n  B</title><meta name=author content=Me></head>"
      "<body><p>See <a href=\"one.html\">one</a> and <a href='two.html'>two</a>.</p></body>";
  vshost::TextOptions links;
  links.links = true;
  links.properties = true;  // never in the record's text
  const vshost::DocumentRecord plain = Record(doc);
  const vshost::DocumentRecord numbered = Record(doc, 0, links);
  EXPECT_EQ(plain.text, "See one and two.\n");
  EXPECT_EQ(numbered.text, "See one[1] and two[2].\n") << "no list of targets";
  for (const vshost::DocumentRecord* r : {&plain, &numbered}) {
    EXPECT_TRUE(r->hasTitle);
    EXPECT_EQ(r->title, "A & B");
    EXPECT_EQ(r->links, (std::vector<std::string>{"one.html", "two.html"}));
    EXPECT_EQ(r->error, "");
    EXPECT_EQ(r->path, "doc.htm");
  }
  // The line feed inside the text is escaped, while the one that ends the record is a real one. An
  // empty error is written as null, not as an empty string.
  EXPECT_EQ(vshost::JsonLine(plain),
            "{\"path\": \"doc.htm\", \"charset\": \"windows-1252\", \"title\": \"A & B\", "
            "\"text\": \"See one and two.\\n\", \"links\": [\"one.html\", \"two.html\"], "
            "\"error\": null}\n");
  // The flag hasTitle keeps a missing title apart from an empty one, and the JSON form shows it as
  // null.
  const vshost::DocumentRecord untitled = Record("<p>x</p>");
  EXPECT_FALSE(untitled.hasTitle);
  EXPECT_NE(vshost::JsonLine(untitled).find("\"title\": null, "), std::string::npos);
}

TEST(DocumentRecord, TheSetTheDocumentWasReadIn) {
  struct Case {
    // A std::string, because the UTF-16 rows contain zero bytes: with their length of 8 they keep
    // the byte order mark and the three characters of the tag, where a C string would end at the
    // first zero.
    std::string bytes;
    std::uint16_t format;
    const char* charset;
  } cases[] = {
      {"<p>caf\xE9</p>", 0, "windows-1252"},
      {"<p>caf\xC3\xA9</p>", 0, "utf-8"},  // undeclared UTF-8
      {"\xEF\xBB\xBF<p>caf\xC3\xA9</p>", 0, "utf-8"},
      {"<head><meta charset=\"UTF-8\"></head><p>caf\xC3\xA9</p>", 0, "utf-8"},
      {"<head><meta http-equiv=content-type content='text/html; charset=utf-8'></head>x", 0,
       "utf-8"},
      {std::string("\xFF\xFE<\0p\0>\0x\0", 8), 0, "utf-16le"},
      {std::string("\xFE\xFF\0<\0p\0>\0x", 8), 0, "utf-16be"},
      {"<p>\x82\xA0</p>", 1110, "shift_jis"},
      {"<p>\xA4\xA2</p>", 1111, "euc-jp"},
      {"<p>\xC8\xCF</p>", 1116, "windows-1251"},
      {"<p>x</p>", 1117, "koi8-r"},
      // A declaration names the set where the filter read the text in it.
      {"<head><meta charset=euc-jp></head><p>\xA4\xA2</p>", 0, "euc-jp"},
      {"<head><meta charset=ISO-8859-5></head><p>\xB0</p>", 0, "iso-8859-5"},
      {"<head><meta charset=latin1></head><p>caf\xE9</p>", 0, "windows-1252"},
      {"\x1B$)C<head><meta charset=iso-2022-kr></head><p>Hangul \x0E\x30\x21\x0F.</p>", 0,
       "iso-2022-kr"},
      {"<head><meta charset=no-such-set></head><p>caf\xE9</p>", 0, "windows-1252"},
  };
  for (const Case& c : cases) EXPECT_EQ(Record(c.bytes, c.format).charset, c.charset) << c.bytes;
}

// A null block still gives a whole record: the path is kept, the text is empty and the reason
// stands in error.
TEST(DocumentRecord, AFailureIsAnErrorWithoutText) {
  const vshost::DocumentRecord r =
      vshost::ConvertToRecord(nullptr, "gone.htm", vshost::ConvertOptions{}, {});
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(vshost::JsonLine(r),
            "{\"path\": \"gone.htm\", \"charset\": \"\", \"title\": null, \"text\": \"\", "
            "\"links\": [], \"error\": \"no document\"}\n");
}

// Strings are valid UTF-8 JSON; bytes that are no UTF-8 are escaped as \udc80 to \udcff.
TEST(DocumentRecord, JsonStringsAndTheBytesOfPaths) {
  struct Case {
    std::string path;
    const char* json;
  } cases[] = {
      {"plain/a b.html", "\"plain/a b.html\""},
      {"q\"b\\s\n\t\r\x01\x7F", "\"q\\\"b\\\\s\\n\\t\\r\\u0001\\u007f\""},
      {"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\""},
      {"caf\xE9.html", "\"caf\\udce9.html\""},
      {"\xC3", "\"\\udcc3\""},                        // cut off
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},             // overlong
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate's own bytes
      {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
      {"\xFF\xE6\x97\xA5", "\"\\udcff\xE6\x97\xA5\""},
  };
  for (const Case& c : cases) {
    vshost::DocumentRecord r;
    r.path = c.path;
    const std::string line = vshost::JsonLine(r);
    EXPECT_EQ(line.substr(9, line.find(", \"charset\"") - 9), c.json) << c.path;
  }
}

}  // namespace
