// SPDX-License-Identifier: MIT
// Where markup can still end: one pass over the bytes, merged with what an earlier pass learnt.
#include "lexing/markup_ends.h"

#include "input/char_stream.h"
#include "input/decoder.h"

namespace {

struct Region {
  u32 lastGreater = NO_REF;
  u32 lastDoubleQuote = NO_REF;
  u32 lastSingleQuote = NO_REF;
  u32 lastClose = NO_REF;  // start of the last "-->" or "--!>"
};

// The facts of the units from `from` up to `to` (NO_REF: the end of data). A "-->" or "--!>" that
// begins before `to` counts as lying in the region, wherever it ends.
Region ScanRegion(u32 from, u32 to, HtmlProc* proc) {
  Region r;
  CharStream* cs = proc->charStream;
  const u32 saved = VwCharTell(cs);
  const bool wide = proc->utf16ByteOrder != 0;
  const u32 unit = wide ? 2 : 1;
  VwCharSeek(cs, static_cast<i32>(from), 0);
  u32 pos = from;
  i32 back[3] = {-1, -1, -1};  // the units before this one, the nearest first
  for (;;) {
    i32 c = CharStreamGetByte(cs);
    if (c < 0) break;
    if (wide) {
      i32 c2 = CharStreamGetByte(cs);
      if (c2 < 0) break;
      c = proc->utf16ByteOrder == 0xFE ? ((c2 << 8) | c) : ((c << 8) | c2);
    }
    const bool past = to != NO_REF && pos >= to;
    if (past && pos >= to + 3 * unit) break;
    if (c == '>') {
      u32 close = NO_REF;
      if (back[0] == '-' && back[1] == '-') close = pos - 2 * unit;
      if (back[0] == '!' && back[1] == '-' && back[2] == '-') close = pos - 3 * unit;
      if (close != NO_REF && (!past || close < to)) r.lastClose = close;
    }
    if (!past) {
      switch (c) {
        case '>':
          r.lastGreater = pos;
          break;
        case '"':
          r.lastDoubleQuote = pos;
          break;
        case '\'':
          r.lastSingleQuote = pos;
          break;
        default:
          break;
      }
    }
    back[2] = back[1];
    back[1] = back[0];
    back[0] = c;
    pos += unit;
  }
  VwCharSeek(cs, static_cast<i32>(saved), 0);
  return r;
}

inline u32 Later(u32 known, u32 region) { return known != NO_REF ? known : region; }

// The facts cover pos.
bool Usable(u32 pos, const HtmlProc* proc) {
  const MarkupEnds& m = proc->markupEnds;
  return m.known && pos != NO_REF && pos >= m.from;
}

inline bool NoneFrom(u32 last, u32 pos) { return last == NO_REF || last < pos; }

u32 DoomedSlot(u16 kind, u32 pos) {
  const u32 half = DOOMED_SLOTS / 2;
  return (((pos * 0x9E3779B1u) >> 16) & (half - 1)) * 2 + kind;
}

}  // namespace

void LearnMarkupEnds(u32 pos, HtmlProc* proc) {
  if (pos == NO_REF || proc->charStream == nullptr) return;
  MarkupEnds& m = proc->markupEnds;
  if (m.known && pos >= m.from) return;
  const u32 to = m.known ? m.from : NO_REF;
  Region r = ScanRegion(pos, to, proc);
  if (!m.known) {
    m.lastGreater = m.lastDoubleQuote = m.lastSingleQuote = NO_REF;
    m.lastCommentClose = NO_REF;
  }
  m.lastCommentClose = Later(m.lastCommentClose, r.lastClose);
  m.lastGreater = Later(m.lastGreater, r.lastGreater);
  m.lastDoubleQuote = Later(m.lastDoubleQuote, r.lastDoubleQuote);
  m.lastSingleQuote = Later(m.lastSingleQuote, r.lastSingleQuote);
  m.from = pos;
  m.known = 1;
}

bool MarkupCannotEnd(u32 pos, HtmlProc* proc) {
  return Usable(pos, proc) && NoneFrom(proc->markupEnds.lastGreater, pos);
}

bool QuoteCannotClose(i32 quote, u32 pos, HtmlProc* proc) {
  if (!Usable(pos, proc)) return false;
  const MarkupEnds& m = proc->markupEnds;
  return NoneFrom(quote == '"' ? m.lastDoubleQuote : m.lastSingleQuote, pos);
}

bool CommentCannotEnd(u32 pos, HtmlProc* proc) {
  return Usable(pos, proc) && NoneFrom(proc->markupEnds.lastCommentClose, pos);
}

void BeginMarkupTrail(HtmlProc* proc) {
  MarkupEnds& m = proc->markupEnds;
  m.trailCount = 0;
  m.trailKind = 0;
  m.trailDoomed = 0;
}

bool MarkupDoomedAt(u16 kind, u32 pos, HtmlProc* proc) {
  MarkupEnds& m = proc->markupEnds;
  if (pos == NO_REF) return false;
  const DecoderSets sets = CurrentSets(proc);
  const u32 slot = DoomedSlot(kind, pos);
  if (Usable(pos, proc) && m.doomed[slot] == pos + 1 && SameSets(m.doomedSets[slot], sets))
    m.trailDoomed = 1;
  if (m.trailCount < DOOM_TRAIL) {
    m.trailSets[m.trailCount] = sets;
    m.trail[m.trailCount++] = pos;
    m.trailKind = static_cast<u8>(m.trailKind | (1u << kind));
  }
  // Known to run out: the course is followed on until the trail is full, so that the positions
  // kept reach ahead of the markup that will be begun next.
  return m.trailDoomed != 0 && m.trailCount >= DOOM_TRAIL;
}

void MarkupRanOut(u32 pos, HtmlProc* proc) {
  LearnMarkupEnds(pos, proc);
  MarkupEnds& m = proc->markupEnds;
  if (Usable(pos, proc) && m.trailKind != 0 && m.trailKind != 3) {
    const u16 kind = m.trailKind == 1 ? DOOM_ATTRIBUTES : DOOM_DECLARATION;
    for (u16 i = 0; i < m.trailCount; ++i) {
      const u32 slot = DoomedSlot(kind, m.trail[i]);
      m.doomed[slot] = m.trail[i] + 1;
      m.doomedSets[slot] = m.trailSets[i];
    }
  }
  m.trailCount = 0;
  m.trailKind = 0;
  m.trailDoomed = 0;
}
