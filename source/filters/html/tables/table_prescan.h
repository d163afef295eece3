// SPDX-License-Identifier: MIT
// The table pre-scan: one record per outermost table, measured before it is converted.
#ifndef VS_TABLE_PRESCAN_H
#define VS_TABLE_PRESCAN_H

#include "html_proc.h"


u16 PreprocessTable(HtmlProc* proc);
// The record of the outermost table in progress at the start of a read call (null when there is
// none): the kept one, or, after a resume into a table whose record has made way for another's,
// the record made again by a silent scan of the table.
TableRec* TableRecordForRead(HtmlProc* proc);

#endif
