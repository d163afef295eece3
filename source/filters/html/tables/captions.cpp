// Table captions, converted in place: the reader jumps to the caption's content (recorded by the
// table pre-scan), converts it as one bold paragraph outside the table, and jumps back.
//
// The caption content ends at
//  - the end of the input or a read failure;
//  - markup that is no known tag (unknown tags, comments, declarations);
//  - a td, th, tr or table tag, begin or end: the caption never reaches into the table's rows or
//    into another table, so a table tag in the content can neither start a table nor end the
//    current one from inside its own caption;
//  - the caption end tag.
// An end tag whose element was opened before the caption (found on the tag stack at or below the
// caption's own entry) is ignored: the caption content closes only what it opened. Elements it
// opened and did not close are closed before the caption's paragraph ends, so that nothing of
// the caption's style outlives it. A stop requested by the host while the caption is converted
// stays pending for the read loop: the caption is always converted whole.
#include "tables/captions.h"

#include "elements/begin_tags.h"
#include "base/containers.h"
#include "input/decoder.h"
#include "elements/end_tags.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "lexing/tokenizer.h"
#include "elements/implied_closes.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u8 CAPTION_STYLE_ROW = 43;  // size 24, bold, typeface 2

// The stack index of the entry the caption sender pushed (TagId caption, TokenKind 0; a caption
// element of the document carries the begin-tag kind), or -1.
i16 CaptionEntryIndex(const HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  i16 top = s.tagStackTop < TAG_STACK_SIZE ? s.tagStackTop : static_cast<i16>(TAG_STACK_SIZE - 1);
  for (i16 i = top; i >= 0; --i) {
    if (s.tagStack[i].TagId == TAG_CAPTION && s.tagStack[i].TokenKind == 0) return i;
  }
  return -1;
}

// True when the nearest open element with this tag lies outside the caption (at or below the
// caption's entry, or anywhere when the entry could not be pushed).
bool OpenedOutsideCaption(u8 tagId, const HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  i16 captionIndex = CaptionEntryIndex(proc);
  i16 top = s.tagStackTop < TAG_STACK_SIZE ? s.tagStackTop : static_cast<i16>(TAG_STACK_SIZE - 1);
  for (i16 i = top; i >= 0; --i) {
    if (s.tagStack[i].TagId == tagId) return i <= captionIndex || captionIndex < 0;
  }
  return false;
}

bool EndsCaption(u8 tagId) {
  return tagId == TAG_NONE || tagId == TAG_TD || tagId == TAG_TH || tagId == TAG_TR ||
         tagId == TAG_TABLE;
}

// Converts the caption's tokens until its content ends.
void ConvertCaptionContent(char* buffer, HtmlProc* proc) {
  while (!(proc->readState & RS_READ_STOPPERS)) {
    Token t{};
    i32 ch = consumeNextToken(&t, buffer, 1022, proc);
    if (ch == HTML_EOF || (proc->readState & RS_READ_STOPPERS)) return;

    if (t.TokenKind & TOKEN_CHAR) {
      // Every white-space character becomes one space; nothing is folded or mapped.
      u32 c = static_cast<u32>(ch);
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      if (c > 0xFFFF) {
        PutUnicodeCharacter(c, proc);
      } else if (c != 0) {
        SOPutChar(static_cast<u16>(c), proc);
      }
      continue;
    }
    if (t.TokenKind == TOKEN_ENTITY) {
      if (ch != 0) {
        PutUnicodeCharacter(static_cast<u32>(ch), proc);
        const u16 second = EntitySecondCodePoint(buffer);
        if (second != 0) PutUnicodeCharacter(second, proc);
      } else {
        HtmlPutString(buffer, proc);
      }
      continue;
    }
    bool begin = (t.TokenKind & TOKEN_BEGINTAG) != 0;
    bool end = (t.TokenKind & TOKEN_ENDTAG) != 0;
    if ((!begin && !end) || EndsCaption(t.TagId)) return;
    if (end && t.TagId == TAG_CAPTION) return;
    if (end && OpenedOutsideCaption(t.TagId, proc)) continue;

    u16 handled = 0;
    TagStackCheck(&t, &handled, proc);
    if (begin) {
      ProcessBeginTag(&t, proc);
      TagStackPush(&t, proc);
    } else {
      ProcessEndTag(&t, proc);
      TagStackPop(&t, proc);
    }
  }
}

// Closes the elements the caption opened and left open.
void CloseCaptionElements(HtmlProc* proc) {
  i16 captionIndex = CaptionEntryIndex(proc);
  if (captionIndex < 0) return;
  for (int guard = 0; guard < TAG_STACK_SIZE && proc->save.tagStackTop > captionIndex; ++guard) {
    TagStackEntry e{};
    e.TagId = proc->save.tagStack[proc->save.tagStackTop].TagId;
    e.StyleId = STYLE_NONE;
    ProcessEndTag(&e, proc);
    if (TagStackPop(&e, proc) < 0) break;
  }
}

}  // namespace

void SendCaption(u32 captionPos, u16 flags, HtmlProc* proc) {
  if (proc->sendingCaption != 0) return;
  char* handle = nullptr;
  char* buffer = StringCreate(1024, &handle, proc);
  if (buffer == nullptr) return;
  proc->sendingCaption = 1;

  bool endSeen = (proc->readState & RS_END_OF_DATA) != 0;
  u32 saved = HTMLGetFilePos(proc);

  TagStackEntry entry{};
  entry.TagId = TAG_CAPTION;
  entry.TokenKind = 0;
  entry.StyleId = STYLE_NONE;
  entry.StyleIndex = CAPTION_STYLE_ROW;
  SelectStyle(&entry, proc);
  bool pushed = TagStackPush(&entry, proc) >= 0;

  if (proc->save.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
  if (flags & TBL_ALIGN_LEFT) {
    SetParaAlign(2, proc);
  } else if (flags & TBL_ALIGN_RIGHT) {
    SetParaAlign(8, proc);
  } else {
    SetParaAlign(4, proc);
  }

  HTMLSetFilePos(captionPos, proc);
  ConvertCaptionContent(buffer, proc);

  if (pushed) CloseCaptionElements(proc);
  LeaveContentWithParaBreak(proc);
  if (pushed) {
    entry.TagId = TAG_CAPTION;
    TagStackPop(&entry, proc);
  }

  HTMLSetFilePos(saved, proc);
  // The caption lies before the end of the input when the reader was not at the end already:
  // meeting the end inside the caption must not end the conversion of what follows the return
  // position.
  if (!endSeen && saved != NO_REF) proc->readState &= static_cast<u16>(~RS_END_OF_DATA);
  StringDestroy(handle, proc);
  proc->sendingCaption = 0;
}
