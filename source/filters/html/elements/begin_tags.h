// What a begin tag means for the output.
#ifndef VS_BEGIN_TAGS_H
#define VS_BEGIN_TAGS_H

#include "html_proc.h"

i16 ProcessBeginTag(Token* token, HtmlProc* proc);

#endif
