// SPDX-License-Identifier: MIT
// Growable arrays of fixed-size items and heap text buffers. Failures set bits of the read state.
#ifndef VS_CONTAINERS_H
#define VS_CONTAINERS_H

#include "html_proc.h"

void VACreate(u32 itemSize, u16 growBy, VArray* array);
// Appends one uninitialised item; null on failure (no memory, or the 16-bit count or capacity
// would wrap, or the item would get the index 0xFFFF, which callers read as "none").
void* VAAddItem(u16* indexOut, VArray* array, HtmlProc* proc);
// The item at index, locking the array first where it is not; null when there is none.
void* VAGetItemLocking(u16 index, VArray* array, HtmlProc* proc);
inline void* VAGetItem(u16 index, VArray* array, HtmlProc* proc) {
  if (index >= array->count) return nullptr;
  if (array->locked == nullptr) return VAGetItemLocking(index, array, proc);
  return array->locked + static_cast<std::size_t>(index) * array->itemSize;
}
void VALock(VArray* array, HtmlProc* proc);
void VAUnlock(VArray* array);
void VADestroy(VArray* array, HtmlProc* proc);
void HTMLUnlockAll(HtmlProc* proc);
// A zero-filled buffer of size bytes; its address is also stored at handleOut.
char* StringCreate(u32 size, char** handleOut, HtmlProc* proc);
void StringDestroy(char* handle, HtmlProc* proc);

#endif
