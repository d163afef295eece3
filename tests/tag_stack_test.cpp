// SPDX-License-Identifier: MIT
// The tag stack: pushes and pops with their style changes, and the implied-close rules.
#include <sstream>

#include "markup.h"
#include "style_fixture.h"
#include "lexing/vocabulary.h"
#include "elements/implied_closes.h"

namespace {

using stylefix::Calls;
using stylefix::StyleFixture;

// Drives the tag stack at two levels: Feed sends words through the whole markup dispatcher, while
// other tests call the stack's push, pop, peek, remove and check functions directly to see their
// return values. Both work on the state in proc_->save, where entry 0 is a base entry with tag and
// style 0 and the elements sit above it. Style changes arrive as text in calls_, so a test clears
// calls_ after its setup and then compares only what the step under test sent. Table rules depend
// on bit 0x4000 of runFlags, which a test sets itself before feeding table tags.
class TagStack : public StyleFixture {
 protected:
  // Runs tag tokens through the markup dispatcher, as the read loop does. Tokens are written
  // "ul li /ul".
  void Feed(const std::string& tokens) {
    std::istringstream in(tokens);
    std::string word;
    while (in >> word) {
      bool end = word[0] == '/';
      u8 tag = IDTag(word.c_str() + (end ? 1 : 0));
      // IDTag gives 0 for a name it does not know. A failed assertion here leaves only Feed, so
      // the remaining words are not fed but the calling test goes on.
      ASSERT_NE(tag, 0) << word;
      Token t = end ? End(tag) : Begin(tag);
      DispatchMarkup(&t, word.c_str(), MarkupContext::Document, proc_);
    }
  }

  std::vector<int> Tags(const std::string& names) {
    std::istringstream in(names);
    std::vector<int> tags;
    std::string word;
    while (in >> word) tags.push_back(IDTag(word.c_str()));
    return tags;
  }
};

// Each case compares the whole stack. In "dl dt dl dt /dl dd" the end tag takes off the inner dl
// with its dt, leaving "dl dt", and dd then replaces that dt. In "a b a" the second a removes the
// first from beneath b, which stays open, hence "b a".
TEST_F(TagStack, ImpliedCloses) {
  struct {
    const char* tokens;
    bool inTable;
    const char* stack;  // afterwards, bottom first, base entry not shown
  } const cases[] = {
      {"ul li li", false, "ul li"},
      {"ul li li /ul", false, ""},
      {"ul lh li", false, "ul li"},
      {"ol li ul li", false, "ol li ul li"},
      {"dl dt dd dt", false, "dl dt"},
      {"dl dt dl dt", false, "dl dt dl dt"},
      {"dl dt dl dt /dl dd", false, "dl dd"},
      {"a b a", false, "b a"},
      {"a /a", false, ""},
      {"b i /b", false, ""},
      {"div b i /div", false, ""},
      {"b /i", false, "b"},
      {"b /td", false, "b"},
      {"b /tr /table", false, "b"},
      {"body b /body", false, "body b"},  // body is neither a block nor a character tag
      {"p br b", false, "b"},             // never on the stack
      {"table tr td b td", true, "table tr td"},
      {"table tr td b th", true, "table tr th"},
      {"table tr td tr", true, "table tr"},
      {"table tr td b /td", true, "table tr"},
      {"table tr td tr td /table", true, ""},
      {"b /table", true, "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tokens);
    Open();
    // Set after Open and before the first tag, because the td, th, tr and table cases rely on this
    // bit while their tags are being handled.
    if (c.inTable) proc_->save.runFlags = 0x4000;
    Feed(c.tokens);
    EXPECT_EQ(StackTags(), Tags(c.stack));
    EXPECT_EQ(proc_->save.tagStack[0].TagId, 0);
    EXPECT_EQ(proc_->save.tagStack[0].StyleId, 0);
  }
}

// A result of 1 means that TagStackCheck has closed the element itself. For "a" it reports 0, yet
// the same pair sent through the dispatcher in ImpliedCloses leaves an empty stack, so 0 does not
// mean that the end tag is ignored.
TEST_F(TagStack, EndTagsReportWhetherTheCheckClosedThem) {
  struct {
    const char* open;
    u8 endTag;
    bool inTable;
    u16 handled;
  } const cases[] = {
      {"b i", TAG_B, false, 1}, {"b", TAG_I, false, 0},           {"b", TAG_SPAN, false, 0},
      {"a", TAG_A, false, 0},   {"table tr td", TAG_TD, true, 1}, {"table tr", TAG_TD, true, 0},
      {"td", TAG_TD, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    Open();
    if (c.inTable) proc_->save.runFlags = 0x4000;
    Feed(c.open);
    Token t = End(c.endTag);
    // Neither expected result is 7, so a check that returned without writing its output would fail
    // the test.
    u16 handled = 7;
    TagStackCheck(&t, &handled, proc_);
    EXPECT_EQ(handled, c.handled) << int{c.endTag};
  }
}

// With 0x8000 set besides 0x4000, the end of the row neither closes the open cell nor counts as
// handled.
TEST_F(TagStack, EndOfAnOpenRowWaitsWhileACellIsOpen) {
  proc_->save.runFlags = 0x4000 | 0x8000;
  Feed("table tr td");
  Token t = End(TAG_TR);
  u16 handled = 7;
  TagStackCheck(&t, &handled, proc_);
  EXPECT_EQ(handled, 0);
  EXPECT_EQ(StackTags(), Tags("table tr td"));
}

TEST_F(TagStack, StrayEndTagSendsNothing) {
  Feed("b");
  calls_.clear();
  Feed("/i");
  EXPECT_EQ(StackTags(), Tags("b"));
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TagStack, MisnestedEndClosesInnerElementsWithTheirStyles) {
  Feed("b i");
  calls_.clear();
  Feed("/b");
  // The inner i is switched off (attribute 3) before the b that encloses it (attribute 2).
  EXPECT_EQ(calls_, (Calls{"SOSetAttribute(8, 3, 0, 0)", "SOSetAttribute(8, 2, 0, 0)"}));
}

TEST_F(TagStack, FullStackRefusesThePush) {
  // Entry 0 is the base, so pushes fill entries 1 to TAG_STACK_SIZE - 1 and each returns its own
  // index. Only the first b changes the style; the others repeat it and send nothing.
  for (int i = 1; i < TAG_STACK_SIZE; ++i) ASSERT_EQ(PushTag(TAG_B), i);
  EXPECT_EQ(calls_, (Calls{"SOSetAttribute(8, 2, 1, 0)"}));
  calls_.clear();
  EXPECT_EQ(PushTag(TAG_I), -1);
  EXPECT_TRUE(calls_.empty());  // the refused element sends no style change
  EXPECT_EQ(proc_->save.tagStackTop, TAG_STACK_SIZE - 1);
  EXPECT_EQ(proc_->save.tagStack[TAG_STACK_SIZE - 1].TagId, TAG_B);
}

// Table mode is on, but the table's push was refused on a full stack: the implied close of a
// cell or row walks down to the base entry and stops there.
TEST_F(TagStack, CellCloseOnAFullStackWithoutTableEntryStopsAtTheBase) {
  for (u8 tag : {TAG_TD, TAG_TH, TAG_TR}) {
    SCOPED_TRACE(int{tag});
    Open();
    for (int i = 1; i < TAG_STACK_SIZE; ++i) ASSERT_EQ(PushTag(TAG_B), i);
    ASSERT_EQ(PushTag(TAG_TABLE), -1);
    proc_->save.runFlags = 0x4000;
    proc_->save.TableDepth = 1;
    proc_->save.textFlags = 0x3000;
    calls_.clear();
    Token t = Begin(tag);
    u16 handled = 0;
    TagStackCheck(&t, &handled, proc_);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(proc_->save.tagStackTop, 0);
    EXPECT_EQ(proc_->save.tagStack[0].TagId, 0);
    EXPECT_EQ(proc_->save.tagStack[0].StyleId, 0);
    EXPECT_EQ(proc_->save.textFlags & 0x3000, 0);
    // Every b is popped, but the style differs only when the last one gives way to the base entry,
    // so one call is sent.
    EXPECT_EQ(calls_, (Calls{"SOSetAttribute(8, 2, 0, 0)"}));
  }
}

TEST_F(TagStack, ElementsOffTheStackStillChangeTheStyle) {
  Token bold = Begin(TAG_B);
  bold.StyleIndex = HtmlInit.tags[TAG_B].style;
  // Gives bold the StyleId that the three tokens below borrow.
  SelectStyle(&bold, proc_);
  calls_.clear();
  for (u8 tag : {u8{TAG_P}, u8{TAG_BR}, static_cast<u8>(TAG_COUNT)}) {  // an id beyond the table
    Token t = Begin(tag);
    t.StyleId = bold.StyleId;
    EXPECT_EQ(TagStackPush(&t, proc_), 0) << int{tag};
  }
  EXPECT_EQ(proc_->save.tagStackTop, 0);
  // None of the three is recorded on the stack, so the current style stays that of the base entry
  // and the same change is sent each time.
  EXPECT_EQ(calls_, (Calls(3, "SOSetAttribute(8, 2, 1, 0)")));
}

TEST_F(TagStack, PushGivesAnElementWithoutStyleTheCurrentOne) {
  PushTag(TAG_B);
  Token t = Begin(TAG_SPAN);
  calls_.clear();
  EXPECT_EQ(TagStackPush(&t, proc_), 2);
  // The push also writes the inherited style back into the caller's token.
  EXPECT_EQ(t.StyleId, proc_->save.tagStack[1].StyleId);
  EXPECT_EQ(proc_->save.tagStack[2].StyleId, proc_->save.tagStack[1].StyleId);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TagStack, PopNeedsTheTopTag) {
  PushTag(TAG_B);
  calls_.clear();
  Token wrong = End(TAG_I);
  EXPECT_EQ(TagStackPop(&wrong, proc_), -1);
  EXPECT_EQ(TagStackPop(nullptr, proc_), -1);
  EXPECT_EQ(proc_->save.tagStackTop, 1);
  EXPECT_TRUE(calls_.empty());

  Token right = End(TAG_B);
  EXPECT_EQ(TagStackPop(&right, proc_), 0);
  // A successful pop overwrites the caller's token, so the end tag passed in comes back as the
  // begin tag that was pushed.
  EXPECT_EQ(right.TokenKind, TOKEN_BEGINTAG);  // the popped entry's fields
  EXPECT_EQ(right.StyleIndex, HtmlInit.tags[TAG_B].style);
  EXPECT_NE(right.StyleId, 0);

  // The base entry's pop succeeds and leaves it in place.
  calls_.clear();
  Token base = End(TAG_NONE);
  EXPECT_EQ(TagStackPop(&base, proc_), 0);
  EXPECT_EQ(proc_->save.tagStackTop, 0);
  EXPECT_EQ(base.StyleId, 0);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(TagStack, PeekOfAnEmptyStack) {
  proc_->save.tagStackTop = -1;
  // The 9s show that peek fills every output even when there is no entry to read.
  u8 tag = 9, kind = 9, index = 9;
  u16 style = 9;
  EXPECT_EQ(TagStackPeek(&tag, &kind, &style, &index, proc_), -1);
  EXPECT_EQ(tag, 0);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(style, STYLE_NONE);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(TagStackGetCurStyle(proc_), nullptr);
  EXPECT_EQ(TagStackPeek(nullptr, nullptr, nullptr, nullptr, proc_), -1);
}

TEST_F(TagStack, RemoveElementFromTheMiddle) {
  Feed("b i u");
  calls_.clear();
  // Indexes count the base as 0, so 2 is the i; u moves down into its place, and no style call is
  // sent.
  TagStackRemoveElement(2, proc_);
  EXPECT_EQ(StackTags(), Tags("b u"));
  TagStackRemoveElement(5, proc_);  // not on the stack
  TagStackRemoveElement(-1, proc_);
  EXPECT_EQ(StackTags(), Tags("b u"));
  EXPECT_TRUE(calls_.empty());
}

// A restored checkpoint may hold any top index: the stack never reads or writes outside its 40
// entries.
TEST_F(TagStack, TopIndexOutsideTheStack) {
  proc_->save.tagStackTop = -5;
  Token t = Begin(TAG_B);
  // A negative top counts as an empty stack, so the push lands in entry 0.
  EXPECT_EQ(TagStackPush(&t, proc_), 0);
  EXPECT_EQ(proc_->save.tagStack[0].TagId, TAG_B);

  proc_->save.tagStackTop = 45;
  EXPECT_EQ(TagStackPush(&t, proc_), -1);
  u16 style = 0;
  // Peek returns the top index as it stands, even out of range, and reports STYLE_NONE instead of
  // reading an entry.
  EXPECT_EQ(TagStackPeek(nullptr, nullptr, &style, nullptr, proc_), 45);
  EXPECT_EQ(style, STYLE_NONE);
  TagStackRemoveElement(3, proc_);
  EXPECT_EQ(proc_->save.tagStackTop, 45);
  Token end = End(TAG_B);
  u16 handled = 7;
  TagStackCheck(&end, &handled, proc_);
  EXPECT_EQ(handled, 0);
}

TEST_F(TagStack, CheckForgetsUnknownTagIds) {
  Token t = Begin(static_cast<u8>(TAG_COUNT));  // the first id beyond the table of elements
  u16 handled = 7;
  TagStackCheck(&t, &handled, proc_);
  // The check clears the id in the caller's token, so whatever reads the token next finds no
  // element.
  EXPECT_EQ(t.TagId, 0);
  EXPECT_EQ(handled, 0);
}

}  // namespace
