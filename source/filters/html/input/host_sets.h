// SPDX-License-Identifier: MIT
// The single-byte sets whose bytes the filter passes to the host as they are, for the host to
// decode (KOI8-R, code pages 1250 and 1251, the ISO 8859 parts ...): the character of each byte
// as the host reads it, and the byte of a character. Stored strings need them: a referenced
// character that the set lacks cannot be stored among the set's bytes.
#ifndef VS_HOST_SETS_H
#define VS_HOST_SETS_H

#include "html_proc.h"

// The characters of bytes 0x80 to 0xFF of one set (0: the set has none there).
struct HostSetTable {
  u16 set;
  u16 chars[128];
};

// The set is one of these tables.
bool HostSetKnown(u16 set);
// The character of byte in set (a byte below 0x80 is itself); 0 when the set has none there or
// is not one of the tables.
u32 HostSetCharacter(u16 set, u8 byte);
// The byte of ch in set, or -1 when the set lacks it (or is not one of the tables).
i32 HostSetByte(u16 set, u32 ch);

#endif
