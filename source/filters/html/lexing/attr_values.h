// SPDX-License-Identifier: MIT
// Attribute values as numbers: lengths with units, percentages, colours.
#ifndef VS_ATTR_VALUES_H
#define VS_ATTR_VALUES_H

#include "html_proc.h"

// The number at the start of text; a percentage comes back negated; a length is converted to
// twips by its unit (the one written after the number, else defaultUnit).
i32 StrToLong(const char* text, u16 defaultUnit, HtmlProc* proc);
u16 IDUnits(const char* name);
// A colour 0x00BBGGRR for every input.
u32 IDColor(const char* text, HtmlProc* proc);

#endif
