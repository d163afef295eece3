// The tokenizer: characters to tokens, tolerant of any malformed or cut-off markup.
#ifndef VS_TOKENIZER_H
#define VS_TOKENIZER_H

#include "html_proc.h"

// Token::TokenKind: a character, an entity (TOKEN_ENTITY | TOKEN_CHAR for an "&" that starts
// none), a begin or an end tag; 0 for other markup (comments, declarations).
inline constexpr u8 TOKEN_CHAR = 0x01;
inline constexpr u8 TOKEN_ENTITY = 0x02;
inline constexpr u8 TOKEN_BEGINTAG = 0x04;
inline constexpr u8 TOKEN_ENDTAG = 0x08;

// Reads the next token into token and its source text into text (at most limit bytes,
// NUL-terminated). Returns the character for character and entity tokens, 0x3C for markup, and
// HTML_EOF when the input has ended or reading has stopped (the token is then untouched).
i32 consumeNextToken(Token* token, char* text, u16 limit, HtmlProc* proc);
// One attribute value; returns a pointer to its first stored character.
char* consumeAttributeValue(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc);
// A run up to one of delimiters; returns a pointer to the first character read.
char* consumeDataUntilDelimeters(char* text, u16* length, u16 limit, const char* delimiters,
                                 u16 keepDelimiter, HtmlProc* proc);

#endif
