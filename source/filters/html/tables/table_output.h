// SPDX-License-Identifier: MIT
// Cell and row output: cell attributes, spans, row and cell formats, breaks.
#ifndef VS_TABLE_OUTPUT_H
#define VS_TABLE_OUTPUT_H

#include "html_proc.h"
#include "styles/styles.h"

// HtmlProc::CellFlags, per column.
// Columns below n may now hold cell marks or spans (HtmlProc::cellColumnsUsed).
inline void TouchCellColumns(u32 n, HtmlProc* proc) {
  if (n > MAX_COLUMNS) n = MAX_COLUMNS;
  if (n > proc->cellColumnsUsed) proc->cellColumnsUsed = static_cast<u16>(n);
}

inline constexpr u16 CF_ALIGN_LEFT = 0x0001;
inline constexpr u16 CF_ALIGN_RIGHT = 0x0002;
inline constexpr u16 CF_ALIGN_CENTER = 0x0004;
inline constexpr u16 CF_ROWSPAN_ABOVE = 0x0010;  // covered by a row span from the row above
inline constexpr u16 CF_ROWSPAN_BELOW = 0x0020;  // the row span continues into the next row
inline constexpr u16 CF_COLSPAN_LEFT = 0x0040;   // covered by a column span from the left
inline constexpr u16 CF_COLSPAN_RIGHT = 0x0080;  // the column span continues to the right
inline constexpr u16 CF_MERGE_BITS = 0x00F0;
inline constexpr u16 CF_HEADER = 0x0100;
inline constexpr u16 CF_DATA = 0x0200;
inline constexpr u16 CF_OWN_COLOR = 0x0800;  // CellBackColor holds the cell's own colour
inline constexpr u16 CF_ALIGN_BITS = CF_ALIGN_LEFT | CF_ALIGN_RIGHT | CF_ALIGN_CENTER;
// What a column span carries into the columns it covers: the alignment, the cell kind and colour.
inline constexpr u16 CF_COLUMN_SPAN_CARRIES = 0x0F07;

// A cell's alignment flag for an alignment, and back (a centre tag in a right-aligned cell
// leaves both bits; right wins).
constexpr u16 CellAlignFlag(u8 align) {
  const u8 a = BoxAlign(align);
  return a == ALIGN_CENTER ? CF_ALIGN_CENTER : a == ALIGN_RIGHT ? CF_ALIGN_RIGHT : CF_ALIGN_LEFT;
}
constexpr u8 CellAlign(u16 flags) {
  return (flags & CF_ALIGN_RIGHT)    ? ALIGN_RIGHT
         : (flags & CF_ALIGN_CENTER) ? ALIGN_CENTER
                                     : ALIGN_LEFT;
}

i16 ProcessBeginCell(Token* token, HtmlProc* proc);
void EndTableRow(HtmlProc* proc);
i16 ForceCellBreak(u16 count, HtmlProc* proc);
u16 ForceRowBreak(HtmlProc* proc);
u32 GetShadeColor(u32 color, u16 shade);
// At the start of every read call: brings the per-column cell state (CellFlags, CellBackColor,
// which lie outside the checkpoint area) to what the next token needs, so that a table resumed
// after a stop comes out exactly as an uninterrupted one.
void TableRestartCells(HtmlProc* proc);

#endif
