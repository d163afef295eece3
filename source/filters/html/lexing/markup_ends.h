// SPDX-License-Identifier: MIT
// Where markup can still end in the rest of the document.
//
// Markup that runs into the end of data is given back as the character "<" and everything after
// it is read again as text; markup begun again in that text would run into the end once more,
// over the same bytes. The first such run therefore learns, in one pass over the bytes from its
// start to the end of data, where the last ">", the last quote of each kind and the
// last "-->" or "--!>" lie. A later piece of markup, quoted value or comment that begins
// after the last unit that could end it is known to run into the end of data without reading on.
//
// A unit that ends markup (">", a quote, "-") is always the byte or
// 16-bit unit it looks like, in every character set the decoder reads; the absence of such a byte
// thus means the absence of the character, whatever shift or escape bytes lie ahead. Markup is
// read on trial (a failed one gives back the decoder's sets and announces nothing), so not
// reading it changes nothing. The facts are about the document's bytes and stay true whenever
// they were learnt: they survive every checkpoint and resume.
#ifndef VS_MARKUP_ENDS_H
#define VS_MARKUP_ENDS_H

#include "html_proc.h"

// Learns the facts from pos (after a "<" whose markup ran into the end of data) to the end.
void LearnMarkupEnds(u32 pos, HtmlProc* proc);
// True when no markup begun at pos (just after its "<") can end before the end of data.
bool MarkupCannotEnd(u32 pos, HtmlProc* proc);
// True when a quoted string of quote whose content begins at pos cannot be closed.
bool QuoteCannotClose(i32 quote, u32 pos, HtmlProc* proc);
// True when a comment whose body begins at pos (after "<!--") cannot end.
bool CommentCannotEnd(u32 pos, HtmlProc* proc);

// Markup begun again inside the text of markup that ran into the end of data can take another
// course through the same bytes (a quote that closed a value for the first one opens one for
// the next), but from the start of an attribute the course depends on the position and the
// decoder's sets there alone. The first such positions of markup that ran into the end of data
// are kept with those sets; markup that comes to one of them in the same sets is known to run
// into the end as well. (A declaration ends at its first ">", whatever it holds: it needs none.)
// Positions are kept by kind, so that positions of another kind of course never mix with them.
inline constexpr u16 DOOM_ATTRIBUTES = 0;   // the start of an attribute in a tag
inline constexpr u16 DOOM_DECLARATION = 1;  // a position in a declaration (none at present)
// Begins the trail of the markup about to be read.
void BeginMarkupTrail(HtmlProc* proc);
// True when markup at pos, a position of this kind, is known to run into the end of data;
// otherwise pos joins the trail of the markup being read.
bool MarkupDoomedAt(u16 kind, u32 pos, HtmlProc* proc);
// The markup begun at pos ran into the end of data: learns where markup can still end
// (LearnMarkupEnds) and keeps its trail.
void MarkupRanOut(u32 pos, HtmlProc* proc);

#endif
