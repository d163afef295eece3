// SPDX-License-Identifier: MIT
// Style differences as host calls: character attributes, size, alignment, wrap mode, typeface,
// colour, indents.
#ifndef VS_STYLE_OUTPUT_H
#define VS_STYLE_OUTPUT_H

#include "html_proc.h"
#include "styles/styles.h"

inline constexpr u16 DELTA_NO_OLD_STYLE = 2;
void DeltaStyle(u16 oldId, u16 newId, u16 options, HtmlProc* proc);
// The host's code of an alignment (SO_KEY_ALIGN: 1 left, 2 right, 3 centre, 4 justify); 0 for
// none.
constexpr u32 HostAlignCode(u8 align) {
  return (align & ALIGN_LEFT)      ? 1
         : (align & ALIGN_RIGHT)   ? 2
         : (align & ALIGN_CENTER)  ? 3
         : (align & ALIGN_JUSTIFY) ? 4
                                   : 0;
}

// The indent rule, in twips. A list level indents by one unit per level, counting its own; a
// definition list by the element's style indent plus one unit per enclosing level, so that its
// terms stand at the enclosing level. Each blockquote around adds a quotation indent on both sides.
inline constexpr i32 INDENT_UNIT = 540;
inline constexpr i32 HANGING_INDENT = 280;  // the first line of a list item stands out by this
inline constexpr i32 QUOTE_INDENT = 720;
constexpr i32 ListLeftIndent(i32 styleIndent, i32 level, bool definitionList) {
  return definitionList ? (styleIndent + level) * INDENT_UNIT : (level + 1) * INDENT_UNIT;
}
constexpr i32 QuoteIndent(u16 depth) { return i32{depth} * QUOTE_INDENT; }

// Sends an alignment (nothing for none).
void SetParaAlign(u8 align, HtmlProc* proc);
// Sends the indents of the current state when they differ from those last sent. Outside lists,
// quotations and quotation blocks they are all 0: then nothing is worked out when 0s were sent
// last (the commonest case after a tag); the rest is out of line.
void SetIndentsWorkedOut(HtmlProc* proc);
inline void SetIndents(HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  if (s.listLevel < 0 && s.quoteDepth == 0 && (s.runFlags & RF_QUOTE_BLOCK) == 0 &&
      (proc->sentIndents[0] | proc->sentIndents[1] | proc->sentIndents[2]) == 0)
    return;
  SetIndentsWorkedOut(proc);
}

// Sends the whole current style as if the host had none.
void UpdateStyle(HtmlProc* proc);

// Re-sends the whole current style without ending the paragraph (a restatement sends no content).
void RestateStyle(HtmlProc* proc);

// Gives the host back the text colour in force after a link: the current style's colour when it
// has one, else textColor in the form textColorMode gives it (the default colour until a body
// text colour is met).
void RestoreTextColor(HtmlProc* proc);

#endif
