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
// The same for an attribute value read as Unicode (VALUE_UNICODE, lexing/tokenizer.h: UTF-8),
// whose characters go out as Unicode code units under the Unicode code the caller announced;
// a value of the document's bytes goes out as HtmlPutString puts it.
void HtmlPutValue(const char* text, bool unicode, HtmlProc* proc);
// At most max characters of text, one SOPutChar each (an address): the document's bytes one a
// character, or, for the attribute value last read when it was read as Unicode, the characters it
// holds (as Unicode). Neither a paragraph break nor the paragraph's text flag.
void PutValueCharacters(const char* text, u32 max, HtmlProc* proc);
u16 LeaveContentWithParaBreak(HtmlProc* proc);

// The host character set of the attribute value last read (GetAttributeString): Unicode for a
// value read as Unicode; the double-byte set whose codes it holds; else the current set's.
u32 ValueHostCharSet(const HtmlProc* proc);
// Stores text, the attribute value last read, with the host; its reference, or 0xFFFFFFFF (text
// empty, or no reference given). One encoding per string: the document's bytes, one per unit,
// in the set announced just before (the value's own set is announced around the call when it is
// not the text's); a value read as Unicode is stored as UTF-16 code units under the Unicode code.
u32 HTMLPutPropertyString(const char* text, HtmlProc* proc);

#endif
