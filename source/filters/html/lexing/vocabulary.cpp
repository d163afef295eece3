// SPDX-License-Identifier: MIT
// Name lookups over the tag, attribute and entity tables.
//
// The attribute and entity rows are in the order of their lookup's comparison, and a binary
// search over the rows finds them. The rows of the table of elements are in id order, so the
// tag names have a name-ordered index of their own, computed at compile time. The order of all
// three is checked when the filter is compiled.
#include "lexing/vocabulary.h"

#include <array>

#include "base/name_hash.h"
#include "base/name_lookup.h"

namespace {

// Compile-time views of the fragments, used only to compute and check orders.
struct AttributeRows {
  AttrRec attributes[ATTRIBUTE_COUNT];
};
struct EntityRows {
  EntityRec entities[ENTITY_COUNT];
};
constexpr AttributeRows kAttributeRows = {
#include "data/vsd_attributes.inc"
};
constexpr EntityRows kEntityRows = {
#include "data/vsd_entities.inc"
};

// The HTML standard's named references, consulted for a name that the filter's own entity table
// has no value for.
struct StandardEntity {
  const char* name;  // without ";"
  u32 first;
  u16 second;  // 0: one code point
  u16 bare;    // 1: the name also stands without ";"
};
constexpr StandardEntity kStandardEntities[] = {
#include "data/html5_entities.inc"
};
constexpr int kStandardEntityCount = sizeof kStandardEntities / sizeof kStandardEntities[0];

constexpr int Folded(const char* a, const char* b) { return CompareFolded(a, b); }
constexpr int Exact(const char* a, const char* b) { return CompareExact(a, b); }

static_assert(NamesSorted(
                  ATTRIBUTE_COUNT, [](int i) { return kAttributeRows.attributes[i].name; }, Folded),
              "the attribute rows are in the order of their lookup");
static_assert(NamesSorted(
                  ENTITY_COUNT, [](int i) { return kEntityRows.entities[i].name; }, Exact),
              "the entity rows are in the order of their lookup");
static_assert(NamesSorted(
                  kStandardEntityCount, [](int i) { return kStandardEntities[i].name; }, Exact),
              "the standard's references are in the order of their lookup");

// The tag rows in name order.
constexpr std::array<u8, TAG_COUNT> kTagOrder = [] {
  std::array<u8, TAG_COUNT> order{};
  for (int i = 0; i < TAG_COUNT; ++i) order[i] = static_cast<u8>(i);
  for (int i = 1; i < TAG_COUNT; ++i) {
    u8 row = order[i];
    int j = i - 1;
    while (j >= 0 && CompareFolded(kElements[order[j]].name, kElements[row].name) > 0) {
      order[j + 1] = order[j];
      --j;
    }
    order[j + 1] = row;
  }
  return order;
}();

static_assert(NamesSorted(
                  TAG_COUNT, [](int i) { return kElements[kTagOrder[i]].name; }, Folded),
              "every tag name appears once");

// Tag and attribute names are found by a perfect hash over their folded names.
constexpr auto kTagHash = name_hash::Build<TAG_COUNT, 512, 64>(
    [](int i) { return kElements[i].name; }, true);
static_assert(kTagHash.ok, "every tag name has a slot of its own");
constexpr auto kAttributeHash = name_hash::Build<ATTRIBUTE_COUNT, 512, 64>(
    [](int i) { return kAttributeRows.attributes[i].name; }, true);
static_assert(kAttributeHash.ok, "every attribute name has a slot of its own");

constexpr u32 kLastCodePoint = 0x10FFFF;
constexpr u32 kReplacement = 0xFFFD;

// A numeric reference ("#65", "#x41"): its code point, 0 for no value; U+FFFD for a value above
// U+10FFFF and for a surrogate code point.
u32 NumericEntity(const char* name) {
  u32 value = 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const char* p = name + (hex ? 2 : 1);
  if (!hex && !IsDecimalDigit(*p)) return 0;
  for (;; ++p) {
    int digit = hex ? HexDigitValue(*p) : (IsDecimalDigit(*p) ? *p - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16u : 10u) + static_cast<u32>(digit);
    if (value > kLastCodePoint) value = kLastCodePoint + 1;  // stays too large
  }
  if (value > kLastCodePoint || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
  return value;
}

const StandardEntity* FindStandardEntity(const char* name, bool semicolon) {
  int i = FindSortedName(
      name, kStandardEntityCount, [](int k) { return kStandardEntities[k].name; }, Exact);
  if (i < 0 || (!semicolon && kStandardEntities[i].bare == 0)) return nullptr;
  return &kStandardEntities[i];
}

}  // namespace

u8 IDTagKey(const name_hash::Key& key, const char* name) {
  int i = name_hash::FindKey(
      kTagHash, key, name, [](int k) { return kElements[k].name; }, true);
  return i < 0 ? static_cast<u8>(TAG_NONE) : kElements[i].id;
}

u8 IDTagN(const char* name, u32 length) {
  int i = name_hash::Find(
      kTagHash, name, length, [](int k) { return kElements[k].name; }, true);
  return i < 0 ? static_cast<u8>(TAG_NONE) : kElements[i].id;
}

u16 IDAttribKey(const name_hash::Key& key, const char* name) {
  int i = name_hash::FindKey(
      kAttributeHash, key, name, [](int k) { return HtmlInit.attributes[k].name; }, true);
  if (i >= 0) return HtmlInit.attributes[i].id;
  constexpr name_hash::Key kCharset = name_hash::KeyOf("charset", 7, true);
  return key.length == kCharset.length && key.head == kCharset.head ? ATTR_CHARSET : ATTR_NONE;
}

u16 IDAttribN(const char* name, u32 length) {
  if (length == 0 || length > name_hash::kMaxName) return ATTR_NONE;
  return IDAttribKey(name_hash::KeyOf(name, length, true), name);
}

u8 IDTag(const char* name) {
  return name == nullptr ? static_cast<u8>(TAG_NONE) : IDTagN(name, hstrlen(name));
}

u16 IDAttrib(const char* name) {
  return name == nullptr ? static_cast<u16>(ATTR_NONE) : IDAttribN(name, hstrlen(name));
}

EntityValue EntityCodePoints(const char* name, bool semicolon) {
  if (name == nullptr || name[0] == 0) return {0, 0};
  if (name[0] == '#') return {NumericEntity(name), 0};
  int i = FindSortedName(
      name, ENTITY_COUNT, [](int k) { return HtmlInit.entities[k].name; }, Exact);
  if (i >= 0 && HtmlInit.entities[i].code != 0) return {HtmlInit.entities[i].code, 0};
  const StandardEntity* e = FindStandardEntity(name, semicolon);
  return e == nullptr ? EntityValue{0, 0} : EntityValue{e->first, e->second};
}

u16 EntitySecondCodePoint(const char* text) {
  if (text == nullptr || text[0] != '&' || text[1] == '#') return 0;
  char name[40];
  u32 n = 0;
  for (const char* p = text + 1; *p != 0 && *p != ';'; ++p) {
    if (n + 1 >= sizeof name) return 0;
    name[n++] = *p;
  }
  name[n] = 0;
  int i = FindSortedName(
      name, ENTITY_COUNT, [](int k) { return HtmlInit.entities[k].name; }, Exact);
  if (i >= 0 && HtmlInit.entities[i].code != 0) return 0;
  const StandardEntity* e = FindStandardEntity(name, true);
  return e == nullptr ? 0 : e->second;
}

u16 IDEntity(const char* name) {
  const u32 v = EntityCodePoints(name, true).first;
  return static_cast<u16>(v > 0xFFFF ? kReplacement : v);
}
