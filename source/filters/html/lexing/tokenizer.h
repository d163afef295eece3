// SPDX-License-Identifier: MIT
// The tokenizer: characters to tokens, tolerant of any malformed or cut-off markup.
#ifndef VS_TOKENIZER_H
#define VS_TOKENIZER_H

#include "html_proc.h"

// The content the tokenizer reads as text (HtmlSave::rawTextTag): the tag id of the element of
// an escapable, shown raw-text or to-the-end mode of the table of elements (textarea, title, xmp,
// plaintext), set at its begin tag and cleared at its own end tag, or RAW_TEXT_CDATA inside a
// CDATA section of svg or math content, which "]]>" ends. Inside svg and math (foreignDepth) a
// tag is one of the drawing's own elements, a tag of no element whose content is markup, unless
// it is one of the HTML elements that end the drawing (tokenizer.cpp, ForeignTag).
inline constexpr u8 RAW_TEXT_CDATA = 0xFF;

// Reads the next token into token and its source text into text (at most limit bytes,
// NUL-terminated). Returns the character for character and entity tokens, 0x3C for markup, and
// HTML_EOF when the input has ended or reading has stopped (the token is then untouched).
i32 consumeNextToken(Token* token, char* text, u16 limit, HtmlProc* proc);
// Whether a tag token of this element may go on reading after its ">" or change how what
// follows is read (an element whose content is not markup, svg and math).
bool TagReadsItsContent(u8 tagId);
// One attribute value; returns a pointer to its first stored character. A value read for
// GetAttributeString (valueRead set) stores its characters as the VALUE_READ_ bits say.
char* consumeAttributeValue(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc);
// A run up to one of delimiters; returns a pointer to the first character read.
char* consumeDataUntilDelimeters(char* text, u16* length, u16 limit, const char* delimiters,
                                 u16 keepDelimiter, HtmlProc* proc);

#endif
