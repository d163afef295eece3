// The stack of open elements and its implied-close rules.
#ifndef VS_TAG_STACK_H
#define VS_TAG_STACK_H

#include "html_proc.h"

i16 TagStackPush(TagStackEntry* e, HtmlProc* proc);
i16 TagStackPop(TagStackEntry* e, HtmlProc* proc);
i16 TagStackPeek(u8* tagId, u8* kind, u16* styleId, u8* styleIndex, HtmlProc* proc);
void TagStackRemoveElement(i16 index, HtmlProc* proc);
void TagStackCheck(Token* t, u16* handled, HtmlProc* proc);

#endif
