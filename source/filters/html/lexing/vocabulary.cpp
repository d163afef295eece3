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
#include "lexing/name_tables.h"

namespace {

// Compile-time views of the fragments, used only to compute and check orders.
using name_tables::kAttributeRows;
struct EntityRows {
  EntityRec entities[ENTITY_COUNT];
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

// The standard's names of two code points, looked up by their hash: a name that is none of them
// stands for one code point, or for none.
constexpr int kTwoPointCount = [] {
  int n = 0;
  for (const StandardEntity& e : kStandardEntities) n += e.second != 0 ? 1 : 0;
  return n;
}();
constexpr std::array<const StandardEntity*, kTwoPointCount> kTwoPointEntities = [] {
  std::array<const StandardEntity*, kTwoPointCount> t{};
  int n = 0;
  for (const StandardEntity& e : kStandardEntities)
    if (e.second != 0) t[static_cast<std::size_t>(n++)] = &e;
  return t;
}();
constexpr auto kTwoPointHash = name_hash::Build<kTwoPointCount, 256, 32>(
    [](int i) { return kTwoPointEntities[static_cast<std::size_t>(i)]->name; }, false);
static_assert(kTwoPointHash.ok, "every name of two code points has a slot of its own");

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

// The longest name that may stand without ";".
constexpr u32 kLongestBareName = [] {
  u32 longest = 0;
  for (const StandardEntity& e : kStandardEntities)
    if (e.bare != 0 && hstrlen(e.name) > longest) longest = hstrlen(e.name);
  return longest;
}();
static_assert(kLongestBareName == 6, "the names that stand without \";\" have six letters at most");
static_assert(
    [] {
      for (const StandardEntity& e : kStandardEntities)
        if (hstrlen(e.name) > REFERENCE_NAME_MAX) return false;
      return true;
    }(),
    "every name fits REFERENCE_NAME_MAX");

// The standard's names by a perfect hash: one probe and one comparison rather than a dozen of
// a search.
constexpr auto kStandardEntityHash = name_hash::Build<kStandardEntityCount, 4096, 1024>(
    [](int i) { return kStandardEntities[i].name; }, false);
static_assert(kStandardEntityHash.ok, "every name of the standard has a slot of its own");
static_assert(
    [] {
      for (const StandardEntity& e : kStandardEntities)
        if (hstrlen(e.name) > name_hash::kMaxName) return false;
      return true;
    }(),
    "every name of the standard is one the hash can find");

const StandardEntity* FindStandardEntity(const char* name, bool semicolon) {
  const int i = name_hash::Find(
      kStandardEntityHash, name, hstrlen(name), [](int k) { return kStandardEntities[k].name; },
      false);
  if (i < 0 || (!semicolon && kStandardEntities[i].bare == 0)) return nullptr;
  return &kStandardEntities[i];
}

// A name with its ";": the standard's reference, else one of the filter's own names that the
// standard lacks (a code of 0 there is no reference).
EntityValue FullNameValue(const char* name) {
  const StandardEntity* e = FindStandardEntity(name, true);
  if (e != nullptr) return {e->first, e->second};
  int i = FindSortedName(
      name, ENTITY_COUNT, [](int k) { return HtmlInit.entities[k].name; }, Exact);
  return i >= 0 ? EntityValue{HtmlInit.entities[i].code, 0} : EntityValue{0, 0};
}

}  // namespace

u32 NumericReferenceValue(u32 value, bool digits) {
  if (!digits) return 0;
  if (value == 0 || value > kLastCodePoint || (value >= 0xD800 && value <= 0xDFFF))
    return kReplacement;
  // The controls 0x80 to 0x9F stand for the characters of code page 1252 at those bytes (the
  // five bytes it leaves empty for themselves).
  if (value >= 0x80 && value <= 0x9F && HtmlInit.cp1252[value - 0x80] != 0)
    return HtmlInit.cp1252[value - 0x80];
  return value;
}

ReferenceMatch MatchNamedReference(const char* name, u32 n, i32 next, bool inValue) {
  char key[REFERENCE_NAME_MAX + 1];
  ReferenceMatch m{0, 0, 0, false};
  if (n == 0) return m;
  if (next == ';' && n <= REFERENCE_NAME_MAX) {
    for (u32 i = 0; i < n; ++i) key[i] = name[i];
    key[n] = 0;
    const EntityValue v = FullNameValue(key);
    if (v.first != 0) return {v.first, v.second, static_cast<u8>(n), true};
  }
  // The longest start of the name that stands without ";".
  for (u32 k = n < kLongestBareName ? n : kLongestBareName; k >= 2; --k) {
    for (u32 i = 0; i < k; ++i) key[i] = name[i];
    key[k] = 0;
    const StandardEntity* e = FindStandardEntity(key, false);
    if (e == nullptr) continue;
    // In a value, such a name before "=", a letter or a digit is text.
    if (inValue) {
      const i32 after = k < n ? static_cast<u8>(name[k]) : next;
      if (after == '=' || IsAsciiAlphanumeric(after)) return m;
    }
    return {e->first, e->second, static_cast<u8>(k), false};
  }
  return m;
}

u8 IDTagKey(const name_hash::Key& key, const char* name) {
  if (key.length <= name_hash::kShortName) return ShortTagId(key);
  int i = name_hash::FindKey(
      kTagHash, key, name, [](int k) { return kElements[k].name; }, true);
  return i < 0 ? static_cast<u8>(TAG_NONE) : kElements[i].id;
}

u8 IDTagN(const char* name, u32 length) {
  if (length == 0 || length > name_hash::kMaxName) return TAG_NONE;
  return IDTagKey(name_hash::KeyOf(name, length, true), name);
}

u16 IDAttribKey(const name_hash::Key& key, const char* name) {
  if (key.length <= name_hash::kShortName) return ShortAttributeId(key);
  const int i = name_hash::FindKey(
      kAttributeHash, key, name, [](int k) { return HtmlInit.attributes[k].name; }, true);
  return i >= 0 ? HtmlInit.attributes[i].id : static_cast<u16>(ATTR_NONE);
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
  if (name[0] == '#') {
    u32 value = 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    bool digits = false;
    for (const char* p = name + (hex ? 2 : 1);; ++p) {
      int digit = hex ? HexDigitValue(*p) : (IsDecimalDigit(*p) ? *p - '0' : -1);
      if (digit < 0) break;
      digits = true;
      value = value * (hex ? 16u : 10u) + static_cast<u32>(digit);
      if (value > kLastCodePoint) value = kLastCodePoint + 1;  // stays too large
    }
    return {NumericReferenceValue(value, digits), 0};
  }
  if (semicolon) return FullNameValue(name);
  const StandardEntity* e = FindStandardEntity(name, false);
  return e == nullptr ? EntityValue{0, 0} : EntityValue{e->first, e->second};
}

u16 EntitySecondCodePoint(const char* text) {
  if (text == nullptr || text[0] != '&' || text[1] == '#') return 0;
  char name[REFERENCE_NAME_MAX + 1];
  u32 n = 0;
  for (const char* p = text + 1; *p != 0 && *p != ';'; ++p) {
    if (n >= REFERENCE_NAME_MAX) return 0;
    name[n++] = *p;
  }
  name[n] = 0;
  const int i = name_hash::Find(
      kTwoPointHash, name, n,
      [](int k) { return kTwoPointEntities[static_cast<std::size_t>(k)]->name; }, false);
  return i < 0 ? 0 : kTwoPointEntities[static_cast<std::size_t>(i)]->second;
}

u16 IDEntity(const char* name) {
  const u32 v = EntityCodePoints(name, true).first;
  return static_cast<u16>(v > 0xFFFF ? kReplacement : v);
}
