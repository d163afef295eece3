// SPDX-License-Identifier: MIT
// The lookup index kept beside a growable array (the style store, the table records): open
// addressing with linear probing over a power-of-two number of u32 slots, each 0 (empty) or an
// array index + 1. The index is kept at most half full, so that every probe sequence ends at an
// empty slot and a lookup costs the same however many items are stored.
#ifndef VS_HASH_INDEX_H
#define VS_HASH_INDEX_H

#include "html_proc.h"

inline constexpr u32 HASH_NOT_FOUND = 0xFFFFFFFFu;

// The index of the first item in the probe sequence of hash that match accepts, or HASH_NOT_FOUND.
template <typename Match>
u32 HashIndexFind(const u32* slots, u32 capacity, u32 hash, Match match) {
  const u32 mask = capacity - 1;
  for (u32 i = hash & mask; slots[i] != 0; i = (i + 1) & mask)
    if (match(slots[i] - 1)) return slots[i] - 1;
  return HASH_NOT_FOUND;
}

// Enters an item's index under its hash (the index has room: see HashIndexCapacity).
inline void HashIndexInsert(u32* slots, u32 capacity, u32 hash, u32 index) {
  const u32 mask = capacity - 1;
  u32 i = hash & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  slots[i] = index + 1;
}

// True when an index of capacity slots (0: none yet) holds items items at most half full.
constexpr bool HashIndexHasRoom(u32 items, u32 capacity) { return items * 2 <= capacity; }

// The capacity for items items: the current one doubled (first when there is none), doubled
// again until the index is at most half full.
constexpr u32 HashIndexCapacity(u32 items, u32 capacity, u32 first) {
  u32 cap = capacity != 0 ? capacity * 2 : first;
  while (!HashIndexHasRoom(items, cap)) cap *= 2;
  return cap;
}

#endif
