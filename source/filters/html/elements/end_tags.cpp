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

// Passed in place of a range number, so closing a hidden range needs no record of the number it
// was opened with.
constexpr u32 INNERMOST_RANGE = 0xFFFFFFFF;

// Must equal the rows of the same names in block_tags.cpp, which BeginNote stores in
// noteStyleIndex.
constexpr u8 ROW_NOTE_CAUTION = 28;
constexpr u8 ROW_NOTE_WARNING = 29;

void Break(HtmlProc* proc) { LeaveContentWithParaBreak(proc); }

// Two breaks after a paragraph with text (its end and an empty paragraph), one after a pending
// block break, else none.
void BlockEndRule(HtmlProc* proc) {
  u16 flags = proc->save.textFlags;
  if (flags & TF_HAS_TEXT) {
    Break(proc);
    Break(proc);
  } else if (flags & TF_PENDING_BREAK) {
    Break(proc);
  }
}

// Stops at -1, the value outside any list, so surplus end tags cannot lower it further.
void DecrementListLevel(HtmlProc* proc) {
  if (proc->save.listLevel >= 0) proc->save.listLevel = static_cast<i16>(proc->save.listLevel - 1);
}

// The level is lowered last because the test for the outermost list concerns the list that is
// ending. After text, a non-compact outermost list gives two breaks, a nested or compact one gives
// one.
void ListEndRule(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.textFlags & TF_HAS_TEXT) Break(proc);
  if (s.listLevel == 0 && (s.listLevels[0].Flags & LL_COMPACT) == 0) Break(proc);
  DecrementListLevel(proc);
}

void EndDivision(HtmlProc* proc) {
  if (proc->save.textFlags & TF_HAS_TEXT) {
    Break(proc);
    // Set after the break, so that a BlockStartRule or BlockEndRule that follows directly still
    // adds a break.
    proc->save.textFlags |= TF_PENDING_BREAK;
  }
}

// Repeats the thickness of the opening rule: 36 for caution, 72 for warning, otherwise 1. These
// numbers must stay in step with BeginNote.
void EndNote(HtmlProc* proc) {
  u32 thickness = 1;
  if (proc->save.noteStyleIndex == ROW_NOTE_CAUTION) thickness = 36;
  if (proc->save.noteStyleIndex == ROW_NOTE_WARNING) thickness = 72;
  if (proc->save.textFlags & TF_HAS_TEXT) Break(proc);
  PutNoteRule(thickness, proc);
}

// The bit records that the begin tag opened a range, so a stray or repeated end tag does not close
// a hidden range belonging to something else.
void EndHidden(u32 bit, HtmlProc* proc) {
  if (proc->save.runFlags & bit) {
    proc->save.runFlags &= ~bit;
    SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
  }
}

}  // namespace

// Changes output and modes but leaves the tag stack to the caller. The order of the early returns
// matters: frameset mode is tested before the tag classes, so it swallows the ends of headings and
// character elements too.
i16 ProcessEndTag(TagStackEntry* t, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 tag = t->TagId;
  if (tag == 0) return 0;
  if (s.textFlags & TF_NO_BEGIN_TAG_YET) return 0;
  if (s.runFlags & RF_FRAMESET) {
    // With framesets nested two deep, the first end lowers the depth to 1 and the mode stays; the
    // second reaches 0 and ends it.
    if (tag == TAG_FRAMESET && s.framesetDepth >= 1) {
      s.framesetDepth = static_cast<u16>(s.framesetDepth - 1);
      if (s.framesetDepth == 0) s.runFlags &= ~RF_FRAMESET;
    }
    return 0;
  }
  // Character elements have nothing to close in the output; their style is undone by the pop.
  if (TagClass(tag) & TAGCLASS_CHAR) return 0;
  if (kHeadingTags.Has(tag)) {
    BlockEndRule(proc);
    return 0;
  }

  switch (tag) {
    case TAG_A:
      EndAnchorRanges(proc);
      break;
    case TAG_ADDRESS:
    case TAG_DIV:
    case TAG_CENTER:  // a centred block, in a table cell as elsewhere
      EndDivision(proc);
      break;
    case TAG_APPLET:
      s.runFlags &= ~RF_APPLET;
      break;
    case TAG_BLOCKQUOTE:
      if (s.quoteDepth >= 1) {
        s.quoteDepth = static_cast<u16>(s.quoteDepth - 1);
        BlockEndRule(proc);
      }
      break;
    case TAG_BODY:
      s.runFlags &= ~RF_BODY;
      break;
    case TAG_COMMENT:
      EndHidden(RF_COMMENT, proc);
      break;
    case TAG_DIR:
    case TAG_MENU:
      // Unlike dl, ul and ol, these ignore the compact flag and the nesting level: text is
      // followed by two breaks in any case.
      BlockEndRule(proc);
      DecrementListLevel(proc);
      break;
    case TAG_DL:
    case TAG_UL:
      ListEndRule(proc);
      break;
    case TAG_OL:
      // Must precede ListEndRule, which lowers listLevel and would make this save the counter of
      // the wrong level. Lists deeper than LIST_LEVELS have no record to save.
      if (s.listLevel >= 0 && s.listLevel < LIST_LEVELS) {
        ListLevelRec& rec = s.listLevels[s.listLevel];
        rec.SavedCounter = static_cast<u16>(rec.Counter);
      }
      ListEndRule(proc);
      break;
    case TAG_FOOTNOTE:
      EndHidden(RF_FOOTNOTE, proc);
      break;
    case TAG_FORM:
    case TAG_OPTION:
      if (s.textFlags & TF_CONTENT) Break(proc);
      break;
    case TAG_L:
      if (s.textFlags & TF_HAS_TEXT) Break(proc);
      break;
    case TAG_FRAMESET:
      // Reached only while RF_FRAMESET is clear, with a frameset still counted as open. The hidden
      // range is closed, and frameset mode resumes if an outer frameset remains.
      if (s.framesetDepth >= 1) {
        SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
        s.framesetDepth = static_cast<u16>(s.framesetDepth - 1);
        if (s.framesetDepth >= 1) s.runFlags |= RF_FRAMESET;
      }
      break;
    case TAG_NOFRAMES:
      // Back to frameset mode: from here on, end tags other than frameset are ignored again.
      if (s.framesetDepth >= 1) {
        SOEndTaggedRange(SO_RANGE_HIDDEN, INNERMOST_RANGE, proc);
        s.runFlags |= RF_FRAMESET;
      }
      break;
    case TAG_HEAD:
      s.runFlags &= ~RF_HEAD;
      break;
    case TAG_HTML:
    case TAG_HTMLPLUS:
      // RF_HEAD is cleared as well, so a head that was never closed ends with the document.
      s.runFlags &= ~(RF_HTML | RF_HEAD);
      break;
    case TAG_MAP:
      s.runFlags &= ~RF_MAP;
      break;
    case TAG_NOTE:
      EndNote(proc);
      break;
    case TAG_P: {
      // The breaks come first, so the ending paragraph keeps its own alignment. Then the enclosing
      // element's is restored here, because p is never on the stack and no pop would do it.
      BlockEndRule(proc);
      const StyleRec* cur = TagStackGetCurStyle(proc);
      SetParaAlign(cur != nullptr ? cur->Align : 0, proc);
      break;
    }
    case TAG_Q:
      PutUnicodeCharacter(0x201D, proc);
      s.lastChar = 0x201D;
      break;
    case TAG_SCRIPT:
      s.runFlags &= ~RF_SCRIPT;
      break;
    case TAG_SELECT:
      s.runFlags &= ~RF_SELECT;
      break;
    case TAG_STYLE:
      s.runFlags &= ~RF_STYLE;
      break;
    case TAG_TITLE:
      // The title's text belongs to a property, not to the page. Clearing TF_CONTENT and lastChar
      // keeps it from causing paragraph breaks before the first block.
      if (s.runFlags & RF_TITLE) {
        SOEndTaggedRange(SO_RANGE_PROPERTY, s.noteCounter, proc);
        s.runFlags &= ~RF_TITLE;
        s.textFlags &= static_cast<u16>(~TF_CONTENT);
        s.lastChar = 0;
      }
      break;
    case TAG_TD:
    case TAG_TH:
    case TAG_TR:
    case TAG_TEXT:
    case TAG_TABLE:
      ProcessEndTableTag(t, proc);
      break;
    default:
      break;
  }
  return 0;
}
