// SPDX-License-Identifier: MIT
// A BlockFile over a memory buffer that copies nothing and counts what the filter reads, for the
// hosts of the tests, benchmarks and fuzz targets that drive the filter without the host library.
#ifndef VSHTML_TEST_MEMORY_FILE_H
#define VSHTML_TEST_MEMORY_FILE_H

#include <cstdint>
#include <cstring>

#include "blockfile.h"
#include "vw_entry.h"

struct MemoryFile {
  BlockFile ops;
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t pos;
  std::uint64_t bytesRead = 0;  // every byte handed to the filter, each time it was read
  bool readToEnd = false;       // a read met the end of the data
  // A read from this position on fails (as a disk that cannot be read there would).
  std::uint32_t failReadsFrom = 0xFFFFFFFFu;
  // At most this many bytes a read (0: as many as asked), as a host whose blocks are small gives.
  std::uint32_t readLimit = 0;

  static MemoryFile* Of(BlockFile* f) { return reinterpret_cast<MemoryFile*>(f); }

  static int Close(BlockFile*) { return 0; }

  static int Read(BlockFile* f, void* dest, VS_U16 count, VS_U32* got) {
    MemoryFile* m = Of(f);
    *got = 0;
    if (m->pos >= m->failReadsFrom) return -1;
    std::uint32_t left = m->pos < m->size ? m->size - m->pos : 0;
    std::uint32_t n = count < left ? count : left;
    if (m->readLimit != 0 && n > m->readLimit) n = m->readLimit;
    if (n != 0) std::memcpy(dest, m->data + m->pos, n);
    m->pos += n;
    m->bytesRead += n;
    if (n < count && n == left) m->readToEnd = true;
    *got = n;
    return 0;
  }

  static int Seek(BlockFile* f, VS_U16 origin, VS_I32 offset) {
    MemoryFile* m = Of(f);
    std::int64_t target = origin == BLOCK_SEEK_END
                              ? static_cast<std::int64_t>(m->size) + offset
                              : static_cast<std::int64_t>(static_cast<std::uint32_t>(offset));
    if (target < 0) return -1;
    m->pos = target > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(target);
    return 0;
  }

  static int Tell(BlockFile* f, VS_U32* pos) {
    *pos = Of(f)->pos;
    return 0;
  }

  static int Open(BlockFile**, VS_U16, const void*, VS_U16) { return -1; }

  MemoryFile(const std::uint8_t* bytes, std::uint32_t length)
      : ops{Close, Read, nullptr, Seek, Tell, nullptr, Open}, data(bytes), size(length), pos(0) {}
};

// An instance bound to the file, as a host sets one up; null (and nothing left allocated) when
// memory runs out.
inline HtmlProc* OpenInstance(MemoryFile* file, CharStream** stream) {
  HtmlProc* proc = VwAllocProc();
  if (proc == nullptr) return nullptr;
  *stream = nullptr;
  VwLocalUp(&file->ops, stream, proc);
  if (*stream == nullptr) {
    VwFreeProc(proc);
    return nullptr;
  }
  return proc;
}

#endif
