// SPDX-License-Identifier: MIT
// The markup dispatcher. Every tag token goes the same way: the implied-close rules first (they
// may close elements and so handle an end tag), then the begin tag's handling and the push of its
// element, or, for an end tag the rules did not handle, end-tag processing and the pop.
#include "markup.h"

#include "data/html_tables.h"
#include "elements/anchors.h"
#include "elements/begin_tags.h"
#include "elements/end_tags.h"
#include "elements/implied_closes.h"
#include "lexing/attributes.h"
#include "lexing/tokenizer.h"
#include "styles/style_output.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "tables/captions.h"

namespace {

// The tag first: it is seldom the one asked about, while begin and end tags come in no order.
bool IsEndTag(const Token& t, u8 tagId) { return t.TagId == tagId && (t.TokenKind & TOKEN_ENDTAG); }

// In a literal-text mode, true when the token is shown as its source text.
bool ShownAsText(const Token& t, u32 rf) {
  if (rf & RF_XMP) return !IsEndTag(t, TAG_XMP);
  if (rf & RF_LISTING) return !IsEndTag(t, TAG_LISTING);
  if ((rf & RF_TITLE) == 0) return true;  // plaintext
  if (IsEndTag(t, TAG_TITLE)) return false;
  return !((t.TokenKind & TOKEN_BEGINTAG) && t.TagId == TAG_BODY);
}

// A caption tag outside any table names no element: the tag is ignored and what follows it is
// ordinary text (a caption element would hide it, as a caption's content is sent by the table).
bool StrayCaption(const Token& t, const HtmlSave& s) {
  return t.TagId == TAG_CAPTION && (s.runFlags & RF_TABLE) == 0;
}

// The implied closes, then begin-tag handling and the push, or end-tag processing and the pop.
// False when the token is no tag the filter knows.
bool RunTag(Token* t, HtmlProc* proc) {
  u16 handled = 0;
  TagStackCheck(t, &handled, proc);
  if (t->TagId == 0) return false;
  if (t->TokenKind & TOKEN_BEGINTAG) {
    ProcessBeginTag(t, proc);
    TagStackPush(t, proc);
  } else if (!handled) {
    ProcessEndTag(t, proc);
    TagStackPop(t, proc);
  }
  return true;
}

}  // namespace

void DispatchMarkup(Token* t, const char* text, MarkupContext where, HtmlProc* proc) {
  const bool tag = t->TagId != 0 && (t->TokenKind & (TOKEN_BEGINTAG | TOKEN_ENDTAG)) != 0;
  if (where == MarkupContext::Caption) {
    if (tag) RunTag(t, proc);
    return;
  }

  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_LITERAL) && ShownAsText(*t, s.runFlags)) {
    HtmlPutString(text, proc);
    return;
  }
  if (FindAttribute(ATTR_ID, proc)) {
    const char* id =
        GetAttributeString(ATTR_ID, proc->attrValueBuffer, 1023, proc) ? proc->attrValueBuffer : "";
    PutElementBookmark(id, proc);
  }
  if (!tag || StrayCaption(*t, s) || !RunTag(t, proc)) return;
  SetIndents(proc);
  if (IsEndTag(*t, TAG_DT)) {
    if (s.dtOpenFlag)
      s.dtOpenFlag = 0;
    else
      s.textFlags &= static_cast<u16>(~TF_LIST_ITEM_BEGUN);
  }
  if (t->TagId == TAG_CAPTION && (t->TokenKind & TOKEN_BEGINTAG)) PassOverCaptionSentInPlace(proc);
}

void CloseElementsAbove(i16 index, CloseOrder order, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  for (int guard = 0; guard <= TAG_STACK_SIZE && s.tagStackTop > index; ++guard) {
    const i16 top = TagStackSearchTop(proc);
    TagStackEntry e{s.tagStack[top].TagId, 0, STYLE_NONE, 0, 0};
    const bool base = top == 0;
    if (order == CloseOrder::PopFirst) {
      if (TagStackPop(&e, proc) >= 0) ProcessEndTag(&e, proc);
    } else {
      ProcessEndTag(&e, proc);
      if (TagStackPop(&e, proc) < 0) break;
    }
    if (base) break;
  }
}
