// SPDX-License-Identifier: MIT
// A perfect hash over a fixed table of names, built at compile time: each name is hashed once
// (from its first and last eight bytes and its length, letters folded when the table is
// case-blind), and a lookup probes exactly one slot. Two levels: the hash picks a bucket, the
// bucket's displacement picks the slot; the builder tries displacements, largest bucket first,
// until every name has a slot of its own, and the build fails to compile if it cannot.
#ifndef VS_NAME_HASH_H
#define VS_NAME_HASH_H

#include <array>
#include <cstdint>
#include <cstring>

#include "html_proc.h"

namespace name_hash {

using u64 = std::uint64_t;

// Longer than any name of the tables: a longer name is never found.
inline constexpr u32 kMaxName = 31;

constexpr u8 Fold(u8 c, bool folded) {
  return (folded && c >= 'A' && c <= 'Z') ? static_cast<u8>(c + ('a' - 'A')) : c;
}

// Up to eight bytes from s as one word (the first byte lowest), letters folded when the table
// is case-blind.
constexpr u64 Word(const char* s, u32 n, bool folded) {
  u64 w = 0;
  for (u32 i = 0; i < n && i < 8; ++i)
    w |= static_cast<u64>(Fold(static_cast<u8>(s[i]), folded)) << (8 * i);
  return w;
}

// A name as the lookup compares it: its first and last eight bytes (folded) and its length. Two
// names of at most 16 bytes are equal when their keys are.
struct Key {
  u64 head;
  u64 tail;
  u32 length;
};

constexpr Key KeyOf(const char* s, u32 n, bool folded) {
  return {Word(s, n, folded), n > 8 ? Word(s + n - 8, 8, folded) : 0, n};
}

constexpr u64 Hash(const Key& k) {
  u64 h = k.head * 0x9E3779B97F4A7C15ull ^ (k.tail + k.length) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 32);
}

constexpr u64 Hash(const char* s, u32 n, bool folded) { return Hash(KeyOf(s, n, folded)); }

constexpr u32 Slot(u64 h, u32 displacement, u32 mask) {
  u64 x = (h ^ (static_cast<u64>(displacement) * 0x9E3779B97F4A7C15ull)) * 0x94D049BB133111EBull;
  return static_cast<u32>(x >> 40) & mask;
}

constexpr u32 Length(const char* s) {
  u32 n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// N names; SLOTS a power of two of at least 2 N; BUCKETS about N / 2.
template <int N, u32 SLOTS, u32 BUCKETS>
struct Table {
  std::array<u16, BUCKETS> displacement{};
  std::array<i16, SLOTS> row{};  // row index of the name in the slot, -1 for none
  std::array<Key, N> key{};      // each row's key
  bool ok = false;
};

template <int N, u32 SLOTS, u32 BUCKETS, typename NameOf>
constexpr Table<N, SLOTS, BUCKETS> Build(NameOf nameOf, bool folded) {
  Table<N, SLOTS, BUCKETS> t{};
  for (auto& r : t.row) r = -1;
  std::array<u64, N> hash{};
  std::array<u32, BUCKETS> size{};
  for (int i = 0; i < N; ++i) {
    const char* s = nameOf(i);
    t.key[i] = KeyOf(s, Length(s), folded);
    hash[i] = Hash(t.key[i]);
    ++size[hash[i] % BUCKETS];
  }
  // The rows of each bucket, listed bucket by bucket in row order (first[b] to first[b + 1]).
  std::array<u32, BUCKETS + 1> first{};
  for (u32 b = 0; b < BUCKETS; ++b) first[b + 1] = first[b] + size[b];
  std::array<u32, N> members{};
  std::array<u32, BUCKETS> filled{};
  for (int i = 0; i < N; ++i) {
    const u32 b = static_cast<u32>(hash[i] % BUCKETS);
    members[first[b] + filled[b]++] = static_cast<u32>(i);
  }
  // Buckets from the largest down, those of one size in bucket order (a counting sort).
  constexpr u32 kLargest = 16;  // a bucket holds at most this many names
  std::array<u32, BUCKETS> order{};
  u32 placedBuckets = 0;
  for (u32 n = kLargest + 1; n-- > 1;)
    for (u32 b = 0; b < BUCKETS; ++b)
      if (size[b] == n) order[placedBuckets++] = b;
  for (u32 b = 0; b < BUCKETS; ++b)
    if (size[b] > kLargest) return t;
  for (u32 k = 0; k < placedBuckets; ++k) {
    const u32 b = order[k];
    bool placed = false;
    for (u32 d = 0; d < 65535 && !placed; ++d) {
      std::array<u32, kLargest> slots{};
      u32 m = 0;
      bool fits = true;
      for (u32 at = first[b]; at < first[b + 1] && fits; ++at) {
        const u32 s = Slot(hash[members[at]], d, SLOTS - 1);
        if (t.row[s] != -1) fits = false;
        for (u32 j = 0; j < m && fits; ++j)
          if (slots[j] == s) fits = false;
        if (fits) slots[m++] = s;
      }
      if (!fits) continue;
      m = 0;
      for (u32 at = first[b]; at < first[b + 1]; ++at)
        t.row[slots[m++]] = static_cast<i16>(members[at]);
      t.displacement[b] = static_cast<u16>(d);
      placed = true;
    }
    if (!placed) return t;
  }
  t.ok = true;
  return t;
}

// The names of at most eight bytes of a table again, each found by one probe: its key's head (the
// whole name as one word) times a multiplier, which the builder tries until no two of the names
// share a slot, picks a slot of 2^BITS; the slot holds the index of the name's entry, 0 for none
// (an entry that no name matches). A name of at most eight bytes that is not in its slot is in no
// row. Each entry holds the row's value, so that a lookup reads one slot and one entry.
inline constexpr u32 kShortName = 8;

template <int N, u32 BITS>
struct ShortTable {
  struct Entry {
    u64 head;     // the name as one word
    u16 value;    // what the lookup gives for it
    u8 length;    // 0xFF: no name
  };
  u64 multiplier = 0;
  std::array<u8, (1u << BITS)> slot{};
  std::array<Entry, N + 1> entry{};  // entry 0 matches nothing
  bool ok = false;

  constexpr u32 SlotOf(u64 h) const { return static_cast<u32>((h * multiplier) >> (64 - BITS)); }
  // The value of the name whose key is k (k.length at most eight), or none.
  u16 Find(const Key& k, u16 none) const {
    const Entry& e = entry[slot[SlotOf(k.head)]];
    return e.head == k.head && e.length == k.length ? e.value : none;
  }
};

// N rows with a name and a value each (nameOf, valueOf).
template <int N, u32 BITS, typename NameOf, typename ValueOf>
constexpr ShortTable<N, BITS> BuildShort(NameOf nameOf, ValueOf valueOf, bool folded) {
  static_assert(N < 255, "a slot holds an entry's index in a byte");
  ShortTable<N, BITS> t{};
  std::array<u64, N> head{};
  std::array<bool, N> isShort{};
  for (int i = 0; i < N; ++i) {
    const char* s = nameOf(i);
    const u32 n = Length(s);
    isShort[i] = n <= kShortName;
    head[i] = isShort[i] ? Word(s, n, folded) : 0;
    t.entry[i + 1] = {head[i], static_cast<u16>(valueOf(i)),
                      static_cast<u8>(isShort[i] ? n : 0xFF)};
  }
  t.entry[0] = {0, 0, 0xFF};
  std::array<u32, (1u << BITS)> taken{};  // the trial that took each slot last
  u64 state = 0x243F6A8885A308D3ull;
  for (u32 trial = 1; trial < 100000; ++trial) {
    state += 0x9E3779B97F4A7C15ull;  // splitmix64
    u64 m = state;
    m = (m ^ (m >> 30)) * 0xBF58476D1CE4E5B9ull;
    m = (m ^ (m >> 27)) * 0x94D049BB133111EBull;
    t.multiplier = (m ^ (m >> 31)) | 1;
    bool fits = true;
    for (int i = 0; i < N && fits; ++i) {
      if (!isShort[i]) continue;
      const u32 at = t.SlotOf(head[i]);
      if (taken[at] == trial) fits = false;
      taken[at] = trial;
    }
    if (!fits) continue;
    for (int i = 0; i < N; ++i)
      if (isShort[i]) t.slot[t.SlotOf(head[i])] = static_cast<u8>(i + 1);
    t.ok = true;
    return t;
  }
  return t;
}

// Eight bytes with the letters A to Z folded to lower case, all at once.
inline u64 FoldWord(u64 x) {
  constexpr u64 kOnes = 0x0101010101010101ull;
  const u64 low7 = x & (0x7F * kOnes);
  const u64 atLeastA = low7 + (0x80 - 'A') * kOnes;     // bit 7: the byte is at least 'A'
  const u64 aboveZ = low7 + (0x80 - 'Z' - 1) * kOnes;   // bit 7: the byte is above 'Z'
  const u64 upper = atLeastA & ~aboveZ & ~x & (0x80 * kOnes);
  return x | (upper >> 2);
}

// The key of the name name[0 .. n), when eight bytes can be read from name and from
// name + n - 8 (they lie inside one buffer; bytes past the name are masked off).
[[gnu::always_inline]] inline Key FoldedKey(const u8* name, u32 n) {
  u64 head;
  std::memcpy(&head, name, 8);
  head = FoldWord(head);
  if (n < 8) head &= (1ull << (8 * n)) - 1;
  u64 tail = 0;
  if (n > 8) {
    std::memcpy(&tail, name + n - 8, 8);
    tail = FoldWord(tail);
  }
  return {head, tail, n};
}

// Builds the key of a name byte by byte, as a reader meets its bytes.
struct KeyBuilder {
  u64 head = 0;
  u64 tail = 0;
  u32 length = 0;
  void Add(u8 folded) {
    if (length < 8) head |= static_cast<u64>(folded) << (8 * length);
    tail = (tail >> 8) | (static_cast<u64>(folded) << 56);
    ++length;
  }
  Key Done() const { return {head, length > 8 ? tail : 0, length}; }
};

// The row whose key is k (of the name `name`, folded when the table is case-blind), or -1.
template <int N, u32 SLOTS, u32 BUCKETS, typename NameOf>
inline int FindKey(const Table<N, SLOTS, BUCKETS>& t, const Key& k, const char* name, NameOf nameOf,
                   bool folded) {
  const u32 n = k.length;
  if (n == 0 || n > kMaxName) return -1;
  const u64 h = Hash(k);
  const int row = t.row[Slot(h, t.displacement[h % BUCKETS], SLOTS - 1)];
  if (row < 0) return -1;
  const Key& r = t.key[row];
  if (r.length != n || r.head != k.head || r.tail != k.tail) return -1;
  if (n > 16) {
    const char* s = nameOf(row);
    for (u32 i = 8; i < n - 8; ++i)
      if (Fold(static_cast<u8>(s[i]), folded) != Fold(static_cast<u8>(name[i]), folded)) return -1;
  }
  return row;
}

// The row whose name equals name[0 .. n) (folded when the table is case-blind), or -1.
template <int N, u32 SLOTS, u32 BUCKETS, typename NameOf>
inline int Find(const Table<N, SLOTS, BUCKETS>& t, const char* name, u32 n, NameOf nameOf,
                bool folded) {
  if (n == 0 || n > kMaxName) return -1;
  return FindKey(t, KeyOf(name, n, folded), name, nameOf, folded);
}

}  // namespace name_hash

#endif
