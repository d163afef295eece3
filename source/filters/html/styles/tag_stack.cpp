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

}  // namespace

i16 TagStackPush(TagStackEntry* e, HtmlProc* proc) {
  if (proc->save.tagStackTop >= TAG_STACK_SIZE - 1) return -1;
  u16 cur = STYLE_NONE;
  TagStackPeek(nullptr, nullptr, &cur, nullptr, proc);
  if (e->StyleId == STYLE_NONE) e->StyleId = cur;
  if (e->TagId < TAG_COUNT && (TagClass(e->TagId) & TAGCLASS_EMPTY) == 0 && e->TagId != TAG_P) {
    // A top below -1 (only a damaged checkpoint holds one) would index before the array.
    if (proc->save.tagStackTop < -1) proc->save.tagStackTop = -1;
    ++proc->save.tagStackTop;
    proc->save.tagStack[proc->save.tagStackTop] = *e;
  }
  if (e->StyleId != cur) DeltaStyle(cur, e->StyleId, 0, proc);
  return proc->save.tagStackTop;
}

i16 TagStackPop(TagStackEntry* e, HtmlProc* proc) {
  u8 tag = 0, kind = 0, index = 0;
  u16 old = STYLE_NONE;
  TagStackPeek(&tag, &kind, &old, &index, proc);
  if (e == nullptr || e->TagId != tag) return -1;
  if (proc->save.tagStackTop > 0) --proc->save.tagStackTop;
  u16 now = STYLE_NONE;
  TagStackPeek(nullptr, nullptr, &now, nullptr, proc);
  if (old != now) DeltaStyle(old, now, 0, proc);
  e->TagId = tag;
  e->TokenKind = kind;
  e->StyleId = old;
  e->StyleIndex = index;
  return proc->save.tagStackTop;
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
