// SPDX-License-Identifier: MIT
// The buffered reader over the host's BlockFile.
//
// The stream position is always base + filled - remaining (unsigned 32-bit). A read attempted
// on an empty buffer at the end of data leaves remaining one lower each time, so the position
// grows by one per failed read and a relative seek back by the number of attempts returns to
// exactly where the reader started.
#include "input/char_stream.h"

#include <cstdlib>
#include <cstring>

#include "base/allocation.h"

CharStream* VwBlockToChar(BlockFile* blockFile) { return NewCharStream(blockFile, nullptr); }

CharStream* NewCharStream(BlockFile* blockFile, HtmlProc* proc) {
  auto* s = static_cast<CharStream*>(HtmlAllocate(sizeof(CharStream), proc));
  if (s == nullptr) return nullptr;
  s->remaining = 0;
  s->filled = 0;
  s->base = 0;
  s->next = s->buffer;
  s->blockFile = blockFile;
  s->failed = 0;
  return s;
}

BlockFile* VwCharToBlock(CharStream* stream) {
  if (stream == nullptr) return nullptr;
  BlockFile* file = stream->blockFile;
  HtmlRelease(stream);
  return file;
}

namespace {

// A file operation failed at pos: a failure unless pos is at or past the file's end (a read
// routine may fail for a read at the end; that is the end of data). A file whose size cannot be
// learnt failed.
void FailedAt(CharStream* s, u32 pos) {
  BlockFile* f = s->blockFile;
  u32 end = 0;
  if (f->seek(f, BLOCK_SEEK_END, 0) != 0 || f->tell(f, &end) != 0 || pos < end) s->failed = 1;
}

}  // namespace

i32 vxfilbuf(CharStream* s) {
  s->base += s->filled;
  s->filled = 0;
  if (s->failed != 0) return -1;  // nothing is read after a failure
  BlockFile* f = s->blockFile;
  u32 at = 0;
  bool positioned = f->tell(f, &at) == 0 && at == s->base;
  // A file that cannot be put at the buffer's new base would deliver bytes from the wrong
  // place: nothing is read.
  if (!positioned && f->seek(f, BLOCK_SEEK_SET, static_cast<i32>(s->base)) != 0) {
    FailedAt(s, s->base);
    return -1;
  }
  u32 got = 0;
  if (f->read(f, s->buffer, static_cast<u16>(CHARSTREAM_BUFFER), &got) != 0) {
    got = 0;
    FailedAt(s, s->base);
  }
  if (got > CHARSTREAM_BUFFER) got = CHARSTREAM_BUFFER;  // never trust a count past the buffer
  s->filled = got;
  if (got == 0) return -1;  // remaining stays as the caller left it (negative)
  s->remaining = static_cast<i32>(got) - 1;
  s->next = s->buffer + 1;
  return s->buffer[0];
}

i16 VwCharSeek(CharStream* s, i32 offset, u16 origin) {
  u32 target = 0;
  BlockFile* f = s->blockFile;
  switch (origin) {
    case 0:
      target = static_cast<u32>(offset);
      break;
    case 1:
      target = VwCharTell(s) + static_cast<u32>(offset);
      break;
    case 2:
      if (f->seek(f, BLOCK_SEEK_END, offset) != 0) return -1;
      if (f->tell(f, &target) != 0) return -1;
      break;
    default:
      return -1;
  }
  if (target >= s->base && target - s->base < s->filled) {
    u32 into = target - s->base;
    s->remaining = static_cast<i32>(s->filled - into);
    s->next = s->buffer + into;
    return 0;
  }
  s->filled = 0;
  s->remaining = 0;
  s->base = target;
  s->next = s->buffer;
  return f->seek(f, BLOCK_SEEK_SET, static_cast<i32>(target)) == 0 ? 0 : -1;
}

i16 VwBlockRead(BlockFile* blockFile, void* buffer, u16 count, u16* bytesReadOut) {
  u32 got = 0;
  int rc = blockFile->read(blockFile, buffer, count, &got);
  if (rc != 0) got = 0;
  if (got > count) got = count;
  if (bytesReadOut != nullptr) *bytesReadOut = static_cast<u16>(got);
  return rc == 0 ? 0 : -1;
}

i16 VwBlockSeek(BlockFile* blockFile, i32 offset, u16 origin) {
  return blockFile->seek(blockFile, origin, offset) == 0 ? 0 : -1;
}

i32 VwBlockTell(BlockFile* blockFile) {
  u32 at = 0;
  if (blockFile->tell(blockFile, &at) != 0) return -1;
  return static_cast<i32>(at);
}

i16 VwBlockClose(BlockFile* blockFile) {
  blockFile->close(blockFile);
  return 0;
}

// The text after the last backslash, slash or colon; the whole name when there is none.
static const char* BaseName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

BlockFile* VwBlockOpen(BlockFile* blockFile, const char* name, u16 /*flags*/) {
  if (blockFile == nullptr || blockFile->open == nullptr) return nullptr;
  if (name == nullptr || name[0] == '\0') return nullptr;
  BlockFile* result = nullptr;
  if (blockFile->open(&result, BLOCK_OPEN_BY_NAME, name, 1) == 0 && result != nullptr)
    return result;
  // Retry beside the current document under the base name. A base name that does not fit the
  // 256-byte name field fails rather than being cut short, which could name a different file.
  const char* base = BaseName(name);
  std::size_t length = std::strlen(base);
  BlockOpenBeside beside;
  if (length >= sizeof(beside.name)) return nullptr;
  std::memset(&beside, 0, sizeof(beside));
  beside.parent = blockFile;
  std::memcpy(beside.name, base, length);
  result = nullptr;
  if (blockFile->open(&result, BLOCK_OPEN_BESIDE, &beside, 1) == 0 && result != nullptr)
    return result;
  return nullptr;
}

CharStream* VwCharBlockOpen(CharStream* stream, const char* name, u16 flags) {
  BlockFile* file = VwBlockOpen(stream->blockFile, name, flags);
  if (file == nullptr) return nullptr;
  CharStream* opened = VwBlockToChar(file);
  if (opened == nullptr) VwBlockClose(file);  // do not leave the second file open
  return opened;
}

i16 VwCharBlockClose(CharStream* stream) {
  BlockFile* file = VwCharToBlock(stream);
  if (file != nullptr) VwBlockClose(file);
  return 0;
}
