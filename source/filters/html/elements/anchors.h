// SPDX-License-Identifier: MIT
// Strings stored at the host by reference, hyperlink and bookmark ranges.
#ifndef VS_ANCHORS_H
#define VS_ANCHORS_H

#include "html_proc.h"

i16 ProcessBeginAnchor(TagStackEntry* token, HtmlProc* proc);

// Ends the open hyperlink range, if any, and then the open a-name bookmark range, if any.
void EndAnchorRanges(HtmlProc* proc);

// An element id: an empty bookmark range of its own number.
void PutElementBookmark(const char* id, HtmlProc* proc);

// A hyperlink range whose text is its own target (frame, inc and area). With breakFirst a
// paragraph that has content is ended before anything is stored, else after the link is begun.
void PutLinkRange(const char* text, bool breakFirst, HtmlProc* proc);

#endif
