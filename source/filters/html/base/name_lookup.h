// SPDX-License-Identifier: MIT
// Comparisons and the binary search shared by every lookup over a sorted table of names (tags,
// attributes, entities, units, colours, character sets), and the small string helpers of the
// filter. Usable at compile time, so that the order a search relies on is checked when the filter
// is built.
#ifndef VS_NAME_LOOKUP_H
#define VS_NAME_LOOKUP_H

#include "html_proc.h"

constexpr u8 FoldAscii(u8 c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<u8>(c + ('a' - 'A')) : c;
}

// At most n bytes compared by value; the difference at the first byte that differs or ends a
// string, 0 when equal.
constexpr int CompareExact(const char* a, const char* b, int n = 1 << 30) {
  for (int i = 0; i < n; ++i, ++a, ++b) {
    u8 x = static_cast<u8>(*a);
    u8 y = static_cast<u8>(*b);
    if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
  }
  return 0;
}

// The same with 'A' to 'Z' folded onto 'a' to 'z' on both sides.
constexpr int CompareFolded(const char* a, const char* b) {
  for (;; ++a, ++b) {
    u8 x = FoldAscii(static_cast<u8>(*a));
    u8 y = FoldAscii(static_cast<u8>(*b));
    if (x != y || x == 0) return static_cast<int>(x) - static_cast<int>(y);
  }
}

// Binary search over count rows whose names nameOf(i) are in the order of compare: the index of
// the row whose name equals name, or -1.
template <typename NameOf, typename Compare>
constexpr int FindSortedName(const char* name, int count, NameOf nameOf, Compare compare) {
  int lo = 0;
  int hi = count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = compare(name, nameOf(mid));
    if (c == 0) return mid;
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

// Whether the rows are strictly in the order of compare (for static_assert).
template <typename NameOf, typename Compare>
constexpr bool NamesSorted(int count, NameOf nameOf, Compare compare) {
  for (int i = 1; i < count; ++i)
    if (compare(nameOf(i - 1), nameOf(i)) >= 0) return false;
  return true;
}

constexpr bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// An ASCII letter or digit (any other value, also a negative one, is none).
constexpr bool IsAsciiAlphanumeric(i32 c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The string helpers under the names the handlers use: ncstrcmp compares with ASCII case folded,
// hstrcmp and hstrcmpn by value (hstrcmpn at most n bytes; 0 for n <= 0).
constexpr int ncstrcmp(const char* a, const char* b) { return CompareFolded(a, b); }
constexpr int hstrcmp(const char* a, const char* b) { return CompareExact(a, b); }
constexpr int hstrcmpn(const char* a, const char* b, int n) {
  return n <= 0 ? 0 : CompareExact(a, b, n);
}

constexpr u32 hstrlen(const char* s) {
  u32 n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// Folds 'A' to 'Z' in place.
inline void strToLwr(char* s) {
  for (; *s != 0; ++s) *s = static_cast<char>(FoldAscii(static_cast<u8>(*s)));
}

// Copies a byte string into 16-bit units, one unit per byte, with its terminator; returns dest.
inline u16* wsstrcpy(u16* dest, const char* src) {
  u16* d = dest;
  while ((*d++ = static_cast<unsigned char>(*src++)) != 0) {
  }
  return dest;
}

#endif
