// SPDX-License-Identifier: MIT
// The character decoder: one 16-bit character code per call, in the character set that is
// current, read from the CharStream's buffer where the whole character lies there (DecodeWhole)
// and byte by byte otherwise; both give the same characters.
//
// Single-byte sets pass bytes through (code page 1252 maps 0x80 to 0x9F to Unicode); the East
// Asian double-byte sets give lead x 256 + trail; EUC-JP and JIS X 0208 give Shift-JIS codes;
// UTF-8 and UTF-16 give Unicode units. Shift bytes and ISO-2022 escape sequences switch the
// current set and are announced to the host at once.
//
// The decoder remembers in lastCharBytes how many bytes the last character took, so that
// stepping back over the character that ended a name steps back over all of it (a double-byte
// code or a UTF-8 sequence is never split). A shift or an escape sequence records 0 bytes: its
// effect is already applied and nothing of it is read again.
//
// A character that the end of data cuts short (a lead byte without its trail, an incomplete
// UTF-8 sequence, an odd final UTF-16 byte) gives 0, an unusable byte; the failed read is undone
// so that the next read meets the end of data at the exact end position. A byte that cannot
// continue a character (a UTF-8 byte that is no continuation byte, a double-byte trail below
// 0x40, a JIS byte outside 0x21 to 0x7E) is never taken into it: the incomplete character gives
// 0 and that byte is read again as the start of the next one, so markup after broken text is
// not swallowed. In UTF-8 such a sequence gives U+FFFD instead (see Utf8).
#include "input/decoder.h"

#include <cstdlib>

#include "input/char_stream.h"
#include "input/charset_names.h"
#include "charsets.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "base/name_lookup.h"

namespace {

constexpr i32 kShiftOut = 0x0E;
constexpr i32 kShiftIn = 0x0F;
constexpr i32 kEscape = 0x1B;
constexpr int kEscapeLookAhead = 4;
constexpr i32 kReplacement = 0xFFFD;
constexpr u32 kLastCodePoint = 0x10FFFF;

constexpr u16 ESC_TO_G1 = 0x0001;
constexpr u16 ESC_TO_G2 = 0x0002;
constexpr u16 ESC_TO_G3 = 0x0004;
constexpr u16 ESC_DOCUMENT = 0x0010;
constexpr u16 ESC_SHIFT_G1 = 0x0020;
constexpr u16 ESC_SHIFT_G2 = 0x0040;
constexpr u16 ESC_SHIFT_G3 = 0x0080;
constexpr u16 ESC_RETURN_AT_BREAK = 0x0100;
constexpr u16 ESC_SINGLE_SHIFT = 0x0200;

inline i32 GetByte(HtmlProc* proc) { return CharStreamGetByte(proc->charStream); }

// Steps the stream back by n bytes (exact also over failed reads at the end of data).
inline void StepBack(HtmlProc* proc, u32 n) {
  if (n != 0) VwCharSeek(proc->charStream, -static_cast<i32>(n), 1);
}

void Announce(HtmlProc* proc) {
  const u32 code = MapCSToSO(proc->save.currentCharSet);
  SetTrialLog& log = proc->setTrial;
  ++proc->setAnnouncements;
  if (!log.active) {
    SOSetCharSet(code, proc);
    return;
  }
  if (log.count < SET_TRIAL_LOG) ++log.count;
  log.codes[log.count - 1] = code;
}

// The bytes after ESC. Returns 0: a character of nothing.
i32 Escape(HtmlProc* proc) {
  char ahead[kEscapeLookAhead + 1];
  CharStream* cs = proc->charStream;
  // The bytes looked at lie in the buffer nearly always: they are looked at there, and only the
  // sequence is passed over.
  const bool buffered = cs->remaining >= kEscapeLookAhead;
  for (int i = 0; i < kEscapeLookAhead; ++i) {
    i32 b = buffered ? cs->next[i] : GetByte(proc);
    ahead[i] = static_cast<char>(b < 0 ? 0xFF : b);
  }
  ahead[kEscapeLookAhead] = 0;

  const EscapeRec* hit = nullptr;
  int length = 0;
  for (const EscapeRec& row : HtmlInit.escapes) {
    if (row.bytes[0] != 0 && row.bytes[0] != ahead[0]) continue;
    length = static_cast<int>(hstrlen(row.bytes));
    if (hstrcmpn(ahead, row.bytes, length) == 0) {
      hit = &row;
      break;
    }
  }
  if (hit == nullptr) {
    // An unknown sequence: ESC alone is dropped, the bytes after it are read again.
    if (!buffered) StepBack(proc, kEscapeLookAhead);
    proc->lastCharBytes = 1;
    return 0;
  }
  if (buffered) {
    cs->next += length;
    cs->remaining -= length;
  } else {
    StepBack(proc, static_cast<u32>(kEscapeLookAhead - length));
  }
  proc->lastCharBytes = 0;

  HtmlSave& s = proc->save;
  if (hit->flags & ESC_TO_G1) s.g1CharSet = hit->code;
  if (hit->flags & ESC_TO_G2) s.g2CharSet = hit->code;
  if (hit->flags & ESC_TO_G3) s.g3CharSet = hit->code;

  bool switched = false;
  if (hit->flags & ESC_DOCUMENT) {
    s.currentCharSet = proc->documentCharSet;
    switched = true;
  } else if ((hit->flags & ESC_SHIFT_G1) && s.g1CharSet != 0) {
    s.currentCharSet = s.g1CharSet;
    switched = true;
  } else if ((hit->flags & ESC_SHIFT_G2) && s.g2CharSet != 0) {
    s.currentCharSet = s.g2CharSet;
    switched = true;
  } else if ((hit->flags & ESC_SHIFT_G3) && s.g3CharSet != 0) {
    s.currentCharSet = s.g3CharSet;
    switched = true;
  }
  DecoderSetsChanged(proc);

  if (hit->flags & ESC_SINGLE_SHIFT) {
    s.textFlags |= TF_SINGLE_SHIFT;
  } else if (hit->flags & ESC_RETURN_AT_BREAK) {
    s.textFlags |= TF_RETURN_TO_DOCUMENT_SET;
  }
  if (switched) Announce(proc);
  return 0;
}

// The end of data cut a character short after `consumed` bytes (the last read failed).
i32 CutShort(HtmlProc* proc, u16 consumed) {
  StepBack(proc, 1);  // undo the failed read: the next read meets the end of data again
  proc->lastCharBytes = consumed;
  return 0;
}

// A byte read as the continuation of a character cannot continue it: leave it for the next
// character.
i32 Broken(HtmlProc* proc, u16 consumed) {
  StepBack(proc, 1);
  proc->lastCharBytes = consumed;
  return 0;
}

// A trail byte below 0x40 (controls, blanks, digits, markup delimiters) is no trail byte in any
// of the double-byte sets.
constexpr i32 kLowestTrail = 0x40;

#include "data/charset_indexes.inc"

// A character of an index: a code point beyond U+FFFF as it is, one below it marked.
constexpr i32 Marked(u32 cp) {
  return cp > 0xFFFF ? static_cast<i32>(cp) : static_cast<i32>(cp) | UNICODE_MARK;
}

// Big5: a lead byte of 0x81 to 0xFE and a trail of 0x40 to 0x7E or 0xA1 to 0xFE. The characters
// that the host's Big5 reads from their codes come as lead x 256 + trail, every other character
// of the index as Unicode. A lead of the base set (0xA1 to 0xC6, 0xC9 to 0xF9) takes any trail
// from 0x40 as before; another lead that makes no character of the index is a byte of its own.
// Big5Pair gives the character of lead b and trail t, or -1 for such a byte of its own.
i32 Big5Pair(i32 b, i32 t) {
  const bool trail = (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
  u32 cp = 0;
  u32 pointer = 0;
  if (trail) {
    pointer = static_cast<u32>(b - 0x81) * 157 + static_cast<u32>(t - (t < 0x7F ? 0x40 : 0x62));
    cp = pointer < BIG5_POINTERS ? kBig5[pointer] : 0;
  }
  if (!IsDoubleByteLead(PASS_BIG5, static_cast<unsigned>(b))) return cp == 0 ? -1 : Marked(cp);
  if (cp != 0 && (kBig5HostReads[pointer >> 3] & (1u << (pointer & 7))) == 0) return Marked(cp);
  return (b << 8) | t;
}

i32 Big5(HtmlProc* proc, i32 b) {
  const bool base = IsDoubleByteLead(PASS_BIG5, static_cast<unsigned>(b));
  i32 t = GetByte(proc);
  if (t < 0) {
    if (base) return CutShort(proc, 1);
    StepBack(proc, 1);
    return b;
  }
  if (base && t < kLowestTrail) return Broken(proc, 1);
  const i32 c = Big5Pair(b, t);
  if (c < 0) {
    StepBack(proc, 1);
    return b;
  }
  proc->lastCharBytes = 2;
  return c;
}

// gb18030's four-byte sequence: a first byte of 0x81 to 0xFE, a digit, a byte of 0x81 to 0xFE
// and a digit. Gb18030FourFits tells whether byte c fits as the sequence's byte i (1 to 3);
// Gb18030FourByteValue gives the character of such a sequence.
constexpr bool Gb18030FourFits(int i, i32 c) {
  return i == 2 ? (c >= 0x81 && c <= 0xFE) : (c >= 0x30 && c <= 0x39);
}

i32 Gb18030FourByteValue(i32 b, i32 b1, i32 b2, i32 b3) {
  const u32 pointer = static_cast<u32>(b - 0x81) * 12600 + static_cast<u32>(b1 - 0x30) * 1260 +
                      static_cast<u32>(b2 - 0x81) * 10 + static_cast<u32>(b3 - 0x30);
  if (pointer == 7457) return Marked(0xE7C7);
  if (pointer >= 189000 && pointer <= 1237575) return static_cast<i32>(0x10000 + pointer - 189000);
  if (pointer > 39419) return Marked(kReplacement);
  int lo = 0;
  int hi = GB18030_RANGES - 1;
  while (lo < hi) {  // the last range that starts at or before the pointer
    const int mid = (lo + hi + 1) / 2;
    if (kGb18030Ranges[mid][0] <= pointer)
      lo = mid;
    else
      hi = mid - 1;
  }
  return Marked(kGb18030Ranges[lo][1] + pointer - kGb18030Ranges[lo][0]);
}

// The sequence after its first byte b: its character, or -1 with nothing consumed when the bytes
// after b make no such sequence.
i32 Gb18030FourBytes(HtmlProc* proc, i32 b) {
  i32 bytes[3];
  for (int i = 0; i < 3; ++i) {
    bytes[i] = GetByte(proc);
    if (!Gb18030FourFits(i + 1, bytes[i])) {
      StepBack(proc, static_cast<u32>(i + 1));
      return -1;
    }
  }
  proc->lastCharBytes = 4;
  return Gb18030FourByteValue(b, bytes[0], bytes[1], bytes[2]);
}

// gb18030's two-byte code of lead b and trail t (0x40 or above): as lead x 256 + trail where the
// host's GBK reads it as the index's character (or the index has none), else the character of
// the index as Unicode.
i32 Gb18030TwoBytes(i32 b, i32 t) {
  if (t != 0x7F && t != 0xFF) {
    const u32 pointer =
        static_cast<u32>(b - 0x81) * 190 + static_cast<u32>(t - (t < 0x7F ? 0x40 : 0x41));
    const u32 cp = pointer < GB18030_POINTERS ? kGb18030[pointer] : 0;
    if (cp != 0 && (kGb18030HostReads[pointer >> 3] & (1u << (pointer & 7))) == 0)
      return Marked(cp);
  }
  return (b << 8) | t;
}

// A character of JIS X 0212 in EUC-JP (two bytes of 0xA1 to 0xFE after 0x8F), as Unicode.
i32 Jis0212(i32 t, i32 t2) {
  const u32 cp = kJis0212[static_cast<u32>(t - 0xA1) * 94 + static_cast<u32>(t2 - 0xA1)];
  return Marked(cp != 0 ? cp : kReplacement);
}

// EUC-JP after 0x8E: a half-width katakana (0xA1 to 0xDF), given as its Shift-JIS byte; after
// 0x8F: a character of JIS X 0212 (two bytes of 0xA1 to 0xFE), given as Unicode. Anything else
// leaves the shift byte as a byte of its own.
i32 EucJpShift(HtmlProc* proc, i32 b) {
  i32 t = GetByte(proc);
  if (b == 0x8E) {
    if (t >= 0xA1 && t <= 0xDF) {
      proc->lastCharBytes = 2;
      return t;
    }
    StepBack(proc, 1);
    return b;
  }
  i32 t2 = t >= 0xA1 && t <= 0xFE ? GetByte(proc) : -1;
  if (t2 < 0xA1 || t2 > 0xFE) {
    StepBack(proc, t >= 0xA1 && t <= 0xFE ? 2 : 1);
    return b;
  }
  proc->lastCharBytes = 3;
  return Jis0212(t, t2);
}

// A UTF-8 sequence gives its code point (up to U+10FFFF). A sequence that is cut short or broken,
// an overlong form, a surrogate code point and a value above U+10FFFF give U+FFFD; so no
// character below 0x80 ever comes from more than one byte, and markup delimiters are always the
// bytes they look like.
i32 Utf8(HtmlProc* proc, i32 b) {
  u32 n = HtmlInit.utf8Lengths[b - 0x80];
  if (n == 0) {
    proc->lastCharBytes = 1;  // a stray continuation byte, 0xFE or 0xFF
    return 0;
  }
  u32 value = static_cast<u32>(b) & HtmlInit.utf8Masks[n];
  for (u32 i = 1; i < n; ++i) {
    i32 c = GetByte(proc);
    if (c < 0) {
      CutShort(proc, static_cast<u16>(i));
      return kReplacement;
    }
    if ((c & 0xC0) != 0x80) {
      Broken(proc, static_cast<u16>(i));
      return kReplacement;
    }
    value = (value << 6) | (static_cast<u32>(c) & 0x3F);
  }
  proc->lastCharBytes = static_cast<u16>(n);
  constexpr u32 kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (n > 4 || value < kShortest[n] || value > kLastCodePoint ||
      (value >= 0xD800 && value <= 0xDFFF))
    return kReplacement;
  return static_cast<i32>(value);
}

i32 Utf16(HtmlProc* proc, i32 b) {
  i32 b2 = GetByte(proc);
  if (b2 < 0) return CutShort(proc, 1);  // an odd final byte
  proc->lastCharBytes = 2;
  if (proc->utf16ByteOrder == 0xFE) return (b2 << 8) | b;
  return (b << 8) | b2;
}

}  // namespace

i32 HTMLGetCharGeneral(HtmlProc* proc) {
  if (proc->readState & RS_END_OF_DATA) {
    proc->lastCharBytes = 0;
    return HTML_EOF;
  }
  CharStream* cs = proc->charStream;
  if (cs->remaining > 1 && proc->utf16ByteOrder == 0 && *cs->next != kShiftOut &&
      *cs->next != kShiftIn && *cs->next != kEscape) {
    // A character of more than one byte that lies whole in the buffer is read there at once.
    DecoderPassKind(proc);
    const u8 kind = proc->decodeKind;
    i32 value = 0;
    const u32 n = kind == DEC_BYTES || kind == DEC_CP1252 || kind >= DEC_FIRST_TABLE
                      ? 0
                      : DecodeWhole(cs->next, cs->next + cs->remaining, &value, proc);
    if (n != 0) {
      cs->next += n;
      cs->remaining -= static_cast<i32>(n);
      proc->lastCharBytes = static_cast<u16>(n);
      return value;
    }
  }
  i32 b = GetByte(proc);
  if (b >= 0 && proc->utf16ByteOrder != 0) return Utf16(proc, b);
  if (b < 0) {
    proc->readState |= RS_END_OF_DATA;
    proc->lastCharBytes = 1;  // the failed read moved the position by one
    return HTML_EOF;
  }

  HtmlSave& s = proc->save;
  if (b == kShiftOut) {
    s.currentCharSet = s.g1CharSet;
    s.shiftedOutSet = s.g1CharSet;
    DecoderSetsChanged(proc);
    Announce(proc);
    proc->lastCharBytes = 0;
    return 0;
  }
  if (b == kShiftIn) {
    s.currentCharSet = proc->documentCharSet;
    s.shiftedOutSet = 0;
    DecoderSetsChanged(proc);
    Announce(proc);
    proc->lastCharBytes = 0;
    return 0;
  }
  if (b == kEscape) return Escape(proc);

  proc->lastCharBytes = 1;
  const u16 set = s.currentCharSet;
  const PassKind pass = DecoderPassKind(proc);  // also finds the decoder's kind of the set
  switch (static_cast<DecodeKind>(proc->decodeKind)) {
    case DEC_BYTES:
      return b;
    case DEC_CP1252:
      if (b >= 0x80 && b <= 0x9F) return HtmlInit.cp1252[b - 0x80];
      return b;
    case DEC_UTF8:
      if (b < 0x80) return b;
      return Utf8(proc, b);
    case DEC_DOUBLE: {
      if (s.shiftedOutSet == set && set == CS_KSC5601 && IsSevenBitByte(b)) {
        // Shifted out: the 7-bit form of the set.
        i32 t = GetByte(proc);
        if (t < 0) return CutShort(proc, 1);
        if (!IsSevenBitByte(t)) return Broken(proc, 1);
        proc->lastCharBytes = 2;
        return SevenBitPair(b, t);
      }
      if (!IsDoubleByteLead(pass, static_cast<unsigned>(b))) return b;
      i32 t = GetByte(proc);
      if (t < 0) return CutShort(proc, 1);
      if (t < kLowestTrail) return Broken(proc, 1);
      proc->lastCharBytes = 2;
      return (b << 8) | t;
    }
    case DEC_BIG5:
      if (b < 0x81 || b == 0xFF) return b;
      return Big5(proc, b);
    case DEC_GB18030: {
      // A four-byte sequence has a digit second; the buffer tells at once in nearly every case.
      const CharStream* cs = proc->charStream;
      const bool digitNext =
          cs->remaining <= 0 || (cs->next[0] >= 0x30 && cs->next[0] <= 0x39);
      if (digitNext && s.shiftedOutSet != set && b >= 0x81 && b <= 0xFE) {
        const i32 c = Gb18030FourBytes(proc, b);
        if (c >= 0) return c;
      }
      if (s.shiftedOutSet == set && IsSevenBitByte(b)) {
        // Shifted out: the 7-bit form of the set.
        i32 t = GetByte(proc);
        if (t < 0) return CutShort(proc, 1);
        if (!IsSevenBitByte(t)) return Broken(proc, 1);
        proc->lastCharBytes = 2;
        return SevenBitPair(b, t);
      }
      if (!IsDoubleByteLead(PASS_GB2312, static_cast<unsigned>(b))) return b;
      i32 t = GetByte(proc);
      if (t < 0) return CutShort(proc, 1);
      if (t < kLowestTrail) return Broken(proc, 1);
      proc->lastCharBytes = 2;
      return Gb18030TwoBytes(b, t);
    }
    case DEC_EUC_JP: {
      if (b == 0x8E || b == 0x8F) return EucJpShift(proc, b);
      if (b < 0xA1 || b > 0xFE) return b;
      i32 t = GetByte(proc);
      if (t < 0) return CutShort(proc, 1);
      if (t < kLowestTrail) return Broken(proc, 1);
      proc->lastCharBytes = 2;
      return EucJpPair(b, t);
    }
    case DEC_JIS_X0208: {
      // Bytes outside 0x21 to 0x7E (line ends, blanks, controls, 8-bit bytes) are single
      // characters even in this mode, so that line structure survives a missing shift back.
      if (b < 0x21 || b > 0x7E) return b;
      i32 j2 = GetByte(proc);
      if (j2 < 0) return CutShort(proc, 1);
      if (j2 < 0x21 || j2 > 0x7E) return Broken(proc, 1);
      proc->lastCharBytes = 2;
      return JisToShiftJis(static_cast<u32>(b), static_cast<u32>(j2));
    }
    default: {
      if (b < 0x80) return b;
      const u16 c = kSingleByteTables[proc->decodeKind - DEC_FIRST_TABLE][b - 0x80];
      return c != 0 ? c : kReplacement;
    }
  }
}

u32 DecodeWholeGeneral(const u8* p, const u8* end, i32* value, const HtmlProc* proc) {
  const i32 b = p[0];
  if (b == kShiftOut || b == kShiftIn || b == kEscape) return 0;
  const std::ptrdiff_t room = end - p;
  const i32 t = room >= 2 ? p[1] : -1;
  const HtmlSave& s = proc->save;
  const u16 set = s.currentCharSet;
  switch (static_cast<DecodeKind>(proc->decodeKind)) {
    case DEC_BIG5:
      if (b < 0x81 || b == 0xFF || t < kLowestTrail) return 0;
      *value = Big5Pair(b, t);
      return *value < 0 ? 0 : 2;
    case DEC_GB18030: {
      const bool shifted = s.shiftedOutSet == set;
      if (t >= 0x30 && t <= 0x39 && !shifted && b >= 0x81 && b <= 0xFE) {
        if (room < 4 || !Gb18030FourFits(2, p[2]) || !Gb18030FourFits(3, p[3])) return 0;
        *value = Gb18030FourByteValue(b, t, p[2], p[3]);
        return 4;
      }
      if (shifted && IsSevenBitByte(b)) {
        if (!IsSevenBitByte(t)) return 0;
        *value = SevenBitPair(b, t);
        return 2;
      }
      if (!IsDoubleByteLead(PASS_GB2312, static_cast<unsigned>(b)) || t < kLowestTrail) return 0;
      *value = Gb18030TwoBytes(b, t);
      return 2;
    }
    case DEC_EUC_JP:  // the single shifts; DecodeWhole reads the pairs
      if (b == 0x8E) {
        if (t < 0xA1 || t > 0xDF) return 0;
        *value = t;
        return 2;
      }
      if (b == 0x8F) {
        if (room < 3 || t < 0xA1 || t > 0xFE || p[2] < 0xA1 || p[2] > 0xFE) return 0;
        *value = Jis0212(t, p[2]);
        return 3;
      }
      return 0;
    default:
      if (!DecodedByTable(static_cast<DecodeKind>(proc->decodeKind)) || b < 0x80) return 0;
      {
        const u16 c = kSingleByteTables[proc->decodeKind - DEC_FIRST_TABLE][b - 0x80];
        *value = c != 0 ? c : kReplacement;
      }
      return 1;
  }
}

u32 DecodePairRun(const u8* p, const u8* end, u16* codes, u32 max, const HtmlProc* proc) {
  const u8 kind = proc->decodeKind;
  const HtmlSave& s = proc->save;
  u32 n = 0;
  if (kind == DEC_BIG5) {
    for (; n < max && end - p >= 2; p += 2, ++n) {
      const i32 b = p[0];
      const i32 t = p[1];
      if (b < 0x81 || b == 0xFF || t < kLowestTrail) break;
      const i32 c = Big5Pair(b, t);
      if (c < 0 || c > 0xFFFF) break;  // a byte of its own, or a character given as Unicode
      codes[n] = static_cast<u16>(c);
    }
  } else if (kind == DEC_GB18030 && s.shiftedOutSet != s.currentCharSet) {
    for (; n < max && end - p >= 2; p += 2, ++n) {
      const i32 b = p[0];
      const i32 t = p[1];
      // A digit second may begin a four-byte sequence.
      if ((t >= 0x30 && t <= 0x39) || !IsDoubleByteLead(PASS_GB2312, static_cast<unsigned>(b)) ||
          t < kLowestTrail)
        break;
      const i32 c = Gb18030TwoBytes(b, t);
      if (c > 0xFFFF) break;
      codes[n] = static_cast<u16>(c);
    }
  }
  return n;
}

bool HTMLTakeShift(HtmlProc* proc) {
  const CharStream* cs = proc->charStream;
  if (proc->utf16ByteOrder != 0 || cs->remaining <= 0 || (proc->readState & RS_END_OF_DATA) != 0)
    return false;
  const u8 b = *cs->next;
  if (b != kShiftOut && b != kShiftIn && b != kEscape) return false;
  HTMLGetCharGeneral(proc);
  return true;
}

i32 HTMLPeekCharGeneral(u16 n, HtmlProc* proc) {
  if (proc->readState & RS_READ_STOPPERS) return 0;
  CharStream* cs = proc->charStream;
  const u32 start = VwCharTell(cs);
  const u32 unit = proc->utf16ByteOrder != 0 ? 2 : 1;
  i32 value = 0;
  bool ended = false;
  for (u32 i = 0; i < n && !ended; ++i) {
    i32 b = CharStreamGetByte(cs);
    if (b < 0) {
      ended = true;
      break;
    }
    if (unit == 2) {
      i32 b2 = CharStreamGetByte(cs);
      if (b2 < 0) {
        ended = true;
        break;
      }
      value = proc->utf16ByteOrder == 0xFE ? ((b2 << 8) | b) : ((b << 8) | b2);
    } else {
      value = b;
    }
  }
  VwCharSeek(cs, static_cast<i32>(start), 0);
  if (ended) {
    proc->readState |= RS_END_OF_DATA;
    return HTML_EOF;
  }
  return value;
}

i32 HTMLPeekByte(u16 n, HtmlProc* proc) {
  if (proc->readState & RS_READ_STOPPERS) return 0;
  CharStream* cs = proc->charStream;
  const u32 start = VwCharTell(cs);
  i32 value = HTML_EOF;
  for (u32 i = 0; i < n; ++i) {
    value = CharStreamGetByte(cs);
    if (value < 0) break;
  }
  VwCharSeek(cs, static_cast<i32>(start), 0);
  return n == 0 ? HTML_EOF : value;
}

i16 HTMLRewindCharGeneral(u16 n, HtmlProc* proc) {
  if (n == 0) return 0;
  const u32 unit = proc->utf16ByteOrder != 0 ? 2 : 1;
  // The last character is stepped over whole; any further ones count as single units.
  u32 bytes = proc->lastCharBytes + (static_cast<u32>(n) - 1) * unit;
  StepBack(proc, bytes);
  proc->lastCharBytes = static_cast<u16>(unit);
  return 0;
}

u32 HTMLSetFilePosGeneral(u32 pos, HtmlProc* proc) {
  if (pos != NO_REF) {
    VwCharSeek(proc->charStream, static_cast<i32>(pos), 0);
    proc->lastCharBytes = proc->utf16ByteOrder != 0 ? 2 : 1;  // no character read here yet
  }
  return pos;
}

namespace {

// What the kept kind was found for: the set, the shift state and the byte order.
u64 PassKindKey(const HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  return s.currentCharSet | static_cast<u64>(s.shiftedOutSet) << 16 |
         static_cast<u64>(proc->utf16ByteOrder) << 32;
}

}  // namespace

void DecoderFindPassKind(HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  proc->passKind = static_cast<u8>(proc->utf16ByteOrder != 0
                       ? PASS_NONE
                       : PassKindOf(s.currentCharSet, s.shiftedOutSet == s.currentCharSet));
  const CharsetRow* row = CharsetRowOf(s.currentCharSet);
  proc->decodeKind = row != nullptr ? row->decoder : DEC_BYTES;
  proc->passKindFoundFor = PassKindKey(proc);
  proc->passKindFound = 1;
}

#ifndef NDEBUG
void DecoderCheckPassKind(const HtmlProc* proc) {
  if (proc->passKindFoundFor != PassKindKey(proc)) std::abort();
}
#endif

ReadAhead BeginReadAhead(HtmlProc* proc) {
  return ReadAhead{VwCharTell(proc->charStream),
                   static_cast<u16>(proc->readState & RS_END_OF_DATA), proc->lastCharBytes,
                   proc->save.rawTextTag, proc->save.foreignDepth};
}

void EndReadAhead(const ReadAhead& mark, HtmlProc* proc) {
  HTMLSetFilePos(mark.pos, proc);
  proc->readState = static_cast<u16>((proc->readState & ~RS_END_OF_DATA) | mark.endOfData);
  proc->lastCharBytes = mark.lastCharBytes;
  proc->save.rawTextTag = mark.rawTextTag;
  proc->save.foreignDepth = mark.foreignDepth;
}

namespace {

constexpr u16 kShiftFlags = TF_SINGLE_SHIFT | TF_RETURN_TO_DOCUMENT_SET;

void RestoreSets(const DecoderSets& sets, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.currentCharSet = sets.currentCharSet;
  s.g1CharSet = sets.g1CharSet;
  s.g2CharSet = sets.g2CharSet;
  s.g3CharSet = sets.g3CharSet;
  s.shiftedOutSet = sets.shiftedOutSet;
  s.textFlags = static_cast<u16>((s.textFlags & ~kShiftFlags) | sets.shiftFlags);
  DecoderSetsChanged(proc);
}

}  // namespace

DecoderSets CurrentSets(const HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  DecoderSets sets;
  sets.currentCharSet = s.currentCharSet;
  sets.g1CharSet = s.g1CharSet;
  sets.g2CharSet = s.g2CharSet;
  sets.g3CharSet = s.g3CharSet;
  sets.shiftedOutSet = s.shiftedOutSet;
  sets.shiftFlags = static_cast<u16>(s.textFlags & kShiftFlags);
  return sets;
}

DecoderSets BeginSetTrial(HtmlProc* proc) {
  proc->setTrial.active = 1;
  proc->setTrial.count = 0;
  return CurrentSets(proc);
}

void EndSetTrial(const DecoderSets& trial, bool ranOut, HtmlProc* proc) {
  SetTrialLog& log = proc->setTrial;
  log.active = 0;
  const u8 count = log.count;
  log.count = 0;
  if (ranOut) {
    RestoreSets(trial, proc);
    return;
  }
  for (u8 i = 0; i < count; ++i) SOSetCharSet(log.codes[i], proc);
}
