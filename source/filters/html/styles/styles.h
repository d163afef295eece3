// Style records: deriving, storing and retrieving the styles of elements.
#ifndef VS_STYLES_H
#define VS_STYLES_H

#include "html_proc.h"

// The StyleNumber of a change record built from the attributes of a font element.
inline constexpr u8 FONT_RECORD_NUMBER = 42;

void ApplyStyle(const StyleRec* change, StyleRec* style, HtmlProc* proc);
u16 StoreStyle(const StyleRec* style, HtmlProc* proc);
StyleRec* RetrieveStyle(u16 id, HtmlProc* proc);
// The style id of the top entry of the tag stack (STYLE_NONE for an empty stack), and its record.
u16 CurrentStyleId(const HtmlProc* proc);
StyleRec* TagStackGetCurStyle(HtmlProc* proc);
void SelectStyle(TagStackEntry* entry, HtmlProc* proc);
void SelectCustomStyle(TagStackEntry* entry, const StyleRec* change, HtmlProc* proc);
// The current tag's align attribute: 0 absent, 2 left or other, 4 centre, 8 right, 16 justify.
u8 CheckJustify(HtmlProc* proc);
// Releases the lookup index of the style store (stream close).
void StyleStoreRelease(HtmlProc* proc);

#endif
