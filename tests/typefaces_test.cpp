// SPDX-License-Identifier: MIT
// Typefaces and the font tag.
#include <string>

#include "style_fixture.h"
#include "elements/inline_tags.h"

namespace {

using stylefix::Calls;
using stylefix::StyleFixture;

// Adds to the shared fixture a way to run the font handler on one tag and to look up the size of
// the style it chose.
class Typefaces : public StyleFixture {
 protected:
  // Reads the first tag of document and runs the font handler on it.
  Token Font(const std::string& document, u16 formatId = 1101) {
    Open(document, formatId);
    Token t = ReadToken();
    // An EXPECT, because the ASSERT macros return without a value and so cannot be used in a
    // method that returns a token.
    EXPECT_EQ(t.TagId, TAG_FONT) << document;
    // The handler writes the style it found or made into the token, so the returned copy carries
    // StyleId and StyleIndex.
    ProcessBeginFont(&t, proc_);
    return t;
  }

  u8 SizeOf(const Token& t) {
    const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
    // 0 stands for a token without a retrievable style. Sizes are in half points, so 24 is 12
    // points.
    return s ? s->FontSize : 0;
  }
};

TEST_F(Typefaces, DefaultTypefacesAndNamesIgnoringCase) {
  // Ids count from 1 and follow the order of the array. Roman, Helvetica and Courier are there
  // from the start, so the first new name gets 4, and asking again in other letter case returns
  // the same id without adding an entry.
  EXPECT_EQ(AddTypeface("roman", proc_), 1);
  EXPECT_EQ(AddTypeface("HELVETICA", proc_), 2);
  EXPECT_EQ(AddTypeface("Courier", proc_), 3);
  EXPECT_EQ(AddTypeface("Arial", proc_), 4);
  EXPECT_EQ(AddTypeface("aRIAL", proc_), 4);
  EXPECT_EQ(proc_->typefacesArray.count, 4);

  Open("", 1110);  // a national format has its own face first
  EXPECT_EQ(AddTypeface("roman", proc_), 2);
  EXPECT_EQ(AddTypeface("courier", proc_), 4);
}

TEST_F(Typefaces, LongNamesAreCutAndNeverMatchAgain) {
  const std::string name(40, 'x');
  u8 first = AddTypeface(name.c_str(), proc_);
  EXPECT_EQ(first, 4);
  // The id is one more than the index in the array.
  const char* stored =
      static_cast<const char*>(VAGetItem(first - 1, &proc_->typefacesArray, proc_));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(stored), name.substr(0, 31));
  // The full 40 characters are compared with the stored 31, so they differ and a second, identical
  // entry is added. The 31-character name does match, and finds the first of the two.
  EXPECT_EQ(AddTypeface(name.c_str(), proc_), 5);
  EXPECT_EQ(AddTypeface(name.substr(0, 31).c_str(), proc_), 4);
}

TEST_F(Typefaces, At255NamesNewOnesGetNoId) {
  // Starts at 4 because three names are there already. Ids are a single byte and 0 means that none
  // was given, which leaves 255 names.
  for (int i = 4; i <= 255; ++i)
    ASSERT_EQ(AddTypeface(("face" + std::to_string(i)).c_str(), proc_), i);
  EXPECT_EQ(AddTypeface("one more", proc_), 0);
  // A full array still answers for the names it holds.
  EXPECT_EQ(AddTypeface("FACE255", proc_), 255);
  EXPECT_EQ(proc_->typefacesArray.count, 255);
}

TEST_F(Typefaces, SelectingTypefaces) {
  AddTypeface("Arial", proc_);
  struct {
    u16 format;
    u8 id;
    const char* sent;  // null: nothing
  } const cases[] = {
      {1101, 0, "SOSelectFontById(0)"},
      {1101, 1, "SOSelectFontById(1)"},
      {1101, 3, "SOSelectFontById(3)"},
      {1182, 2, "SOSelectFontById(2)"},
      {1110, 1, "SOSelectFontById(0)"},
      {1110, 3, "SOSelectFontById(0)"},
      {1101, 4, "SOSelectFontByName(1, \"Arial\")"},
      {1101, 5, nullptr},
      {1101, 255, nullptr},
  };
  for (const auto& c : cases) {
    // Only the format number changes; the array keeps its four names. So id 4 goes out by name,
    // and ids 5 and 255, which have no entry, send nothing. Format 1110 sends id 0 for both 1 and
    // 3.
    proc_->formatId = c.format;
    calls_.clear();
    PutTypeface(c.id, proc_);
    Calls expected;
    if (c.sent) expected = {c.sent};
    EXPECT_EQ(calls_, expected) << c.format << " " << int{c.id};
  }
}

TEST_F(Typefaces, FontSizeSteps) {
  struct {
    const char* size;
    u16 baseFontSize;
    u8 halfPoints;
  } const cases[] = {
      {"+1", 24, 32},  {"+9", 24, 96}, {"+2", 24, 40}, {"-5", 24, 12}, {"-1", 24, 20},
      {"9", 24, 64},   {"0", 24, 16},  {"3", 24, 24},  {"7", 24, 64},  {"+1", 40, 48},
      {"-1", 12, 12},  {"+1", 30, 32},  // a base that is no step counts as step 3
      {"+50%", 24, 0},                  // a percentage reads as a negative number
  };
  for (const auto& c : cases) {
    std::string doc = std::string("<font size=\"") + c.size + "\">";
    SCOPED_TRACE(doc + " base " + std::to_string(c.baseFontSize));
    Open(doc);
    // The handler counts signed sizes from this value, so it is set before the handler runs. "+1"
    // from 24 is the next step, 32, and from 40 it is 48. Signed sizes stop at 12 and 96, while
    // the plain "9" gives 64, the same as "7".
    proc_->save.baseFontSize = c.baseFontSize;
    Token t = ReadToken();
    ASSERT_EQ(t.TagId, TAG_FONT);
    ProcessBeginFont(&t, proc_);
    EXPECT_EQ(t.StyleIndex, 255);
    EXPECT_EQ(SizeOf(t), c.halfPoints == 0 ? 24 : c.halfPoints);  // 0: the size is kept
    // A size is only recorded in the style; unlike a face or a colour, the handler sends nothing
    // for it.
    EXPECT_TRUE(calls_.empty());
  }
}

TEST_F(Typefaces, FaceTakesTheFirstNameOfAList) {
  Token t = Font("<font face=\"Arial, Helvetica\"><font face=ARIAL>");
  EXPECT_EQ(calls_, (Calls{"SOSelectFontByName(1, \"Arial\")"}));
  EXPECT_EQ(proc_->typefacesArray.count, 4);
  const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Typeface, 4);

  calls_.clear();
  Token again = ReadToken();
  ProcessBeginFont(&again, proc_);
  // The second tag says ARIAL, but the name sent is the stored spelling. Its style equals the
  // first one, so the same style id is given again.
  EXPECT_EQ(calls_, (Calls{"SOSelectFontByName(1, \"Arial\")"}));
  EXPECT_EQ(proc_->typefacesArray.count, 4);
  EXPECT_EQ(again.StyleId, t.StyleId);
}

TEST_F(Typefaces, BuiltInFaceByFormat) {
  Font("<font face=courier>", 1101);
  EXPECT_EQ(calls_, (Calls{"SOSelectFontById(3)"}));
  Font("<font face=courier>", 1110);
  // Under this format courier is entry 4, after the extra first face, and is sent by name.
  EXPECT_EQ(calls_, (Calls{"SOSelectFontByName(1, \"courier\")"}));
}

TEST_F(Typefaces, FullTypefaceArrayKeepsTheStyleTypeface) {
  Open("<font face=Other>");
  // Filled after the document is opened and before the tag is handled, so "Other" finds no room
  // and gets id 0. That id is still sent, while the style keeps typeface 1.
  for (int i = 4; i <= 255; ++i) AddTypeface(("face" + std::to_string(i)).c_str(), proc_);
  Token t = ReadToken();
  ProcessBeginFont(&t, proc_);
  EXPECT_EQ(calls_, (Calls{"SOSelectFontById(0)"}));
  const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Typeface, 1);
}

TEST_F(Typefaces, ColourIsSentAtOnce) {
  Token t = Font("<font color=red>");
  // Red is the lowest byte of a colour value, so pure red is 255.
  EXPECT_EQ(calls_, (Calls{"SOSetTextColor(0, 255)"}));
  EXPECT_EQ(proc_->save.textColor, 0x000000FFu);
  const StyleRec* s = RetrieveStyle(t.StyleId, proc_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Color, 0x000000FFu);

  // The push then sends the rest of the difference: the colour once more.
  calls_.clear();
  TagStackPush(&t, proc_);
  EXPECT_EQ(calls_, (Calls{"SOSetTextColor(0, 255)"}));
}

TEST_F(Typefaces, FontWithoutKnownAttributesHasNoStyleOfItsOwn) {
  // None of the three gives the handler anything to apply: no attribute, a size without a value,
  // and an attribute it does not use.
  for (const char* doc : {"<font>", "<font size>", "<font style=x>"}) {
    Token t = Font(doc);
    EXPECT_EQ(t.StyleId, STYLE_NONE) << doc;
    EXPECT_EQ(t.StyleIndex, 0) << doc;
    EXPECT_TRUE(calls_.empty()) << doc;
  }
}

}  // namespace
