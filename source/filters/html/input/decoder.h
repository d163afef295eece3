// SPDX-License-Identifier: MIT
// The character decoder: bytes to 16-bit character codes in the current character set, with
// ISO-2022 switching announced to the host.
//
// The common cases are inline: a buffered byte that the current set returns as itself (see
// DecoderPassTable), a buffered UTF-16 unit, a peek in the buffer, a rewind, tell or seek inside
// the buffer. Everything else goes to the general functions, which give the same results for
// every case. A character that lies whole in the buffer is decoded there (DecodeWhole), by the
// general reader and by the runs of text that take characters straight from the buffer.
#ifndef VS_DECODER_H
#define VS_DECODER_H

#include <cstddef>

#include "html_proc.h"
#include "input/byte_classes.h"
#include "input/char_stream.h"
#include "input/charset_rows.h"

// HtmlSave::textFlags of the decoder's shifts.
inline constexpr u16 TF_SINGLE_SHIFT = 0x0020;            // in force for one character
inline constexpr u16 TF_RETURN_TO_DOCUMENT_SET = 0x0040;  // at the next paragraph break

// A decoded character that the current set's host code cannot carry (a character of the Big5
// index beyond the host's Big5, of JIS X 0212 in EUC-JP, of a gb18030 four-byte sequence): its
// Unicode value plus this mark. It goes to the host as Unicode (PutUnicodeCharacter takes the
// mark off); everywhere else it counts as a character beyond U+FFFF does. Such characters
// beyond U+FFFF need no mark: no code of a set reaches them.
inline constexpr i32 UNICODE_MARK = 0x1000000;
inline constexpr u32 UnmarkedCharacter(u32 ch) { return ch & ~static_cast<u32>(UNICODE_MARK); }

// JIS X 0208 row and cell (each 0x21 to 0x7E) to the Shift-JIS code.
inline constexpr u16 JisToShiftJis(u32 j1, u32 j2) {
  const u32 lead = (j1 + 1) / 2 + (j1 <= 0x5E ? 0x70 : 0xB0);
  const u32 trail = (j1 & 1) ? j2 + (j2 <= 0x5F ? 0x1F : 0x20) : j2 + 0x7E;
  return static_cast<u16>(((lead & 0xFF) << 8) | (trail & 0xFF));
}

// EUC-JP's two-byte code of lead b (0xA1 to 0xFE) and trail t (0x40 or above), as Shift-JIS.
inline constexpr i32 EucJpPair(i32 b, i32 t) {
  return JisToShiftJis(static_cast<u32>(b - 0x80), static_cast<u32>(t - 0x80) & 0xFF);
}

// The 7-bit form of GB 2312 and KS C 5601 (shifted out): two bytes of 0x21 to 0x7E, given to the
// host as the usual 8-bit code.
inline constexpr bool IsSevenBitByte(i32 c) { return c >= 0x21 && c <= 0x7E; }
inline constexpr i32 SevenBitPair(i32 b, i32 t) { return ((b | 0x80) << 8) | (t | 0x80); }

// The general forms of the functions below; callers use the inline ones.
i32 HTMLGetCharGeneral(HtmlProc* proc);
i32 HTMLPeekCharGeneral(u16 n, HtmlProc* proc);
i16 HTMLRewindCharGeneral(u16 n, HtmlProc* proc);
u32 HTMLSetFilePosGeneral(u32 pos, HtmlProc* proc);

// Whether the text the tokenizer stores from the document (values, markup text) holds its
// characters beyond ASCII as UTF-8: in UTF-16 and UTF-8 documents and in the sets decoded by a
// table, whose characters are Unicode. Whoever shows such text as characters decodes it.
inline bool StoresUtf8(const HtmlProc* proc) {
  const u16 set = proc->save.currentCharSet;
  return proc->utf16ByteOrder != 0 || set == CS_UTF8 || DecodesByTable(set);
}

// The bytes that the current character set (with its shift state) returns as themselves, each a
// character of one byte: DecoderPassTable(proc)[b] is 1 for such a byte b. No byte passes in
// UTF-16; the shift and escape bytes never pass.
// The kind (and the decoder's kind of the set) is kept until the set, the shift state or the
// byte order changes: whatever changes one of them, or puts back a checkpoint, calls
// DecoderSetsChanged, and the next look finds the kind again (out of line, so that the check
// stays small wherever it is inlined).
void DecoderFindPassKind(HtmlProc* proc);
inline void DecoderSetsChanged(HtmlProc* proc) { proc->passKindFound = 0; }
#ifndef NDEBUG
// Builds with checks compare the kept kind with the state it was found for.
void DecoderCheckPassKind(const HtmlProc* proc);
#endif
inline PassKind DecoderPassKind(HtmlProc* proc) {
  if (proc->passKindFound == 0) DecoderFindPassKind(proc);
#ifndef NDEBUG
  DecoderCheckPassKind(proc);
#endif
  return static_cast<PassKind>(proc->passKind);
}
inline const u8* DecoderPassTable(HtmlProc* proc) {
  return kPassBytes[DecoderPassKind(proc)].data();
}

// The UTF-16 unit at p in the document's byte order.
inline i32 Utf16UnitAt(const u8* p, const HtmlProc* proc) {
  return proc->utf16ByteOrder == 0xFE ? (p[1] << 8) | p[0] : (p[0] << 8) | p[1];
}

// The next character (0 to 0xFFFF; in UTF-8 up to 0x10FFFF); 0 for a shift, an escape sequence
// or an unusable byte; HTML_EOF at the end of data.
inline i32 HTMLGetChar(HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  if (cs->remaining > 0 && (proc->readState & RS_END_OF_DATA) == 0) {
    const u8 b = *cs->next;
    if (DecoderPassTable(proc)[b]) {
      --cs->remaining;
      ++cs->next;
      proc->lastCharBytes = 1;
      return b;
    }
    if (proc->utf16ByteOrder != 0 && cs->remaining >= 2) {
      const i32 unit = Utf16UnitAt(cs->next, proc);
      cs->remaining -= 2;
      cs->next += 2;
      proc->lastCharBytes = 2;
      return unit;
    }
  }
  return HTMLGetCharGeneral(proc);
}

// DecodeWhole (below) for Big5, gb18030, EUC-JP's single shifts and the table-decoded sets.
u32 DecodeWholeGeneral(const u8* p, const u8* end, i32* value, const HtmlProc* proc);

// DecodeWhole for UTF-8: a well-formed sequence (shortest form, no surrogate, at most U+10FFFF)
// of two to four bytes.
inline u32 DecodeWholeUtf8(const u8* p, const u8* end, i32* value) {
  const u8 b = p[0];
  const std::ptrdiff_t room = end - p;
  auto trail = [p](int i) { return (p[i] & 0xC0) == 0x80; };
  if (b >= 0xC2 && b <= 0xDF) {
    if (room < 2 || !trail(1)) return 0;
    *value = static_cast<i32>((static_cast<u32>(b & 0x1F) << 6) | (p[1] & 0x3Fu));
    return 2;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if (room < 3 || !trail(1) || !trail(2)) return 0;
    const u32 v = (static_cast<u32>(b & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
    if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *value = static_cast<i32>(v);
    return 3;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if (room < 4 || !trail(1) || !trail(2) || !trail(3)) return 0;
    const u32 v = (static_cast<u32>(b & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) |
                  ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    if (v < 0x10000 || v > 0x10FFFF) return 0;
    *value = static_cast<i32>(v);
    return 4;
  }
  return 0;
}

// A character of more than one byte, or a byte the set maps elsewhere, that HTMLGetCharGeneral
// reads from the bytes at p when all of them lie before end and reading it does nothing else: no
// shift, escape sequence or announcement, nothing cut short or broken, no byte read again. Gives
// its byte count, with the character in *value; 0 for anything else (a byte that passes as
// itself among them), which is left to the decoder. The decoder's kind must have been found for
// the set in force (DecoderPassKind); not for UTF-16. UTF-8, the pairs of the double-byte sets,
// JIS X 0208 and code page 1252 inline.
inline u32 DecodeWhole(const u8* p, const u8* end, i32* value, const HtmlProc* proc) {
  const i32 b = p[0];
  const i32 t = end - p >= 2 ? p[1] : -1;
  switch (proc->decodeKind) {
    case DEC_UTF8:
      return DecodeWholeUtf8(p, end, value);
    case DEC_DOUBLE: {
      const HtmlSave& s = proc->save;
      if (s.shiftedOutSet == s.currentCharSet && s.currentCharSet == CS_KSC5601 &&
          IsSevenBitByte(b)) {
        if (!IsSevenBitByte(t)) return 0;
        *value = SevenBitPair(b, t);
        return 2;
      }
      if (!IsDoubleByteLead(static_cast<PassKind>(proc->passKind), static_cast<unsigned>(b)) ||
          t < 0x40)
        return 0;
      *value = (b << 8) | t;
      return 2;
    }
    case DEC_EUC_JP:
      if (b < 0xA1 || b > 0xFE) break;  // the single shifts, or a byte of its own
      if (t < 0x40) return 0;
      *value = EucJpPair(b, t);
      return 2;
    case DEC_JIS_X0208:
      if (!IsSevenBitByte(b) || !IsSevenBitByte(t)) return 0;
      *value = JisToShiftJis(static_cast<u32>(b), static_cast<u32>(t));
      return 2;
    case DEC_CP1252:
      if (b < 0x80 || b > 0x9F) return 0;
      *value = HtmlInit.cp1252[b - 0x80];
      return 1;
    default:
      break;
  }
  return DecodeWholeGeneral(p, end, value, proc);
}

// Characters of two bytes one after another from p in Big5 or gb18030, each of which DecodeWhole
// reads so, that the host's set reads from their codes (lead x 256 + trail): at most max of them,
// their codes in codes. Gives how many; 0 in the other sets.
u32 DecodePairRun(const u8* p, const u8* end, u16* codes, u32 max, const HtmlProc* proc);

// A shift or an escape sequence at the reader's position in a set of bytes: read as HTMLGetChar
// reads it (the set changes and is announced; the character is 0, which the character rules
// drop). False, with nothing read, for any other byte.
bool HTMLTakeShift(HtmlProc* proc);

// The n-th unit ahead without consuming it; HTML_EOF past the end.
inline i32 HTMLPeekChar(u16 n, HtmlProc* proc) {
  const CharStream* cs = proc->charStream;
  if (n >= 1 && (proc->readState & RS_READ_STOPPERS) == 0) {
    if (proc->utf16ByteOrder == 0) {
      if (cs->remaining >= static_cast<i32>(n)) return cs->next[n - 1];
    } else if (cs->remaining >= 2 * static_cast<i32>(n)) {
      return Utf16UnitAt(cs->next + 2 * (n - 1), proc);
    }
  }
  return HTMLPeekCharGeneral(n, proc);
}

// The n-th raw byte ahead (n from 1); HTML_EOF if there are fewer bytes.
i32 HTMLPeekByte(u16 n, HtmlProc* proc);

// Steps back over the last n characters read.
inline i16 HTMLRewindChar(u16 n, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  const u32 bytes = proc->lastCharBytes;
  if (n == 1 && cs->remaining >= 0 && static_cast<u32>(cs->next - cs->buffer) >= bytes) {
    cs->next -= bytes;
    cs->remaining += static_cast<i32>(bytes);
    proc->lastCharBytes = proc->utf16ByteOrder != 0 ? 2 : 1;
    return 0;
  }
  return HTMLRewindCharGeneral(n, proc);
}

// The stream position, or 0xFFFFFFFF once the end of data was met.
inline u32 HTMLGetFilePos(HtmlProc* proc) {
  if (proc->readState & RS_END_OF_DATA) return NO_REF;
  return VwCharTell(proc->charStream);
}

// Moves to pos unless it is 0xFFFFFFFF; returns pos.
inline u32 HTMLSetFilePos(u32 pos, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  if (pos != NO_REF && pos >= cs->base && pos - cs->base < cs->filled) {
    const u32 into = pos - cs->base;
    cs->remaining = static_cast<i32>(cs->filled - into);
    cs->next = cs->buffer + into;
    proc->lastCharBytes = proc->utf16ByteOrder != 0 ? 2 : 1;  // no character read here yet
    return pos;
  }
  return HTMLSetFilePosGeneral(pos, proc);
}

// A read ahead: the reader is remembered, reads on (a head, a caption, a table, an attribute
// value) and is put back as it was: its position, the byte count of its last character and the
// end-of-data bit. The position is remembered also when the end of data was already met.
struct ReadAhead {
  u32 pos;
  u16 endOfData;  // the RS_END_OF_DATA bit of readState
  u16 lastCharBytes;
  u8 rawTextTag;  // the tokenizer's modes (HtmlSave), which the tokens read ahead may change
  u8 foreignDepth;
};
ReadAhead BeginReadAhead(HtmlProc* proc);
void EndReadAhead(const ReadAhead& mark, HtmlProc* proc);

// Markup read on trial: it may run into the end of data and then be read again as text. While a
// trial lasts, a shift or escape sequence switches the set at once, but its announcement to the
// host waits. The end of the trial passes the announcements on in their order (the markup
// ended), or drops them and gives back the sets in force at the start (the markup ran into the
// end of data): a failed trial leaves nothing with the host or the decoder, and the text read
// again is read in the set it was written in.
DecoderSets BeginSetTrial(HtmlProc* proc);
void EndSetTrial(const DecoderSets& trial, bool ranOut, HtmlProc* proc);
// The decoder's sets as they are now.
DecoderSets CurrentSets(const HtmlProc* proc);
inline bool SameSets(const DecoderSets& a, const DecoderSets& b) {
  return a.currentCharSet == b.currentCharSet && a.g1CharSet == b.g1CharSet &&
         a.g2CharSet == b.g2CharSet && a.g3CharSet == b.g3CharSet &&
         a.shiftedOutSet == b.shiftedOutSet && a.shiftFlags == b.shiftFlags;
}

#endif
