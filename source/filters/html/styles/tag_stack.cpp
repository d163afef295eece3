// The stack of open elements. Each entry carries the id of the style in force inside it; every
// push and pop sends the difference between the old and the new top style. Before each tag
// token, TagStackCheck resolves implied and misnested end tags.
//
// Index 0 holds the base entry (tag 0, the document's base style). It is never popped or
// removed: every walk down the stack stops above it.
#include "styles/tag_stack.h"

#include "elements/end_tags.h"
#include "data/html_tables.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "lexing/vocabulary.h"

namespace {

bool OnStack(i16 index, const HtmlProc* proc) {
  return index >= 0 && index <= proc->save.tagStackTop && proc->save.tagStackTop < TAG_STACK_SIZE;
}

using TagTest = bool (*)(u8 tag);

bool IsDefinitionItem(u8 t) { return t == TAG_DD || t == TAG_DT; }
bool IsDefinitionList(u8 t) { return t == TAG_DL; }
bool IsListItem(u8 t) { return t == TAG_LH || t == TAG_LI; }
bool IsList(u8 t) { return t == TAG_OL || t == TAG_UL || t == TAG_DIR || t == TAG_MENU; }
bool IsTable(u8 t) { return t == TAG_TABLE; }
bool IsTableOrRow(u8 t) { return t == TAG_TABLE || t == TAG_TR; }

// Index of the nearest entry (from the top down to 0) whose tag matches, or -1. The search
// stops without a result at the first entry whose tag is a stopper.
i16 FindNearest(const HtmlProc* proc, TagTest match, TagTest stop) {
  i16 top = proc->save.tagStackTop;
  if (top >= TAG_STACK_SIZE) top = TAG_STACK_SIZE - 1;
  for (i16 i = top; i >= 0; --i) {
    u8 tag = proc->save.tagStack[i].TagId;
    if (stop(tag)) return -1;
    if (match(tag)) return i;
  }
  return -1;
}

// Index of the nearest entry with this tag, or -1.
i16 FindTag(const HtmlProc* proc, u8 tag) {
  i16 top = proc->save.tagStackTop;
  if (top >= TAG_STACK_SIZE) top = TAG_STACK_SIZE - 1;
  for (i16 i = top; i >= 0; --i)
    if (proc->save.tagStack[i].TagId == tag) return i;
  return -1;
}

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

// Closes entries from the top down while the top's tag is not a stopper, never the base entry.
void CloseUntil(TagTest stop, u16* handled, HtmlProc* proc) {
  while (proc->save.tagStackTop > 0 && proc->save.tagStackTop < TAG_STACK_SIZE &&
         !stop(proc->save.tagStack[proc->save.tagStackTop].TagId)) {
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

void TagStackCheck(Token* t, u16* handled, HtmlProc* proc) {
  *handled = 0;
  if (t->TagId >= TAG_COUNT) {
    t->TagId = TAG_NONE;
    return;
  }
  const u8 tag = t->TagId;
  const u8 tagClass = TagClass(tag);
  const bool endToken = (t->TokenKind & TOKEN_ENDTAG) != 0;
  const bool inTable = (proc->save.runFlags & RF_TABLE) != 0;

  if (tagClass & TAGCLASS_IMPLICITEND) {
    switch (tag) {
      case TAG_A:
        if (FindTag(proc, TAG_A) >= 0) {
          ProcessEndTag(t, proc);
          // End-tag processing leaves the stack alone; look again all the same.
          TagStackRemoveElement(FindTag(proc, TAG_A), proc);
        }
        return;
      case TAG_DD:
      case TAG_DT:
        TagStackRemoveElement(FindNearest(proc, IsDefinitionItem, IsDefinitionList), proc);
        return;
      case TAG_LH:
      case TAG_LI:
        TagStackRemoveElement(FindNearest(proc, IsListItem, IsList), proc);
        return;
      case TAG_TD:
      case TAG_TH:
        if (!inTable) return;
        if (proc->save.TableDepth == 1) proc->save.textFlags &= ~TF_CONTENT;
        CloseUntil(IsTableOrRow, handled, proc);
        return;
      case TAG_TR:
        if (!inTable || (endToken && (proc->save.runFlags & RF_CELL_OPEN))) return;
        if (proc->save.TableDepth == 1) proc->save.textFlags &= ~TF_CONTENT;
        CloseUntil(IsTable, handled, proc);
        return;
      case TAG_TABLE:
        if (!inTable || !endToken) return;
        proc->save.textFlags &= ~TF_CONTENT;
        CloseDownTo(FindTag(proc, TAG_TABLE), handled, proc);
        return;
      default:
        return;
    }
  }

  if (!endToken || (tagClass & (TAGCLASS_BLOCK | TAGCLASS_CHAR)) == 0) return;
  CloseDownTo(FindTag(proc, tag), handled, proc);
}
