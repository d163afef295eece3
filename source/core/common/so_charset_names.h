// SPDX-License-Identifier: MIT
/* The character set behind each host character-set code that the filter announces with
   SOSetCharSet, named as iconv_open() knows it, and the bytes of a character code in that set,
   so that a host can turn the codes of SOPutChar into UTF-8 without a table of its own:

     iconv_t cd = iconv_open("UTF-8", SOCharSetName(hostCode, 0));
     unsigned char bytes[2];
     size_t n = SOCharBytes(hostCode, ch, bytes);   (then feed the n bytes to iconv)

   Header only (static inline): it adds nothing to the library. Valid C and C++. */
#ifndef VS_SO_CHARSET_NAMES_H
#define VS_SO_CHARSET_NAMES_H

#include "charsets.h"
#include "vs_types.h"

/* The iconv name of the character set that hostCode stands for. choice 0 is the best name;
   choice 1 a second name for the same set (another spelling, or a smaller set that some
   iconv implementations have when they lack the first); NULL when there is no such name, or
   when hostCode is none the filter announces.

   Unicode (SO_CS_UNICODE) is "UTF-16LE": SOPutChar then carries UTF-16 code units, and
   SOCharBytes writes them low byte first; a character beyond U+FFFF is two units (a surrogate
   pair), which iconv joins when they are converted together. Double-byte sets carry
   lead x 256 + trail, single-byte sets the byte itself. ISO-2022-JP and ISO-2022-KR carry the
   text between the escape and shift sequences, which the filter has already decoded itself:
   their double-byte parts arrive under the Shift-JIS and KS C 5601 codes instead. */
static inline const char* SOCharSetName(VS_U32 hostCode, unsigned choice) {
  static const char* const iso8859[9] = {"ISO-8859-1", "ISO-8859-2", "ISO-8859-3",
                                         "ISO-8859-4", "ISO-8859-5", "ISO-8859-6",
                                         "ISO-8859-7", "ISO-8859-8", "ISO-8859-9"};
  /* Code pages 1250 to 1257, one step of 0x10000 each from SO_CS_CP1250. */
  static const char* const codePages[8] = {"CP1250", "CP1251", "CP1252", "CP1253",
                                           "CP1254", "CP1255", "CP1256", "CP1257"};
  const char* first = NULL;
  const char* second = NULL;
  switch (hostCode) {
    case SO_CS_UNICODE:
      first = "UTF-16LE";
      break;
    /* EUC-JP and JIS X 0208 text arrives converted to Shift-JIS codes. */
    case SO_CS_SHIFT_JIS:
      first = "CP932";
      second = "SHIFT_JIS";
      break;
    case SO_CS_BIG5:
      first = "CP950";
      second = "BIG5";
      break;
    case SO_CS_GB2312:
      first = "GBK";
      second = "GB2312";
      break;
    case SO_CS_KSC5601:
      first = "CP949";
      second = "EUC-KR";
      break;
    case SO_CS_ISO2022_KR:
      first = "ISO-2022-KR";
      break;
    case SO_CS_ISO2022_JP:
      first = "ISO-2022-JP";
      break;
    case SO_CS_KOI8_R:
      first = "KOI8-R";
      break;
    case SO_CS_MAC_ROMAN:
      first = "MACINTOSH";
      break;
    case SO_CS_MAC_TURKISH:
      first = "MACTURKISH";
      second = "MAC-TURKISH";
      break;
    case SO_CS_MAC_BASE + 0x10000u: /* Mac Greek */
      first = "MACGREEK";
      second = "MAC-GREEK";
      break;
    case SO_CS_MAC_BASE + 0x20000u: /* Mac Central European */
      first = "MAC-CENTRALEUROPE";
      break;
    case SO_CS_THAI:
      first = "CP874";
      second = "TIS-620";
      break;
    default:
      if (hostCode >= SO_CS_ISO8859_BASE + 1u && hostCode <= SO_CS_ISO8859_BASE + 9u)
        first = iso8859[hostCode - SO_CS_ISO8859_BASE - 1u];
      else if (hostCode >= SO_CS_CP1250 && (hostCode - SO_CS_CP1250) % 0x10000u == 0 &&
               (hostCode - SO_CS_CP1250) / 0x10000u < 8u)
        first = codePages[(hostCode - SO_CS_CP1250) / 0x10000u];
      break;
  }
  return choice == 0 ? first : choice == 1 ? second : NULL;
}

/* The bytes that stand for the character code ch of SOPutChar in the set of hostCode, as the
   iconv converter of SOCharSetName reads them; returns their number (1 or 2). Unicode: the
   code unit, low byte first. Other sets: a code above 0xFF is a double-byte character, lead
   byte first; anything else is one byte. */
static inline size_t SOCharBytes(VS_U32 hostCode, VS_U16 ch, unsigned char bytes[2]) {
  if (hostCode == SO_CS_UNICODE) {
    bytes[0] = (unsigned char)(ch & 0xFFu);
    bytes[1] = (unsigned char)(ch >> 8);
    return 2;
  }
  if (ch > 0xFFu) {
    bytes[0] = (unsigned char)(ch >> 8);
    bytes[1] = (unsigned char)(ch & 0xFFu);
    return 2;
  }
  bytes[0] = (unsigned char)ch;
  return 1;
}

#endif
