// SPDX-License-Identifier: MIT
// Table captions, converted in place above, beside or below their table.
#ifndef VS_CAPTIONS_H
#define VS_CAPTIONS_H

#include "html_proc.h"

void SendCaption(u32 captionPos, u16 flags, HtmlProc* proc);

// At a caption begin tag met by the read loop inside a laid-out table: when this is the caption
// the table sends in place (the pre-scan recorded its content here), its content is passed over
// up to the markup that ends it, so that none of it reaches the host a second time.
void PassOverCaptionSentInPlace(HtmlProc* proc);

#endif
