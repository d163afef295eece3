// Row and cell measurement of the table pre-scan: column widths from the text of the cells.
#ifndef VS_TABLE_MEASURE_H
#define VS_TABLE_MEASURE_H

#include "html_proc.h"

u16 PreprocessTableRowsCells(HtmlProc* proc);
u16 PreprocessRowOffCalculations(u16* rowCols, u32 wordWidth, u32 indent, u32* colMin, u32* colMax,
                                 ColumnScan* lastCell, HtmlProc* proc);
u32 HTMLGetCharWidth(u16 ch, const StyleRec* style);

#endif
