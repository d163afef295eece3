// SPDX-License-Identifier: MIT
// The inline tags whose attributes shape the characters: font, with its size steps.
#ifndef VS_INLINE_TAGS_H
#define VS_INLINE_TAGS_H

#include "html_proc.h"

// The font tag: its size, face and color attributes make a custom style change record.
i16 ProcessBeginFont(TagStackEntry* token, HtmlProc* proc);

#endif
