// SPDX-License-Identifier: MIT
// Typefaces: the names behind typeface ids (id = array index + 1) and their selection on the host.
#include "styles/typefaces.h"

#include <cstring>

#include "base/containers.h"
#include "base/so_calls.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 TYPEFACE_NAME_SIZE = 32;  // a name of at most 31 characters and its NUL
// An id is index + 1 in a u8, so 255 entries use up ids 1 to 255 and leave 0 free.
constexpr u16 MAX_TYPEFACES = 255;

bool FormatHasFontNumbers(const HtmlProc* proc) {
  return proc->formatId == 1101 || proc->formatId == 1182;
}

}  // namespace

// A name already in the array gives back its id (a match at index 4 returns 5); otherwise it is
// appended. A full array gives 0, which PutTypeface selects as font number 0.
u8 AddTypeface(const char* name, HtmlProc* proc) {
  for (u16 i = 0; i < MAX_TYPEFACES; ++i) {
    const auto* item = static_cast<const char*>(VAGetItem(i, &proc->typefacesArray, proc));
    if (item == nullptr) break;
    if (ncstrcmp(item, name) == 0) return static_cast<u8>(i + 1);
  }
  if (proc->typefacesArray.count >= MAX_TYPEFACES) return 0;
  u16 index = 0;
  auto* item = static_cast<char*>(VAAddItem(&index, &proc->typefacesArray, proc));
  if (item == nullptr) return 255;
  // The zeroed last byte ends a name of 31 or more characters, for which strncpy writes no NUL.
  std::memset(item, 0, TYPEFACE_NAME_SIZE);
  std::strncpy(item, name, TYPEFACE_NAME_SIZE - 1);
  return static_cast<u8>(index + 1);
}

void PutTypeface(u8 id, HtmlProc* proc) {
  if (id >= 4) {
    const auto* name = static_cast<const char*>(VAGetItem(id - 1, &proc->typefacesArray, proc));
    // An id without an entry leaves heldTypeface and the host's font unchanged.
    if (name == nullptr) return;
    proc->save.heldTypeface = id;
    SOSelectFontByName(1, name, proc);
    return;
  }
  // Ids below 4 are selected by number, not name. In other formats id 2 becomes 0, and
  // heldTypeface keeps that 0.
  const u8 number = FormatHasFontNumbers(proc) ? id : 0;
  proc->save.heldTypeface = number;
  SOSelectFontById(number, proc);
}
