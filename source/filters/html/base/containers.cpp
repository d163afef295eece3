// SPDX-License-Identifier: MIT
// Growable arrays of fixed-size items and heap text buffers.
//
// An array owns one heap block and a cached "locked" pointer to it through which items are
// addressed; HTMLUnlockAll drops the cached pointers. Items are referred to by a 16-bit index,
// and 0xFFFF means "none" to every caller, so an array never holds more than 0xFFFF items
// (indexes 0 to 0xFFFE).
#include "base/containers.h"

#include <cstdlib>
#include <cstring>

#include "base/allocation.h"

namespace {

constexpr u32 kMaxItems = 0xFFFF;   // the index 0xFFFF is never handed out
constexpr u32 kGeometricFrom = 64;  // capacity from which growth is geometric

// Locks an array that has memory; false (and the lock-failure bit) when that yields nothing.
bool LockIfNeeded(VArray* array, HtmlProc* proc) {
  if (array->memory != nullptr && array->locked == nullptr) {
    array->locked = array->memory;
    if (array->locked == nullptr) {
      proc->readState |= RS_LOCK_FAILED;
      return false;
    }
  }
  return true;
}

}  // namespace

void VACreate(u32 itemSize, u16 growBy, VArray* array) {
  array->itemSize = itemSize;
  array->growBy = growBy;
  array->capacity = 0;
  array->count = 0;
  array->spare = 0;
  array->memory = nullptr;
  array->locked = nullptr;
}

void* VAAddItem(u16* indexOut, VArray* array, HtmlProc* proc) {
  if (!LockIfNeeded(array, proc)) return nullptr;
  u32 index = array->count;
  // An item with the index 0xFFFF would read as "none", and a larger count would wrap: the
  // append is refused without a failure bit, so the caller's fall-back applies and the
  // document goes on.
  if (index >= kMaxItems) return nullptr;
  if (index >= array->capacity) {
    // Small arrays grow by their step; a large one grows by half its size at least, so that
    // tens of thousands of appends cost linear time even where realloc has to copy.
    u32 step = array->growBy;
    if (array->capacity >= kGeometricFrom && step != 0 && step < array->capacity / 2u)
      step = array->capacity / 2u;
    u32 capacity = static_cast<u32>(array->capacity) + step;
    if (capacity > kMaxItems) capacity = kMaxItems;
    if (capacity <= index) return nullptr;  // an array that cannot grow (growBy 0)
    std::size_t bytes = static_cast<std::size_t>(capacity) * array->itemSize;
    if (array->itemSize != 0 && bytes / array->itemSize != capacity) {
      proc->readState |= RS_NO_MEMORY;  // the size itself is beyond the address space
      return nullptr;
    }
    void* grown = HtmlReallocate(array->memory, bytes, proc);
    if (grown == nullptr) {
      // The count is left as it was, so no index ever names an item without memory behind it.
      proc->readState |= RS_NO_MEMORY;
      return nullptr;
    }
    array->memory = static_cast<u8*>(grown);
    array->capacity = static_cast<u16>(capacity);
    array->locked = array->memory;
  }
  array->count = static_cast<u16>(index + 1);
  if (indexOut != nullptr) *indexOut = static_cast<u16>(index);
  return array->locked + static_cast<std::size_t>(index) * array->itemSize;
}

void* VAGetItemLocking(u16 index, VArray* array, HtmlProc* proc) {
  if (index >= array->count) return nullptr;
  if (!LockIfNeeded(array, proc) || array->locked == nullptr) return nullptr;
  return array->locked + static_cast<std::size_t>(index) * array->itemSize;
}

void VALock(VArray* array, HtmlProc* proc) { LockIfNeeded(array, proc); }

void VAUnlock(VArray* array) {
  if (array->memory != nullptr && array->locked != nullptr) array->locked = nullptr;
}

void VADestroy(VArray* array, HtmlProc* /*proc*/) {
  HtmlRelease(array->memory);
  array->capacity = 0;
  array->count = 0;
  array->memory = nullptr;
  array->locked = nullptr;
}

void HTMLUnlockAll(HtmlProc* proc) {
  VAUnlock(&proc->TableArray);
  VAUnlock(&proc->stylesArray);
  VAUnlock(&proc->typefacesArray);
  VAUnlock(&proc->spanLog);
}

char* StringCreate(u32 size, char** handleOut, HtmlProc* proc) {
  auto* buffer = static_cast<char*>(HtmlAllocate(size, proc));
  if (handleOut != nullptr) *handleOut = buffer;
  if (buffer == nullptr) {
    proc->readState |= RS_NO_MEMORY;
    return nullptr;
  }
  std::memset(buffer, 0, size == 0 ? 1 : size);
  return buffer;
}

void StringDestroy(char* handle, HtmlProc* /*proc*/) { HtmlRelease(handle); }
