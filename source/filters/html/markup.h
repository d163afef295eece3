// SPDX-License-Identifier: MIT
// The markup dispatcher: the one place where a tag token runs through the implied-close rules,
// its begin- or end-tag handling and the push or pop of its element. The read loop calls it for
// the document's markup; the caption sender calls it for the markup of a caption converted in
// place, while its table's begin or end tag is being handled (the one re-entry of the filter).
#ifndef VS_MARKUP_H
#define VS_MARKUP_H

#include "html_proc.h"

enum class MarkupContext : u8 {
  // The document: in a literal mode a tag may be shown as text, an element id becomes a
  // bookmark, and after the tag the indents, the definition-term state and the paragraph
  // alignment are brought up to date; a caption that its table sent in place is passed over.
  Document,
  // A caption's content: the tag alone.
  Caption,
};

// Runs one markup token (text: its source text) in the given context.
void DispatchMarkup(Token* t, const char* text, MarkupContext where, HtmlProc* proc);

// The order in which an element is closed when its end is not in the document.
enum class CloseOrder : u8 {
  PopFirst,  // the pop (its style change), then end-tag processing: the document's end
  EndFirst,  // end-tag processing, then the pop: a caption's open elements
};

// Closes the open elements above the entry at index, from the top down; index -1 closes the base
// entry too (its end-tag processing does nothing; the base entry stays in place).
void CloseElementsAbove(i16 index, CloseOrder order, HtmlProc* proc);

#endif
