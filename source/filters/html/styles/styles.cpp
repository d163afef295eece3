// SPDX-License-Identifier: MIT
// Style records: a new element's style is the style around it with a change record applied (a
// row of the built-in table or a record built by a tag handler). Finished styles are stored once
// each in the styles array and named by their index.
//
// The store keeps a hash index beside the array so that finding an equal style costs the same
// however many styles are stored. The index is an open-addressing table of u32 slots at
// proc->styleHash: word 0 holds the number of array items it covers (items 0 to n-1, in order),
// words 1 to styleHashCapacity are the slots, each 0 (empty) or a style id + 1. The table is
// never more than half full, so every probe sequence ends at an empty slot.
#include "styles/styles.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "base/allocation.h"
#include "base/containers.h"
#include "base/hash_index.h"
#include "data/html_tables.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 kFirstHashCapacity = 64;  // a power of two

// The character attributes a finished style has on; its clear bits (0 to 9) only mean something
// in a change record: applying one clears them first.
constexpr u32 kOnAttributes = u32{0x3FF} << 16;

// The fields that make two styles equal (StyleNumber and the clear bits of CharAttrs are not
// among them: an element whose style row changes nothing but those keeps the style around it).
bool SameStyle(const StyleRec& a, const StyleRec& b) {
  return ((a.CharAttrs ^ b.CharAttrs) & kOnAttributes) == 0 && a.WrapMode == b.WrapMode &&
         a.Align == b.Align &&
         a.Color == b.Color && a.FontSize == b.FontSize && a.BlockFlags == b.BlockFlags &&
         a.IndentLevel == b.IndentLevel && a.Typeface == b.Typeface;
}

u32 HashStyle(const StyleRec& s) {
  // Two 64-bit words of the compared fields, mixed with a multiply-xorshift finaliser.
  std::uint64_t a = (std::uint64_t{s.CharAttrs & kOnAttributes} << 32) | s.BlockFlags;
  std::uint64_t b = (std::uint64_t{s.Color} << 32) |
                    (std::uint64_t{static_cast<u16>(s.IndentLevel)} << 16) |
                    (std::uint64_t{s.FontSize} << 8) | s.Typeface;
  b ^= (std::uint64_t{s.WrapMode} << 56) ^ (std::uint64_t{s.Align} << 48);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ b;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<u32>(h);
}

u32& IndexedCount(HtmlProc* proc) { return proc->styleHash[0]; }
u32* Slots(HtmlProc* proc) { return proc->styleHash + 1; }

void InsertSlot(u32 id, const StyleRec& s, u32* slots, u32 capacity) {
  HashIndexInsert(slots, capacity, HashStyle(s), id);
}

void DropIndex(HtmlProc* proc) {
  HtmlRelease(proc->styleHash);
  proc->styleHash = nullptr;
  proc->styleHashCapacity = 0;
}

// Brings the index up to date with the array and makes room for one more style: the index is
// rebuilt from the array at twice the size when it would become more than half full, and items
// appended since the last call are added. False when no index can be had.
bool SyncIndex(HtmlProc* proc) {
  u32 count = proc->stylesArray.count;
  // The array was destroyed or emptied behind the index's back: start again.
  if (proc->styleHash && IndexedCount(proc) > count) DropIndex(proc);
  if (proc->styleHash == nullptr || !HashIndexHasRoom(count + 1, proc->styleHashCapacity)) {
    const u32 capacity = HashIndexCapacity(count + 1, proc->styleHashCapacity, kFirstHashCapacity);
    u32* block =
        static_cast<u32*>(HtmlAllocateZeroed((std::size_t{capacity} + 1) * sizeof(u32), proc));
    if (block == nullptr) return false;
    HtmlRelease(proc->styleHash);
    proc->styleHash = block;
    proc->styleHashCapacity = capacity;
  }
  u32 i = IndexedCount(proc);
  for (; i < count; ++i) {
    const auto* item =
        static_cast<const StyleRec*>(VAGetItem(static_cast<u16>(i), &proc->stylesArray, proc));
    if (item == nullptr) break;
    InsertSlot(i, *item, Slots(proc), proc->styleHashCapacity);
  }
  IndexedCount(proc) = i;
  return true;
}

// The lowest id of a stored style equal to s, or STYLE_NONE. Styles are appended only when no
// equal one is stored, so each class of equal styles has exactly one id.
u16 FindIndexed(const StyleRec& s, HtmlProc* proc) {
  const u32 id = HashIndexFind(Slots(proc), proc->styleHashCapacity, HashStyle(s), [&](u32 i) {
    const auto* item =
        static_cast<const StyleRec*>(VAGetItem(static_cast<u16>(i), &proc->stylesArray, proc));
    return item != nullptr && SameStyle(*item, s);
  });
  return id == HASH_NOT_FOUND ? STYLE_NONE : static_cast<u16>(id);
}

// The search without an index: walk the array from id 0.
u16 FindLinear(const StyleRec& s, HtmlProc* proc) {
  for (u32 id = 0; id < proc->stylesArray.count && id < STYLE_NONE; ++id) {
    const auto* item =
        static_cast<const StyleRec*>(VAGetItem(static_cast<u16>(id), &proc->stylesArray, proc));
    if (item == nullptr) break;
    if (SameStyle(*item, s)) return static_cast<u16>(id);
  }
  return STYLE_NONE;
}

// Derives a style from the current one and stores it.
u16 DeriveAndStore(const StyleRec* change, HtmlProc* proc) {
  StyleRec copy;
  const StyleRec* cur = TagStackGetCurStyle(proc);
  // A copy, not a pointer: storing may move the array.
  copy = cur != nullptr ? *cur : HtmlInit.styles[0];
  ApplyStyle(change, &copy, proc);
  return StoreStyle(&copy, proc);
}

}  // namespace

void ApplyStyle(const StyleRec* change, StyleRec* style, HtmlProc* proc) {
  style->StyleNumber = change->StyleNumber;
  if (change->FontSize != 0) style->FontSize = change->FontSize;
  if (change->Color != COLOR_NONE) {
    style->Color = change->Color;
    proc->save.textColor = change->Color;
  }
  style->CharAttrs &= ~u32{0x3FF};
  if (change->CharAttrs != 0) {
    for (u32 k = 0; k < 10; ++k) {
      u32 on = u32{1} << (16 + k);
      if (change->CharAttrs & on)
        style->CharAttrs |= on;
      else if (change->CharAttrs & (u32{1} << k))
        style->CharAttrs &= ~on;
    }
  }
  style->BlockFlags |= change->BlockFlags;
  if (change->IndentLevel >= 0)
    style->IndentLevel = static_cast<i16>(style->IndentLevel + change->IndentLevel);
  else
    style->IndentLevel = 0;
  if (change->Align != 0) {
    u8 a = change->Align;
    if (a & ALIGN_FROM_ATTRIBUTE)
      style->Align = CheckJustify(proc);
    else if (a & ALIGN_RIGHT)
      style->Align = ALIGN_RIGHT;
    else if (a & ALIGN_CENTER)
      style->Align = ALIGN_CENTER;
    else if (a & ALIGN_JUSTIFY)
      style->Align = ALIGN_JUSTIFY;
    else
      style->Align = ALIGN_LEFT;
  }
  if (change->WrapMode & 0x20)
    style->WrapMode = static_cast<u8>((style->WrapMode & ~0x60) | 0x20);
  else if (change->WrapMode & 0x40)
    style->WrapMode = static_cast<u8>((style->WrapMode & ~0x60) | 0x40);
  if (change->Typeface != 0) style->Typeface = change->Typeface;
}

u16 StoreStyle(const StyleRec* style, HtmlProc* proc) {
  const StyleRec s = *style;  // the caller's record may lie in the array, which may move
  bool indexed = SyncIndex(proc);
  u16 found = indexed ? FindIndexed(s, proc) : FindLinear(s, proc);
  if (found != STYLE_NONE) return found;

  u16 id = STYLE_NONE;
  void* item = VAAddItem(&id, &proc->stylesArray, proc);
  if (item == nullptr) return STYLE_NONE;
  std::memcpy(item, &s, sizeof s);
  if (id == STYLE_NONE) return STYLE_NONE;
  if (indexed && IndexedCount(proc) == id) {
    InsertSlot(id, s, Slots(proc), proc->styleHashCapacity);
    IndexedCount(proc) = u32{id} + 1;
  }
  return id;
}

void SelectStyle(TagStackEntry* entry, HtmlProc* proc) {
  u8 n = entry->StyleIndex;
  if (n == 0 || n >= STYLE_ROWS) {
    entry->StyleId = STYLE_NONE;
    return;
  }
  // A row that takes no colour and no attribute gives the same style whenever it is applied to
  // the same stored style: the result is remembered.
  const StyleRec& change = HtmlInit.styles[n];
  const u16 from = CurrentStyleId(proc);
  const bool same = change.Color == COLOR_NONE && (change.Align & ALIGN_FROM_ATTRIBUTE) == 0 &&
                    RetrieveStyle(from, proc) != nullptr;
  HtmlProc::DerivedStyle& known =
      proc->derivedStyles[(from * 7u + n) % std::size(proc->derivedStyles)];
  if (same && known.idPlus1 != 0 && known.from == from && known.row == n) {
    entry->StyleId = static_cast<u16>(known.idPlus1 - 1);
    return;
  }
  entry->StyleId = DeriveAndStore(&change, proc);
  if (same && entry->StyleId != STYLE_NONE) known = {from, n, 0, static_cast<u16>(entry->StyleId + 1)};
}

void SelectCustomStyle(TagStackEntry* entry, const StyleRec* change, HtmlProc* proc) {
  if (change == nullptr) return;
  entry->StyleId = DeriveAndStore(change, proc);
  entry->StyleIndex = 255;
}

u8 CheckJustify(HtmlProc* proc) {
  char value[16];
  if (!GetAttributeString(ATTR_ALIGN, value, sizeof value, proc)) return ALIGN_NONE;
  if (ncstrcmp(value, KeywordName(KW_RIGHT)) == 0 ||
      ncstrcmp(value, KeywordName(KW_BLEEDRIGHT)) == 0)
    return ALIGN_RIGHT;
  if (ncstrcmp(value, KeywordName(KW_CENTER)) == 0 || ncstrcmp(value, KeywordName(KW_MIDDLE)) == 0)
    return ALIGN_CENTER;
  if (ncstrcmp(value, KeywordName(KW_JUST)) == 0 || ncstrcmp(value, KeywordName(KW_INDENT)) == 0)
    return ALIGN_JUSTIFY;
  return ALIGN_LEFT;
}

void StyleStoreRelease(HtmlProc* proc) { DropIndex(proc); }
