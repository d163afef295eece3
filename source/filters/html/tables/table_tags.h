// SPDX-License-Identifier: MIT
// Table, row and cell begin and end tags.
#ifndef VS_TABLE_TAGS_H
#define VS_TABLE_TAGS_H

#include "html_proc.h"

// The begin-tag cases of table, thead, tfoot, tbody, tr, td and th. Returns 1 when the element
// takes its table style (td and th without align), else 0.
i16 ProcessBeginTableTag(Token* token, HtmlProc* proc);
// The end-tag actions of td, th, tr, text and table.
void ProcessEndTableTag(TagStackEntry* t, HtmlProc* proc);

#endif
