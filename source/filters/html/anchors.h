// Strings stored at the host by reference, hyperlink and bookmark ranges.
#ifndef VS_ANCHORS_H
#define VS_ANCHORS_H

#include "html_proc.h"

// The host reference of a string, or 0xFFFFFFFF when it is empty or no memory was available.
u32 HTMLPutPropertyString(const char* text, HtmlProc* proc);
u16* wsstrcpy(u16* dest, const char* src);
i16 ProcessBeginAnchor(TagStackEntry* token, HtmlProc* proc);

#endif
