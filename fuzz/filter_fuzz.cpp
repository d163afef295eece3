// Arbitrary bytes through the whole filter, in the host's documented order: no crash, no leak,
// no undefined behaviour, and every run ends.
//
// The first byte picks the format id and whether the host asks to stop at every paragraph and
// row break (then each stop is followed by a checkpoint and a resume, as a host does); the rest
// is the document. Every output routine the filter uses is installed, so that records passed
// by pointer are read in full (the sanitizers then see any uninitialised or out-of-range field).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "memory_file.h"
#include "so_routines.h"
#include "vw_entry.h"

namespace {

// What the host side of one run keeps: reached through the two user values.
struct Host {
  bool stopAtBreaks = false;
  bool ended = false;
  bool output = false;
  std::uint32_t nextRef = 1;
  std::uint32_t sink = 0;  // folds every byte the filter hands over, so that all are read
};

Host* HostOf(VS_U32 u1, VS_U32 u2) {
  return reinterpret_cast<Host*>((static_cast<std::uintptr_t>(u2) << 16 << 16) | u1);
}

void Fold(Host* h, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  for (std::size_t i = 0; i < n; ++i) h->sink = h->sink * 31u + b[i];
  h->output = true;
}

VS_U16 PutChar(VS_U16 c, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), &c, sizeof c);
  return 0;
}
VS_U16 PutBreak(VS_U16 type, VS_U32, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  h->output = true;
  if (type == SO_BREAK_DOCUMENT) h->ended = true;
  return (h->stopAtBreaks && (type == SO_BREAK_PARAGRAPH || type == SO_BREAK_ROW)) ? 1 : 0;
}
VS_U16 EndOfStream(VS_U32, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  h->output = true;
  h->ended = true;
  return 0;
}
VS_U16 Face(VS_U32, const char* face, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), face, std::strlen(face));
  return 0;
}
VS_U16 FontEntry(VS_U32, VS_U32, const char* face, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), face, std::strlen(face));
  return 0;
}
VS_U16 Graphic(const void* r, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), r, sizeof(SOGraphicRec));
  return 0;
}
VS_U16 Rule(const void* r, VS_U32, VS_U32, VS_U32, VS_U32, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), r, sizeof(SORuleRec));
  return 0;
}
VS_U16 BeginRange(VS_U32, VS_U32, const void* r, VS_U32 u1, VS_U32 u2) {
  if (r != nullptr) Fold(HostOf(u1, u2), r, sizeof(SOTaggedRangeRec));
  return 0;
}
VS_U16 Store(const VS_U16* text, VS_U32, VS_U32 length, VS_U32* ref, VS_U32 u1, VS_U32 u2) {
  Host* h = HostOf(u1, u2);
  Fold(h, text, (static_cast<std::size_t>(length) + 1) * sizeof(VS_U16));
  *ref = h->nextRef++;
  return 0;
}
VS_U16 TagDef(VS_U32* word, VS_U32 u1, VS_U32 u2) {
  *word = HostOf(u1, u2)->nextRef++;
  return 0;
}
VS_U16 Row(const void* r, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), r, sizeof(SORowFormatRec));
  return 0;
}
VS_U16 Cell(const void* r, VS_U32 u1, VS_U32 u2) {
  Fold(HostOf(u1, u2), r, sizeof(SOCellFormatRec));
  return 0;
}
VS_U16 Attribute(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 d, VS_U32 u1, VS_U32 u2) {
  VS_U32 v[4] = {a, b, c, d};
  Fold(HostOf(u1, u2), v, sizeof v);
  return 0;
}

constexpr VS_U16 kFormats[] = {1101, 1109, 1110, 1111, 1153, 1112, 1113, 1114,
                               1115, 1116, 1117, 1147, 1182, 1181, 1181, 1101};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0x40000) return 0;
  Host host;
  host.stopAtBreaks = (data[0] & 0x10) != 0;
  const VS_U16 format = kFormats[data[0] & 0x0F];

  MemoryFile file(data + 1, static_cast<std::uint32_t>(size - 1));

  CharStream* stream = nullptr;
  HtmlProc* proc = OpenInstance(&file, &stream);
  if (proc == nullptr) return 0;
  VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&PutChar), proc);
  VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&PutBreak), proc);
  VwSetSoRtn(SO_ENDOFSTREAM, reinterpret_cast<SORoutine>(&EndOfStream), proc);
  VwSetSoRtn(SO_SELECTFONTBYNAME, reinterpret_cast<SORoutine>(&Face), proc);
  VwSetSoRtn(SO_PUTFONTTABLEENTRY, reinterpret_cast<SORoutine>(&FontEntry), proc);
  VwSetSoRtn(SO_PUTGRAPHICOBJECT, reinterpret_cast<SORoutine>(&Graphic), proc);
  VwSetSoRtn(SO_PUTRULEBORDER, reinterpret_cast<SORoutine>(&Rule), proc);
  VwSetSoRtn(SO_BEGINTAGGEDRANGE, reinterpret_cast<SORoutine>(&BeginRange), proc);
  VwSetSoRtn(SO_STORESTRING, reinterpret_cast<SORoutine>(&Store), proc);
  VwSetSoRtn(SO_BEGINTAGDEF, reinterpret_cast<SORoutine>(&TagDef), proc);
  VwSetSoRtn(SO_PUTROWFORMAT, reinterpret_cast<SORoutine>(&Row), proc);
  VwSetSoRtn(SO_PUTCELLFORMAT, reinterpret_cast<SORoutine>(&Cell), proc);
  VwSetSoRtn(SO_SETATTRIBUTE, reinterpret_cast<SORoutine>(&Attribute), proc);
  const auto self = reinterpret_cast<std::uintptr_t>(&host);
  VwSetUser(static_cast<VS_U32>(self), static_cast<VS_U32>(self >> 16 >> 16), proc);

  VwFilterInfo info;
  VwStreamOpen(stream, format, 0, &info, proc);
  if (!host.ended) {
    VwStreamSection(stream, proc);
    std::uint8_t checkpoint[VW_SAVE_SIZE];
    // Each read that does not end the document consumes at least one token, so the number of
    // reads is bounded by the size of the input; the bound only stops a filter that hangs.
    for (std::size_t reads = 0; !host.ended && reads < 2 * size + 16; ++reads) {
      host.output = false;
      VwStreamRead(stream, proc);
      if (host.ended) break;
      if (!host.output) __builtin_trap();  // a read call that does nothing would loop forever
      VwStreamTell(stream, proc);
      VwGetData(checkpoint, proc);
      VwSetData(checkpoint, proc);
      VwStreamSeek(stream, proc);
    }
    if (!host.ended) __builtin_trap();
  }
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  return static_cast<int>(host.sink & 0);
}
