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
// The text after "&" without ";": a named entity (case significant) or a numeric reference; a
// value beyond U+FFFF gives U+FFFD.
u16 IDEntity(const char* name);
// The code points of a reference (0 for none): the filter's own entity table first, then the
// HTML standard's named references, of which the ones that need a ";" count only when semicolon;
// numeric references up to U+10FFFF. Only a standard reference has a second code point.
struct EntityValue {
  u32 first;
  u16 second;
};
EntityValue EntityCodePoints(const char* name, bool semicolon);
// The second code point of the reference an entity token's text ("&name;") names, or 0.
u16 EntitySecondCodePoint(const char* text);
// Class bits and style row of a tag id (0 for ids outside the table).
inline u8 TagClass(u8 tagId) { return ElementOf(tagId).tagClass; }
inline u8 TagStyle(u8 tagId) { return ElementOf(tagId).style; }

#endif
