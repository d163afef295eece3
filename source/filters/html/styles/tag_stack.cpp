// SPDX-License-Identifier: MIT
// The stack of open elements. Each entry carries the id of the style in force inside it; every
// push and pop sends the difference between the old and the new top style. Which elements a tag
// closes is decided above, by the implied-close rules.
//
// Index 0 holds the base entry (tag 0, the document's base style). It is never popped or
// removed: every walk down the stack stops above it.
#include "styles/tag_stack.h"

#include "data/html_tables.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "lexing/vocabulary.h"

namespace {

bool OnStack(i16 index, const HtmlProc* proc) {
  return index >= 0 && index <= proc->save.tagStackTop && proc->save.tagStackTop < TAG_STACK_SIZE;
}

// The top entry, or the base entry's stand-in when the top lies outside the array.
TagStackEntry Top(const HtmlSave& s) {
  const i16 top = s.tagStackTop;
  return top >= 0 && top < TAG_STACK_SIZE ? s.tagStack[top] : TagStackEntry{0, 0, STYLE_NONE, 0, 0};
}

u16 TopStyle(const HtmlSave& s) {
  const i16 top = s.tagStackTop;
  return top >= 0 && top < TAG_STACK_SIZE ? s.tagStack[top].StyleId : STYLE_NONE;
}

// The elements that are pushed: every element with content but p.
constexpr TagSet kPushed =
    TagsWhere([](const ElementRow& e) { return (e.tagClass & TAGCLASS_EMPTY) == 0 && e.id != TAG_P; });

}  // namespace

i16 TagStackPush(TagStackEntry* e, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.tagStackTop >= TAG_STACK_SIZE - 1) return -1;
  const u16 cur = TopStyle(s);
  if (e->StyleId == STYLE_NONE) e->StyleId = cur;
  if (kPushed.Has(e->TagId)) {
    // A top below -1 (only a damaged checkpoint holds one) would index before the array.
    if (s.tagStackTop < -1) s.tagStackTop = -1;
    ++s.tagStackTop;
    s.tagStack[s.tagStackTop] = *e;
  }
  if (e->StyleId != cur) DeltaStyle(cur, e->StyleId, 0, proc);
  return s.tagStackTop;
}

i16 TagStackPop(TagStackEntry* e, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const TagStackEntry top = Top(s);
  if (e == nullptr || e->TagId != top.TagId) return -1;
  if (s.tagStackTop > 0) --s.tagStackTop;
  const u16 now = TopStyle(s);
  if (top.StyleId != now) DeltaStyle(top.StyleId, now, 0, proc);
  e->TagId = top.TagId;
  e->TokenKind = top.TokenKind;
  e->StyleId = top.StyleId;
  e->StyleIndex = top.StyleIndex;
  return s.tagStackTop;
}

i16 TagStackPeek(u8* tagId, u8* kind, u16* styleId, u8* styleIndex, HtmlProc* proc) {
  i16 top = proc->save.tagStackTop;
  TagStackEntry e{0, 0, STYLE_NONE, 0, 0};
  if (top >= 0 && top < TAG_STACK_SIZE) e = proc->save.tagStack[top];
  if (tagId) *tagId = e.TagId;
  if (kind) *kind = e.TokenKind;
  if (styleId) *styleId = e.StyleId;
  if (styleIndex) *styleIndex = e.StyleIndex;
  return top;
}

void TagStackRemoveElement(i16 index, HtmlProc* proc) {
  if (!OnStack(index, proc)) return;
  for (i16 i = index; i < proc->save.tagStackTop; ++i)
    proc->save.tagStack[i] = proc->save.tagStack[i + 1];
  --proc->save.tagStackTop;
}
