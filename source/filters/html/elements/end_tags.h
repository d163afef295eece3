// SPDX-License-Identifier: MIT
// What an end tag means for the output.
#ifndef VS_END_TAGS_H
#define VS_END_TAGS_H

#include "html_proc.h"

i16 ProcessEndTag(TagStackEntry* t, HtmlProc* proc);

#endif
