// SPDX-License-Identifier: MIT
/* Character-set codes: the filter's own 16-bit codes and the host's 32-bit codes.
   Valid C and C++. */
#ifndef VS_CHARSETS_H
#define VS_CHARSETS_H

#include "vs_types.h"

/* Filter codes */
/* The class bits of a code: a single-byte set; a set of more than one byte per character
   (double-byte, ISO-2022 and UTF-8 sets). */
#define CS_CLASS_SINGLE_BYTE 0x8000
#define CS_CLASS_MULTI_BYTE 0x6000

#define CS_NONE 0x0000
#define CS_UNICODE 0x1000 /* UTF-16 after a byte-order mark; the answer for unknown names */
#define CS_EUC_JP 0x2004
#define CS_SHIFT_JIS 0x2005
#define CS_BIG5 0x2006
#define CS_CHINESE_EUC 0x2007
#define CS_GB2312 0x2008
#define CS_KSC5601 0x2009
#define CS_ISO2022_KR 0x201D
#define CS_UTF8 0x3026
#define CS_JIS_X0208 0x4003
#define CS_ISO2022_KR_ALT 0x401A
#define CS_ISO2022_JP 0x401C
#define CS_CP1250 0x8001
#define CS_CP1251 0x800A
#define CS_KOI8_R 0x800B
#define CS_ISO8859_1 0x800C
#define CS_ISO8859_2 0x800D
#define CS_ISO8859_3 0x800E
#define CS_ISO8859_4 0x800F
#define CS_ISO8859_5 0x8010
#define CS_ISO8859_6 0x8011
#define CS_ISO8859_7 0x8012
#define CS_ISO8859_8 0x8013
#define CS_ISO8859_9 0x8014
#define CS_CP1253 0x8015
#define CS_CP1254 0x8016
#define CS_CP1255 0x8017
#define CS_CP1256 0x8018
#define CS_CP1257 0x8019
#define CS_MAC_ROMAN 0x801E
#define CS_MAC_TURKISH 0x801F
#define CS_MAC_0 0x8020 /* 0x8020 to 0x8025: the Mac sets of SO_CS_MAC_BASE */
#define CS_MAC_GREEK 0x8021
#define CS_MAC_CE 0x8022
#define CS_MAC_3 0x8023
#define CS_MAC_4 0x8024
#define CS_MAC_5 0x8025
#define CS_THAI 0x8027
#define CS_CP1252 0x9000
#define CS_JIS_X0201 0x9002
/* The single-byte sets that the filter decodes to Unicode itself (from generated tables). */
#define CS_IBM866 0x9040
#define CS_ISO8859_10 0x9041
#define CS_ISO8859_13 0x9042
#define CS_ISO8859_14 0x9043
#define CS_ISO8859_15 0x9044
#define CS_ISO8859_16 0x9045
#define CS_KOI8_U 0x9046
#define CS_CP1258 0x9047
#define CS_MAC_CYRILLIC 0x9048

/* Host codes */
#define SO_CS_UNICODE 0x14B00000u
#define SO_CS_SHIFT_JIS 0x13A40000u
#define SO_CS_BIG5 0x13B60000u
#define SO_CS_GB2312 0x13A80000u
#define SO_CS_KSC5601 0x13B50000u
#define SO_CS_ISO2022_KR 0x15510000u
#define SO_CS_ISO2022_JP 0x0F0C0000u
#define SO_CS_CP1250 0x14E20100u
#define SO_CS_CP1251 0x14E30100u
#define SO_CS_CP1252 0x14E40100u /* announced only around stored strings of code page 1252 bytes */
#define SO_CS_KOI8_R 0x000A0101u
#define SO_CS_ISO8859_BASE 0x00080100u /* plus 1 to 9 for ISO 8859-1 to 8859-9 */
#define SO_CS_CP1253 0x14E50100u       /* code pages 1253 to 1257: one step of 0x10000 each */
#define SO_CS_MAC_ROMAN 0x80000100u
#define SO_CS_MAC_TURKISH 0x80030100u
#define SO_CS_MAC_BASE 0x80050100u /* filter codes 0x8020 to 0x8025 */
#define SO_CS_THAI 0x136A0100u

#endif
