// Name lookups over the tag, attribute and entity tables, and the class and style row of a tag.
#ifndef VS_VOCABULARY_H
#define VS_VOCABULARY_H

#include "html_proc.h"
#include "base/name_lookup.h"
#include "data/html_tables.h"

u8 IDTag(const char* name);
u16 IDAttrib(const char* name);
// The text after "&" without ";": a named entity (case significant) or a numeric reference.
u16 IDEntity(const char* name);
// Class bits and style row of a tag id (0 for ids outside the table).
inline u8 TagClass(u8 tagId) { return tagId < TAG_COUNT ? HtmlInit.tags[tagId].tagClass : 0; }
inline u8 TagStyle(u8 tagId) { return tagId < TAG_COUNT ? HtmlInit.tags[tagId].style : 0; }

#endif
