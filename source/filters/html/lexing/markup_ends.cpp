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
  u32 lastOpenBracket = NO_REF;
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
        case '[':
          r.lastOpenBracket = pos;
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
    m.lastCommentClose = m.lastOpenBracket = NO_REF;
  }
  m.lastCommentClose = Later(m.lastCommentClose, r.lastClose);
  m.lastGreater = Later(m.lastGreater, r.lastGreater);
  m.lastDoubleQuote = Later(m.lastDoubleQuote, r.lastDoubleQuote);
  m.lastSingleQuote = Later(m.lastSingleQuote, r.lastSingleQuote);
  m.lastOpenBracket = Later(m.lastOpenBracket, r.lastOpenBracket);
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

bool BracketCannotOpen(u32 pos, HtmlProc* proc) {
  return Usable(pos, proc) && NoneFrom(proc->markupEnds.lastOpenBracket, pos);
}

void BeginMarkupTrail(HtmlProc* proc) {
  MarkupEnds& m = proc->markupEnds;
  m.trailCount = 0;
  m.trailKind = 0;
  m.trailDoomed = 0;
  m.ownStretches.count = 0;
  m.ownStretches.complete = 1;
  m.ownNext = NO_REF;
  m.stretchHit = 0;
  m.stretchDoomed = 0;
}

bool SettledDeclarationDoomedAt(u32 pos, HtmlProc* proc) {
  MarkupEnds& m = proc->markupEnds;
  StretchList& own = m.ownStretches;
  const DecoderSets sets = CurrentSets(proc);
  if (own.count > 0 && m.ownNext == pos && SameSets(own.list[own.count - 1].sets, sets)) {
    own.list[own.count - 1].to = pos;
  } else if (own.count < STRETCH_TRAIL) {
    own.list[own.count++] = SettledStretch{pos, pos, sets};
  } else {
    own.complete = 0;  // a stretch beyond those kept
  }
  m.ownNext = NO_REF;
  const StretchList& kept = m.stretches;
  while (m.stretchHit < kept.count && kept.list[m.stretchHit].to < pos) ++m.stretchHit;
  if (m.stretchHit < kept.count && kept.list[m.stretchHit].from < pos &&
      SameSets(kept.list[m.stretchHit].sets, sets)) {
    m.stretchDoomed = 1;
    if (kept.complete) {
      // The rest of the course is the kept one's from here: its stretches are this one's too.
      SettledStretch& last = own.list[own.count - 1];
      const SettledStretch& hit = kept.list[m.stretchHit];
      if (hit.from < last.from) last.from = hit.from;
      last.to = hit.to;
      u16 i = static_cast<u16>(m.stretchHit + 1);
      for (; i < kept.count && own.count < STRETCH_TRAIL; ++i) own.list[own.count++] = kept.list[i];
      own.complete = static_cast<u8>(own.complete && i == kept.count);
      return true;
    }
  }
  if (m.stretchDoomed != 0 && own.count >= STRETCH_TRAIL) {
    own.complete = 0;  // followed no further than its own stretches reach
    return true;
  }
  return false;
}

void SettledCharacterRead(u32 pos, u32 next, HtmlProc* proc) {
  const u32 unit = proc->utf16ByteOrder != 0 ? 2 : 1;
  proc->markupEnds.ownNext = next == pos + unit ? next : NO_REF;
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
  if (m.ownStretches.count > 0) m.stretches = m.ownStretches;
  m.ownStretches.count = 0;
  m.trailCount = 0;
  m.trailKind = 0;
  m.trailDoomed = 0;
}
