// SPDX-License-Identifier: MIT
// Horizontal rules and graphic objects.
#ifndef VS_RULES_GRAPHICS_H
#define VS_RULES_GRAPHICS_H

#include "html_proc.h"

i16 ProcessBeginHR(TagStackEntry* token, HtmlProc* proc);
// altEmpty: the element's alternative text is given and empty (so it has no reference); the
// record says so in its word at 144, and only there.
void IncludeGraphic(u32 source, u32 alt, u32 border, u32 width, u32 height, HtmlProc* proc,
                    bool altEmpty = false);

// The rule that opens and closes a note: thickness 1, 36 or 72.
void PutNoteRule(u32 thickness, HtmlProc* proc);

#endif
