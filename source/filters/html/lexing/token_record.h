// SPDX-License-Identifier: MIT
// The token record: the markup and references that one reader of a stretch of the document read
// (the measurement of a table), kept so that the next reader of the same bytes (the conversion of
// the table) takes them instead of reading the bytes again.
//
// An entry is kept with the position it began at and its length, and only where the tokenizer's
// result depends on nothing but those bytes and the state every entry shares: no text content
// being read (rawTextTag), no svg or math open, no literal mode, the decoder's sets of the record
// (and no change of set announced by the token), every tag read whole, nothing that ran into the
// end of data. A tag is kept only as the tokenizer's fast path read it (it reads nothing beyond the
// tag and changes nothing else) and not when its element's content is read after it; a reference
// always. A token is taken from the record only when the reader stands at the entry's start with
// that same state and its buffer holds every byte reading the token would look at, and the reader
// is then left exactly as reading the token would leave it: the stream after the token (in the
// same buffer, whose ends decide where later runs end), the byte count of its last character, the
// position of its "<", a reference's text, the recorded attributes and the set of its double-byte
// codes. Anywhere else the tokenizer reads as ever, so that what a reader gets never depends on
// whether the record holds the token: a resume, a table whose record was given up, a table read
// after another's record.
//
// The record takes at most TOKEN_RECORD_CAP bytes (HtmlProc::tokenRecordCap when not 0); a
// table that needs more keeps the entries that found room. Its buffer grows by doubling through
// the filter's allocation routines and is reused from table to table; a failed allocation ends
// the document as any other (RS_NO_MEMORY).
#ifndef VS_TOKEN_RECORD_H
#define VS_TOKEN_RECORD_H

#include "html_proc.h"

inline constexpr u32 TOKEN_RECORD_CAP = 1u << 20;
// The text limit of the readers whose tokens are kept and taken (consumeNextToken's limit).
inline constexpr u16 TOKEN_RECORD_TEXT_LIMIT = 1022;

// Empties the record and begins recording from the reader's state now.
void BeginTokenRecord(HtmlProc* proc);
void EndTokenRecord(HtmlProc* proc);
// At the start of a read call: the entries may be taken again (a resume into the table).
inline void ResumeTokenRecord(HtmlProc* proc) {
  proc->tokenRecord.active = proc->tokenRecord.used != 0 ? 1 : 0;
}
// consumeNextToken, keeping the token in the record while recording (and it may be kept).
i32 ReadAndRecordToken(Token* token, char* text, u16 limit, HtmlProc* proc);
// The token the reader stands at, from the record (with *value what consumeNextToken would
// return with the text limit TOKEN_RECORD_TEXT_LIMIT); false, with nothing changed, when the
// record does not hold it. Called only while tokenRecord.active is 1, by a reader that reads
// every tag whole and only while nothing is in readState (the read loop). The text of a tag is
// not given: the read loop reads it only in a literal mode, in which nothing is taken.
bool TakeRecordedToken(Token* token, char* text, i32* value, HtmlProc* proc);
// Gives the buffer back (the stream is closed).
void ReleaseTokenRecord(HtmlProc* proc);

#endif
