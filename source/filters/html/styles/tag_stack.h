// SPDX-License-Identifier: MIT
// The stack of open elements: push, pop, peek, remove and search over the entries kept in the
// checkpoint area (HtmlSave::tagStack, tagStackTop).
#ifndef VS_TAG_STACK_H
#define VS_TAG_STACK_H

#include "data/html_tables.h"
#include "html_proc.h"

i16 TagStackPush(TagStackEntry* e, HtmlProc* proc);
i16 TagStackPop(TagStackEntry* e, HtmlProc* proc);
i16 TagStackPeek(u8* tagId, u8* kind, u16* styleId, u8* styleIndex, HtmlProc* proc);
void TagStackRemoveElement(i16 index, HtmlProc* proc);

// The index of the top entry for a search: tagStackTop, kept inside the array (a damaged
// checkpoint may hold any value).
inline i16 TagStackSearchTop(const HtmlProc* proc) {
  const i16 top = proc->save.tagStackTop;
  return top < TAG_STACK_SIZE ? top : static_cast<i16>(TAG_STACK_SIZE - 1);
}

// The index of the nearest entry, from the top down to the base entry, that match accepts, or -1.
// The search ends without a result at the first entry that stop accepts (tested first).
template <typename Match, typename Stop>
i16 TagStackSearch(const HtmlProc* proc, Match match, Stop stop) {
  for (i16 i = TagStackSearchTop(proc); i >= 0; --i) {
    const TagStackEntry& e = proc->save.tagStack[i];
    if (stop(e)) return -1;
    if (match(e)) return i;
  }
  return -1;
}

// The nearest entry whose tag is in match, stopping at a tag in stop; -1 when there is none.
inline i16 TagStackFind(const HtmlProc* proc, TagSet match, TagSet stop = {}) {
  auto matches = [match](const TagStackEntry& e) { return match.Has(e.TagId); };
  if (stop.Empty()) return TagStackSearch(proc, matches, [](const TagStackEntry&) { return false; });
  return TagStackSearch(proc, matches, [stop](const TagStackEntry& e) { return stop.Has(e.TagId); });
}

// The nearest entry with this tag, or -1.
inline i16 TagStackFind(const HtmlProc* proc, u8 tag) { return TagStackFind(proc, TagSet{tag}); }

#endif
