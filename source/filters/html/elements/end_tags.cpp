// SPDX-License-Identifier: MIT
// What an element's end means for the output: paragraph ends, closing the ranges its begin tag
// opened, list levels, and clearing the mode bits of runFlags. The caller pops the element
// afterwards; the pop sends the style change. Table, row and cell ends have handlers of their own.
#include "elements/end_tags.h"

#include "elements/anchors.h"
#include "elements/block_tags.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/style_output.h"
#include "tables/table_tags.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "lexing/vocabulary.h"
#include "elements/rules_graphics.h"
#include "styles/styles.h"
#include "elements/begin_tags.h"

namespace {

// The range id given to SOEndTaggedRange where no id was kept; the Title case passes noteCounter
// instead.
constexpr u32 INNERMOST_RANGE = 0xFFFFFFFF;

constexpr u8 ROW_NOTE_CAUTION = 28;
constexpr u8 ROW_NOTE_WARNING = 29;

void Break(HtmlProc* proc) { LeaveContentWithParaBreak(proc); }

// Two breaks after a paragraph with text (its end and an empty paragraph), one after a pending
// block break, else none.
void BlockEndRule(HtmlProc* proc) {
  // Read once, before any break, so the second break does not depend on what the first one does to
  // textFlags.
  u16 flags = proc->save.textFlags;
  if (flags & TF_HAS_TEXT) {
    Break(proc);
    Break(proc);
  } else if (flags & TF_PENDING_BREAK) {
    Break(proc);
  }
}

void DecrementListLevel(HtmlProc* proc) {
  // The level stops at -1, which means outside any list: the end of an outermost list takes it
  // from 0 to -1, and a stray end leaves it there.
  if (proc->save.listLevel >= 0) proc->save.listLevel = static_cast<i16>(proc->save.listLevel - 1);
}

void ListEndRule(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.textFlags & TF_HAS_TEXT) Break(proc);
  // Tested before the level is lowered: level 0 is the outermost list, which gets one more break
  // unless it is compact.
  if (s.listLevel == 0 && (s.listLevels[0].Flags & LL_COMPACT) == 0) Break(proc);
  DecrementListLevel(proc);
}

void EndDivision(HtmlProc* proc) {
  if (proc->save.textFlags & TF_HAS_TEXT) {
    Break(proc);
    // Set after the break, so that a block end following without new text still puts one break
    // through BlockEndRule.
    proc->save.textFlags |= TF_PENDING_BREAK;
  }
}

void EndNote(HtmlProc* proc) {
  u32 thickness = 1;
  if (proc->save.noteStyleIndex == ROW_NOTE_CAUTION) thickness = 36;
  if (proc->save.noteStyleIndex == ROW_NOTE_WARNING) thickness = 72;
  if (proc->save.textFlags & TF_HAS_TEXT) Break(proc);
  PutNoteRule(thickness, proc);
}

void EndHidden(u32 bit, HtmlProc* proc) {
  // The bit stands for an open hidden range; clearing it makes a repeated end do nothing.
  if (proc->save.runFlags & bit) {
    proc->save.runFlags &= ~bit;
    SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
  }
}

}  // namespace

// Returns 0 on every path and leaves the popping to the caller, so the element's own entry can
// still be on the stack here.
i16 ProcessEndTag(TagStackEntry* t, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 tag = t->TagId;
  if (tag == 0) return 0;
  if (s.textFlags & TF_NO_BEGIN_TAG_YET) return 0;
  // In this mode only frameset ends count. With depth 2 the first lowers it to 1 and the mode
  // stays; the second reaches 0 and clears it.
  if (s.runFlags & RF_FRAMESET) {
    if (tag == TAG_FRAMESET && s.framesetDepth >= 1) {
      s.framesetDepth = static_cast<u16>(s.framesetDepth - 1);
      if (s.framesetDepth == 0) s.runFlags &= ~RF_FRAMESET;
    }
    return 0;
  }
  const ElementRow& element = ElementOf(tag);
  // Returns before the next step, so the runFlag of a character element is not cleared here.
  if (element.tagClass & TAGCLASS_CHAR) return 0;
  // Cleared ahead of the switch: a case that tests a bit finds it set only if the element's row
  // does not name that bit.
  s.runFlags &= ~element.runFlag;
  switch (element.end) {
    case EndCase::Heading:
      BlockEndRule(proc);
      break;
    case EndCase::Anchor:
      EndAnchorRanges(proc);
      break;
    case EndCase::Division:
      // A centre inside a table cell only set the cell's alignment: its end does nothing.
      if (tag != TAG_CENTER || (s.runFlags & RF_CELL_OPEN) == 0) EndDivision(proc);
      break;
    case EndCase::Blockquote:
      if (s.quoteDepth >= 1) {
        s.quoteDepth = static_cast<u16>(s.quoteDepth - 1);
        BlockEndRule(proc);
      }
      break;
    case EndCase::Body:
      s.runFlags &= ~RF_BODY;
      break;
    case EndCase::Comment:
      EndHidden(RF_COMMENT, proc);
      break;
    case EndCase::ClosedList:
      BlockEndRule(proc);
      DecrementListLevel(proc);
      break;
    case EndCase::List:
      ListEndRule(proc);
      break;
    case EndCase::OrderedList:
      // Saved before ListEndRule lowers the level that picks the record. A list ended at 5 and
      // resumed with the continue attribute numbers its next item 6. Levels past the table have no
      // record.
      if (s.listLevel >= 0 && s.listLevel < LIST_LEVELS) {
        ListLevelRec& rec = s.listLevels[s.listLevel];
        rec.SavedCounter = static_cast<u16>(rec.Counter);
      }
      ListEndRule(proc);
      break;
    case EndCase::Footnote:
      EndHidden(RF_FOOTNOTE, proc);
      break;
    case EndCase::FormOption:
      if (s.textFlags & TF_CONTENT) Break(proc);
      break;
    case EndCase::Line:
      if (s.textFlags & TF_HAS_TEXT) Break(proc);
      break;
    case EndCase::Frameset:
      // Reached only with RF_FRAMESET clear on entry, since the check above returns otherwise. An
      // outer frameset still open turns the mode back on.
      if (s.framesetDepth >= 1) {
        SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
        s.framesetDepth = static_cast<u16>(s.framesetDepth - 1);
        if (s.framesetDepth >= 1) s.runFlags |= RF_FRAMESET;
      }
      break;
    case EndCase::Noframes:
      if (s.framesetDepth >= 1) {
        SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
        s.runFlags |= RF_FRAMESET;
      }
      break;
    case EndCase::Head:
      s.runFlags &= ~RF_HEAD;
      break;
    case EndCase::Html:
      s.runFlags &= ~(RF_HTML | RF_HEAD);
      break;
    case EndCase::Note:
      EndNote(proc);
      break;
    case EndCase::Paragraph: {
      BlockEndRule(proc);
      // Looked up after the breaks, so the ended paragraph is out before the alignment changes;
      // without a style it becomes 0.
      const StyleRec* cur = TagStackGetCurStyle(proc);
      SetParaAlign(cur != nullptr ? cur->Align : 0, proc);
      break;
    }
    case EndCase::Quote:
      PutUnicodeCharacter(0x201D, proc);
      s.lastChar = 0x201D;
      break;
    case EndCase::Title:
      if (s.runFlags & RF_TITLE) {
        SOEndTaggedRange(SO_RANGE_PROPERTY, s.noteCounter, proc);
        s.runFlags &= ~RF_TITLE;
        // Title text must not count as paragraph content, or a list that begins next would put
        // breaks for it.
        s.textFlags &= static_cast<u16>(~TF_CONTENT);
        s.lastChar = 0;
      }
      break;
    case EndCase::TableTag:
      ProcessEndTableTag(t, proc);
      break;
    default:
      break;
  }
  return 0;
}
