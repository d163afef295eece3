// SPDX-License-Identifier: MIT
// Begin tags of the document level: head and its character-set look-ahead, meta, title, body,
// html, base, link, frameset, the mode tags, links and forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_trace.h"
#include "support.h"

namespace {

using doctrace::Converted;
using doctrace::TextOf;

// The character sets announced after the starting state.
std::vector<std::string> CharSets(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the very start of the line, so this is a prefix test.
  // Lines keep their order, which lets callers check both which set came first and how many were
  // announced.
  for (const std::string& line : lines)
    if (line.rfind("SOSetCharSet(", 0) == 0) out.push_back(line);
  return out;
}

// The title stands before the meta tag in the document, yet the switch has to come out before the
// title's range. That order is possible only if the head is scanned for a declaration before its
// tags are handled, so the title's characters are already read in the declared set.
TEST(BeginTags, HeadLookAheadAppliesTheDeclarationBeforeTheTitle) {
  const std::vector<std::string> lines = Converted(
      "<html><head><title>t</title>"
      "<meta http-equiv=Content-Type content=\"text/html; charset=iso-8859-2\"></head><p>x");
  // Stops the test here when the output is too short, since the next checks index the first two
  // lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SOSetCharSet(0x00080102)");  // the look-ahead's switch
  EXPECT_EQ(lines[1], "SOBeginTaggedRange(0xA0010004, 1, {6, 0})");
  // This head is never closed and declares nothing, so the scan finds no place to stop before the
  // input runs out. The title and the text after it must still be converted afterwards.
  EXPECT_EQ(TextOf("<head><title>t</title>text"), "ttext$") << "the look-ahead's end of input "
                                                               "is forgotten";
}

// Each row is a document of its own, so no declaration can influence the next row. The rows cover
// letter case, quoting, blanks and trailing parameters. In "charsets; charset=latin2" the first
// match of the word is not followed by "=", so the search has to go on to the second.
TEST(BeginTags, CharacterSetDeclarations) {
  const std::string latin2 = "SOSetCharSet(0x00080102)";
  const std::string unicode = "SOSetCharSet(0x14B00000)";  // UTF-8 and code page 1252
  struct Case {
    const char* meta;
    std::string announced;  // empty: the declaration switches nothing
  } cases[] = {
      {"<meta http-equiv=content-type content=\"text/html; charset=iso-8859-2\">", latin2},
      {"<meta HTTP-EQUIV=CONTENT-TYPE content=\"TEXT/HTML; CHARSET=ISO-8859-2\">", latin2},
      {"<meta http-equiv=content-type content=\"text/html\">", ""},
      {"<meta http-equiv=content-type content=\"text/html; charset=\">", ""},
      {"<meta http-equiv=content-type content=\"text/html; charset\">", ""},
      {"<meta http-equiv=refresh content=\"charset=iso-8859-2\">", ""},
      // a label in quotes, a label followed by more parameters, blanks around "="
      {"<meta http-equiv=content-type content=\"text/html; charset='latin2'\">", latin2},
      {"<meta http-equiv=content-type content='text/html; charset=\"l2\"'>", latin2},
      {"<meta http-equiv=content-type content=\"text/html; charset = iso8859-2; x=y\">", latin2},
      {"<meta http-equiv=content-type content=\"charsets; charset=latin2\">", latin2},
      {"<meta http-equiv=content-type content=\"text/html; charset='latin2\">", ""},
      // the charset attribute, quoted or not
      {"<meta charset=\"iso-8859-2\">", latin2},
      {"<meta charset=latin2>", latin2},
      {"<META CHARSET=' ISO-8859-2 '>", latin2},
      {"<meta charset=\"utf-8\">", unicode},
      {"<meta charset=\"utf-16\">", unicode},  // read as UTF-8
      {"<meta charset=iso-8859-17>", ""},      // a set the filter does not know is no declaration
      {"<meta charset=\"\">", ""},
  };
  // The "x" after the tag gives the document some text after the declaration.
  for (const Case& c : cases) {
    // Outside a head the declaration is met once, by the meta tag itself.
    const std::vector<std::string> sets = CharSets(Converted(std::string(c.meta) + "x"));
    if (c.announced.empty()) {
      EXPECT_TRUE(sets.empty()) << c.meta;
    } else {
      // Comparing the whole vector also demands that the switch is announced exactly once; a
      // repeated announcement of the right set would fail.
      EXPECT_EQ(sets, std::vector<std::string>{c.announced}) << c.meta;
    }
  }
}

// The mark is the three bytes EF BB BF, put before a meta declaration in one document and before
// an XML declaration in the other. Both name iso-8859-2, and neither may bring its set 0x00080102
// into the output.
TEST(BeginTags, AByteOrderMarkWinsOverEveryDeclaration) {
  for (const char* doc : {"\xEF\xBB\xBF<meta charset=iso-8859-2>x",
                          "\xEF\xBB\xBF<?xml version='1.0' encoding='iso-8859-2'?><p>x"}) {
    // ReadCalls is used here because its lines include the set announced at the start, which
    // Converted leaves out: there a document that switches nothing gives an empty list.
    for (const std::string& line : CharSets(vstest::ReadCalls(doc, 1101)))
      EXPECT_EQ(line, "SOSetCharSet(0x14B00000)") << doc;
  }
}

// The first two rows are well formed and name a known set, with either kind of quote and with
// blanks around "=". The others must start in Unicode: utf-16 is taken as UTF-8, one row has no
// encoding, one has a blank before the declaration so that it is not at the start, and one never
// closes it.
TEST(BeginTags, AnXmlDeclarationAtTheStartNamesTheSet) {
  struct Case {
    const char* doc;
    const char* first;  // the set the first read announces
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><p>x", "SOSetCharSet(0x00080102)"},
      {"<?xml version='1.0' encoding = 'shift_jis' ?><p>x", "SOSetCharSet(0x13A40000)"},
      {"<?xml version='1.0' encoding='utf-16'?><p>x", "SOSetCharSet(0x14B00000)"},
      {"<?xml version='1.0'?><p>x", "SOSetCharSet(0x14B00000)"},
      {" <?xml version='1.0' encoding='iso-8859-2'?><p>x", "SOSetCharSet(0x14B00000)"},
      {"<?xml version='1.0' encoding='iso-8859-2'", "SOSetCharSet(0x14B00000)"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> sets = CharSets(vstest::ReadCalls(c.doc, 1101));
    ASSERT_FALSE(sets.empty()) << c.doc;
    // Only the first announcement is compared, because the point is that the set is already right
    // when reading begins.
    EXPECT_EQ(sets[0], c.first) << c.doc;
  }
}

TEST(BeginTags, UnicodeDocumentIgnoresDeclarations) {
  // A UTF-16 document keeps announcing Unicode whatever set it declares.
  const std::string ascii =
      "<head><meta http-equiv=content-type content=\"text/html; charset=iso-8859-2\"></head>x";
  std::string bytes = "\xFF\xFE";
  // Builds UTF-16 with the low byte first, as the FF FE mark says: "x" becomes 78 00. The zero is
  // appended as a single character because a string literal would end at it and add nothing.
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  for (const std::string& line : CharSets(vstest::ReadCalls(bytes, 1181)))
    EXPECT_EQ(line, "SOSetCharSet(0x14B00000)");
}

// The number after the range code counts the properties sent, 1 for author and 2 for robots. The
// inner range that holds the name "robots" carries the number of the property around it, and
// closes before the content "Y" is sent.
TEST(BeginTags, MetaProperties) {
  const std::vector<std::string> expected = {
      "SOBeginTaggedRange(0xA0010004, 1, {4, 0})", "SOSetCharSet(0x14B00000)", "SOPutChar(88)",
      "SOEndTaggedRange(0xA0010004, 1)",
      // a name without a kind of its own: kind 62, with the name in a range of its own
      "SOBeginTaggedRange(0xA0010004, 2, {62, 0})", "SOSetCharSet(0x14B00000)",
      "SOBeginTaggedRange(0x201C0000, 2, {62, 0})", "SOPutChar(114)", "SOPutChar(111)",
      "SOPutChar(98)", "SOPutChar(111)", "SOPutChar(116)", "SOPutChar(115)",
      "SOEndTaggedRange(0x201C0000, 2)", "SOPutChar(89)", "SOEndTaggedRange(0xA0010004, 2)",
      "SOPutBreak(2, 0)"};
  // The third tag has a name but no content. It must leave no trace, not even an empty range.
  EXPECT_EQ(Converted("<meta name=author content=X><meta name=robots content=Y><meta name=n>"),
            expected);
  struct Case {
    const char* name;
    const char* kind;
  } kinds[] = {{"Description", "1"}, {"KEYWORDS", "2"}, {"subject", "5"}, {"generator", "29"}};
  // Each name is converted alone, so its range always has number 1 and only the kind differs. The
  // mixed and upper case names show that letter case does not matter.
  for (const Case& k : kinds) {
    const std::vector<std::string> lines =
        Converted(std::string("<meta name=") + k.name + " content=v>");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("SOBeginTaggedRange(0xA0010004, 1, {") + k.kind + ", 0})");
  }
}

// The version, the base address and the "made" link share one numbering, 1 to 3, in document
// order. A made link gets kind 4, the same as an author meta tag, and its rev value matches in any
// case. The link with rev=x sends nothing.
TEST(BeginTags, DocumentProperties) {
  const std::vector<std::string> lines = Converted(
      "<html version=\"3.2\"><base href=http://h/><link rev=MADE href=m><link rev=x href=y>");
  const std::vector<std::string> expected = {"SOBeginTaggedRange(0xA0010004, 1, {57, 0})",
                                             "SOPutChar(51)",
                                             "SOPutChar(46)",
                                             "SOPutChar(50)",
                                             "SOEndTaggedRange(0xA0010004, 1)",
                                             "SOBeginTaggedRange(0xA0010004, 2, {59, 0})",
                                             "SOPutChar(104)",
                                             "SOPutChar(116)",
                                             "SOPutChar(116)",
                                             "SOPutChar(112)",
                                             "SOPutChar(58)",
                                             "SOPutChar(47)",
                                             "SOPutChar(47)",
                                             "SOPutChar(104)",
                                             "SOPutChar(47)",
                                             "SOEndTaggedRange(0xA0010004, 2)",
                                             "SOBeginTaggedRange(0xA0010004, 3, {4, 0})",
                                             "SOPutChar(109)",
                                             "SOEndTaggedRange(0xA0010004, 3)",
                                             "SOPutBreak(2, 0)"};
  EXPECT_EQ(lines, expected);
  // An address property holds at most 511 characters.
  const std::string text = TextOf("<base href=" + std::string(600, 'a') + ">");
  // Of the 600 characters given, the first 511 arrive and the other 89 are dropped, while the
  // document still ends normally.
  EXPECT_EQ(text, std::string(511, 'a') + "$");
}

// Colours are sent with red in the lowest byte: red is 255 and green 65280. When the link ends,
// the text colour returns as mode 0 with the body's 255, not as the default, because the body has
// set a colour of its own.
TEST(BeginTags, BodyColours) {
  const std::vector<std::string> expected = {
      "SOSetTextColor(0, 255)", "SOSetTextColor(0, 255)",  // text colour, sent twice
      "SOSetAttribute(117, 0x00FFFFFF, 0, 0)",             // background
      "SOSetTextColor(0, 255)",                            // the body's style
      "SOPutChar(97)", "SOStoreString(\"u\", 0x00030100, 1) -> 1", "SOBeginTagDef() -> 1",
      "SOSetAttribute(193, 128, 1, 0)", "SOSetAttribute(194, 0, 0, 0)",
      "SOBeginTaggedRange(0x8003000C, 1, {0, 1})",
      "SOSetTextColor(0, 65280)",  // the link colour of the body
      "SOSetAttribute(8, 4, 1, 0)", "SOPutChar(108)", "SOSetTextColor(0, 255)",
      "SOSetAttribute(8, 4, 0, 0)", "SOEndTaggedRange(0x8003000C, 1)",
      // a second identical body sends nothing; at the end the base style comes back
      "SOSetTextColor(0, 0)", "SOPutBreak(2, 0)"};
  // The second body tag gives the same values in another order and without a link colour, so it
  // also shows that attribute order does not count as a change.
  EXPECT_EQ(Converted("<body text=red link=green bgcolor=white>a<a href=u>l</a>"
                      "<body bgcolor=white text=red>"),
            expected);
  // The rgb attribute works as a background colour too. The bytes are swapped on the way: #0000ff,
  // pure blue, becomes 0x00FF0000.
  EXPECT_TRUE(
      doctrace::Contains(Converted("<body rgb=#0000ff>"), "SOSetAttribute(117, 0x00FF0000, 0, 0)"));
}

// The break after the frame's source is sent while the link is still open, before its colour and
// underline are taken back. Text after the closing frameset tag, here "z", is ordinary again.
TEST(BeginTags, FramesetAndNoframes) {
  const std::vector<std::string> expected = {
      // a frame becomes a link whose text is its source
      "SOStoreString(\"a.htm\", 0x00030100, 5) -> 1", "SOBeginTagDef() -> 1",
      "SOSetAttribute(193, 128, 1, 0)", "SOSetAttribute(194, 0, 0, 0)",
      "SOBeginTaggedRange(0x8003000C, 1, {0, 1})", "SOSetTextColor(0, 0x00FF0000)",
      "SOSetAttribute(8, 4, 1, 0)", "SOPutChar(97)", "SOPutChar(46)", "SOPutChar(104)",
      "SOPutChar(116)", "SOPutChar(109)", "SOPutBreak(1, 0)", "SOSetTextColor(1, 0)",
      "SOSetAttribute(8, 4, 0, 0)", "SOEndTaggedRange(0x8003000C, 1)",
      // p, b and their text do nothing in frameset content; noframes content is hidden
      "SOBeginTaggedRange(0xA00A0000, 1, null)", "SOPutChar(97)", "SOPutChar(108)",
      "SOPutChar(116)", "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)", "SOPutChar(122)",
      "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<frameset><frame src=a.htm><p>x<b>y</b><noframes>alt</noframes>"
                      "</frameset>z"),
            expected);
  // Two framesets are open when the first end tag comes, so one is still open at "x" and it is
  // skipped; the second end tag closes the outer one and "y" is sent.
  EXPECT_EQ(TextOf("<frameset><frameset></frameset>x</frameset>y"), "y$")
      << "nested framesets: content is skipped until the outer one ends";
  EXPECT_EQ(TextOf("<noframes>a<frame src=f>b"), "ab$") << "outside a frameset";
}

// In the expected texts a bar stands for a break and the dollar sign for the end of the document.
// Of the inputs only the text field shows its value, not the radio button. An option after the
// first inside a select starts with a break, but one outside a select does not, hence "de" without
// a bar.
TEST(BeginTags, ModesLinksAndForms) {
  struct Case {
    const char* doc;
    const char* text;
  } cases[] = {
      {"a<comment>c</comment>b", "acb$"},  // hidden content, still text
      {"<area href=no>x", "x$"},           // outside a map
      {"<map><area href=m></map>", "m|$"},
      {"a<inc src=i>b", "a|i|b$"},
      {"<input type=TEXT value=v><input type=radio value=w>", "v$"},
      {"a<form>b<select><option>c<option>d</select><option>e", "a|b|c|de$"},
      {"a<span>b</span><textarea>c</textarea>", "abc$"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.text) << c.doc;

  const std::vector<std::string> comment = Converted("<comment>c</comment>");
  // The checks below read index 2, so at least three lines are needed: the range's begin, the
  // hidden character and the range's end.
  ASSERT_GE(comment.size(), 3u);
  EXPECT_EQ(comment[0], "SOBeginTaggedRange(0xA00A0000, 1, null)");
  EXPECT_EQ(comment[2], "SOEndTaggedRange(0xA00A0000, 0xFFFFFFFF)");
  // Inside a hyperlink, inc and frame make no link of their own.
  EXPECT_EQ(TextOf("<a href=x>a<inc src=i>b</a>"), "ab$");
}

// The full list is compared, so the tag may only turn its attribute on before the text and off
// after it. Any range, break or extra style call would fail here.
TEST(BeginTags, CharacterLevelTagsOnlySelectTheirStyle) {
  const std::vector<std::string> expected = {"SOSetAttribute(8, 2, 1, 0)", "SOPutChar(120)",
                                             "SOSetAttribute(8, 2, 0, 0)", "SOPutBreak(2, 0)"};
  EXPECT_EQ(Converted("<b>x</b>"), expected);
}

}  // namespace
