// SPDX-License-Identifier: MIT
// What a begin tag means for the output.
#ifndef VS_BEGIN_TAGS_H
#define VS_BEGIN_TAGS_H

#include "html_proc.h"

// HtmlSave::textFlags: set by stream open, cleared by the first begin tag; end tags before it
// are ignored.
inline constexpr u16 TF_NO_BEGIN_TAG_YET = 0x0004;

i16 ProcessBeginTag(Token* token, HtmlProc* proc);

#endif
