// SPDX-License-Identifier: MIT
// Name lookups over the tag, attribute and entity tables, and the class and style row of a tag.
#ifndef VS_VOCABULARY_H
#define VS_VOCABULARY_H

#include "base/name_hash.h"
#include "html_proc.h"
#include "base/name_lookup.h"
#include "data/html_tables.h"

u8 IDTag(const char* name);
// The attribute table's id for a name, ATTR_CHARSET for "charset", 0 when unknown.
u16 IDAttrib(const char* name);
// The same for a name of length bytes (no NUL needed).
u8 IDTagN(const char* name, u32 length);
// The same from the key of the name (base/name_hash.h), built as the name was read.
u8 IDTagKey(const name_hash::Key& key, const char* name);
u16 IDAttribKey(const name_hash::Key& key, const char* name);
u16 IDAttribN(const char* name, u32 length);
// The text after "&" without ";": a named entity (case significant) or a numeric reference, as
// EntityCodePoints reads it with its ";"; a value beyond U+FFFF gives U+FFFD.
u16 IDEntity(const char* name);
// The code points of a reference (0 for none). A named one is looked up among the HTML
// standard's references, and then among the names of the filter's own entity table that the
// standard lacks; without semicolon only the standard's names that may stand without ";" count.
// A numeric one ("#65", "#x41") as NumericReferenceValue gives it. Only a standard reference
// has a second code point.
struct EntityValue {
  u32 first;
  u16 second;
};
EntityValue EntityCodePoints(const char* name, bool semicolon);
// The character of a numeric reference whose digits give value (saturated above U+10FFFF), 0
// when it has no digits: U+FFFD for 0, a surrogate and anything above U+10FFFF; 0x80 to 0x9F
// the characters of code page 1252 at those bytes.
u32 NumericReferenceValue(u32 value, bool digits);

// No name of a reference is longer.
inline constexpr u32 REFERENCE_NAME_MAX = 32;
// The named reference at the start of the n letters and digits read after "&" (next: the
// character after them, HTML_EOF at the end of data): the name followed by ";" when next is ";",
// else the longest start of the name that may stand without ";". Inside an attribute value
// (inValue) a match without ";" before "=", a letter or a digit is no reference. length is the
// number of name characters it takes, first 0 for none.
struct ReferenceMatch {
  u32 first;
  u16 second;
  u8 length;
  bool semicolon;  // the ";" after the name belongs to the reference
};
ReferenceMatch MatchNamedReference(const char* name, u32 n, i32 next, bool inValue);
// The second code point of the reference an entity token's text ("&name;") names, or 0.
u16 EntitySecondCodePoint(const char* text);
// Class bits and style row of a tag id (0 for ids outside the table).
inline u8 TagClass(u8 tagId) { return ElementOf(tagId).tagClass; }
inline u8 TagStyle(u8 tagId) { return ElementOf(tagId).style; }

#endif
