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
#include "memory_file.h"
#include "read_calls.h"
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
// The same over a file of the caller's.
inline Counts ConvertFile(MemoryFile& file, std::uint16_t formatId = 1101,
                          bool stopAtBreaks = false) {
  using namespace detail;
  Host host;
  host.stopAtBreaks = stopAtBreaks;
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
    host.counts.stalled = !vstest::ReadWithCheckpoints(stream, proc, host, &host.counts.reads);
  }
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  host.counts.readToEnd = file.readToEnd;
  host.counts.bytesRead = file.bytesRead;
  return host.counts;
}

inline Counts Convert(const std::string& document, std::uint16_t formatId = 1101,
                      bool stopAtBreaks = false) {
  MemoryFile file(reinterpret_cast<const std::uint8_t*>(document.data()),
                  static_cast<std::uint32_t>(document.size()));
  return ConvertFile(file, formatId, stopAtBreaks);
}

}  // namespace leanhost

#endif
