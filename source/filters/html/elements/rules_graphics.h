// Horizontal rules and graphic objects.
#ifndef VS_RULES_GRAPHICS_H
#define VS_RULES_GRAPHICS_H

#include "html_proc.h"

i16 ProcessBeginHR(TagStackEntry* token, HtmlProc* proc);
void IncludeGraphic(u32 source, u32 alt, u32 border, u32 width, u32 height, HtmlProc* proc);

#endif
