// SPDX-License-Identifier: MIT
// Lists: levels, bullets and numbers.
#ifndef VS_LISTS_H
#define VS_LISTS_H

#include "html_proc.h"

i16 ProcessBeginList(TagStackEntry* token, HtmlProc* proc);
i16 ProcessBeginListItem(TagStackEntry* token, HtmlProc* proc);
void PutBullet(u16 mark, HtmlProc* proc);
void BuildFmtNumber(u16 level, char* buffer, u16 size, HtmlProc* proc);

#endif
