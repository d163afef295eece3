// SPDX-License-Identifier: MIT
// The buffered reader over the host's BlockFile: a 2048-byte buffer with exact positions, also past
// the end of data.
#ifndef VS_CHAR_STREAM_H
#define VS_CHAR_STREAM_H

#include "html_proc.h"

// Wraps a BlockFile; null when memory is exhausted. The first read fills the buffer.
CharStream* VwBlockToChar(BlockFile* blockFile);
// The same for an instance: the allocation is the instance's (base/allocation.h).
CharStream* NewCharStream(BlockFile* blockFile, HtmlProc* proc);
// Frees the stream and returns its BlockFile; the file stays open.
BlockFile* VwCharToBlock(CharStream* stream);
// Refills the buffer and returns its first byte (0 to 255), or -1 when no byte is left.
i32 vxfilbuf(CharStream* stream);
// base + filled - remaining.
inline u32 VwCharTell(const CharStream* s) {
  return s->base + s->filled - static_cast<u32>(s->remaining);
}
// origin 0 absolute, 1 relative to the current position, 2 relative to the end; 0 or -1.
i16 VwCharSeek(CharStream* stream, i32 offset, u16 origin);

// One byte (0 to 255), or -1 at the end of data.
inline i32 CharStreamGetByte(CharStream* s) {
  if (--s->remaining >= 0) return *s->next++;
  return vxfilbuf(s);
}

// Direct block access and opening a second file; the conversion does not use them.
i16 VwBlockRead(BlockFile* blockFile, void* buffer, u16 count, u16* bytesReadOut);
i16 VwBlockSeek(BlockFile* blockFile, i32 offset, u16 origin);
i32 VwBlockTell(BlockFile* blockFile);
i16 VwBlockClose(BlockFile* blockFile);
// A new handle, or null when the file cannot be opened.
BlockFile* VwBlockOpen(BlockFile* blockFile, const char* name, u16 flags);
// A new stream over a second file, or null.
CharStream* VwCharBlockOpen(CharStream* stream, const char* name, u16 flags);
i16 VwCharBlockClose(CharStream* stream);

#endif
