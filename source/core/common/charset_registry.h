// SPDX-License-Identifier: MIT
/* The character sets the filter knows, one row a set: everything the filter and a host need to
   know of a set is in its row. Valid C and C++; the list is a macro, so including this header
   adds nothing to a program that does not expand it.

     VS_CHARSET_REGISTRY(ROW) expands ROW(code, host, format, bytes, decoder, names, labels)
     once for every set:

   code     the filter's 16-bit code (charsets.h); its class bits say whether the set is
            single-byte (CS_CLASS_SINGLE_BYTE) or of more than one byte a character
            (CS_CLASS_MULTI_BYTE); every code with bit 0x1000 is announced as Unicode
   host     the host's 32-bit code that SOSetCharSet announces for text in the set
   format   the format id that reads documents in the set (vw_entry.h), 0 for none: a host
            that wants such a document read in the set presents a declaration of it
   bytes    which bytes are characters by themselves, one byte long (the width class of the
            set): SINGLE every byte, CP1252 all but 0x80 to 0x9F, ASCII those below 0x80, the
            double-byte sets all but their lead bytes (SHIFT_JIS, BIG5, GB2312, KSC5601, EUC_JP),
            JIS_X0208 those outside 0x21 to 0x7E (UTF-16, after a byte-order mark, passes none
            in any set)
   decoder  how the decoder turns bytes into character codes: BYTES each byte as itself, CP1252
            code page 1252's table for 0x80 to 0x9F, UTF8, DOUBLE lead x 256 + trail, BIG5
            and GB18030 the same with the characters beyond the host's set as Unicode,
            EUC_JP and JIS_X0208 to Shift-JIS codes, or TABLE_ and the name of a generated
            table of a single-byte set (tools/gen-charset-tables.js), whose bytes 0x80 to 0xFF
            become Unicode: such a set is announced as Unicode
   names    the filter's own names of the set, in parentheses, each followed by a comma (the
            exported name table of the filter is made of them)
   labels   the labels of the Encoding Standard that declare the set, written the same way

   A page that declares x-user-defined is read as code page 1252, as the HTML standard has it;
   a declared UTF-16 label means UTF-8 in a document of bytes (see the declarations' reader).

   A name or label appears in one row only; a declaration's name is looked up among the labels
   first, then among the filter's own names. A new set is one row here plus its decoder. */
#ifndef VS_CHARSET_REGISTRY_H
#define VS_CHARSET_REGISTRY_H

#include "charsets.h"

/* A list in parentheses, unwrapped: VS_CHARSET_LIST names gives the names. */
#define VS_CHARSET_LIST(...) __VA_ARGS__

/* clang-format off */
#define VS_CHARSET_REGISTRY(ROW) \
  ROW(CS_UNICODE, SO_CS_UNICODE, 0, SINGLE, BYTES, ("UNICODE-1-1-UTF-8",), \
      ("csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicode-1-1-utf-8", "unicodefeff", \
       "unicodefffe", "utf-16", "utf-16be", "utf-16le",)) \
  ROW(CS_EUC_JP, SO_CS_SHIFT_JIS, 1111, EUC_JP, EUC_JP, ("euc-jp", "x-euc-jp",), \
      ("cseucpkdfmtjapanese", "euc-jp", "x-euc-jp",)) \
  ROW(CS_SHIFT_JIS, SO_CS_SHIFT_JIS, 1110, SHIFT_JIS, DOUBLE, \
      ("csshiftjis", "shift_jis", "sjis", "x-sjis",), \
      ("csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", \
       "x-sjis",)) \
  ROW(CS_BIG5, SO_CS_BIG5, 1112, BIG5, BIG5, ("big5", "cn-big5", "csbig5", "x-x-big5",), \
      ("big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5",)) \
  ROW(CS_CHINESE_EUC, SO_CS_UNICODE, 1113, SINGLE, BYTES, (), ()) \
  ROW(CS_GB2312, SO_CS_GB2312, 1114, GB2312, GB18030, \
      ("csgb2312", "csiso58gb231280", "gb2312", "gb_2312-80", "x-gb2312-11",), \
      ("chinese", "csgb2312", "csiso58gb231280", "gb18030", "gb2312", "gb_2312", "gb_2312-80", \
       "gbk", "iso-ir-58", "x-gbk",)) \
  ROW(CS_KSC5601, SO_CS_KSC5601, 1115, KSC5601, DOUBLE, \
      ("cseuckr", "euc-kr", "ks_c_5601-1987",), \
      ("cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", \
       "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949",)) \
  ROW(CS_ISO2022_KR, SO_CS_ISO2022_KR, 0, SINGLE, BYTES, \
      ("csiso2022kr", "iso-2022-kr", "kr2022",), ()) \
  ROW(CS_UTF8, SO_CS_UNICODE, 0, ASCII, UTF8, ("UTF-8",), \
      ("unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8",)) \
  ROW(CS_JIS_X0208, SO_CS_SHIFT_JIS, 1153, JIS_X0208, JIS_X0208, (), ()) \
  ROW(CS_ISO2022_KR_ALT, SO_CS_ISO2022_KR, 0, SINGLE, BYTES, (), ()) \
  ROW(CS_ISO2022_JP, SO_CS_ISO2022_JP, 1101, SINGLE, BYTES, \
      ("csiso2022jp", "csiso2022jp2", "iso-2022-jp", "iso-2022-jp-2", "jis0208", \
       "jis_x0208-1983", "jis_x0212-1990", "x-jisx0208-11", "x0208", "x0212",), \
      ("csiso2022jp", "iso-2022-jp",)) \
  ROW(CS_CP1250, SO_CS_CP1250, 1109, SINGLE, BYTES, ("cp1250", "windows-1250", "x-cp1250",), \
      ("cp1250", "windows-1250", "x-cp1250",)) \
  ROW(CS_CP1251, SO_CS_CP1251, 1116, SINGLE, BYTES, \
      ("cp1251", "cyrillic", "windows-1251", "x-cp1251", "x-mac-cyrillic",), \
      ("cp1251", "windows-1251", "x-cp1251",)) \
  ROW(CS_KOI8_R, SO_CS_KOI8_R, 1117, SINGLE, BYTES, ("cskoi8r", "koi8", "koi8-r",), \
      ("cskoi8r", "koi", "koi8", "koi8-r", "koi8_r",)) \
  ROW(CS_ISO8859_1, SO_CS_ISO8859_BASE + 1u, 0, SINGLE, BYTES, ("8859_1", "iso-8859-1",), ()) \
  ROW(CS_ISO8859_2, SO_CS_ISO8859_BASE + 2u, 0, SINGLE, BYTES, ("8859_2", "iso-8859-2",), \
      ("csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", \
       "iso_8859-2:1987", "l2", "latin2",)) \
  ROW(CS_ISO8859_3, SO_CS_ISO8859_BASE + 3u, 0, SINGLE, BYTES, ("8859_3", "iso-8859-3",), \
      ("csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", \
       "iso_8859-3:1988", "l3", "latin3",)) \
  ROW(CS_ISO8859_4, SO_CS_ISO8859_BASE + 4u, 0, SINGLE, BYTES, ("8859_4", "iso-8859-4",), \
      ("csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", \
       "iso_8859-4:1988", "l4", "latin4",)) \
  ROW(CS_ISO8859_5, SO_CS_ISO8859_BASE + 5u, 0, SINGLE, BYTES, ("8859_5", "iso-8859-5",), \
      ("csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", \
       "iso_8859-5", "iso_8859-5:1988",)) \
  ROW(CS_ISO8859_6, SO_CS_ISO8859_BASE + 6u, 0, SINGLE, BYTES, ("8859_6", "iso-8859-6",), \
      ("arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", \
       "iso-8859-6", "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", \
       "iso_8859-6", "iso_8859-6:1987",)) \
  ROW(CS_ISO8859_7, SO_CS_ISO8859_BASE + 7u, 0, SINGLE, BYTES, ("8859_7", "iso-8859-7",), \
      ("csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", \
       "iso-ir-126", "iso8859-7", "iso88597", "iso_8859-7", "iso_8859-7:1987", \
       "sun_eu_greek",)) \
  ROW(CS_ISO8859_8, SO_CS_ISO8859_BASE + 8u, 0, SINGLE, BYTES, ("8859_8", "iso-8859-8",), \
      ("csiso88598e", "csiso88598i", "csisolatinhebrew", "hebrew", "iso-8859-8", \
       "iso-8859-8-e", "iso-8859-8-i", "iso-ir-138", "iso8859-8", "iso88598", "iso_8859-8", \
       "iso_8859-8:1988", "logical", "visual",)) \
  ROW(CS_ISO8859_9, SO_CS_ISO8859_BASE + 9u, 0, SINGLE, BYTES, ("8859_9", "iso-8859-9",), ()) \
  ROW(CS_CP1253, SO_CS_CP1253, 0, SINGLE, BYTES, ("cp1253", "windows-1253", "x-cp1253",), \
      ("cp1253", "windows-1253", "x-cp1253",)) \
  ROW(CS_CP1254, SO_CS_CP1253 + 0x10000u, 0, SINGLE, BYTES, ("cp1254", "windows-1254",), \
      ("cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", \
       "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254",)) \
  ROW(CS_CP1255, SO_CS_CP1253 + 0x20000u, 0, SINGLE, BYTES, ("cp1255", "windows-1255",), \
      ("cp1255", "windows-1255", "x-cp1255",)) \
  ROW(CS_CP1256, SO_CS_CP1253 + 0x30000u, 0, SINGLE, BYTES, ("cp1256", "windows-1256",), \
      ("cp1256", "windows-1256", "x-cp1256",)) \
  ROW(CS_CP1257, SO_CS_CP1253 + 0x40000u, 0, SINGLE, BYTES, ("cp1257", "windows-1257",), \
      ("cp1257", "windows-1257", "x-cp1257",)) \
  ROW(CS_MAC_ROMAN, SO_CS_MAC_ROMAN, 0, SINGLE, BYTES, ("x-mac-roman",), \
      ("csmacintosh", "mac", "macintosh", "x-mac-roman",)) \
  ROW(CS_MAC_TURKISH, SO_CS_MAC_TURKISH, 0, SINGLE, BYTES, ("x-mac-turkish",), ()) \
  ROW(CS_MAC_0, SO_CS_MAC_BASE, 0, SINGLE, BYTES, (), ()) \
  ROW(CS_MAC_GREEK, SO_CS_MAC_BASE + 0x10000u, 0, SINGLE, BYTES, ("x-mac-greek",), ()) \
  ROW(CS_MAC_CE, SO_CS_MAC_BASE + 0x20000u, 0, SINGLE, BYTES, ("x-mac-ce",), ()) \
  ROW(CS_MAC_3, SO_CS_MAC_BASE + 0x30000u, 0, SINGLE, BYTES, (), ()) \
  ROW(CS_MAC_4, SO_CS_MAC_BASE + 0x40000u, 0, SINGLE, BYTES, (), ()) \
  ROW(CS_MAC_5, SO_CS_MAC_BASE + 0x50000u, 0, SINGLE, BYTES, (), ()) \
  ROW(CS_THAI, SO_CS_THAI, 0, SINGLE, BYTES, \
      ("8859_11", "DOS-874", "iso-8859-11", "TIS-620", "windows-874",), \
      ("dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874",)) \
  ROW(CS_CP1252, SO_CS_UNICODE, 1101, CP1252, CP1252, ("cp1252", "us-ascii",), \
      ("ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", \
       "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", \
       "us-ascii", "windows-1252", "x-cp1252", "x-user-defined",)) \
  ROW(CS_JIS_X0201, SO_CS_UNICODE, 0, SINGLE, BYTES, ("jis_x0201", "x0201",), ()) \
  ROW(CS_IBM866, SO_CS_UNICODE, 0, ASCII, TABLE_IBM866, (), \
      ("866", "cp866", "csibm866", "ibm866",)) \
  ROW(CS_ISO8859_10, SO_CS_UNICODE, 0, ASCII, TABLE_ISO8859_10, (), \
      ("csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", \
       "latin6",)) \
  ROW(CS_ISO8859_13, SO_CS_UNICODE, 0, ASCII, TABLE_ISO8859_13, (), \
      ("iso-8859-13", "iso8859-13", "iso885913",)) \
  ROW(CS_ISO8859_14, SO_CS_UNICODE, 0, ASCII, TABLE_ISO8859_14, (), \
      ("iso-8859-14", "iso8859-14", "iso885914",)) \
  ROW(CS_ISO8859_15, SO_CS_UNICODE, 0, ASCII, TABLE_ISO8859_15, (), \
      ("csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9",)) \
  ROW(CS_ISO8859_16, SO_CS_UNICODE, 0, ASCII, TABLE_ISO8859_16, (), ("iso-8859-16",)) \
  ROW(CS_KOI8_U, SO_CS_UNICODE, 0, ASCII, TABLE_KOI8_U, (), ("koi8-ru", "koi8-u",)) \
  ROW(CS_CP1258, SO_CS_UNICODE, 0, ASCII, TABLE_CP1258, (), \
      ("cp1258", "windows-1258", "x-cp1258",)) \
  ROW(CS_MAC_CYRILLIC, SO_CS_UNICODE, 0, ASCII, TABLE_MAC_CYRILLIC, (), \
      ("x-mac-cyrillic", "x-mac-ukrainian",))
/* clang-format on */

#endif
