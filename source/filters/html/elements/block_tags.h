// SPDX-License-Identifier: MIT
// The begin tags that shape running text: paragraphs, divisions, line breaks, centred and quoted
// blocks, headings, quotation marks, notes, footnotes, the base font size, images and definition
// lists.
#ifndef VS_BLOCK_TAGS_H
#define VS_BLOCK_TAGS_H

#include "html_proc.h"
#include "data/html_tables.h"

// The headings, h1 to h6.
inline constexpr TagSet kHeadingTags =
    TagsWhere([](const ElementRow& e) { return e.begin == BeginCase::Heading; });

// True for the tags handled here.
bool IsTextBlockTag(u8 tagId);

// The case of one of those tags. Returns 1 when the element takes its table style.
i16 ProcessTextBlockTag(Token* token, HtmlProc* proc);

// Two paragraph breaks after a paragraph with text, one after a pending line break, else none.
void BlockStartRule(HtmlProc* proc);

#endif
