// SPDX-License-Identifier: MIT
// The one place where the filter takes memory from the heap and gives it back.
//
// Every allocation of an instance is counted in the instance (allocationCount); when
// failAllocationFrom is not 0, the allocation with that number and every later one fail as if
// memory had run out, so that tests and fuzz targets can make any allocation fail. A failed
// allocation of an instance sets RS_NO_MEMORY in its readState: the read loop then ends the
// document (SOEndOfStream(0), every open element closed, SOPutBreak(2, 0)), whichever caller
// asked. Allocations before an instance exists (the instance block itself, a reader opened
// without one) pass a null instance and are not counted.
#ifndef VS_ALLOCATION_H
#define VS_ALLOCATION_H

#include <cstddef>

#include "html_proc.h"

void* HtmlAllocate(std::size_t bytes, HtmlProc* proc);
// Zero-filled.
void* HtmlAllocateZeroed(std::size_t bytes, HtmlProc* proc);
// Like realloc: on failure the old block stays as it was.
void* HtmlReallocate(void* block, std::size_t bytes, HtmlProc* proc);
void HtmlRelease(void* block);

#endif
