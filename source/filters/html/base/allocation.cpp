// SPDX-License-Identifier: MIT
// The one place where the filter takes memory from the heap and gives it back.
#include "base/allocation.h"

#include <cstdlib>

namespace {

// Counts the allocation; false when it is to fail (memory ran out, or a test said so).
bool Granted(HtmlProc* proc) {
  if (proc == nullptr) return true;
  proc->allocationCount += 1;
  const bool injected =
      proc->failAllocationFrom != 0 && proc->allocationCount >= proc->failAllocationFrom;
  if (injected) proc->readState |= RS_NO_MEMORY;
  return !injected;
}

void* Checked(void* block, HtmlProc* proc) {
  if (block == nullptr && proc != nullptr) proc->readState |= RS_NO_MEMORY;
  return block;
}

}  // namespace

void* HtmlAllocate(std::size_t bytes, HtmlProc* proc) {
  if (!Granted(proc)) return nullptr;
  return Checked(std::malloc(bytes == 0 ? 1 : bytes), proc);
}

void* HtmlAllocateZeroed(std::size_t bytes, HtmlProc* proc) {
  if (!Granted(proc)) return nullptr;
  return Checked(std::calloc(1, bytes == 0 ? 1 : bytes), proc);
}

void* HtmlReallocate(void* block, std::size_t bytes, HtmlProc* proc) {
  if (!Granted(proc)) return nullptr;
  return Checked(std::realloc(block, bytes == 0 ? 1 : bytes), proc);
}

void HtmlRelease(void* block) { std::free(block); }
