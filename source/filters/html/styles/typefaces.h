// SPDX-License-Identifier: MIT
// Typefaces: the names behind typeface ids, selecting them on the host, and the font tag.
#ifndef VS_TYPEFACES_H
#define VS_TYPEFACES_H

#include "html_proc.h"

u8 AddTypeface(const char* name, HtmlProc* proc);
void PutTypeface(u8 id, HtmlProc* proc);

#endif
