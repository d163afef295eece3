// SPDX-License-Identifier: MIT
// The prescan of a document's first bytes for its character-set declaration, byte by byte as
// browsers do it before they parse: comments are skipped, every other tag's attributes are read
// and passed over, the first meta tag with a usable charset (or http-equiv content-type with a
// charset in its content) wins. Nothing else of the markup counts, so a meta tag in the text of
// a script or a style counts too, and an attribute whose name begins with a quote is one name.
#ifndef VS_CHARSET_PRESCAN_H
#define VS_CHARSET_PRESCAN_H

#include "html_proc.h"

// The bytes the prescan reads at most.
inline constexpr u32 PRESCAN_BYTES = 1024;

// The filter code of the set the first n bytes declare, 0 when they declare none the filter
// knows. A UTF-16 label declares UTF-8 (the bytes are no UTF-16 when they can be read so).
struct PrescanFacts {
  bool afterHead;  // a head begin tag comes before the declaration (the head's look-ahead reads it)
  bool hidden;     // the tokenizer reads no declaration there: the meta tag is in the text of a
                   // script, style, title or the like, a slash follows its name, or an
                   // attribute name before its charset begins with a quote
};
u16 PrescanCharset(const u8* bytes, u32 n, PrescanFacts* facts = nullptr);

// The set the first bytes of the document declare (PrescanCharset over them); the reader is left
// where it was. The stream's opening keeps it in HtmlProc::prescanCharSet.
u16 PrescanDocument(HtmlProc* proc, PrescanFacts* facts = nullptr);

// The set named by the content value of a content-type declaration: after "charset", blanks,
// "=" and blanks, a label in quotes or one up to a blank or ";". 0 when it names none the filter
// knows.
u16 ContentCharset(const char* content, u32 length);

#endif
