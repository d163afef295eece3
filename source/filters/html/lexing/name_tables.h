// SPDX-License-Identifier: MIT
// The tag and attribute names of at most eight bytes, most of those documents use, each found by
// one probe of a table of its own (base/name_hash.h): for the lookups of lexing/vocabulary.cpp and
// for the tag reader's fast path, which looks them up in line. Longer names are found by the
// lookups of vocabulary.h.
#ifndef VS_NAME_TABLES_H
#define VS_NAME_TABLES_H

#include "base/name_hash.h"
#include "data/html_tables.h"
#include "html_proc.h"

namespace name_tables {

// The attribute table's rows as compile-time data.
struct AttributeRows {
  AttrRec attributes[ATTRIBUTE_COUNT];
};
inline constexpr AttributeRows kAttributeRows = {
#include "data/vsd_attributes.inc"
};

inline constexpr auto kShortTags = name_hash::BuildShort<TAG_COUNT, 12>(
    [](int i) { return kElements[i].name; }, [](int i) { return kElements[i].id; }, true);
static_assert(kShortTags.ok, "every short tag name has a slot of its own");

// The attribute rows and "charset", which no row names but the reader of a document's head asks
// for.
inline constexpr auto kShortAttributes = name_hash::BuildShort<ATTRIBUTE_COUNT + 1, 11>(
    [](int i) { return i < ATTRIBUTE_COUNT ? kAttributeRows.attributes[i].name : "charset"; },
    [](int i) {
      return i < ATTRIBUTE_COUNT ? kAttributeRows.attributes[i].id : static_cast<u16>(ATTR_CHARSET);
    },
    true);
static_assert(kShortAttributes.ok, "every short attribute name has a slot of its own");

}  // namespace name_tables

// The tag id, or the attribute id (ATTR_CHARSET for "charset"), of a name of at most eight bytes
// from its key; TAG_NONE or ATTR_NONE for any other.
inline u8 ShortTagId(const name_hash::Key& key) {
  return static_cast<u8>(name_tables::kShortTags.Find(key, TAG_NONE));
}
inline u16 ShortAttributeId(const name_hash::Key& key) {
  return name_tables::kShortAttributes.Find(key, ATTR_NONE);
}

#endif
