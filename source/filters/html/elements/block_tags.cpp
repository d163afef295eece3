// SPDX-License-Identifier: MIT
// The begin tags that shape running text. Each case runs with the tag's attributes recorded and
// either derives the element's style itself (a custom change record) or asks the dispatcher to
// select the tag's table style (result 1).
#include "elements/block_tags.h"

#include <array>
#include <cstdint>

#include "elements/anchors.h"
#include "lexing/attr_values.h"
#include "data/html_tables.h"
#include "elements/rules_graphics.h"
#include "base/so_calls.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"
#include "tables/table_output.h"

namespace {

// Clears the low five bits of a level's Flags, which hold the list kind, and keeps the bits above
// them.
constexpr u16 LIST_KIND_MASK = 0xFFE0;

// Row numbers in HtmlInit.styles. The note rows also go into a token's StyleIndex, where a value
// other than 0 keeps the dispatcher from putting in the tag's own row.
constexpr u8 ROW_PLAIN = 1;
constexpr u8 ROW_NOTE = 26;
constexpr u8 ROW_NOTE_NOTE = 27;
constexpr u8 ROW_NOTE_CAUTION = 28;
constexpr u8 ROW_NOTE_WARNING = 29;

constexpr u32 NOTE_KIND_FOOTNOTE = 1;
constexpr u32 DEFAULT_IMAGE_BORDER = 30;
constexpr u16 UNIT_PIXELS = 8;
constexpr u16 BULLET = 0x2022;

// Half-points of basefont sizes 1 to 7.
constexpr u16 kBaseFontSizes[7] = {16, 20, 24, 32, 40, 48, 64};

// Ends the paragraph only when it has text, and at most once. Blocks that also want a gap before
// them use BlockStartRule instead.
void BreakIfText(HtmlProc* proc) {
  if (proc->save.textFlags & TF_HAS_TEXT) LeaveContentWithParaBreak(proc);
}

// Row n of the style table with another alignment, as the element's style.
void SelectAlignedRow(Token* token, u8 row, u8 align, HtmlProc* proc) {
  // A copy, so the alignment set below never reaches the shared table row.
  StyleRec change = HtmlInit.styles[row];
  change.Align = align;
  SelectCustomStyle(token, &change, proc);
}

// Gives 0, which the callers take as no alignment, when no element style is in force.
u8 CurrentAlign(HtmlProc* proc) {
  const StyleRec* cur = TagStackGetCurStyle(proc);
  return cur != nullptr ? cur->Align : 0;
}

// The record of the current list depth, or null outside a list and at depths from LIST_LEVELS on.
// The depth itself goes on counting past the last record, so callers must test the result.
ListLevelRec* CurrentLevel(HtmlProc* proc) {
  i16 level = proc->save.listLevel;
  if (level < 0 || level >= LIST_LEVELS) return nullptr;
  return &proc->save.listLevels[level];
}

// Sets or clears the bit from the tag at hand alone, so among dl, dt and dd the latest one begun
// on a level decides. The record must not be null.
void CompactUpdate(ListLevelRec* rec, HtmlProc* proc) {
  if (FindAttribute(ATTR_COMPACT, proc))
    rec->Flags |= LL_COMPACT;
  else
    rec->Flags &= static_cast<u16>(~LL_COMPACT);
}

void PutGraphicOfAttribute(HtmlProc* proc) {
  if (ReadAttr(ATTR_SRC, 1022, proc))
    IncludeGraphic(HTMLPutPropertyString(proc->attrValueBuffer, proc), NO_REF, DEFAULT_IMAGE_BORDER,
                   0, 0, proc);
}

// Width and height of an image: pixels unless a units attribute names another unit.
void ImageSize(u32* width, u32* height, HtmlProc* proc) {
  // Stays in force when the units attribute is missing or when IDUnits answers 0 for its value.
  u16 unit = UNIT_PIXELS;
  if (ReadAttr(ATTR_UNITS, 3, proc)) {
    u16 named = IDUnits(proc->attrValueBuffer);
    if (named != 0) unit = named;
  }
  *width = ReadAttr(ATTR_WIDTH, 31, proc)
               ? static_cast<u32>(StrToLong(proc->attrValueBuffer, unit, proc))
               : 0;
  *height = ReadAttr(ATTR_HEIGHT, 31, proc)
                ? static_cast<u32>(StrToLong(proc->attrValueBuffer, unit, proc))
                : 0;
}

void BeginParagraph(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  // The breaks come first, so that the alignment below falls on the new paragraph and not on the
  // one being ended.
  BlockStartRule(proc);
  u8 a = CheckJustify(proc);
  if (a != 0) {
    // The p is never on the stack: its style is sent as a difference from the element in force,
    // which says nothing of an alignment an earlier p gave the host.
    if (a == CurrentAlign(proc) && s.heldAlign != a) SetParaAlign(a, proc);
    SelectAlignedRow(token, ROW_PLAIN, a, proc);
  } else {
    // Without an align of its own, a p goes back to the alignment of the element in force, as an
    // earlier p may have left another one at the host.
    SetParaAlign(CurrentAlign(proc), proc);
  }
}

// Returns 1 to have the dispatcher select the heading's table style, or 0 when an align attribute
// made it select an aligned copy of that row itself. A src graphic takes precedence over a
// dingbat.
i16 BeginHeading(Token* token, HtmlProc* proc) {
  BlockStartRule(proc);
  if (ReadAttr(ATTR_SRC, 1022, proc)) {
    IncludeGraphic(HTMLPutPropertyString(proc->attrValueBuffer, proc), NO_REF, DEFAULT_IMAGE_BORDER,
                   0, 0, proc);
  } else if (ReadAttr(ATTR_DINGBAT, 1022, proc)) {
    // Only the first byte counts: "*" puts character 0x2A, while an empty value or one that begins
    // with an ampersand puts the bullet.
    u16 c = static_cast<unsigned char>(proc->attrValueBuffer[0]);
    if (c == '&' || c == 0) c = BULLET;
    PutUnicodeCharacter(c, proc);
  }
  u8 a = CheckJustify(proc);
  if (a == 0) return 1;
  // The dispatcher fills in StyleIndex only on result 1, so this path, which returns 0, has to do
  // it.
  token->StyleIndex = TagStyle(token->TagId);
  SelectAlignedRow(token, token->StyleIndex, a, proc);
  return 0;
}

// The role picks both the style row and the thickness of the rule above the note: 1 by default and
// for a plain note, 36 for caution, 72 for warning. An unknown role keeps the defaults.
i16 BeginNote(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  token->StyleIndex = ROW_NOTE;
  u32 thickness = 1;
  if (ReadAttr(ATTR_ROLE, 7, proc)) {
    const char* role = proc->attrValueBuffer;
    if (ncstrcmp(role, KeywordName(KW_NOTE)) == 0) {
      token->StyleIndex = ROW_NOTE_NOTE;
    } else if (ncstrcmp(role, KeywordName(KW_CAUTION)) == 0) {
      token->StyleIndex = ROW_NOTE_CAUTION;
      thickness = 36;
    } else if (ncstrcmp(role, KeywordName(KW_WARNING)) == 0) {
      token->StyleIndex = ROW_NOTE_WARNING;
      thickness = 72;
    }
  }
  s.noteStyleIndex = token->StyleIndex;
  // Ends a paragraph that has content before the rule and the graphic are put out.
  if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
  PutNoteRule(thickness, proc);
  PutGraphicOfAttribute(proc);
  return 1;
}

// Two counters are at work: noteTextCounter gives the number the reader sees, noteCounter the
// number of the ranges, which properties and hidden ranges draw on too. The visible number is
// written twice, as the reference and at the head of the note's text. The hidden range is still
// open on return.
void BeginFootnote(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.noteTextCounter = static_cast<u16>(s.noteTextCounter + 1);
  // Room enough: a 16-bit counter has at most five digits, and the closing zero follows them.
  char number[8];
  {
    char digits[8];
    int n = 0;
    u32 k = s.noteTextCounter;
    // Digits come out lowest first and are turned round below: 120 gives '0', '2', '1' and then
    // "120". The do loop still writes one digit if the counter has wrapped to 0.
    do {
      digits[n++] = static_cast<char>('0' + k % 10);
      k /= 10;
    } while (k != 0);
    for (int i = 0; i < n; ++i) number[i] = digits[n - 1 - i];
    number[n] = 0;
  }
  s.runFlags |= RF_FOOTNOTE;
  s.noteCounter += 1;
  u32 n = s.noteCounter;
  SOBeginNote(NOTE_KIND_FOOTNOTE, n, proc);
  SOBeginTaggedRange(SO_RANGE_NOTE_REFERENCE, n, nullptr, proc);
  HtmlPutString(number, proc);
  SOEndTaggedRange(SO_RANGE_NOTE_REFERENCE, n, proc);
  SOBeginTaggedRange(SO_RANGE_HIDDEN, n, nullptr, proc);
  RestateStyle(proc);
  HtmlPutString(number, proc);
}

void BaseFont(HtmlProc* proc) {
  if (!ReadAttr(ATTR_SIZE, 30, proc)) return;
  // A negative number becomes a large one here (-1 gives 65535) and fails the range test, so the
  // old size stays. Size 3 takes entry 2, which is 24 half-points.
  u16 v = static_cast<u16>(StrToLong(proc->attrValueBuffer, 0, proc));
  if (v >= 1 && v <= 7) proc->save.baseFontSize = kBaseFontSizes[v - 1];
}

void BeginImg(HtmlProc* proc) {
  // Set before src is looked at, so an img without a source also counts as text for later breaks.
  proc->save.textFlags |= TF_HAS_TEXT;
  if (!ReadAttr(ATTR_SRC, 1022, proc)) return;
  // Stored at once, because the attribute reads that follow reuse attrValueBuffer.
  u32 source = HTMLPutPropertyString(proc->attrValueBuffer, proc);
  u32 width = 0, height = 0;
  ImageSize(&width, &height, proc);
  u32 border = DEFAULT_IMAGE_BORDER;
  if (ReadAttr(ATTR_BORDER, 31, proc))
    border = static_cast<u16>(StrToLong(proc->attrValueBuffer, UNIT_PIXELS, proc));
  // An empty alternative text is stored as no string; the record tells it from a missing one
  // in a word of its own (a decorative image, unlike one without any).
  const bool altGiven = ReadAttr(ATTR_ALT, 1022, proc);
  const bool altEmpty = altGiven && proc->attrValueBuffer[0] == 0;
  u32 alt = altGiven && !altEmpty ? HTMLPutPropertyString(proc->attrValueBuffer, proc) : NO_REF;
  IncludeGraphic(source, alt, border, width, height, proc, altEmpty);
}

// image and fig: a graphic without alternative text and with the default border.
void BeginFigure(HtmlProc* proc) {
  if (!ReadAttr(ATTR_SRC, 1022, proc)) return;
  u32 source = HTMLPutPropertyString(proc->attrValueBuffer, proc);
  u32 width = 0, height = 0;
  ImageSize(&width, &height, proc);
  IncludeGraphic(source, NO_REF, DEFAULT_IMAGE_BORDER, width, height, proc);
}

void BeginDefinitionList(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  // Stops at the largest value instead of wrapping to a negative depth, which would read as being
  // outside a list.
  if (s.listLevel < INT16_MAX) s.listLevel = static_cast<i16>(s.listLevel + 1);
  ListLevelRec* rec = CurrentLevel(proc);
  if (rec != nullptr) {
    rec->Flags = static_cast<u16>((rec->Flags & LIST_KIND_MASK) | LL_DL);
    CompactUpdate(rec, proc);
  }
  if (s.textFlags & TF_CONTENT) {
    LeaveContentWithParaBreak(proc);
    // Only an outermost list that is not compact gets a second break. Depth 0 is the outermost
    // one, as the level has already been raised.
    if (s.listLevel == 0 && rec != nullptr && (rec->Flags & LL_COMPACT) == 0)
      LeaveContentWithParaBreak(proc);
  }
}

void BeginDefinitionTerm(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  BreakIfText(proc);
  // Depths without a record have no counter or flags to update, so the term is marked with a
  // bullet instead.
  if (s.listLevel >= LIST_LEVELS) {
    PutUnicodeCharacter(BULLET, proc);
  } else if (ListLevelRec* rec = CurrentLevel(proc)) {
    CompactUpdate(rec, proc);
    rec->Counter = static_cast<i16>(rec->Counter + 1);
  }
  // Below the outermost level the term leaves a tab pending, which the next dd puts out.
  if (s.listLevel == 0)
    s.dtOpenFlag = 1;
  else
    s.ddTabPending = 1;
}

void PutTab(HtmlProc* proc) {
  SOPutSpecialChar(SO_SPECIAL_TAB, proc);
  // The tab counts as a blank, so blanks that follow it can fold into it.
  proc->save.lastChar = ' ';
  proc->save.textFlags |= TF_HAS_TEXT;
}

void BeginDefinition(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.ddTabPending) {
    PutTab(proc);
    s.ddTabPending = 0;
  }
  if (s.listLevel >= LIST_LEVELS) {
    if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
    PutTab(proc);
  } else if (ListLevelRec* rec = CurrentLevel(proc)) {
    CompactUpdate(rec, proc);
    rec->Counter = static_cast<i16>(rec->Counter + 1);
    // Counter counts terms and definitions together. From 0, a dt makes it 1 and its dd 2, which
    // breaks; a dd that comes first makes it 1 and does not.
    if (rec->Counter > 1 && (rec->Flags & LL_COMPACT) == 0) LeaveContentWithParaBreak(proc);
  }
}

void BeginListHeader(HtmlProc* proc) {
  // Outside a list, or too deep for a record, only the text flag below changes.
  if (ListLevelRec* rec = CurrentLevel(proc)) rec->Flags |= LL_HEADER;
  proc->save.textFlags &= static_cast<u16>(~TF_LIST_ITEM_BEGUN);
}

// A centred block. Inside a table cell it centres the cell: it changes only the cell's
// alignment bits (the calls have no alignment for a part of a cell's text), and its end does
// nothing there. Elsewhere its own paragraphs are centred, and the pop at its end restores the
// alignment around it.
void BeginCenter(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_CELL_OPEN) && s.CellCount >= 1) {
    // CellCount already includes the open cell, so the third cell has index 2. Cells from
    // MAX_COLUMNS on have no flags and are left alone.
    const u16 cell = static_cast<u16>(s.CellCount - 1);
    if (cell < MAX_COLUMNS) {
      TouchCellColumns(cell + 1u, proc);
      proc->CellFlags[cell] &= static_cast<u16>(~CF_ALIGN_LEFT);
      proc->CellFlags[cell] |= CF_ALIGN_CENTER;
    }
    return;
  }
  BreakIfText(proc);
  SelectAlignedRow(token, ROW_PLAIN, ALIGN_CENTER, proc);
  // Said outright as well, since a style sent as a difference from the element in force could
  // leave standing an alignment that an earlier p gave the host.
  SetParaAlign(ALIGN_CENTER, proc);
}

}  // namespace

// Puts no break where there is no content, one where there is content without text, and two after
// text: one to end the paragraph and one for the gap. The flags are read once at the start, so the
// first break cannot alter the decision on the second.
void BlockStartRule(HtmlProc* proc) {
  u16 flags = proc->save.textFlags;
  if ((flags & TF_CONTENT) == 0) return;
  if (flags & TF_HAS_TEXT) LeaveContentWithParaBreak(proc);
  LeaveContentWithParaBreak(proc);
}



namespace {

using TextBlockCase = i16 (*)(Token* token, HtmlProc* proc);

i16 BreakCase(Token*, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  SOPutSpecialChar(SO_SPECIAL_LINEBREAK, proc);
  // With the content flags cleared, a block that begins right after a br gets no further breaks
  // from BlockStartRule.
  s.textFlags = static_cast<u16>((s.textFlags & ~TF_CONTENT) | TF_PENDING_BREAK);
  s.lastChar = 0;
  return 0;
}

// Unlike a p, a division puts at most one break, and without an alignment it leaves the style as
// it is.
i16 DivisionCase(Token* token, HtmlProc* proc) {
  BreakIfText(proc);
  u8 a = CheckJustify(proc);
  if (a != 0) SelectAlignedRow(token, ROW_PLAIN, a, proc);
  return 0;
}

i16 QuoteCase(Token*, HtmlProc* proc) {
  PutUnicodeCharacter(0x201C, proc);
  // Blanks after the mark are now judged against it and not against the character before the q.
  proc->save.lastChar = 0x201C;
  return 0;
}

i16 BlockquoteCase(Token*, HtmlProc* proc) {
  // Raised before the breaks, so they are already made at the new depth.
  proc->save.quoteDepth = static_cast<u16>(proc->save.quoteDepth + 1);
  BlockStartRule(proc);
  return 0;
}

// The text-block cases, by the begin case of the table of elements.
constexpr std::size_t kCases = static_cast<std::size_t>(BeginCase::Count);
// Built at compile time and indexed by BeginCase; entries not filled in stay null, which
// IsTextBlockTag relies on. Each function returns 1 to have the dispatcher select the tag's table
// style, else 0. The lambdas use the comma operator to do the work first and then give that
// result.
constexpr std::array<TextBlockCase, kCases> kTextBlockCases = [] {
  std::array<TextBlockCase, kCases> c{};
  auto at = [&c](BeginCase k) -> TextBlockCase& { return c[static_cast<std::size_t>(k)]; };
  at(BeginCase::Paragraph) = [](Token* t, HtmlProc* p) -> i16 { return BeginParagraph(t, p), 0; };
  at(BeginCase::Break) = BreakCase;
  at(BeginCase::Division) = DivisionCase;
  at(BeginCase::Center) = [](Token* t, HtmlProc* p) -> i16 { return BeginCenter(t, p), 0; };
  at(BeginCase::Address) = [](Token*, HtmlProc* p) -> i16 { return BreakIfText(p), 1; };
  at(BeginCase::Blockquote) = BlockquoteCase;
  at(BeginCase::Line) = [](Token*, HtmlProc* p) -> i16 { return BreakIfText(p), 0; };
  at(BeginCase::Quote) = QuoteCase;
  at(BeginCase::Heading) = BeginHeading;
  at(BeginCase::Note) = BeginNote;
  at(BeginCase::Footnote) = [](Token*, HtmlProc* p) -> i16 { return BeginFootnote(p), 0; };
  at(BeginCase::BaseFont) = [](Token*, HtmlProc* p) -> i16 { return BaseFont(p), 0; };
  at(BeginCase::Img) = [](Token*, HtmlProc* p) -> i16 { return BeginImg(p), 0; };
  at(BeginCase::Image) = [](Token*, HtmlProc* p) -> i16 {
    // Counts as text even without a src, as for img; fig sets no such flag.
    p->save.textFlags |= TF_HAS_TEXT;
    BeginFigure(p);
    return 1;
  };
  at(BeginCase::Fig) = [](Token*, HtmlProc* p) -> i16 { return BeginFigure(p), 0; };
  at(BeginCase::DefinitionList) = [](Token*, HtmlProc* p) -> i16 {
    return BeginDefinitionList(p), 1;
  };
  at(BeginCase::DefinitionTerm) = [](Token*, HtmlProc* p) -> i16 {
    return BeginDefinitionTerm(p), 0;
  };
  at(BeginCase::Definition) = [](Token*, HtmlProc* p) -> i16 { return BeginDefinition(p), 1; };
  at(BeginCase::ListHeader) = [](Token*, HtmlProc* p) -> i16 { return BeginListHeader(p), 1; };
  return c;
}();

// The cases from Paragraph on are the text-block cases, and each has its function.
static_assert(
    [] {
      // The order of BeginCase matters: a case added from Paragraph on without an entry above, or
      // an entry for a case before it, stops the build.
      for (std::size_t k = 0; k < kCases; ++k)
        if ((kTextBlockCases[k] != nullptr) != (k >= static_cast<std::size_t>(BeginCase::Paragraph)))
          return false;
      return true;
    }(),
    "every text-block case has its function");

TextBlockCase CaseOf(u8 tagId) {
  return kTextBlockCases[static_cast<std::size_t>(ElementOf(tagId).begin)];
}

}  // namespace

bool IsTextBlockTag(u8 tagId) { return CaseOf(tagId) != nullptr; }

// The dispatcher calls this before it applies the element's runFlag, so a case that needs a run
// flag must set it itself, as BeginFootnote does.
i16 ProcessTextBlockTag(Token* token, HtmlProc* proc) {
  const TextBlockCase c = CaseOf(token->TagId);
  return c != nullptr ? c(token, proc) : 0;
}
