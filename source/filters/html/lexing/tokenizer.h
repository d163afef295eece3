// SPDX-License-Identifier: MIT
// The tokenizer: characters to tokens, tolerant of any malformed or cut-off markup.
#ifndef VS_TOKENIZER_H
#define VS_TOKENIZER_H

#include "data/html_tables.h"
#include "html_proc.h"

// The content the tokenizer reads as text (HtmlSave::rawTextTag): the tag id of the element of
// an escapable, shown raw-text or to-the-end mode of the table of elements (textarea, title, xmp,
// plaintext), set at its begin tag and cleared at its own end tag, or RAW_TEXT_CDATA inside a
// CDATA section of svg or math content, which "]]>" ends. Inside svg and math (foreignDepth) the
// shown modes are not entered: their elements of those names are foreign ones.
inline constexpr u8 RAW_TEXT_CDATA = 0xFF;

// Reads the next token into token and its source text into text (at most limit bytes,
// NUL-terminated). Returns the character for character and entity tokens, 0x3C for markup, and
// HTML_EOF when the input has ended or reading has stopped (the token is then untouched).
i32 consumeNextToken(Token* token, char* text, u16 limit, HtmlProc* proc);
// The tags whose token may change how what follows is read, and may read on after its ">": those
// of an element whose content is not markup, svg and math. Their token is the one whose text the
// tokenizer reads (whether a tag of svg or math closes itself).
inline constexpr TagSet kContentTags = [] {
  TagSet t;
  for (const ElementRow& e : kElements)
    if (e.mode != ContentMode::TEXT && e.mode != ContentMode::LITERAL) t.Add(e.id);
  t.Add(TAG_SVG);
  t.Add(TAG_MATH);
  return t;
}();
// One attribute value; returns a pointer to its first stored character. A value read for
// GetAttributeString (valueRead set) stores its characters as the VALUE_READ_ bits say.
char* consumeAttributeValue(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc);
// A run up to one of delimiters; returns a pointer to the first character read.
char* consumeDataUntilDelimeters(char* text, u16* length, u16 limit, const char* delimiters,
                                 u16 keepDelimiter, HtmlProc* proc);

#endif
