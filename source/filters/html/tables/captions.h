// Table captions, converted in place above, beside or below their table.
#ifndef VS_CAPTIONS_H
#define VS_CAPTIONS_H

#include "html_proc.h"

void SendCaption(u32 captionPos, u16 flags, HtmlProc* proc);

#endif
