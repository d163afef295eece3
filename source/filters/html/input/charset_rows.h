// SPDX-License-Identifier: MIT
// The rows of the character-set registry (charset_registry.h) as constexpr data, and the row of
// a filter code. Everything the filter knows of a set it reads from here: its host code, which
// bytes pass as themselves, its decoder, its names and labels.
#ifndef VS_CHARSET_ROWS_H
#define VS_CHARSET_ROWS_H

#include <array>

#include "base/name_lookup.h"
#include "charset_registry.h"
#include "data/html_tables.h"
#include "html_proc.h"
#include "input/byte_classes.h"

// How the decoder reads a set (the registry's decoder column).
enum DecodeKind : u8 {
  DEC_BYTES,      // each byte as itself
  DEC_CP1252,     // code page 1252's table for 0x80 to 0x9F
  DEC_UTF8,       // UTF-8 to code points
  DEC_DOUBLE,     // lead x 256 + trail
  DEC_EUC_JP,     // to Shift-JIS codes
  DEC_JIS_X0208,  // to Shift-JIS codes
  DEC_BIG5,       // lead x 256 + trail; what the host's Big5 lacks as Unicode
  DEC_GB18030,    // lead x 256 + trail; four-byte sequences as Unicode
  DEC_FIRST_TABLE  // the generated tables of single-byte sets (data/charset_tables.h)
};
#include "data/charset_tables.h"

// The set's bytes 0x80 to 0xFF are decoded to Unicode by a table of its own.
constexpr bool DecodedByTable(DecodeKind kind) { return kind >= DEC_FIRST_TABLE; }

struct CharsetRow {
  u16 code;
  u32 host;
  u16 format;
  PassKind bytes;
  DecodeKind decoder;
  const char* const* names;  // the first entry is an empty string, not a name
  u16 nameCount;
  const char* const* labels;  // the same
  u16 labelCount;
};

namespace charset_rows {

#define VS_ROW_LISTS(code, host, format, bytes, decoder, names, labels)   \
  inline constexpr const char* kNames_##code[] = {"", VS_CHARSET_LIST names}; \
  inline constexpr const char* kLabels_##code[] = {"", VS_CHARSET_LIST labels};
VS_CHARSET_REGISTRY(VS_ROW_LISTS)
#undef VS_ROW_LISTS

#define VS_ROW(code, host, format, bytes, decoder, names, labels)                            \
  CharsetRow{code,                                                                         \
             host,                                                                         \
             format,                                                                       \
             PASS_##bytes,                                                                 \
             DEC_##decoder,                                                                \
             kNames_##code,                                                                \
             static_cast<u16>(sizeof kNames_##code / sizeof kNames_##code[0] - 1),         \
             kLabels_##code,                                                               \
             static_cast<u16>(sizeof kLabels_##code / sizeof kLabels_##code[0] - 1)},
inline constexpr CharsetRow kRows[] = {VS_CHARSET_REGISTRY(VS_ROW)};
#undef VS_ROW

}  // namespace charset_rows

inline constexpr int CHARSET_ROWS = sizeof charset_rows::kRows / sizeof charset_rows::kRows[0];

// The slot of a code in the index below: the codes of the registry fall in slots of their own.
constexpr u8 CharsetSlot(u16 code) { return static_cast<u8>((code & 0xFF) + (code >> 12) * 7); }

// The row of each slot plus one; 0 for a slot of no row.
inline constexpr std::array<u8, 256> kCharsetIndex = [] {
  std::array<u8, 256> index{};
  for (int i = 0; i < CHARSET_ROWS; ++i) {
    u8& slot = index[CharsetSlot(charset_rows::kRows[i].code)];
    if (slot == 0) slot = static_cast<u8>(i + 1);
  }
  return index;
}();
constexpr bool EveryCodeHasItsSlot() {
  for (int i = 0; i < CHARSET_ROWS; ++i)
    if (kCharsetIndex[CharsetSlot(charset_rows::kRows[i].code)] != i + 1) return false;
  return true;
}
static_assert(EveryCodeHasItsSlot(), "two codes of the registry share a slot: choose another");

// The row of a filter code; null for a code of no set (0, for one).
constexpr const CharsetRow* CharsetRowOf(u16 code) {
  const u8 slot = kCharsetIndex[CharsetSlot(code)];
  if (slot == 0) return nullptr;
  const CharsetRow* row = &charset_rows::kRows[slot - 1];
  return row->code == code ? row : nullptr;
}

// The set decodes its bytes 0x80 to 0xFF to Unicode by a generated table (it is announced as
// Unicode, and its stored strings are UTF-8).
constexpr bool DecodesByTable(u16 set) {
  const CharsetRow* row = CharsetRowOf(set);
  return row != nullptr && DecodedByTable(row->decoder);
}

// The kind of a filter character-set code; shiftedOut: a shift-out made this set current (the
// 7-bit form of GB 2312 and KS C 5601). A code of no set passes every byte.
constexpr PassKind PassKindOf(u16 set, bool shiftedOut) {
  const CharsetRow* row = CharsetRowOf(set);
  if (row == nullptr) return PASS_SINGLE;
  if (shiftedOut && row->bytes == PASS_GB2312) return PASS_GB2312_SO;
  if (shiftedOut && row->bytes == PASS_KSC5601) return PASS_KSC5601_SO;
  return row->bytes;
}

// The names (labels: false) or the labels (true) of every row with the code of their row,
// sorted for FindSortedName under CompareFolded. A name that two rows give stops the build.
template <int N>
constexpr std::array<CharsetRec, N> SortedCharsetNames(bool labels) {
  std::array<CharsetRec, N> out{};
  int n = 0;
  for (const CharsetRow& row : charset_rows::kRows) {
    const char* const* list = labels ? row.labels : row.names;
    const int count = labels ? row.labelCount : row.nameCount;
    for (int i = 1; i <= count; ++i) {
      CharsetRec rec{list[i], row.code, 0};
      int at = n++;
      while (at > 0 && CompareFolded(out[at - 1].name, rec.name) > 0) {
        out[at] = out[at - 1];
        --at;
      }
      out[at] = rec;
    }
  }
  return out;
}

// No name is given twice (in any letter case).
template <std::size_t N>
constexpr bool NamesUnique(const std::array<CharsetRec, N>& names) {
  for (std::size_t i = 1; i < N; ++i)
    if (CompareFolded(names[i - 1].name, names[i].name) == 0) return false;
  return true;
}

constexpr int CountCharsetNames(bool labels) {
  int n = 0;
  for (const CharsetRow& row : charset_rows::kRows) n += labels ? row.labelCount : row.nameCount;
  return n;
}

inline constexpr int CHARSET_LABELS = CountCharsetNames(true);
static_assert(CountCharsetNames(false) == CHARSET_COUNT,
              "the exported name table holds every name of the registry");
static_assert(NamesUnique(SortedCharsetNames<CHARSET_COUNT>(false)), "a name given twice");
static_assert(NamesUnique(SortedCharsetNames<CHARSET_LABELS>(true)), "a label given twice");

#endif
