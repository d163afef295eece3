// SPDX-License-Identifier: MIT
// The tokenizer over real documents: each case is an input beside the tokens it yields (see
// lexer_fixture.h for the short form), then the recorded attributes, the stop request and the
// limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "lexer_fixture.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

using lexertest::Instance;
using Tokens = std::vector<std::string>;

// One table row: the document's bytes and the tokens expected from them, in order. In the short
// form "c:" is a character, written as a hexadecimal code when it cannot be shown plainly, "<87:"
// a begin tag with its id, ">87:" an end tag, "!0:" other markup, "&/" an ampersand and "e:00A9/"
// a reference with its code. What follows the id or the slash is the text stored for the token.
struct TokenCase {
  const char* input;
  Tokens tokens;
  // Code page 1252 unless the row says otherwise, so rows whose bytes belong to another set must
  // name it.
  u16 charSet = CS_CP1252;
};

class Tokenize : public ::testing::TestWithParam<TokenCase> {};

// The two lists are compared whole, so a surplus token at the end fails a row just as a wrong one
// does.
TEST_P(Tokenize, YieldsTheTokens) {
  const TokenCase& c = GetParam();
  Instance in(c.input, c.charSet);
  EXPECT_EQ(in.Tokens(), c.tokens) << c.input;
}

const TokenCase kTokenCases[] = {
    // characters and lone "<"
    {"a<b", {"c:a", "c:<", "c:b"}},
    {"a < b", {"c:a", "c: ", "c:<", "c: ", "c:b"}},
    {"<<p>", {"c:<", "<87:<p>"}},
    {"<>x", {"c:<", "c:>", "c:x"}},
    {"<=", {"c:<", "c:="}},
    {"<1>", {"c:<", "c:1", "c:>"}},
    {"<", {"c:<"}},
    // tags
    {"<P ALIGN=center>x</P>", {"<87:<P ALIGN=center>", "c:x", ">87:</P>"}},
    {"<blink>", {"<0:<blink>"}},
    {"</ >", {">0:</ >"}},
    {"<br/>", {"<22:<br/>"}},
    {"<p\n\talign = 'x' >", {"<87:<p\n\talign = 'x' >"}},
    {"<a href=x&foo;y>", {"<2:<a href=x&foo;y>"}},
    {"<img alt='a\r\nb'>", {"<59:<img alt='ab'>"}},
    {"<font face=\"a>b\">", {"<42:<font face=\"a>b\">"}},
    {"<p a\"b>", {"<87:<p a\"b>"}},
    {"</td x=1>", {">111:</td x=1>"}},
    // markup that is no tag
    {"<!-- x -->y", {"!0:<!-- x -->", "c:y"}},
    // a comment ends at "-->" or "--!>", or at once as "<!-->" or "<!--->"
    {"<!-- a -- b > c -->", {"!0:<!-- a -- b > c -->"}},
    {"<!---->", {"!0:<!---->"}},
    {"<!-->x<!--->y<!-- -- --!>z", {"!0:<!-->", "c:x", "!0:<!--->", "c:y", "!0:<!-- -- --!>", "c:z"}},
    {"<!-- a --!- b --->c", {"!0:<!-- a --!- b --->", "c:c"}},
    // any other declaration ends at its first ">"
    {"<!DOCTYPE html [ <!ENTITY a 'b>c'> ]>z",
     {"!0:<!DOCTYPE html [ <!ENTITY a 'b>", "c:c", "c:'", "c:>", "c: ", "c:]", "c:>", "c:z"}},
    {"<!x a=\"]>\">", {"!0:<!x a=\"]>", "c:\"", "c:>"}},
    {"<?xml version='1.0'?>", {"!0:<?xml version='1.0'?>"}},
    // markup cut off by the end of data is text
    {"<!-- no end", {"c:<", "c:!", "c:-", "c:-", "c: ", "c:n", "c:o", "c: ", "c:e", "c:n", "c:d"}},
    {"<p title='x>",
     {"c:<", "c:p", "c: ", "c:t", "c:i", "c:t", "c:l", "c:e", "c:=", "c:'", "c:x", "c:>"}},
    {"x<b", {"c:x", "c:<", "c:b"}},
    {"<?pi", {"c:<", "c:?", "c:p", "c:i"}},
    {"<!DOCTYPE", {"c:<", "c:!", "c:D", "c:O", "c:C", "c:T", "c:Y", "c:P", "c:E"}},
    // entities
    {"&amp;&amp x", {"&/&amp;", "&/&amp", "c: ", "c:x"}},
    {"&copy;", {"e:00A9/&copy;"}},
    {"&#169;&#xA9;&#XA9", {"e:00A9/&#169;", "e:00A9/&#xA9;", "e:00A9/&#XA9"}},
    {"&#38;", {"&/&#38;"}},
    {"&#;", {"&/&", "c:#", "c:;"}},
    {"&cos;", {"&/&", "c:c", "c:o", "c:s", "c:;"}},
    {"&AMp;", {"&/&", "c:A", "c:M", "c:p", "c:;"}},
    {"&AMP;", {"&/&AMP;"}},  // one of the HTML standard's references
    {"& x", {"&/&", "c: ", "c:x"}},
    {"&", {"&/&"}},
    {"&lt", {"e:003C/&lt"}},
    {"&#xFFFF;z", {"e:FFFF/&#xFFFF;", "c:z"}},
    // a numeric reference ends at the first character that is no digit of its base
    {"&#41BAR", {"e:0029/&#41", "c:B", "c:A", "c:R"}},
    {"&#x41ZOO", {"e:0041/&#x41", "c:Z", "c:O", "c:O"}},
    {"&#x4g;", {"e:0004/&#x4", "c:g", "c:;"}},
    {"&#x;", {"&/&", "c:#", "c:x", "c:;"}},
    {"&#000000000000000065;", {"e:0041/&#000000000000000065;"}},
    // the longest name that the rules of the standard's names allow: the ones that may stand
    // without ";" also before a letter or digit; the others only with their ";"
    {"&copy2027", {"e:00A9/&copy", "c:2", "c:0", "c:2", "c:7"}},
    {"&notit;", {"e:00AC/&not", "c:i", "c:t", "c:;"}},
    {"&notin;&notin", {"e:2209/&notin;", "e:00AC/&not", "c:i", "c:n"}},
    {"&lang=", {"&/&", "c:l", "c:a", "c:n", "c:g", "c:="}},
    {"&CounterClockwiseContourIntegral;", {"e:2233/&CounterClockwiseContourIntegral;"}},
    {"&ampXy", {"&/&amp", "c:X", "c:y"}},
    {"&a:b;&Aelig;&Aelig", {"&/&", "c:a", "c::", "c:b", "c:;", "e:00C6/&Aelig;", "&/&", "c:A", "c:e",
                             "c:l", "c:i", "c:g"}},
    // numeric references: 0 and beyond the code points the replacement character, 0x80 to 0x9F
    // as code page 1252 has them where it has a character there
    {"&#0;&#150;&#x80;&#x9f;&#x81;", {"e:FFFD/&#0;", "e:2013/&#150;", "e:20AC/&#x80;",
                                       "e:0178/&#x9f;", "e:0081/&#x81;"}},
    // script and style content is text up to its own end tag, never markup
    {"<script>for(i=0;i<n;i++){}</script >x", {"<98:<script>", ">98:</script >", "c:x"}},
    {"<SCRIPT>a='<!'</scripty></ScRiPt>", {"<98:<SCRIPT>", ">98:</ScRiPt>"}},
    {"<style>a<b{}</script></STYLE/>", {"<104:<style>", ">104:</STYLE/>"}},
    {"<script>if (a<!b)", {"<98:<script>"}},
    {"<script>a</script", {"<98:<script>"}},  // an end tag cut off by the end is content
    // a character that ends a name is read again whole
    {"&amp\xC3\xA9", {"&/&amp", "c:00E9"}, CS_UTF8},
    {"<b\xE2\x80\x99", {"c:<", "c:b", "c:2019"}, CS_UTF8},
    {"&lt\x82\xA0", {"e:003C/&lt", "c:82A0"}, CS_SHIFT_JIS},
    {"<b>\xEF\xBF\xBF", {"<13:<b>", "c:FFFF"}, CS_UTF8},
    // bytes that only look like something else never stall a step
    {"<p a=1\xC0\xA0z b=\"\xE0\x80\xA2\">",
     {"<87:<p a=1\xEF\xBF\xBDz b=\"\xEF\xBF\xBD\">"},
     CS_UTF8},
    // characters beyond U+FFFF
    {"\xF0\x9F\x98\x80&#x1F600;&#128512&Kopf;&Kopf",
     {"c:1F600", "e:1F600/&#x1F600;", "e:1F600/&#128512", "e:1D542/&Kopf;", "&/&", "c:K", "c:o",
      "c:p", "c:f"},
     CS_UTF8},
    {"&#x110000;&#xD83D;", {"e:FFFD/&#x110000;", "e:FFFD/&#xD83D;"}},
    {"<p title='\xF0\x9F\x98\x80&#x1F600;'>",
     {"<87:<p title='\xF0\x9F\x98\x80&#x1F600;'>"},
     CS_UTF8},
};

// Google Test accepts only letters, digits and underscores in these names, so the row's index is
// used instead of its input: the first row is "case0". A row inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Documents, Tokenize, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Tokenizer, CommentInsideALiteralModeIsATokenOfItsOwn) {
  Instance in("<!-- x -->");
  // Set before the first read, because the flag decides how the comment is taken. With it only
  // "<!--" forms the token, with id 1, and the rest follows as characters; without it the whole
  // comment is one token with id 0.
  in.proc->save.runFlags = 0x04;  // xmp
  EXPECT_EQ(in.Tokens(), (Tokens{"!1:<!--", "c: ", "c:x", "c: ", "c:-", "c:-", "c:>"}));
}

// Outside such a mode the script would swallow "a<b>" as its content and the begin tag would be
// the only token. Here the content is read like any other text, so "a" and the B tag both come
// out.
TEST(Tokenizer, ScriptInsideALiteralModeIsMarkupShownAsText) {
  Instance in("<script>a<b>");
  in.proc->save.runFlags = 0x04;  // xmp
  EXPECT_EQ(in.Tokens(), (Tokens{"<98:<script>", "c:a", "<13:<b>"}));
}

TEST(Tokenizer, TheEndIsDistinctFromEveryCharacter) {
  Instance in("\xEF\xBF\xBF", CS_UTF8);
  Token t{};
  // For a character the return value is its code, so U+FFFF comes back as 0xFFFF and HTML_EOF has
  // to be some other value. 1022 is the most text that may be stored.
  EXPECT_EQ(consumeNextToken(&t, in.text, 1022, in.proc), 0xFFFF);
  EXPECT_EQ(t.TokenKind, TOKEN_CHAR);
  // The sevens are marker values: had the call at the end cleared or filled the token, the id
  // would no longer be 7.
  Token untouched{7, 7, 7, 7, 7};
  EXPECT_EQ(consumeNextToken(&untouched, in.text, 1022, in.proc), HTML_EOF);
  EXPECT_EQ(untouched.TagId, 7) << "the token is left alone at the end";
}

TEST(Tokenizer, ATokenIsClearedAndItsTextReplaced) {
  Instance in("<p align=left>x");
  EXPECT_EQ(in.Token(), "<87:<p align=left>");
  // Filled with nines so that a field the tokenizer forgets to reset shows up, since a zeroed
  // token would hide it.
  Token t{9, 9, 9, 9, 9};
  EXPECT_EQ(consumeNextToken(&t, in.text, 1022, in.proc), 'x');
  EXPECT_EQ(t.TagId, 0);
  EXPECT_EQ(t.StyleId, STYLE_NONE);
  EXPECT_EQ(t.StyleIndex, 0);
  EXPECT_EQ(t.spare, 0);
  // A character stores no text, so the text of the tag read before must not linger in the buffer.
  EXPECT_STREQ(in.text, "");
}

// ---- recorded attributes ----

std::string Value(Instance& in, u16 attr, u16 size = 1024) {
  char buffer[1024];
  // The filler exposes a missing terminator: when there is no value the buffer is still read as a
  // string, and the tests expect "(none:)", which needs a zero in the first byte. A size above
  // 1024 would overrun this buffer.
  std::memset(buffer, 'Z', sizeof buffer);
  u16 found = GetAttributeString(attr, buffer, size, in.proc);
  return found ? std::string(buffer) : "(none:" + std::string(buffer) + ")";
}

TEST(Attributes, AreRecordedAndReadBack) {
  Instance in(
      "<img src='a.gif' alt='x&amp;y' nowrap width=10% title=\"q\r\nr&lt;\" "
      "bogus=1 align=a&foo;b>tail");
  in.Token();
  // Seven attributes are written but six count, because "bogus" has no id and is not recorded.
  // "nowrap" counts although it has no value.
  EXPECT_EQ(in.proc->recorded.attrCount, 6);
  EXPECT_EQ(Value(in, ATTR_SRC), "a.gif");
  // References are decoded when the value is read, not when the tag is: the stored text below
  // still holds "&amp;".
  EXPECT_EQ(Value(in, ATTR_ALT), "x&y");
  EXPECT_EQ(Value(in, ATTR_WIDTH), "10%");
  EXPECT_EQ(Value(in, ATTR_TITLE), "qr<");
  // A reference with an unknown name stays as written, and its ";" does not end the unquoted
  // value.
  EXPECT_EQ(Value(in, ATTR_ALIGN), "a&foo;b");
  EXPECT_EQ(FindAttribute(ATTR_NOWRAP, in.proc), 1);
  EXPECT_EQ(Value(in, ATTR_NOWRAP), "(none:)") << "an attribute without a value";
  EXPECT_EQ(FindAttribute(ATTR_HREF, in.proc), 0);
  EXPECT_EQ(Value(in, ATTR_HREF), "(none:)");
  EXPECT_STREQ(in.text,
               "<img src='a.gif' alt='x&amp;y' nowrap width=10% title=\"qr&lt;\" "
               "bogus=1 align=a&foo;b>")
      << "the text keeps the markup as written, without line ends inside quotes";
  EXPECT_EQ(in.Token(), "c:t") << "reading values leaves the reader where it was";
}

// In a value a name that may stand without ";" is text before "=", a letter or a digit; every
// name counts with its ";", and a name of two code points gives both.
TEST(Attributes, ReferencesInValues) {
  Instance in(
      "<a href=\"/q?id=7&lang=en&copy=2&copy2&copy;&notin&amp&NotEqualTilde;&#150;&#0\" "
      "title=&lt&gt>",
      CS_UTF8);
  in.Token();
  EXPECT_EQ(Value(in, ATTR_HREF),
            "/q?id=7&lang=en&copy=2&copy2\xC2\xA9&notin&\xE2\x89\x82\xCC\xB8\xE2\x80\x93"
            "\xEF\xBF\xBD");
  EXPECT_EQ(Value(in, ATTR_TITLE), "<>");
}

// A value is kept in the document's bytes when the set has each of its characters; one with a
// referenced character that the set lacks is read as Unicode as a whole (UTF-8 in the buffer),
// or, where the filter cannot decode the set's own characters, has "?" for that character.
TEST(Attributes, ValuesKeepTheBytesOfTheDocument) {
  struct Case {
    u16 set;
    u16 order;
    std::string document;
    std::string value;
    u8 form = VALUE_BYTES;
  } cases[] = {
      {CS_SHIFT_JIS, 0, "<p title=\x8ER\x93\x63>", "\x8ER\x93\x63"},
      {CS_EUC_JP, 0, "<p title=\xB0\xA1>", "\x88\x9F"},  // the Shift-JIS code of the character
      {CS_BIG5, 0, "<p title='\xA4\x40&lt;'>", "\xA4\x40<"},
      {CS_UTF8, 0, "<p title=\"caf\xC3\xA9 &eacute;&rsquo;\">", "caf\xC3\xA9 \xC3\xA9\xE2\x80\x99"},
      {CS_UNICODE, 0xFE, std::string("<\0p\0 \0t\0i\0t\0l\0e\0=\0\xE9\0\x19\x20>\0", 24),
       "\xC3\xA9\xE2\x80\x99"},
      // code page 1252: its characters as its bytes; with one that it lacks, all as Unicode
      {CS_CP1252, 0, "<p title=\x92&rsquo;&eacute;x>", "\x92\x92\xE9x"},
      {CS_CP1252, 0, "<p title=\x92&rsquo;&eacute;&#x100;x>", "\xE2\x80\x99\xE2\x80\x99\xC3\xA9\xC4\x80x",
       VALUE_UNICODE},
      // a set the host decodes: a referenced character it has is its byte; one it lacks makes
      // the whole value Unicode, its own bytes read by the set's table
      {CS_KOI8_R, 0, "<p title=\xC1&#x430;>", "\xC1\xC1"},
      {CS_KOI8_R, 0, "<p title=\xC1&eacute;&#x263A;>", "\xD0\xB0\xC3\xA9\xE2\x98\xBA", VALUE_UNICODE},
      {CS_CP1250, 0, "<p title=&eacute;&lambda;>", "\xC3\xA9\xCE\xBB", VALUE_UNICODE},
      // read as Unicode, all below U+0100: Latin-1 bytes
      {CS_KOI8_R, 0, "<p title=x&Atilde;&copy;>", "x\xC3\xA9", VALUE_LATIN1},
      // a double-byte set the filter cannot read as Unicode: the character it lacks is "?"
      {CS_SHIFT_JIS, 0, "<p title=\x8ER&eacute;>", "\x8ER?"},
  };
  for (const Case& c : cases) {
    Instance in(c.document, c.set, c.order);
    EXPECT_EQ(in.Token().substr(0, 4), "<87:") << c.value;
    EXPECT_EQ(Value(in, ATTR_TITLE), c.value);
    EXPECT_EQ(in.proc->valueForm, c.form) << c.value;
  }
}

TEST(Attributes, ReadingAValueAfterALookAheadMetTheEndMovesNothing) {
  Instance in("<p align=center>xyz");
  in.Token();
  // Taken just after the tag. Reading a value has to go back to the markup, so the position
  // afterwards must equal this one.
  const u32 at = HTMLGetFilePos(in.proc);
  in.proc->readState = RS_END_OF_DATA;  // as left by a look-ahead that read to the end
  EXPECT_EQ(Value(in, ATTR_ALIGN), "center");
  // The end-of-data state must be put back as well as the position, or the caller would lose what
  // its look-ahead had found.
  EXPECT_EQ(in.proc->readState, RS_END_OF_DATA);
  in.proc->readState = 0;
  EXPECT_EQ(HTMLGetFilePos(in.proc), at);
}

TEST(Attributes, TheFirstOccurrenceWithAValueIsRead) {
  Instance in("<p align align=one align=two>");
  in.Token();
  // The bare "align" takes a record of its own, yet reading passes over it to "one"; "two" is
  // never reached.
  EXPECT_EQ(in.proc->recorded.attrCount, 3);
  EXPECT_EQ(Value(in, ATTR_ALIGN), "one");
}

TEST(Attributes, ValuesAreCutToTheBuffer) {
  Instance in("<p align=abcdef>");
  in.Token();
  // The size includes the terminator, so 4 leaves room for three characters and 1 for none. The
  // second result is "" and not "(none:)": a value cut to nothing still counts as found.
  EXPECT_EQ(Value(in, ATTR_ALIGN, 4), "abc");
  EXPECT_EQ(Value(in, ATTR_ALIGN, 1), "");
}

TEST(Attributes, OnlySixteenAreRecorded) {
  std::string tag = "<p";
  const char* names[] = {"align", "alink", "alt",  "background", "bgcolor", "border",
                         "class", "color", "cols", "face",       "height",  "href",
                         "id",    "name",  "size", "src",        "width"};
  // Builds one tag with seventeen known attributes, one more than is kept. They are recorded in
  // document order, so "src", the sixteenth, is the last to be found.
  for (const char* n : names) tag += std::string(" ") + n + "=v";
  tag += ">";
  Instance in(tag + "z");
  // The limit is on the records only: the text still holds the full tag, and the next token starts
  // right after it.
  EXPECT_EQ(in.Token(), "<87:" + tag);
  EXPECT_EQ(in.proc->recorded.attrCount, 16);
  EXPECT_EQ(Value(in, ATTR_SRC), "v");
  EXPECT_EQ(FindAttribute(ATTR_WIDTH, in.proc), 0) << "the seventeenth";
  EXPECT_EQ(in.Token(), "c:z");
}

TEST(Attributes, AreResetByTheNextMarkup) {
  Instance in("<p align=x><!-- -->");
  in.Token();
  EXPECT_EQ(in.proc->recorded.attrCount, 1);
  // The comment has no attributes but still empties the records, so a caller must read a tag's
  // values before it asks for the next markup.
  in.Token();
  EXPECT_EQ(in.proc->recorded.attrCount, 0);
}

TEST(Attributes, AfterTextLongerThanTheBufferAreStillRecognised) {
  const std::string longValue(1500, 'v');
  Instance in("<td style=\"" + longValue + "\" width=\"50\">z");
  EXPECT_EQ(in.Token().substr(0, 6), "<111:<");
  // The text is full inside the style value: 11 characters of markup before it leave 1011 for the
  // value. Width is still recorded and read, so recording does not stop with the text.
  EXPECT_EQ(std::strlen(in.text), 1022u);
  EXPECT_EQ(Value(in, ATTR_WIDTH), "50");
  // More than the 1011 characters that the text holds, so the value is read from the document
  // again. It is cut to 1024 bytes less the terminator.
  EXPECT_EQ(Value(in, ATTR_STYLE).size(), 1023u);
  EXPECT_EQ(in.Token(), "c:z");
}

// ---- the stop request ----

TEST(StopRequest, ChangesNothingThatIsRead) {
  Instance in("<p align=center>x");
  // The stop bit is only carried along: tokens and values come out as without it, and it is still
  // set afterwards. An error state such as RS_NO_MEMORY does end reading.
  in.proc->readState = RS_STOP;
  EXPECT_EQ(in.Token(), "<87:<p align=center>");
  EXPECT_EQ(Value(in, ATTR_ALIGN), "center");
  EXPECT_EQ(in.Token(), "c:x");
  EXPECT_EQ(in.proc->readState, RS_STOP);
}

TEST(StopRequest, SurvivesALookAheadAtTheEnd) {
  // Each input ends in the middle of a tag or a reference, so the tokenizer has to look past the
  // last character before it can decide.
  for (const char* input : {"<p", "&amp", "&zz"}) {
    Instance in(input);
    in.proc->readState = RS_STOP;
    in.Token();
    EXPECT_EQ(in.proc->readState, RS_STOP) << input << ": only the end-of-data bit is cleared";
  }
}

TEST(Failures, StopReading) {
  Instance in("abc");
  // A failure looks like the end of data to the caller, and it must not use up a character: once
  // the state is cleared, "a" is still the next one.
  in.proc->readState = RS_NO_MEMORY;
  Token t{};
  EXPECT_EQ(consumeNextToken(&t, in.text, 1022, in.proc), HTML_EOF);
  in.proc->readState = 0;
  EXPECT_EQ(in.Token(), "c:a") << "nothing was consumed";
}

// ---- limits ----

TEST(Limits, TextBeyondTheLimitIsDroppedAndTheTokenComplete) {
  Instance in("<p title='" + std::string(40, 'x') + "'>z");
  Token t{};
  // One byte more than the limit of 16 passed below, for the terminator. The text kept is "<p
  // title='" with 10 characters and then six of the forty x.
  char small[17];
  small[0] = 0;
  EXPECT_EQ(consumeNextToken(&t, small, 16, in.proc), '<');
  EXPECT_EQ(t.TokenKind, TOKEN_BEGINTAG);
  EXPECT_EQ(t.TagId, TAG_P);
  EXPECT_STREQ(small, "<p title='xxxxxx");
  // The dropped part was still consumed: the next token is the "z" after the tag, not a leftover
  // x.
  EXPECT_EQ(consumeNextToken(&t, small, 16, in.proc), 'z');
}

TEST(Limits, EveryNameIsRecognisedInsideValues) {
  Instance in("<a title='&epsilon;&vepsilon;&CounterClockwiseContourIntegral;&#0000000000169;'>",
              CS_UTF8);
  in.Token();
  char buffer[32];
  GetAttributeString(ATTR_TITLE, buffer, sizeof buffer, in.proc);
  EXPECT_STREQ(buffer, "\xCE\xB5\xCE\xAD\xE2\x88\xB3\xC2\xA9")
      << "U+03B5, U+03AD, U+2233, U+00A9 as UTF-8";
}

// ---- whole documents ----

TEST(Documents, EveryCharacterSetReadsMarkup) {
  struct Case {
    u16 set;
    u16 order;
    std::string bytes;
    Tokens tokens;
  } cases[] = {
      {CS_SHIFT_JIS, 0, "<b>\x82\xA0</b>", {"<13:<b>", "c:82A0", ">13:</b>"}},
      {CS_EUC_JP, 0, "<i>\xB0\xA1</i>", {"<57:<i>", "c:889F", ">57:</i>"}},
      {CS_ISO2022_JP,
       0,
       "<b>\x1B$B\x30\x21\x1B(B</b>",
       {"<13:<b>", "c:0000", "c:889F", "c:0000", ">13:</b>"}},
      {CS_UNICODE, 0xFE, std::string("<\0p\0>\0\x19\x20", 8), {"<87:<p>", "c:2019"}},
  };
  // The double-byte Japanese sets arrive as Shift-JIS codes: EUC-JP B0 A1 and ISO-2022-JP 30 21
  // are the same character and both give 889F. Each ISO-2022-JP escape sequence gives a character
  // 0 of its own. The Unicode row gives the code point.
  for (const Case& c : cases) {
    Instance in(c.bytes, c.set, c.order);
    EXPECT_EQ(in.Tokens(), c.tokens) << "set " << c.set;
  }
}

}  // namespace
