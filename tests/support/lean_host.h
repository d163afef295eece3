// SPDX-License-Identifier: MIT
// A lean host for large and hostile documents: it drives the filter through its entry points in
// the documented order and keeps counts, not calls, so that its own memory stays flat whatever the
// document's size. Used by the hostile-input tests and benchmarks.
#ifndef VSHTML_TEST_LEAN_HOST_H
#define VSHTML_TEST_LEAN_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "blockfile.h"
#include "so_routines.h"
#include "vw_entry.h"

namespace leanhost {

struct Counts {
  std::uint32_t documentEnds = 0;  // SOPutBreak(2, 0)
  std::uint32_t endOfStreams = 0;  // SOEndOfStream: the filter gave up (memory)
  std::uint64_t chars = 0;         // SOPutChar
  std::uint64_t breaks = 0;        // every other SOPutBreak
  std::uint32_t reads = 0;         // VwStreamRead calls
  bool readToEnd = false;          // the filter's reader met the end of the data
  std::uint64_t bytesRead = 0;     // all bytes the filter read, each time it read them
  bool stalled = false;            // a read call did nothing and did not end the document
};

namespace detail {

struct Memory {
  BlockFile ops;
  const std::uint8_t* data;
  std::uint32_t size;
  std::uint32_t pos;
  bool* readToEnd;
  std::uint64_t* bytesRead;

  static Memory* Of(BlockFile* f) { return reinterpret_cast<Memory*>(f); }
  static int Close(BlockFile*) { return 0; }
  static int Read(BlockFile* f, void* dest, VS_U16 count, VS_U32* got) {
    Memory* m = Of(f);
    std::uint32_t left = m->pos < m->size ? m->size - m->pos : 0;
    std::uint32_t n = count < left ? count : left;
    if (n != 0) std::memcpy(dest, m->data + m->pos, n);
    m->pos += n;
    *m->bytesRead += n;
    if (n < count) *m->readToEnd = true;
    *got = n;
    return 0;
  }
  static int Seek(BlockFile* f, VS_U16 origin, VS_I32 offset) {
    Memory* m = Of(f);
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
};

struct Host {
  Counts counts;
  bool stopAtBreaks = false;
  bool ended = false;
  bool output = false;
  std::uint32_t nextRef = 1;
};

inline Host* HostOf(VS_U32 u1, VS_U32 u2) {
  return reinterpret_cast<Host*>((static_cast<std::uintptr_t>(u2) << 16 << 16) | u1);
}

inline VS_U16 PutChar(VS_U16, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  ++h->counts.chars;
  h->output = true;
  return 0;
}
inline VS_U16 PutBreak(VS_U16 type, VS_U32, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  h->output = true;
  if (type == SO_BREAK_DOCUMENT) {
    ++h->counts.documentEnds;
    h->ended = true;
    return 0;
  }
  ++h->counts.breaks;
  return (h->stopAtBreaks && (type == SO_BREAK_PARAGRAPH || type == SO_BREAK_ROW)) ? 1 : 0;
}
inline VS_U16 EndOfStream(VS_U32, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  ++h->counts.endOfStreams;
  h->output = true;
  h->ended = true;
  return 0;
}
inline VS_U16 Store(const VS_U16*, VS_U32, VS_U32, VS_U32* ref, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  h->output = true;
  *ref = h->nextRef++;
  return 0;
}
inline VS_U16 TagDef(VS_U32* word, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  h->output = true;
  *word = h->nextRef++;
  return 0;
}

}  // namespace detail

// Converts a document whole, or with a stop at every paragraph and row break, each followed by
// a checkpoint and a resume from it.
inline Counts Convert(const std::string& document, std::uint16_t formatId = 1101,
                      bool stopAtBreaks = false) {
  using namespace detail;
  Host host;
  host.stopAtBreaks = stopAtBreaks;
  Memory file{
      {Memory::Close, Memory::Read, nullptr, Memory::Seek, Memory::Tell, nullptr, Memory::Open},
      reinterpret_cast<const std::uint8_t*>(document.data()),
      static_cast<std::uint32_t>(document.size()),
      0,
      &host.counts.readToEnd,
      &host.counts.bytesRead};
  HtmlProc* proc = VwAllocProc();
  if (proc == nullptr) return host.counts;
  CharStream* stream = nullptr;
  VwLocalUp(&file.ops, &stream, proc);
  if (stream == nullptr) {
    VwFreeProc(proc);
    return host.counts;
  }
  VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&PutChar), proc);
  VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&PutBreak), proc);
  VwSetSoRtn(SO_ENDOFSTREAM, reinterpret_cast<SORoutine>(&EndOfStream), proc);
  VwSetSoRtn(SO_STORESTRING, reinterpret_cast<SORoutine>(&Store), proc);
  VwSetSoRtn(SO_BEGINTAGDEF, reinterpret_cast<SORoutine>(&TagDef), proc);
  const auto self = reinterpret_cast<std::uintptr_t>(&host);
  VwSetUser(static_cast<VS_U32>(self), static_cast<VS_U32>(self >> 16 >> 16), proc);

  VwFilterInfo info;
  VwStreamOpen(stream, formatId, 0, &info, proc);
  if (!host.ended) {
    VwStreamSection(stream, proc);
    std::uint8_t checkpoint[VW_SAVE_SIZE];
    while (!host.ended) {
      host.output = false;
      VwStreamRead(stream, proc);
      ++host.counts.reads;
      if (host.ended) break;
      if (!host.output) {
        host.counts.stalled = true;
        break;
      }
      VwStreamTell(stream, proc);
      VwGetData(checkpoint, proc);
      VwSetData(checkpoint, proc);
      VwStreamSeek(stream, proc);
    }
  }
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  return host.counts;
}

}  // namespace leanhost

#endif
