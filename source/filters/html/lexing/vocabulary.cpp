// Name lookups over the tag, attribute and entity tables.
//
// The attribute and entity rows are in the order of their lookup's comparison, and a binary
// search over the rows finds them. The tag rows are in id order, which is name order except
// that "textarea" (112) stands before "text" (113), so the tag lookup searches a name-ordered
// index of the rows that is computed at compile time. The order of all three is checked when
// the filter is compiled.
#include "lexing/vocabulary.h"

#include <array>

#include "base/name_lookup.h"

namespace {

// Compile-time views of the fragments, used only to compute and check orders.
struct TagRows {
  TagRec tags[TAG_COUNT];
};
struct AttributeRows {
  AttrRec attributes[ATTRIBUTE_COUNT];
};
struct EntityRows {
  EntityRec entities[ENTITY_COUNT];
};
constexpr TagRows kTagRows = {
#include "data/vsd_tags.inc"
};
constexpr AttributeRows kAttributeRows = {
#include "data/vsd_attributes.inc"
};
constexpr EntityRows kEntityRows = {
#include "data/vsd_entities.inc"
};

constexpr bool TagIdsAreRows() {
  for (int i = 0; i < TAG_COUNT; ++i) {
    if (kTagRows.tags[i].id != i) return false;
  }
  return true;
}
static_assert(TagIdsAreRows(), "the tag row n holds tag id n");

constexpr int Folded(const char* a, const char* b) { return CompareFolded(a, b); }
constexpr int Exact(const char* a, const char* b) { return CompareExact(a, b); }

static_assert(NamesSorted(
                  ATTRIBUTE_COUNT, [](int i) { return kAttributeRows.attributes[i].name; }, Folded),
              "the attribute rows are in the order of their lookup");
static_assert(NamesSorted(
                  ENTITY_COUNT, [](int i) { return kEntityRows.entities[i].name; }, Exact),
              "the entity rows are in the order of their lookup");

// The tag rows in name order.
constexpr std::array<u8, TAG_COUNT> kTagOrder = [] {
  std::array<u8, TAG_COUNT> order{};
  for (int i = 0; i < TAG_COUNT; ++i) order[i] = static_cast<u8>(i);
  for (int i = 1; i < TAG_COUNT; ++i) {
    u8 row = order[i];
    int j = i - 1;
    while (j >= 0 && CompareFolded(kTagRows.tags[order[j]].name, kTagRows.tags[row].name) > 0) {
      order[j + 1] = order[j];
      --j;
    }
    order[j + 1] = row;
  }
  return order;
}();

static_assert(NamesSorted(
                  TAG_COUNT, [](int i) { return kTagRows.tags[kTagOrder[i]].name; }, Folded),
              "every tag name appears once");

// A numeric reference ("#65", "#x41"), kept in 16 bits; 0 for no value.
u16 NumericEntity(const char* name) {
  u16 value = 0;
  if (name[1] == 'x' || name[1] == 'X') {
    for (const char* p = name + 2; HexDigitValue(*p) >= 0; ++p)
      value = static_cast<u16>(value * 16u + static_cast<u16>(HexDigitValue(*p)));
    return value;
  }
  if (!IsDecimalDigit(name[1])) return 0;
  for (const char* p = name + 1; IsDecimalDigit(*p); ++p)
    value = static_cast<u16>(value * 10u + static_cast<u16>(*p - '0'));
  return value;
}

}  // namespace

u8 IDTag(const char* name) {
  if (name == nullptr || name[0] == 0) return TAG_NONE;
  int i = FindSortedName(
      name, TAG_COUNT, [](int k) { return HtmlInit.tags[kTagOrder[k]].name; }, Folded);
  return i < 0 ? static_cast<u8>(TAG_NONE) : HtmlInit.tags[kTagOrder[i]].id;
}

u16 IDAttrib(const char* name) {
  if (name == nullptr) return ATTR_NONE;
  int i = FindSortedName(
      name, ATTRIBUTE_COUNT, [](int k) { return HtmlInit.attributes[k].name; }, Folded);
  return i < 0 ? static_cast<u16>(ATTR_NONE) : HtmlInit.attributes[i].id;
}

u16 IDEntity(const char* name) {
  if (name == nullptr || name[0] == 0) return 0;
  if (name[0] == '#') return NumericEntity(name);
  int i = FindSortedName(
      name, ENTITY_COUNT, [](int k) { return HtmlInit.entities[k].name; }, Exact);
  return i < 0 ? 0 : HtmlInit.entities[i].code;
}
