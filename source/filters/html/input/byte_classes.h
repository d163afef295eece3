// SPDX-License-Identifier: MIT
// Which bytes each character set returns as themselves: a byte of such a set that is no shift or
// escape byte, no lead byte of a double-byte character and no byte the set maps elsewhere is a
// character of its own value, one byte long. The inline reader (decoder.h) and the tokenizer's
// runs take such bytes straight from the buffer; every other byte goes through the decoder.
#ifndef VS_BYTE_CLASSES_H
#define VS_BYTE_CLASSES_H

#include <array>

#include "charsets.h"
#include "html_proc.h"

enum PassKind : u8 {
  PASS_SINGLE,     // single-byte sets: every byte but the shift and escape bytes
  PASS_CP1252,     // code page 1252: and not 0x80 to 0x9F, which map to other code points
  PASS_ASCII,      // UTF-8: the bytes below 0x80
  PASS_SHIFT_JIS,  // double-byte sets: all but their lead bytes
  PASS_BIG5,
  PASS_GB2312,
  PASS_KSC5601,
  PASS_GB2312_SO,  // shifted out, the 7-bit form: and not 0x21 to 0x7E
  PASS_KSC5601_SO,
  PASS_EUC_JP,
  PASS_JIS_X0208,  // every byte of 0x21 to 0x7E is half of a character
  PASS_NONE,       // UTF-16
  PASS_KINDS
};

// The lead bytes of the double-byte sets' two-byte codes (of the 8-bit forms for GB 2312 and
// KS C 5601, with the extensions that pages labelled so use: GBK, the unified Hangul code).
constexpr bool IsDoubleByteLead(PassKind k, unsigned b) {
  switch (k) {
    case PASS_SHIFT_JIS:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case PASS_BIG5:
      return (b >= 0xA1 && b <= 0xC6) || (b >= 0xC9 && b <= 0xF9);
    case PASS_GB2312:  // GBK and gb18030 (their two-byte codes)
    case PASS_GB2312_SO:
    case PASS_KSC5601:  // and the unified Hangul code's
    case PASS_KSC5601_SO:
      return b >= 0x81 && b <= 0xFE;
    case PASS_EUC_JP:
      return b >= 0xA1 && b <= 0xFE;
    default:
      return false;
  }
}

// Big5 and gb18030 read every byte of 0x81 to 0xFE in the decoder (the Big5 index's
// characters beyond the base set, gb18030's four-byte sequences), and EUC-JP its single shifts
// 0x8E (half-width katakana) and 0x8F (JIS X 0212).
constexpr bool PassesIn(PassKind k, unsigned b) {
  if (b == 0x0E || b == 0x0F || b == 0x1B) return false;
  switch (k) {
    case PASS_SINGLE:
      return true;
    case PASS_CP1252:
      return b < 0x80 || b > 0x9F;
    case PASS_ASCII:
      return b < 0x80;
    case PASS_BIG5:
      return b < 0x81 || b == 0xFF;
    case PASS_GB2312_SO:
      if (b >= 0x21 && b <= 0x7E) return false;
      [[fallthrough]];
    case PASS_GB2312:
      return b < 0x81 || b == 0xFF;
    case PASS_KSC5601_SO:
      if (b >= 0x21 && b <= 0x7E) return false;
      [[fallthrough]];
    case PASS_SHIFT_JIS:
    case PASS_KSC5601:
      return !IsDoubleByteLead(k, b);
    case PASS_EUC_JP:
      return !IsDoubleByteLead(k, b) && b != 0x8E && b != 0x8F;
    case PASS_JIS_X0208:
      return b < 0x21 || b > 0x7E;
    default:
      return false;
  }
}

inline constexpr std::array<std::array<u8, 256>, PASS_KINDS> kPassBytes = [] {
  std::array<std::array<u8, 256>, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k)
    for (unsigned b = 0; b < 256; ++b) t[k][b] = PassesIn(static_cast<PassKind>(k), b) ? 1 : 0;
  return t;
}();

// Text bytes for the read loop's runs: a byte that reads as itself and is neither "<" nor "&" is a
// character token of its own; TEXT_STOP ("<", "&") ends a run, and so does TEXT_DECODE, a byte
// that the decoder reads (which may begin a character that a run can take as well).
enum TextClass : u8 { TEXT_STOP, TEXT_PRINT, TEXT_BLANK, TEXT_TAB, TEXT_CONTROL, TEXT_DECODE };

inline constexpr std::array<std::array<u8, 256>, PASS_KINDS> kTextBytes = [] {
  std::array<std::array<u8, 256>, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      u8 c = PassesIn(static_cast<PassKind>(k), b) ? TEXT_STOP : TEXT_DECODE;
      if (c == TEXT_STOP && b != '<' && b != '&') {
        if (b == ' ' || b == '\r' || b == '\n') {
          c = TEXT_BLANK;
        } else if (b == '\t') {
          c = TEXT_TAB;
        } else {
          c = b < 32 ? TEXT_CONTROL : TEXT_PRINT;
        }
      }
      t[k][b] = c;
    }
  }
  return t;
}();

// The same for the UTF-16 units below 0x80, each of which is a character of its own (those from
// 0x80 on are all TEXT_PRINT).
inline constexpr std::array<u8, 0x80> kTextUnits = [] {
  std::array<u8, 0x80> t{};
  for (unsigned b = 0; b < 0x80; ++b) {
    u8 c = TEXT_PRINT;
    if (b == '<' || b == '&') {
      c = TEXT_STOP;
    } else if (b == ' ' || b == '\r' || b == '\n') {
      c = TEXT_BLANK;
    } else if (b == '\t') {
      c = TEXT_TAB;
    } else if (b < 32) {
      c = TEXT_CONTROL;
    }
    t[b] = c;
  }
  return t;
}();

#endif
