// Strings stored at the host by reference, hyperlink and bookmark ranges.
#ifndef VS_ANCHORS_H
#define VS_ANCHORS_H

#include "html_proc.h"

// The host reference of a string, or 0xFFFFFFFF when it is empty or no memory was available.
u32 HTMLPutPropertyString(const char* text, HtmlProc* proc);
u16* wsstrcpy(u16* dest, const char* src);
i16 ProcessBeginAnchor(TagStackEntry* token, HtmlProc* proc);

// Ends the open hyperlink range, if any, and then the open a-name bookmark range, if any.
void EndAnchorRanges(HtmlProc* proc);

// An element id: an empty bookmark range of its own number.
void PutElementBookmark(const char* id, HtmlProc* proc);

// A hyperlink range whose text is its own target (frame, inc and area). With breakFirst a
// paragraph that has content is ended before anything is stored, else after the link is begun.
void PutLinkRange(const char* text, bool breakFirst, HtmlProc* proc);

// Gives the host back the text colour in force after a link: the current style's colour when it
// has one, else textColor in the form textColorMode gives it (the default colour until a body
// text colour is met).
void RestoreTextColor(HtmlProc* proc);

// Notes a text colour sent by the style engine since the last call: textColor then differs from
// what it was when last noted.
void NoteTextColor(HtmlProc* proc);

#endif
