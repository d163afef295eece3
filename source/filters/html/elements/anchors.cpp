// SPDX-License-Identifier: MIT
// Strings handed to the host's string store, hyperlink ranges and bookmark ranges.
//
// Bookmark numbers: an element id takes the counter's value and then counts it up (ids from 0),
// an a-name counts it up first and takes the new value (a-names from 1). Mixed in one document the
// two rules would give two ranges the same number, so an a-name marks the counter's value as taken
// and the next element id steps over it; each a-name remembers its own number for its end.
#include "elements/anchors.h"

#include <cstring>

#include "base/containers.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"
#include "styles/style_output.h"
#include "styles/styles.h"

namespace {

constexpr u32 STYLE_UNDERLINE = 0x00040000;

// bookmarkFlags: the counter's current value was given to an a-name range.
constexpr u16 BM_COUNTER_TAKEN = 0x0001;

// A tag definition naming a stored string; the host writes its word.
void DefineTag(u32 kind, u32 ref, u32* word, HtmlProc* proc) {
  SOBeginTagDef(word, proc);
  SOSetAttribute(SO_KEY_TAGDEF_NAME, kind, ref, 0, proc);
  SOSetAttribute(SO_KEY_TAGDEF_END, 0, 0, 0, proc);
}

// Link text: the link colour and underline.
void LinkLook(HtmlProc* proc) {
  SOSetTextColor(SO_COLOR_GIVEN, proc->save.linkColor & 0x00FFFFFF, proc);
  SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, SO_ATTR_UNDERLINE, 1, 0, proc);
}

// Back to the look of the text around a link. An underline of the element in force (a u around
// the link) stays on.
void EndLinkLook(HtmlProc* proc) {
  RestoreTextColor(proc);
  const StyleRec* cur = TagStackGetCurStyle(proc);
  if (cur == nullptr || (cur->CharAttrs & STYLE_UNDERLINE) == 0)
    SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, SO_ATTR_UNDERLINE, 0, 0, proc);
}

}  // namespace


i16 ProcessBeginAnchor(TagStackEntry* /*token*/, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_IN_LINK) == 0 && ReadAttr(ATTR_HREF, proc)) {
    u32 target = HTMLPutPropertyString(proc->attrValueBuffer, proc);
    u32 titleRef =
        ReadAttr(ATTR_TITLE, proc) ? HTMLPutPropertyString(proc->attrValueBuffer, proc) : NO_REF;
    SOTaggedRangeRec record{titleRef != NO_REF ? 1u : 0u, NO_REF};
    if (target != NO_REF) DefineTag(SO_TAGDEF_LINK_TARGET, target, &record.word2, proc);
    s.runFlags |= RF_IN_LINK;
    s.linkCounter = static_cast<u16>(s.linkCounter + 1);
    SOBeginTaggedRange(SO_RANGE_HYPERLINK, s.linkCounter, &record, proc);
    LinkLook(proc);
  }
  if ((s.runFlags & RF_BOOKMARK_OPEN) == 0 && ReadAttr(ATTR_NAME, proc)) {
    s.runFlags |= RF_BOOKMARK_OPEN;
    u32 nameRef = HTMLPutPropertyString(proc->attrValueBuffer, proc);
    u32 scratch = NO_REF;
    DefineTag(SO_TAGDEF_BOOKMARK_NAME, nameRef, &scratch, proc);
    s.bookmarkCounter = static_cast<u16>(s.bookmarkCounter + 1);
    s.bookmarkFlags |= BM_COUNTER_TAKEN;
    s.openBookmark = s.bookmarkCounter;
    SOTaggedRangeRec record{0, nameRef};
    SOBeginTaggedRange(SO_RANGE_BOOKMARK, s.openBookmark, &record, proc);
  }
  return 0;
}

void EndAnchorRanges(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.runFlags & RF_IN_LINK) {
    EndLinkLook(proc);
    SOEndTaggedRange(SO_RANGE_HYPERLINK, s.linkCounter, proc);
    s.runFlags &= ~RF_IN_LINK;
  }
  if (s.runFlags & RF_BOOKMARK_OPEN) {
    SOEndTaggedRange(SO_RANGE_BOOKMARK, s.openBookmark, proc);
    s.runFlags &= ~RF_BOOKMARK_OPEN;
  }
}

void PutElementBookmark(const char* id, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.bookmarkFlags & BM_COUNTER_TAKEN) {
    s.bookmarkCounter = static_cast<u16>(s.bookmarkCounter + 1);
    s.bookmarkFlags &= static_cast<u16>(~BM_COUNTER_TAKEN);
  }
  u32 n = s.bookmarkCounter;
  s.bookmarkCounter = static_cast<u16>(s.bookmarkCounter + 1);
  u32 ref = HTMLPutPropertyString(id, proc);
  u32 scratch = NO_REF;
  DefineTag(SO_TAGDEF_BOOKMARK_NAME, ref, &scratch, proc);
  SOTaggedRangeRec record{0, ref};
  SOBeginTaggedRange(SO_RANGE_BOOKMARK, n, &record, proc);
  SOEndTaggedRange(SO_RANGE_BOOKMARK, n, proc);
}

void PutLinkRange(const char* text, bool breakFirst, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  bool breakAfterBegin = !breakFirst;
  if (breakFirst && (s.textFlags & TF_CONTENT)) LeaveContentWithParaBreak(proc);
  u32 target = HTMLPutPropertyString(text, proc);
  SOTaggedRangeRec record{0, NO_REF};
  if (target != NO_REF) DefineTag(SO_TAGDEF_LINK_TARGET, target, &record.word2, proc);
  s.linkCounter = static_cast<u16>(s.linkCounter + 1);
  SOBeginTaggedRange(SO_RANGE_HYPERLINK, s.linkCounter, &record, proc);
  LinkLook(proc);
  if (breakAfterBegin && (s.textFlags & TF_CONTENT)) LeaveContentWithParaBreak(proc);
  HtmlPutString(text, proc);
  LeaveContentWithParaBreak(proc);
  EndLinkLook(proc);
  SOEndTaggedRange(SO_RANGE_HYPERLINK, s.linkCounter, proc);
}


