// SPDX-License-Identifier: MIT
// Row and cell measurement of the table pre-scan: column widths from the text of the cells.
#ifndef VS_TABLE_MEASURE_H
#define VS_TABLE_MEASURE_H

#include "html_proc.h"
#include "styles/styles.h"

// TableRec::flags: the frame sides, the rules, the alignment and where the caption stands.
inline constexpr u16 TBL_FRAME_TOP = 0x0001;
inline constexpr u16 TBL_FRAME_BOTTOM = 0x0002;
inline constexpr u16 TBL_FRAME_LEFT = 0x0004;
inline constexpr u16 TBL_FRAME_RIGHT = 0x0008;
inline constexpr u16 TBL_FRAME_ALL = 0x000F;
inline constexpr u16 TBL_RULES_BASIC = 0x0010;  // rules between row groups only
inline constexpr u16 TBL_RULES_ROWS = 0x0020;
inline constexpr u16 TBL_RULES_COLS = 0x0040;
inline constexpr u16 TBL_RULES_ALL = 0x0080;
inline constexpr u16 TBL_ALIGN_LEFT = 0x0100;
inline constexpr u16 TBL_ALIGN_RIGHT = 0x0200;
inline constexpr u16 TBL_ALIGN_CENTER = 0x0400;
inline constexpr u16 TBL_CAPTION_ABOVE = 0x0800;
inline constexpr u16 TBL_CAPTION_BELOW = 0x1000;
inline constexpr u16 TBL_CAPTION_LEFT = 0x2000;
inline constexpr u16 TBL_CAPTION_RIGHT = 0x4000;
// Text outside the cells went out in front of the table: a table met again is scanned again.
inline constexpr u16 TBL_TEXT_OUTSIDE = 0x8000;
inline constexpr u16 TBL_CAPTION_SIDES = 0x7800;
inline constexpr u16 TBL_CAPTION_ABOVE_OR_BESIDE = 0x6800;

// The table's alignment flag for an alignment, and back.
constexpr u16 TableAlignFlag(u8 align) {
  const u8 a = BoxAlign(align);
  return a == ALIGN_CENTER ? TBL_ALIGN_CENTER : a == ALIGN_RIGHT ? TBL_ALIGN_RIGHT : TBL_ALIGN_LEFT;
}
constexpr u8 TableAlign(u16 flags) {
  return (flags & TBL_ALIGN_CENTER)  ? ALIGN_CENTER
         : (flags & TBL_ALIGN_RIGHT) ? ALIGN_RIGHT
                                     : ALIGN_LEFT;
}

// HtmlSave::textFlags: the next table row keeps its top border (rules=basic, a row group).
inline constexpr u16 TF_KEEP_TOP_BORDER = 0x0008;

u16 PreprocessTableRowsCells(HtmlProc* proc);
u16 PreprocessRowOffCalculations(u16* rowCols, u32 wordWidth, u32 indent, u32* colMin, u32* colMax,
                                 ColumnScan* lastCell, HtmlProc* proc);
u32 HTMLGetCharWidth(u16 ch, const StyleRec* style);

#endif
