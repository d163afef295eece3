// SPDX-License-Identifier: MIT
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
//
// The caption's markup runs through the markup dispatcher, like the document's: this is the one
// place below the dispatcher that calls it (the caption is converted while its table's begin or
// end tag is being handled). When the read loop meets the caption itself inside its table, its
// content, already converted in place or to be converted at the table's end, is passed over.
#include "tables/captions.h"

#include "base/containers.h"
#include "base/so_calls.h"
#include "data/html_tables.h"
#include "input/decoder.h"
#include "lexing/token_loop.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"
#include "markup.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "tables/table_measure.h"
#include "tables/table_prescan.h"

namespace {

constexpr u8 CAPTION_STYLE_ROW = 43;  // size 24, bold, typeface 2

// The stack index of the entry the caption sender pushed (TagId caption, TokenKind 0; a caption
// element of the document carries the begin-tag kind), or -1.
i16 CaptionEntryIndex(const HtmlProc* proc) {
  return TagStackSearch(
      proc, [](const TagStackEntry& e) { return e.TagId == TAG_CAPTION && e.TokenKind == 0; },
      [](const TagStackEntry&) { return false; });
}

// True when the nearest open element with this tag lies outside the caption (at or below the
// caption's entry, or anywhere when the entry could not be pushed).
bool OpenedOutsideCaption(u8 tagId, const HtmlProc* proc) {
  i16 captionIndex = CaptionEntryIndex(proc);
  i16 i = TagStackFind(proc, tagId);
  return i >= 0 && (i <= captionIndex || captionIndex < 0);
}

// True for the markup that ends a caption's content.
bool EndsCaption(const Token& t) {
  const bool begin = (t.TokenKind & TOKEN_BEGINTAG) != 0;
  const bool end = (t.TokenKind & TOKEN_ENDTAG) != 0;
  if (!begin && !end) return true;
  constexpr TagSet kEnds{TAG_NONE, TAG_TD, TAG_TH, TAG_TR, TAG_TABLE};
  return kEnds.Has(t.TagId) || (end && t.TagId == TAG_CAPTION);
}

// The caption's tokens, converted until its content ends; a stop the host asks for stays pending.
struct CaptionTokens : TokenContext {
  static constexpr u16 kStoppers = RS_READ_STOPPERS;
  HtmlProc* proc;
  bool Take(Token& t, i32 ch, char* buffer) {
    if (t.TokenKind & TOKEN_CHAR) {
      // Every white-space character becomes one space; nothing is folded or mapped.
      u32 c = static_cast<u32>(ch);
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
      if (c > 0xFFFF) {
        PutUnicodeCharacter(c, proc);
      } else if (c != 0) {
        SOPutChar(static_cast<u16>(c), proc);
      }
      return true;
    }
    if (t.TokenKind == TOKEN_ENTITY) {
      if (ch != 0) {
        PutUnicodeCharacter(static_cast<u32>(ch), proc);
        const u16 second = EntitySecondCodePoint(buffer);
        if (second != 0) PutUnicodeCharacter(second, proc);
      } else {
        HtmlPutString(buffer, proc);
      }
      return true;
    }
    if (EndsCaption(t)) return false;
    if ((t.TokenKind & TOKEN_ENDTAG) && OpenedOutsideCaption(t.TagId, proc)) return true;
    DispatchMarkup(&t, buffer, MarkupContext::Caption, proc);
    return true;
  }
};

// A caption's tokens read as the sender reads them, up to the markup that ends its content,
// which is left to be read again.
struct PassedOverTokens : TokenContext {
  HtmlProc* proc;
  ReadAhead beforeToken{};
  bool Next() {
    beforeToken = BeginReadAhead(proc);
    return false;
  }
  bool Take(Token& t, i32, char*) {
    if ((t.TokenKind & (TOKEN_CHAR | TOKEN_ENTITY)) != 0 || !EndsCaption(t)) return true;
    EndReadAhead(beforeToken, proc);
    return false;
  }
  void Ended() { EndReadAhead(beforeToken, proc); }
};

}  // namespace

void SendCaption(u32 captionPos, u16 flags, HtmlProc* proc) {
  if (proc->sendingCaption != 0) return;
  char* handle = nullptr;
  char* buffer = StringCreate(1024, &handle, proc);
  if (buffer == nullptr) return;
  proc->sendingCaption = 1;

  const ReadAhead mark = BeginReadAhead(proc);

  TagStackEntry entry{};
  entry.TagId = TAG_CAPTION;
  entry.TokenKind = 0;
  entry.StyleId = STYLE_NONE;
  entry.StyleIndex = CAPTION_STYLE_ROW;
  SelectStyle(&entry, proc);
  bool pushed = TagStackPush(&entry, proc) >= 0;

  if (proc->save.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
  // Aligned like its table (the pre-scan gives every table exactly one alignment flag).
  SetParaAlign(TableAlign(flags), proc);

  // The caption lies before the end of the input, also when the reader has met the end already
  // (a table that the end of the input closes, with its caption below it).
  proc->readState &= static_cast<u16>(~RS_END_OF_DATA);
  HTMLSetFilePos(captionPos, proc);
  CaptionTokens caption{{}, proc};
  ReadTokens(caption, buffer, 1022, proc);

  const i16 captionIndex = pushed ? CaptionEntryIndex(proc) : static_cast<i16>(-1);
  if (captionIndex >= 0) CloseElementsAbove(captionIndex, CloseOrder::EndFirst, proc);
  LeaveContentWithParaBreak(proc);
  if (pushed) {
    entry.TagId = TAG_CAPTION;
    TagStackPop(&entry, proc);
  }

  // Meeting the end of the input inside the caption does not end the conversion of what follows
  // the table's tag.
  EndReadAhead(mark, proc);
  StringDestroy(handle, proc);
  proc->sendingCaption = 0;
}

void PassOverCaptionSentInPlace(HtmlProc* proc) {
  const TableRec* table = proc->CurTable;
  if ((proc->save.runFlags & RF_TABLE) == 0 || table == nullptr || table->captionPos == 0 ||
      proc->sendingCaption != 0 || HTMLGetFilePos(proc) != table->captionPos)
    return;
  char* handle = nullptr;
  char* buffer = StringCreate(1024, &handle, proc);
  if (buffer == nullptr) return;
  // The content is read as the caption sender reads it, up to the markup that ends it, which is
  // then read again by the read loop. Nothing of it is converted, so the modes its elements would
  // set (a literal mode, a head's look-ahead) do not change how the rest of it is read; the
  // sender, which converts it, ends at the same markup in every caption without such elements.
  PassedOverTokens passed{{}, proc};
  ReadTokens(passed, buffer, 1022, proc);
  StringDestroy(handle, proc);
}
