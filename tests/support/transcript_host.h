// SPDX-License-Identifier: MIT
// A host that keeps a transcript of what a document gives a host: every content call (characters,
// breaks, tables, ranges, strings, graphics ...) together with the formatting that a host holds at
// that moment (font size, character attributes, alignment, indents, wrap mode, font, colour,
// character set, background, paragraph spacing), which formatting calls only change. Two
// conversions of a document, one whole and one with a stop at every break and a resume from a
// checkpoint, must give the same transcript: the restatement at the start of each read call may
// send any formatting calls, as long as the host ends up holding what it held before.
//
// Header-only and free of the host library, so that the fuzz targets can use it as well.
#ifndef VSHTML_TEST_TRANSCRIPT_HOST_H
#define VSHTML_TEST_TRANSCRIPT_HOST_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blockfile.h"
#include "html_proc.h"
#include "memory_file.h"
#include "read_calls.h"
#include "so_routines.h"
#include "vw_entry.h"

namespace transcript {

namespace detail {
struct Host;
}

struct Options {
  std::uint16_t formatId = 1101;
  bool stopAtBreaks = false;
  bool keepLines = false;  // keep each event as text as well (for messages)
  // The number of the filter's first allocation to fail, and every later one (0: none).
  std::uint32_t failAllocationFrom = 0;
  // The bytes the token record of a table may take (0: the filter's own cap).
  std::uint32_t tokenRecordCap = 0;
  // The host's reads give at most this many bytes (0: as many as asked).
  std::uint32_t readLimit = 0;
  // With stopAtBreaks: called with each checkpoint before the host resumes from it (read call 1
  // the first, vstest::ReadResuming), and the host; it may put another checkpoint there and set
  // the host back to where it stood at that one (a host that goes back).
  std::function<void(std::uint32_t call, std::uint8_t* checkpoint, detail::Host& host)> resume;
};

struct Transcript {
  std::vector<std::uint64_t> events;  // one per content call: the call and the held formatting
  std::vector<std::string> lines;     // the same as text, with keepLines
  std::uint32_t documentEnds = 0;
  std::uint32_t endOfStreams = 0;
  bool stalled = false;           // a read call did nothing and did not end the document
  bool noStream = false;          // VwLocalUp gave no stream (its allocation failed)
  bool emptyAtOpen = false;       // VwStreamOpen's only output was SOEndOfStream: empty
  std::uint32_t allocations = 0;  // allocations the filter made for the instance
  // The token record when the stream was closed: the bytes of its entries and whether it was full.
  std::uint32_t tokenRecordBytes = 0;
  bool tokenRecordFull = false;
};

namespace detail {

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h * 0xFF51AFD7ED558CCDull;
}

struct Held {
  std::map<std::uint32_t, std::vector<std::uint32_t>> values;  // by formatting kind

  void Set(std::uint32_t kind, std::vector<std::uint32_t> v) { values[kind] = std::move(v); }
  std::uint64_t Fingerprint() const {
    std::uint64_t h = 0x12345;
    for (const auto& [kind, v] : values) {
      h = Mix(h, kind);
      for (std::uint32_t w : v) h = Mix(h, w);
    }
    return h;
  }
  std::string Text() const {
    std::string s;
    char b[32];
    for (const auto& [kind, v] : values) {
      std::snprintf(b, sizeof b, " %X:", kind);
      s += b;
      for (std::size_t i = 0; i < v.size(); ++i) {
        std::snprintf(b, sizeof b, i ? ",%X" : "%X", v[i]);
        s += b;
      }
    }
    return s;
  }
};

// Formatting kinds: a routine id, or 0x10000 + key for SOSetAttribute, 0x20000 + code for a
// character attribute.
constexpr std::uint32_t kAttributeKind = 0x10000;
constexpr std::uint32_t kCharAttributeKind = 0x20000;

struct Host {
  Options options;
  Transcript* out = nullptr;
  Held held;
  bool ended = false;
  bool output = false;
  std::uint32_t nextRef = 1;
  std::uint32_t nextTagDef = 1;

  void Content(const char* name, std::initializer_list<std::uint32_t> args,
               const void* record = nullptr, std::size_t recordBytes = 0) {
    output = true;
    std::uint64_t h = Mix(0, std::strlen(name));
    for (const char* p = name; *p; ++p) h = Mix(h, static_cast<unsigned char>(*p));
    for (std::uint32_t a : args) h = Mix(h, a);
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    for (std::size_t i = 0; i < recordBytes; ++i) h = Mix(h, bytes[i]);
    h = Mix(h, held.Fingerprint());
    out->events.push_back(h);
    if (options.keepLines) {
      std::string line = name;
      char b[32];
      for (std::uint32_t a : args) {
        std::snprintf(b, sizeof b, " %X", a);
        line += b;
      }
      if (record != nullptr) line += " {record}";
      line += " @" + held.Text();
      out->lines.push_back(line);
    }
  }
  void Format(std::uint32_t kind, std::vector<std::uint32_t> v) {
    output = true;
    held.Set(kind, std::move(v));
  }
};

inline Host* H(VS_U32 u1, VS_U32 u2) {
  return reinterpret_cast<Host*>((static_cast<std::uintptr_t>(u2) << 16 << 16) | u1);
}

inline VS_U16 PutChar(VS_U16 c, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutChar", {c});
  return 0;
}
inline VS_U16 PutSpecialChar(VS_U16 k, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutSpecialChar", {k});
  return 0;
}
inline VS_U16 SetFontSize(VS_U16 s, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Format(SO_SETFONTSIZE, {s});
  return 0;
}
inline VS_U16 PutBreak(VS_U16 type, VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Host* h = H(u1, u2);
  h->Content("SOPutBreak", {type, zero});
  if (type == SO_BREAK_DOCUMENT) {
    ++h->out->documentEnds;
    h->ended = true;
    return 0;
  }
  return (h->options.stopAtBreaks && (type == SO_BREAK_PARAGRAPH || type == SO_BREAK_ROW)) ? 1 : 0;
}
inline VS_U16 StartSection(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOStartSection", {a, b, c});
  return 0;
}
inline VS_U16 EndOfStream(VS_U32 zero, VS_U32 u1, VS_U32 u2) {
  Host* h = H(u1, u2);
  h->Content("SOEndOfStream", {zero});
  ++h->out->endOfStreams;
  h->ended = true;
  return 0;
}
inline VS_U16 SelectFontById(VS_U32 n, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Format(SO_SELECTFONTBYID, {n});
  return 0;
}
inline VS_U16 SelectFontByName(VS_U32 one, const char* face, VS_U32 u1, VS_U32 u2) {
  std::vector<std::uint32_t> v{one};
  for (const char* p = face; p != nullptr && *p; ++p) v.push_back(static_cast<unsigned char>(*p));
  // Either way of selecting a font replaces the other.
  H(u1, u2)->Format(SO_SELECTFONTBYID, v);
  return 0;
}
inline VS_U16 SetParaSpacing(VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 d, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Format(SO_SETPARASPACING, {a, b, c, d});
  return 0;
}
inline VS_U16 BeginFontTable(VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOBeginFontTable", {});
  return 0;
}
inline VS_U16 PutFontTableEntry(VS_U32 n, VS_U32 family, const char* face, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutFontTableEntry", {n, family}, face, face ? std::strlen(face) : 0);
  return 0;
}
inline VS_U16 EndFontTable(VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOEndFontTable", {});
  return 0;
}
inline VS_U16 BeginTable(VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOBeginTable", {});
  return 0;
}
inline VS_U16 EndTable(VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOEndTable", {});
  return 0;
}
inline VS_U16 PutGraphicObject(const void* g, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutGraphicObject", {}, g, sizeof(SOGraphicRec));
  return 0;
}
inline VS_U16 PutRuleBorder(const void* r, VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 d, VS_U32 u1,
                            VS_U32 u2) {
  H(u1, u2)->Content("SOPutRuleBorder", {a, b, c, d}, r, sizeof(SORuleRec));
  return 0;
}
inline VS_U16 BeginTaggedRange(VS_U32 cls, VS_U32 n, const void* r, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOBeginTaggedRange", {cls, n}, r, r ? sizeof(SOTaggedRangeRec) : 0);
  return 0;
}
inline VS_U16 EndTaggedRange(VS_U32 cls, VS_U32 n, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOEndTaggedRange", {cls, n});
  return 0;
}
inline VS_U16 StoreString(const VS_U16* text, VS_U32 format, VS_U32 length, VS_U32* ref, VS_U32 u1,
                          VS_U32 u2) {
  Host* h = H(u1, u2);
  h->Content("SOStoreString", {format, length}, text,
             text ? (static_cast<std::size_t>(length) + 1) * sizeof(VS_U16) : 0);
  *ref = h->nextRef++;
  return 0;
}
inline VS_U16 BeginNote(VS_U32 kind, VS_U32 n, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOBeginNote", {kind, n});
  return 0;
}
inline VS_U16 PutRowFormat(const void* r, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutRowFormat", {}, r, sizeof(SORowFormatRec));
  return 0;
}
inline VS_U16 SetTextColor(VS_U32 mode, VS_U32 colour, VS_U32 u1, VS_U32 u2) {
  // Mode 1 is the host's default colour, whatever the colour word says.
  H(u1, u2)->Format(SO_SETTEXTCOLOR, {mode, mode == 1 ? 0u : colour});
  return 0;
}
inline VS_U16 SetCharSet(VS_U32 code, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Format(SO_SETCHARSET, {code});
  return 0;
}
inline VS_U16 BeginTagDef(VS_U32* word, VS_U32 u1, VS_U32 u2) {
  Host* h = H(u1, u2);
  h->Content("SOBeginTagDef", {});
  *word = h->nextTagDef++;
  return 0;
}
inline VS_U16 PutCellFormat(const void* c, VS_U32 u1, VS_U32 u2) {
  H(u1, u2)->Content("SOPutCellFormat", {}, c, sizeof(SOCellFormatRec));
  return 0;
}
inline VS_U16 SetAttribute(VS_U32 key, VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 u1, VS_U32 u2) {
  Host* h = H(u1, u2);
  if (key == SO_KEY_TAGDEF_NAME || key == SO_KEY_TAGDEF_END || key == SO_KEY_SECTION) {
    h->Content("SOSetAttribute", {key, a, b, c});
  } else if (key == SO_KEY_CHAR_ATTRIBUTE) {
    h->Format(kCharAttributeKind + a, {b});
  } else {
    h->Format(kAttributeKind + key, {a, b, c});
  }
  return 0;
}


template <typename F>
void Install(VS_U16 id, F f, HtmlProc* proc) {
  VwSetSoRtn(id, reinterpret_cast<SORoutine>(f), proc);
}

}  // namespace detail

// Converts a document in the host's documented order and returns its transcript.
inline Transcript Convert(const std::uint8_t* data, std::size_t size, const Options& options) {
  using namespace detail;
  Transcript t;
  Host host;
  host.options = options;
  host.out = &t;
  MemoryFile file(data, static_cast<std::uint32_t>(size));
  file.readLimit = options.readLimit;
  HtmlProc* proc = VwAllocProc();
  if (proc == nullptr) return t;
  proc->failAllocationFrom = options.failAllocationFrom;
  proc->tokenRecordCap = options.tokenRecordCap;
  CharStream* stream = nullptr;
  VwLocalUp(&file.ops, &stream, proc);
  if (stream == nullptr) {
    t.noStream = true;
    t.allocations = proc->allocationCount;
    VwFreeProc(proc);
    return t;
  }
  Install(SO_PUTCHAR, &PutChar, proc);
  Install(SO_PUTSPECIALCHAR, &PutSpecialChar, proc);
  Install(SO_SETFONTSIZE, &SetFontSize, proc);
  Install(SO_PUTBREAK, &PutBreak, proc);
  Install(SO_STARTSECTION, &StartSection, proc);
  Install(SO_ENDOFSTREAM, &EndOfStream, proc);
  Install(SO_SELECTFONTBYID, &SelectFontById, proc);
  Install(SO_SELECTFONTBYNAME, &SelectFontByName, proc);
  Install(SO_SETPARASPACING, &SetParaSpacing, proc);
  Install(SO_BEGINFONTTABLE, &BeginFontTable, proc);
  Install(SO_PUTFONTTABLEENTRY, &PutFontTableEntry, proc);
  Install(SO_ENDFONTTABLE, &EndFontTable, proc);
  Install(SO_BEGINTABLE, &BeginTable, proc);
  Install(SO_ENDTABLE, &EndTable, proc);
  Install(SO_PUTGRAPHICOBJECT, &PutGraphicObject, proc);
  Install(SO_PUTRULEBORDER, &PutRuleBorder, proc);
  Install(SO_BEGINTAGGEDRANGE, &BeginTaggedRange, proc);
  Install(SO_ENDTAGGEDRANGE, &EndTaggedRange, proc);
  Install(SO_STORESTRING, &StoreString, proc);
  Install(SO_BEGINNOTE, &BeginNote, proc);
  Install(SO_PUTROWFORMAT, &PutRowFormat, proc);
  Install(SO_SETTEXTCOLOR, &SetTextColor, proc);
  Install(SO_SETCHARSET, &SetCharSet, proc);
  Install(SO_BEGINTAGDEF, &BeginTagDef, proc);
  Install(SO_PUTCELLFORMAT, &PutCellFormat, proc);
  Install(SO_SETATTRIBUTE, &SetAttribute, proc);
  const auto self = reinterpret_cast<std::uintptr_t>(&host);
  VwSetUser(static_cast<VS_U32>(self), static_cast<VS_U32>(self >> 16 >> 16), proc);

  VwFilterInfo info;
  VwStreamOpen(stream, options.formatId, 0, &info, proc);
  t.emptyAtOpen = host.ended && t.endOfStreams == 1 && t.events.size() == 1;
  if (!host.ended) {
    VwStreamSection(stream, proc);
    if (options.resume) {
      auto resume = [&](std::uint32_t call, std::uint8_t* cp) { options.resume(call, cp, host); };
      t.stalled = !vstest::ReadResuming(stream, proc, host, resume);
    } else {
      t.stalled = !vstest::ReadWithCheckpoints(stream, proc, host);
    }
  }
  t.tokenRecordBytes = proc->tokenRecord.used;
  t.tokenRecordFull = proc->tokenRecord.full != 0;
  VwStreamClose(stream, proc);
  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  t.allocations = proc->allocationCount;
  VwFreeProc(proc);
  return t;
}

inline Transcript Convert(const std::string& doc, const Options& options) {
  return Convert(reinterpret_cast<const std::uint8_t*>(doc.data()), doc.size(), options);
}

// The index of the first event in which two transcripts differ, or -1 when they are equal.
inline long FirstDifference(const Transcript& a, const Transcript& b) {
  std::size_t n = a.events.size() < b.events.size() ? a.events.size() : b.events.size();
  for (std::size_t i = 0; i < n; ++i)
    if (a.events[i] != b.events[i]) return static_cast<long>(i);
  return a.events.size() == b.events.size() ? -1 : static_cast<long>(n);
}

}  // namespace transcript

#endif
