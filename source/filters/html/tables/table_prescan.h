// The table pre-scan: one record per outermost table, measured before it is converted.
#ifndef VS_TABLE_PRESCAN_H
#define VS_TABLE_PRESCAN_H

#include "html_proc.h"


u16 PreprocessTable(HtmlProc* proc);
// Releases the lookup index of the table records (stream close).
void TableIndexRelease(HtmlProc* proc);

#endif
