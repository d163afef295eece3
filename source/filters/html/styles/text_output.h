// SPDX-License-Identifier: MIT
// Text emission: one Unicode character, a byte string, a paragraph break that notices a stop
// request.
#ifndef VS_TEXT_OUTPUT_H
#define VS_TEXT_OUTPUT_H

#include "html_proc.h"

// HtmlSave::textFlags of the paragraph in progress.
inline constexpr u16 TF_LIST_ITEM_BEGUN = 0x0010;  // cleared at every paragraph break
inline constexpr u16 TF_PENDING_BREAK = 0x1000;    // a line or block break is pending
inline constexpr u16 TF_HAS_TEXT = 0x2000;         // the current paragraph has text
inline constexpr u16 TF_CONTENT = 0x3000;

// ch is a Unicode code point; one beyond U+FFFF goes to the host as a UTF-16 surrogate pair.
void PutUnicodeCharacter(u32 ch, HtmlProc* proc);
// Text of the document's own bytes (an attribute value): a line feed is a paragraph break; in a
// UTF-8 document each character goes out as Unicode, in any other set each byte as it is.
void HtmlPutString(const char* text, HtmlProc* proc);
u16 LeaveContentWithParaBreak(HtmlProc* proc);

// The host reference of a string, or 0xFFFFFFFF when it is empty or no memory was available.
// The host character set of the bytes of the attribute value last read (GetAttributeString):
// the double-byte set whose codes it holds, else the current set's.
u32 ValueHostCharSet(const HtmlProc* proc);
// Stores text, the attribute value last read, with the host; its reference, or 0xFFFFFFFF.
u32 HTMLPutPropertyString(const char* text, HtmlProc* proc);

#endif
