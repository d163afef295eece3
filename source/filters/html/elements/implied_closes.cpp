// SPDX-License-Identifier: MIT
// The implied-close rules, as a table of pairs: a tag token X closes the open elements Y. Each
// rule names the token's tag, the open elements it closes, the elements at which the search for
// them stops, and how they are closed:
//  - Remove: the nearest open Y is taken off the stack, without end-tag processing and without a
//    style change (list items and definition items);
//  - EndRemove: as Remove, after the token itself has been processed as an end tag (a, whose
//    ranges end);
//  - CloseAbove: every entry above the nearest Y is closed, from the top down (cells and rows);
//  - CloseDownTo: every entry from the top down to and including the nearest Y is closed.
// Closing an entry is end-tag processing followed by its pop, so that every closed element sends
// its paragraph ends and its style change. A tag's row in the table of elements names its rule
// (the column `closes`); the tags with a rule are exactly those of the class TAGCLASS_IMPLICITEND
// (checked when the filter is compiled), and the sets a rule closes and stops at are made from
// the rows too. Any other end tag of a block or character element closes down to its own
// nearest open element.
//
// The base entry (index 0) is never closed.
#include "elements/implied_closes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "data/html_tables.h"
#include "elements/end_tags.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"

namespace {

enum class Close : u8 { Remove, EndRemove, CloseAbove, CloseDownTo };

// CloseRule::when
constexpr u8 BEGIN_OR_END = TOKEN_BEGINTAG | TOKEN_ENDTAG;
// CloseRule::flags
constexpr u8 IN_TABLE = 0x01;      // only while a table is being laid out
constexpr u8 KEEP_IN_CELL = 0x02;  // an end tag does nothing while a cell is open
constexpr u8 CLEAR_OUTER = 0x04;   // in the outermost table, the paragraph content is cleared
constexpr u8 CLEAR = 0x08;         // the paragraph content is cleared

struct CloseRule {
  CloseKind kind;  // the rule of the tags X whose row names it
  u8 when;         // the token kinds the rule applies to
  Close how;
  u8 flags;
  TagSet closes;  // Y
  TagSet stops;
};

constexpr TagSet TagsClosing(CloseKind kind) {
  return TagsWhere([kind](const ElementRow& e) { return e.closes == kind; });
}
constexpr TagSet kAnchors = TagsClosing(CloseKind::Anchor);
constexpr TagSet kLists = TagsWhere([](const ElementRow& e) { return e.begin == BeginCase::List; });
constexpr TagSet kListItems = TagsClosing(CloseKind::ListItem);
constexpr TagSet kDefinitionItems = TagsClosing(CloseKind::DefinitionItem);
constexpr TagSet kDefinitionLists =
    TagsWhere([](const ElementRow& e) { return e.begin == BeginCase::DefinitionList; });
constexpr TagSet kTables = TagsClosing(CloseKind::Table);
constexpr TagSet kTablesAndRows =
    TagsWhere([](const ElementRow& e) { return e.closes == CloseKind::Table || e.closes == CloseKind::Row; });

// clang-format off
constexpr CloseRule kCloseRules[] = {
    // X                      tokens        how                flags                                  Y                 stops
    {CloseKind::None,           0,            Close::Remove,      0,                                     {},               {}},
    {CloseKind::Anchor,         BEGIN_OR_END, Close::EndRemove,   0,                                     kAnchors,         {}},
    {CloseKind::DefinitionItem, BEGIN_OR_END, Close::Remove,      0,                                     kDefinitionItems, kDefinitionLists},
    {CloseKind::ListItem,       BEGIN_OR_END, Close::Remove,      0,                                     kListItems,       kLists},
    {CloseKind::Cell,           BEGIN_OR_END, Close::CloseAbove,  IN_TABLE | CLEAR_OUTER,                kTablesAndRows,   {}},
    {CloseKind::Row,            BEGIN_OR_END, Close::CloseAbove,  IN_TABLE | KEEP_IN_CELL | CLEAR_OUTER, kTables,          {}},
    {CloseKind::Table,          TOKEN_ENDTAG, Close::CloseDownTo, IN_TABLE | CLEAR,                      kTables,          {}},
};
// clang-format on

static_assert(
    [] {
      for (std::size_t r = 0; r < std::size(kCloseRules); ++r)
        if (static_cast<std::size_t>(kCloseRules[r].kind) != r) return false;
      return true;
    }(),
    "the rules stand in the order of their kinds");

// What a rule does with a token, worked out for every token kind and table state when the
// filter is compiled: nothing (0), or ACT_RUN with the clearing it asks for.
constexpr u8 ACT_RUN = 0x01;
constexpr u8 ACT_CLEAR = 0x02;        // the paragraph content is cleared
constexpr u8 ACT_CLEAR_OUTER = 0x04;  // the same in the outermost table

// The row of kActions for a token: the begin and end bits of its kind, and whether a table is
// laid out and a cell open.
static_assert(TOKEN_BEGINTAG == 0x04 && TOKEN_ENDTAG == 0x08 && RF_TABLE == 0x4000 &&
                  RF_CELL_OPEN == 0x8000,
              "the bits of an action's row");
constexpr u32 ActionRow(u8 tokenKind, u32 runFlags) {
  return ((tokenKind >> 2) & 0x3u) | ((runFlags >> 12) & 0xCu);
}

constexpr u8 ActionOf(const CloseRule& rule, u32 row) {
  const u8 kind = static_cast<u8>((row & 0x3u) << 2);
  const bool table = (row & 0x4u) != 0;
  const bool cellOpen = (row & 0x8u) != 0;
  const bool endToken = (kind & TOKEN_ENDTAG) != 0;
  if ((kind & rule.when) == 0) return 0;
  if ((rule.flags & IN_TABLE) != 0 && !table) return 0;
  if ((rule.flags & KEEP_IN_CELL) != 0 && endToken && cellOpen) return 0;
  return static_cast<u8>(ACT_RUN | ((rule.flags & CLEAR) != 0 ? ACT_CLEAR : 0) |
                         ((rule.flags & CLEAR_OUTER) != 0 ? ACT_CLEAR_OUTER : 0));
}

constexpr auto kActions = [] {
  std::array<std::array<u8, 16>, std::size(kCloseRules)> actions{};
  for (std::size_t r = 0; r < std::size(kCloseRules); ++r)
    for (u32 row = 0; row < 16; ++row) actions[r][row] = ActionOf(kCloseRules[r], row);
  return actions;
}();

// Closes the top entry: end-tag processing, then the pop. False when nothing was popped.
bool CloseTop(HtmlProc* proc, bool freshEntry) {
  i16 top = proc->save.tagStackTop;
  if (top <= 0 || top >= TAG_STACK_SIZE) return false;
  TagStackEntry entry = proc->save.tagStack[top];
  if (freshEntry) entry = TagStackEntry{entry.TagId, 0, STYLE_NONE, 0, 0};
  ProcessEndTag(&entry, proc);
  if (TagStackPop(&entry, proc) < 0) return false;
  return proc->save.tagStackTop < top;
}

// Closes entries from the top down while the top's tag is not in stop, never the base entry.
void CloseUntil(TagSet stop, u16* handled, HtmlProc* proc) {
  while (proc->save.tagStackTop > 0 && proc->save.tagStackTop < TAG_STACK_SIZE &&
         !stop.Has(proc->save.tagStack[proc->save.tagStackTop].TagId)) {
    *handled = 1;
    if (!CloseTop(proc, false)) break;
  }
}

// Closes every entry from the top down to and including the one at index (above the base).
void CloseDownTo(i16 index, u16* handled, HtmlProc* proc) {
  if (index < 1) return;
  while (proc->save.tagStackTop >= index) {
    *handled = 1;
    if (!CloseTop(proc, true)) break;
  }
}

void Apply(const CloseRule& rule, u8 action, Token* t, u16* handled, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (action == 0) return;
  // Taken whole ("&" and "|" rather than "&&" and "||"): the tables the tags lie in follow no
  // order a branch could learn.
  if (((action & ACT_CLEAR) != 0) | (((action & ACT_CLEAR_OUTER) != 0) & (s.TableDepth == 1)))
    s.textFlags &= static_cast<u16>(~TF_CONTENT);

  switch (rule.how) {
    case Close::Remove:
      TagStackRemoveElement(TagStackFind(proc, rule.closes, rule.stops), proc);
      return;
    case Close::EndRemove:
      if (TagStackFind(proc, rule.closes, rule.stops) >= 0) {
        ProcessEndTag(t, proc);
        // End-tag processing leaves the stack alone; look again all the same.
        TagStackRemoveElement(TagStackFind(proc, rule.closes, rule.stops), proc);
      }
      return;
    case Close::CloseAbove:
      CloseUntil(rule.closes, handled, proc);
      return;
    case Close::CloseDownTo:
      CloseDownTo(TagStackFind(proc, rule.closes, rule.stops), handled, proc);
      return;
  }
}

}  // namespace

void TagStackCheck(Token* t, u16* handled, HtmlProc* proc) {
  *handled = 0;
  if (t->TagId >= TAG_COUNT) {
    t->TagId = TAG_NONE;
    return;
  }
  const u8 tag = t->TagId;
  const CloseKind kind = ElementOf(tag).closes;
  if (kind != CloseKind::None) {
    const std::size_t r = static_cast<std::size_t>(kind);
    Apply(kCloseRules[r], kActions[r][ActionRow(t->TokenKind, proc->save.runFlags)], t, handled,
          proc);
    return;
  }
  const bool endToken = (t->TokenKind & TOKEN_ENDTAG) != 0;
  if (!(endToken & ((TagClass(tag) & (TAGCLASS_BLOCK | TAGCLASS_CHAR)) != 0))) return;
  CloseDownTo(TagStackFind(proc, tag), handled, proc);
}
