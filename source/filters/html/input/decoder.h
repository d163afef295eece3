// The character decoder: bytes to 16-bit character codes in the current character set, with
// ISO-2022 switching announced to the host.
#ifndef VS_DECODER_H
#define VS_DECODER_H

#include "html_proc.h"

// The next character (0 to 0xFFFF; in UTF-8 up to 0x10FFFF); 0 for a shift, an escape sequence
// or an unusable byte; HTML_EOF at the end of data.
i32 HTMLGetChar(HtmlProc* proc);
// The n-th unit ahead without consuming it; HTML_EOF past the end.
i32 HTMLPeekChar(u16 n, HtmlProc* proc);
// The n-th raw byte ahead (n from 1); HTML_EOF if there are fewer bytes.
i32 HTMLPeekByte(u16 n, HtmlProc* proc);
// Steps back over the last n characters read.
i16 HTMLRewindChar(u16 n, HtmlProc* proc);
// The stream position, or 0xFFFFFFFF once the end of data was met.
u32 HTMLGetFilePos(HtmlProc* proc);
// Moves to pos unless it is 0xFFFFFFFF; returns pos.
u32 HTMLSetFilePos(u32 pos, HtmlProc* proc);

// A read ahead: the reader is remembered, reads on (a head, a caption, a table, an attribute
// value) and is put back as it was: its position, the byte count of its last character and the
// end-of-data bit. The position is remembered also when the end of data was already met.
struct ReadAhead {
  u32 pos;
  u16 endOfData;  // the RS_END_OF_DATA bit of readState
  u16 lastCharBytes;
};
ReadAhead BeginReadAhead(HtmlProc* proc);
void EndReadAhead(const ReadAhead& mark, HtmlProc* proc);

#endif
