// SPDX-License-Identifier: MIT
// The tokenizer's fast paths: a tag read straight from the reader's buffer in runs of bytes, and
// the attribute values kept as the tag is read.
//
// A fast path reads only bytes that the current character set returns as themselves (see
// input/byte_classes.h) and only markup that ends inside the buffer; it takes exactly the course
// that the character-by-character steps of the tokenizer take and leaves exactly their result
// (token, text, recorded attributes, stream position). Whatever it does not cover (a reference,
// a shift or multi-byte character, markup that crosses the buffer's end, a comment or
// declaration) it leaves untouched, and the general steps read it.
#ifndef VS_TOKENIZER_RUNS_H
#define VS_TOKENIZER_RUNS_H

#include "html_proc.h"
#include "lexing/vocabulary.h"

// After "<" has been read: reads the rest of a tag, end tag or lone "<" as consumeTag would, and
// keeps the values of the recorded attributes. False, with nothing read or changed, when the
// markup is not one the fast path covers.
bool consumeTagFast(Token* token, char* text, u16 limit, HtmlProc* proc);

// After "&" has been read: a named reference whose letters and digits and the byte after them lie
// in the buffer and read as themselves, read as ReadEntity (tokenizer.cpp) reads it; text
// receives "&", the name and the ";" as there. Sets *match (first 0: no entity, only the "&" is
// read) and returns true; false, with nothing read or changed, for anything else (a numeric
// reference, a name that meets the end of the buffer, a limit below the longest reference).
bool ReadEntityFast(char* text, u16 limit, bool inValue, HtmlProc* proc, ReferenceMatch* match);

// Takes the bytes from the buffer up to the first one that is one of delimiters (characters 1 to
// 255), 0 or a byte the decoder has to read, storing each in text as the tokenizer stores
// characters (while *length < limit). What consumeDataUntilDelimeters does with such bytes. In
// UTF-16 the same with the units below 0x80.
void TakeRunUntil(const char* delimiters, char* text, u16* length, u16 limit, HtmlProc* proc);
// Passes over the bytes up to the next "<" or byte the decoder has to read (raw text); the same
// up to the next "<" or "-". In UTF-16 over the units up to such a unit.
void SkipRawRun(HtmlProc* proc);
void SkipRawRunToDash(HtmlProc* proc);

// The value of recorded attribute `index` as GetAttributeString reads it, copied into buffer (at
// most bufferSize - 1 characters and a NUL), when it was kept and reads the same in the
// character set now current. False when it has to be read again from the document.
bool CopyKeptAttribute(u16 index, char* buffer, u16 bufferSize, HtmlProc* proc);

#endif
