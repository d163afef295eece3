// SPDX-License-Identifier: MIT
// Style records: deriving, storing and retrieving the styles of elements.
#ifndef VS_STYLES_H
#define VS_STYLES_H

#include "base/containers.h"
#include "html_proc.h"

// StyleRec::Align: an element's alignment; 0, none, keeps the alignment around it. In a change
// record ALIGN_FROM_ATTRIBUTE asks for the current tag's align attribute instead.
inline constexpr u8 ALIGN_NONE = 0x00;
inline constexpr u8 ALIGN_FROM_ATTRIBUTE = 0x01;
inline constexpr u8 ALIGN_LEFT = 0x02;
inline constexpr u8 ALIGN_CENTER = 0x04;
inline constexpr u8 ALIGN_RIGHT = 0x08;
inline constexpr u8 ALIGN_JUSTIFY = 0x10;

// Of the alignments a table or a cell can have (left, centre, right): the one nearest to align,
// left for justified text and for none.
constexpr u8 BoxAlign(u8 align) {
  return (align & ALIGN_CENTER) ? ALIGN_CENTER : (align & ALIGN_RIGHT) ? ALIGN_RIGHT : ALIGN_LEFT;
}

// The StyleNumber of a change record built from the attributes of a font element.
inline constexpr u8 FONT_RECORD_NUMBER = 42;

void ApplyStyle(const StyleRec* change, StyleRec* style, HtmlProc* proc);
u16 StoreStyle(const StyleRec* style, HtmlProc* proc);
inline StyleRec* RetrieveStyle(u16 id, HtmlProc* proc) {
  if (id == STYLE_NONE) return nullptr;
  return static_cast<StyleRec*>(VAGetItem(id, &proc->stylesArray, proc));
}
// The style id of the top entry of the tag stack (STYLE_NONE for an empty stack), and its record.
inline u16 CurrentStyleId(const HtmlProc* proc) {
  const i16 top = proc->save.tagStackTop;
  if (top < 0 || top >= TAG_STACK_SIZE) return STYLE_NONE;
  return proc->save.tagStack[top].StyleId;
}
inline StyleRec* TagStackGetCurStyle(HtmlProc* proc) {
  return RetrieveStyle(CurrentStyleId(proc), proc);
}
void SelectStyle(TagStackEntry* entry, HtmlProc* proc);
void SelectCustomStyle(TagStackEntry* entry, const StyleRec* change, HtmlProc* proc);
// The current tag's align attribute: ALIGN_NONE when it has none, ALIGN_LEFT for an unknown
// value.
u8 CheckJustify(HtmlProc* proc);
// Releases the lookup index of the style store (stream close).
void StyleStoreRelease(HtmlProc* proc);

#endif
