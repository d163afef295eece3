// SPDX-License-Identifier: MIT
// The implied-close rules: which open elements a tag token closes before it is handled.
#ifndef VS_IMPLIED_CLOSES_H
#define VS_IMPLIED_CLOSES_H

#include "html_proc.h"

// Applies the rules to a tag token. handled becomes 1 when the rules closed elements through
// end-tag processing and pops (an end tag whose element was among them is then done); a tag id
// outside the tag table becomes 0.
void TagStackCheck(Token* t, u16* handled, HtmlProc* proc);

#endif
