// Cell and row output: cell attributes, spans, row and cell formats, breaks.
#ifndef VS_TABLE_OUTPUT_H
#define VS_TABLE_OUTPUT_H

#include "html_proc.h"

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
