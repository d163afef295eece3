// Style differences as host calls: character attributes, size, alignment, wrap mode, typeface,
// colour, indents.
#ifndef VS_STYLE_OUTPUT_H
#define VS_STYLE_OUTPUT_H

#include "html_proc.h"

inline constexpr u16 DELTA_NO_OLD_STYLE = 2;
void DeltaStyle(u16 oldId, u16 newId, u16 options, HtmlProc* proc);
void SetParaAlign(u8 align, HtmlProc* proc);
void SetIndents(HtmlProc* proc);

#endif
