// SPDX-License-Identifier: MIT
// The tokenizer's fast path for tags: the bytes after "<" are taken from the reader's buffer in
// runs, following step for step the course of consumeTag, consumeTagAttributes,
// consumeAttributeValue and consumeQuotedString (tokenizer.cpp) for markup of bytes that read as
// themselves. The text is stored as those steps store it (every byte as itself while the limit
// allows, carriage returns and line feeds inside a quoted value left out), and the attributes are
// recorded as they record them, with each value also kept in the form GetAttributeString reads.
// Anything else gives up before anything is changed: the stream position, the text beyond the
// first byte, the token and the recorded attributes are only written once the whole tag is read.
#include "lexing/tokenizer_runs.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "data/html_tables.h"
#include "input/byte_classes.h"
#include "input/decoder.h"
#include "lexing/name_tables.h"
#include "lexing/tag_grammar.h"
#include "lexing/vocabulary.h"

namespace {

using tag_grammar::C_ATTR_END;
using tag_grammar::C_BLANK;
using tag_grammar::C_LETTER;
using tag_grammar::C_NAME;
using tag_grammar::C_VALUE_END;
using tag_grammar::kClass;  // the classes of the tag grammar, shared with the general steps

// Bits of the combined classes: the byte reads as itself in the current set and is no NUL; and
// it is such a byte that a quoted value (no quote, "&", carriage return or line feed) or an
// unquoted value (no blank, ">" or "&") stores as it is.
constexpr u8 C_PLAIN = 0x80;
constexpr u8 C_QUOTED_TEXT = 0x20;
constexpr u8 C_UNQUOTED_TEXT = 0x40;
static_assert(((C_PLAIN | C_QUOTED_TEXT | C_UNQUOTED_TEXT) & ~tag_grammar::C_FREE_BITS) == 0,
              "the combined bits lie beside the grammar's classes");

// kClass with C_PLAIN, for each kind of character set.
constexpr std::array<std::array<u8, 256>, PASS_KINDS> kTagClass = [] {
  std::array<std::array<u8, 256>, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      const bool plain = b != 0 && PassesIn(static_cast<PassKind>(k), b);
      u8 c = static_cast<u8>(kClass[b] | (plain ? C_PLAIN : 0));
      if (plain && !tag_grammar::IsQuote(static_cast<i32>(b)) && b != '&' && b != '\r' && b != '\n')
        c |= C_QUOTED_TEXT;
      if (plain && !(kClass[b] & C_VALUE_END) && b != '&') c |= C_UNQUOTED_TEXT;
      t[k][b] = c;
    }
  }
  return t;
}();

// The runs that may be skipped sixteen bytes at a time in a set: the kinds of bytes that the
// wide steps below take are bytes of the run in the set's classes.
constexpr u8 SKIP_NAME = 1;         // ASCII letters and digits go on a tag name
constexpr u8 SKIP_ATTR_NAME = 2;    // and on an attribute name
constexpr u8 SKIP_QUOTED = 4;       // the printable ASCII bytes but quotes and "&" go on a value
constexpr std::array<u8, PASS_KINDS> kWideSkips = [] {
  std::array<u8, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k) {
    bool name = true, attrName = true, quoted = true;
    for (unsigned b = 0x20; b < 0x7F; ++b) {
      const u8 c = kTagClass[k][b];
      const bool alnum = (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
      if (alnum && (c & (C_NAME | C_PLAIN)) != (C_NAME | C_PLAIN)) name = false;
      if (alnum && (c & (C_ATTR_END | C_PLAIN)) != C_PLAIN) attrName = false;
      if (b != '"' && b != '\'' && b != '&' && (c & C_QUOTED_TEXT) == 0) quoted = false;
    }
    t[k] = static_cast<u8>((name ? SKIP_NAME : 0) | (attrName ? SKIP_ATTR_NAME : 0) |
                           (quoted ? SKIP_QUOTED : 0));
  }
  return t;
}();

// Steps over the ASCII letters and digits (alnum) or the printable ASCII bytes but quotes and "&"
// (quoted) from p, sixteen bytes at a time while sixteen lie before end; the bytes after are left
// to the byte-wise steps.
#if defined(__SSE2__)
inline u32 RunMask(const u8* p, bool alnum) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i in;
  if (alnum) {
    // A byte x lies in [lo, lo + n) when x - lo + 0x80, read as signed, is below n - 128: one
    // addition and one comparison for each range.
    auto inRange = [](__m128i x, char lo, int n) {
      return _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - lo))),
                            _mm_set1_epi8(static_cast<char>(n - 128)));
    };
    in = _mm_or_si128(inRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 26), inRange(v, '0', 10));
  } else {
    // Signed: the bytes from 0x80 on are below 0x20.
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
    const __m128i stop = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    in = _mm_andnot_si128(stop, printable);
  }
  return static_cast<u32>(_mm_movemask_epi8(in));
}
inline const u8* SkipWide(const u8* p, const u8* end, bool alnum) {
  while (end - p >= 16) {
    const u32 n = static_cast<u32>(std::countr_one(RunMask(p, alnum)));
    p += n;
    if (n < 16) break;
  }
  return p;
}
// The ASCII letters and digits that begin the sixteen bytes at p, 0 to 16.
inline u32 LeadingAlnum16(const u8* p) {
  return static_cast<u32>(std::countr_one(RunMask(p, true)));
}
#else
inline const u8* SkipWide(const u8* p, const u8*, bool) { return p; }
inline u32 LeadingAlnum16(const u8* p) {
  u32 n = 0;
  while (n < 16 && (IsAsciiAlphanumeric(p[n]))) ++n;
  return n;
}
#endif

constexpr u32 kLongestName = 900;  // longer names are left to the general steps

struct Reader {
  const u8* p;
  const u8* end;
  const u8* cls;  // kTagClass of the current set
  char* text;
  u16 length;
  u16 limit;
  bool lean;  // a tag whose attributes and text nobody reads: only its course is followed
  u8 skips;   // kWideSkips of the current set

  bool AtEnd() const { return p >= end; }
  // A byte that reads as itself and is stored as itself (a NUL is stored as nothing).
  bool Plain(u8 b) const { return (cls[b] & C_PLAIN) != 0; }
  bool Has(u8 b, u8 bits) const { return (cls[b] & bits) == bits; }
  // The window the fast path reads is short enough for all of it to fit within the limit.
  void Store(u8 b) {
    if (!lean) text[length++] = static_cast<char>(b);
  }
};

struct Recorded {
  u16 count;
  AttrRecord list[MAX_RECORDED_ATTRIBUTES];
  u16 at[MAX_RECORDED_ATTRIBUTES];
  u16 len[MAX_RECORDED_ATTRIBUTES];
  u16 used;  // bytes of the kept-value area taken
};

// Copies a run of bytes; most runs are a few bytes long, for which a call costs more.
// Up to 16 bytes go as two fixed-size copies that may overlap, within the run's own bytes.
inline void CopyRun(char* to, const u8* from, u32 n) {
  if (n >= 8) {
    if (n > 16) {
      std::memcpy(to, from, n);
      return;
    }
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (u32 i = 0; i < n; ++i) to[i] = static_cast<char>(from[i]);
  }
}

// The ids of names from their keys: those of at most eight bytes looked up in line.
inline u8 TagIdOfKey(const name_hash::Key& key, const char* name) {
  return key.length <= name_hash::kShortName ? ShortTagId(key) : IDTagKey(key, name);
}
inline u16 AttributeIdOfKey(const name_hash::Key& key, const char* name) {
  return key.length <= name_hash::kShortName ? ShortAttributeId(key) : IDAttribKey(key, name);
}

// Whether the key of a name can be read in words: eight bytes from its start and its end lie in
// the reader's buffer.
inline bool NameKeyFits(const u8* name, u32 n, const u8* bufferEnd) {
  return n >= 1 && n <= name_hash::kMaxName && name + (n > 8 ? n : 8) <= bufferEnd;
}

// Reads blanks, storing them.
inline bool Blanks(Reader& r) {
  while (!r.AtEnd() && (r.cls[*r.p] & C_BLANK)) r.Store(*r.p++);
  return !r.AtEnd();
}

// An attribute value after "=" and its blanks; value gets the value as GetAttributeString reads
// it. False to give up.
bool Value(Reader& r, char* value, u16* valueLength, u16 room) {
  u16 n = 0;
  bool fits = true;
  // A run of bytes stored as they are, in the text and in the kept value.
  auto take = [&](const u8* from, const u8* to) {
    const u32 k = static_cast<u32>(to - from);
    if (!r.lean) {
      CopyRun(r.text + r.length, from, k);
      r.length = static_cast<u16>(r.length + k);
    }
    if (n + k <= room) {
      CopyRun(value + n, from, k);
      n = static_cast<u16>(n + k);
    } else {
      fits = false;
    }
  };
  const u8 d = *r.p;
  // At the start of a value the character stored last is "=" or a blank: a quote opens it.
  if (d == '"' || d == '\'') {
    r.Store(d);
    ++r.p;
    for (;;) {
      const u8* run = r.p;
      if (r.skips & SKIP_QUOTED) r.p = SkipWide(r.p, r.end, false);
      while (!r.AtEnd() && (r.cls[*r.p] & C_QUOTED_TEXT)) ++r.p;
      take(run, r.p);
      if (r.AtEnd()) return false;
      const u8 c = *r.p;
      if (!r.Plain(c) || c == '&') return false;
      ++r.p;
      if (c == d) {
        r.Store(c);
        break;
      }
      if (c == '\r' || c == '\n') continue;
      take(r.p - 1, r.p);  // the other quote
    }
  } else {
    const u8* run = r.p;
    while (!r.AtEnd() && (r.cls[*r.p] & C_UNQUOTED_TEXT)) ++r.p;
    take(run, r.p);
    if (r.AtEnd()) return false;
    const u8 c = *r.p;
    if (!(r.cls[c] & C_VALUE_END)) return false;  // "&" or a byte the decoder reads
  }
  *valueLength = fits ? n : 0xFFFF;
  return true;
}

void Record(Recorded& rec, u16 id, u32 valuePos) {
  if (id == 0 || rec.count >= MAX_RECORDED_ATTRIBUTES) return;
  AttrRecord& a = rec.list[rec.count];
  a.attrId = id;
  a.unused = 0;
  a.valuePos = valuePos;
  rec.at[rec.count] = 0;
  rec.len[rec.count] = 0xFFFF;
  ++rec.count;
}

// The attribute list, up to the ">" (not read). False to give up.
bool Attributes(Reader& r, Recorded& rec, const u8* origin, u32 base, char* area,
                const u8* bufferEnd) {
  for (;;) {
    if (r.AtEnd()) return false;
    if (*r.p == '>') return true;
    const u8* before = r.p;
    const u8* name = r.p;
    if (r.skips & SKIP_ATTR_NAME) r.p = SkipWide(r.p, r.end, true);
    while (!r.AtEnd() && (r.cls[*r.p] & (C_ATTR_END | C_PLAIN)) == C_PLAIN) ++r.p;
    if (!r.AtEnd() && !(r.cls[*r.p] & C_ATTR_END)) return false;
    if (r.AtEnd() || !r.Plain(*r.p)) return false;
    const u32 read = static_cast<u32>(r.p - name);
    u16 id = ATTR_NONE;
    if (!r.lean) {
      CopyRun(r.text + r.length, name, read);
      r.length = static_cast<u16>(r.length + read);
      const char* chars = reinterpret_cast<const char*>(name);
      id = read > name_hash::kMaxName          ? static_cast<u16>(ATTR_NONE)
           : NameKeyFits(name, read, bufferEnd) ? AttributeIdOfKey(name_hash::FoldedKey(name, read), chars)
                                                : IDAttribN(chars, read);
    }
    if (!Blanks(r)) return false;
    const u8 d = *r.p;
    if (d == '=') {
      r.Store('=');
      ++r.p;
      if (!Blanks(r)) return false;
      const bool recorded = id != 0 && rec.count < MAX_RECORDED_ATTRIBUTES;
      Record(rec, id, base + static_cast<u32>(r.p - origin));
      const u16 room = static_cast<u16>(ATTR_KEPT_BYTES - rec.used);
      u16 kept = 0xFFFF;
      if (!Value(r, area + rec.used, &kept, room)) return false;
      if (recorded && kept != 0xFFFF) {
        const u16 i = static_cast<u16>(rec.count - 1);
        rec.at[i] = rec.used;
        rec.len[i] = kept;
        rec.used = static_cast<u16>(rec.used + kept);
      }
      if (!Blanks(r)) return false;
    } else {
      Record(rec, id, 0);
      if (d == '"') {
        r.Store('"');
        ++r.p;
      } else if (read == 0 && id == 0) {
        while (!r.AtEnd() && *r.p != '>') {
          if (!r.Plain(*r.p)) return false;
          r.Store(*r.p++);
        }
        if (r.AtEnd()) return false;
      }
    }
    if (r.p == before) {
      // Nothing was taken: one character is read as an ordinary one.
      if (r.AtEnd() || !r.Plain(*r.p)) return false;
      r.Store(*r.p++);
    }
  }
}

// Makes a tag read whole known: its token, its recorded attributes, the stream after it.
inline void Commit(Token* token, u8 tagId, u8 kind, const Recorded& rec, u32 taken,
                   PassKind passKind, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  proc->recorded.attrCount = rec.count;
  // Copies of a fixed size, in blocks of four entries (the entries after the count are unread):
  // cheaper than a copy of the entries in use, and than one copy of the whole list, which the
  // compiler makes a string move.
  if (rec.count != 0) {
    constexpr int kBlock = 4;
    static_assert(MAX_RECORDED_ATTRIBUTES % kBlock == 0, "the list is whole blocks");
    for (int i = 0; i < rec.count; i += kBlock)
      std::memcpy(proc->recorded.attrList + i, rec.list + i, kBlock * sizeof rec.list[0]);
    std::memcpy(proc->recorded.attrValueAt, rec.at, sizeof rec.at);
    std::memcpy(proc->recorded.attrValueLength, rec.len, sizeof rec.len);
  }
  proc->recorded.attrKept = 1;
  proc->recorded.attrKeptKind = static_cast<u8>(passKind);
  cs->next += taken;
  cs->remaining -= static_cast<i32>(taken);
  if (taken != 0) proc->lastCharBytes = 1;
  token->TagId = tagId;
  token->TokenKind = kind;
}

// Passes over a run of a quoted value's text (C_QUOTED_TEXT) from p, short of end.
inline const u8* QuotedRun(const u8* p, const u8* end, const u8* cls, u8 skips) {
  if (skips & SKIP_QUOTED) p = SkipWide(p, end, false);
  while (p < end && (cls[*p] & C_QUOTED_TEXT)) ++p;
  return p;
}

// The attributes of a begin or end tag from p (after the blanks that follow its name) up to its
// ">", when each is a name and "=" directly followed by its value, or a name alone, with blanks
// between them, and nothing else: the course that Attributes and the steps after it take through
// such a tag, recording what they record (nothing when lean). The tag's text is then its bytes as
// they are, which the caller copies. Sets *gt to the ">" and returns true; false for any other
// tag, which the general steps read (what was recorded or kept here is then not used).
bool PlainAttributes(const u8* p, const u8* end, const u8* cls, u8 skips, bool lean,
                     RecordedAttributes& rec, u16* count, const u8* origin, u32 base,
                     const u8* bufferEnd, const u8** gt) {
  u16 used = 0;  // bytes of the kept-value area taken
  auto record = [&](u16 id, u32 valuePos) {
    if (id == 0 || *count >= MAX_RECORDED_ATTRIBUTES) return;
    AttrRecord& a = rec.attrList[*count];
    a.attrId = id;
    a.unused = 0;
    a.valuePos = valuePos;
    rec.attrValueAt[*count] = 0;
    rec.attrValueLength[*count] = 0xFFFF;
    ++*count;
  };
  auto blanks = [&] {
    while (p < end && (cls[*p] & C_BLANK)) ++p;
    return p < end;
  };
  if (*p == '/') {
    // "/" and what follows it up to the ">" is taken as it is, without attributes.
    while (p < end && *p != '>') {
      if (!(cls[*p] & C_PLAIN)) return false;
      ++p;
    }
    if (p >= end) return false;
    *gt = p;
    return true;
  }
  for (;;) {
    if (*p == '>') {
      *gt = p;
      return true;
    }
    const u8* const name = p;
    if (skips & SKIP_ATTR_NAME) p = SkipWide(p, end, true);
    while (p < end && (cls[*p] & (C_ATTR_END | C_PLAIN)) == C_PLAIN) ++p;
    const u32 read = static_cast<u32>(p - name);
    if (p >= end || (cls[*p] & (C_ATTR_END | C_PLAIN)) != (C_ATTR_END | C_PLAIN) || read == 0)
      return false;
    u16 id = ATTR_NONE;
    if (!lean) {
      const char* chars = reinterpret_cast<const char*>(name);
      id = read > name_hash::kMaxName           ? static_cast<u16>(ATTR_NONE)
           : NameKeyFits(name, read, bufferEnd) ? AttributeIdOfKey(name_hash::FoldedKey(name, read), chars)
                                                : IDAttribN(chars, read);
    }
    if (*p == '=') {
      ++p;
      if (p >= end || (cls[*p] & C_BLANK)) return false;  // blanks before the value: read there
      const u8 q = *p;
      const u8* value = p;
      const u8* valueEnd;
      if (q == '"' || q == '\'') {
        ++value;
        p = value;
        for (;;) {
          p = QuotedRun(p, end, cls, skips);
          if (p >= end || !(cls[*p] & C_PLAIN)) return false;
          if (*p == q) break;
          if (*p != ('"' + '\'' - q)) return false;  // "&", a line end or a byte the decoder reads
          ++p;  // the other quote, text of the value
        }
        valueEnd = p++;
      } else {
        while (p < end && (cls[*p] & C_UNQUOTED_TEXT)) ++p;
        if (p >= end || !(cls[*p] & C_VALUE_END)) return false;
        valueEnd = p;
      }
      if (id != 0 && *count < MAX_RECORDED_ATTRIBUTES) {
        const u16 i = *count;
        record(id, base + static_cast<u32>((q == '"' || q == '\'' ? value - 1 : value) - origin));
        const u32 k = static_cast<u32>(valueEnd - value);
        if (k <= static_cast<u32>(ATTR_KEPT_BYTES - used)) {
          CopyRun(rec.attrValueText + used, value, k);
          rec.attrValueAt[i] = used;
          rec.attrValueLength[i] = static_cast<u16>(k);
          used = static_cast<u16>(used + k);
        }
      }
      if (!blanks()) return false;
    } else {
      // A name alone: recorded without a value.
      if (!blanks() || *p == '=' || *p == '"') return false;
      record(id, 0);
    }
  }
}

// The general course of a tag (the steps of consumeTag, byte for byte), for what QuickTag leaves.
[[gnu::noinline]] bool GeneralTag(Token* token, char* text, u16 limit, u32 window,
                                  PassKind passKind, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  const u8* const bufferEnd = cs->buffer + CHARSTREAM_BUFFER;
  Reader r{cs->next, cs->next + window, kTagClass[passKind].data(), text, 0, limit, false,
           kWideSkips[passKind]};
  r.Store('<');
  const u8 d = *r.p;
  u8 tagId = TAG_NONE;
  u8 kind = TOKEN_CHAR;
  Recorded rec;
  rec.count = 0;
  rec.used = 0;

  if (d == '?' || d == '!') return false;
  if (d == '/' || (kClass[d] & C_LETTER)) {
    const bool end = d == '/';
    if (end) {
      r.Store('/');
      ++r.p;
    }
    const u8* name = r.p;
    if (r.skips & SKIP_NAME) r.p = SkipWide(r.p, r.end, true);
    while (!r.AtEnd() && r.Has(*r.p, C_NAME | C_PLAIN)) ++r.p;
    const u32 n = static_cast<u32>(r.p - name);
    if (r.AtEnd() || !r.Plain(*r.p) || n > kLongestName) return false;
    CopyRun(r.text + r.length, name, n);
    r.length = static_cast<u16>(r.length + n);
    tagId = NameKeyFits(name, n, bufferEnd)
                ? TagIdOfKey(name_hash::FoldedKey(name, n), reinterpret_cast<const char*>(name))
                : IDTagN(reinterpret_cast<const char*>(name), n);
    if (proc->tagsRead != nullptr && !proc->tagsRead[tagId]) r.lean = true;
    if (!Blanks(r)) return false;
    const u8 next = *r.p;
    if (next != '>' && next != '/' &&
        !Attributes(r, rec, cs->next, VwCharTell(cs), proc->recorded.attrValueText, bufferEnd))
      return false;
    while (!r.AtEnd() && *r.p != '>') {
      if (!r.Plain(*r.p)) return false;
      r.Store(*r.p++);
    }
    if (r.AtEnd()) return false;
    r.Store(*r.p++);
    kind = end ? TOKEN_ENDTAG : TOKEN_BEGINTAG;
  }
  // Otherwise a lone "<": nothing after it is read.

  // The whole markup is read: the result is made known.
  text[r.length] = 0;
  Commit(token, tagId, kind, rec, static_cast<u32>(r.p - cs->next), passKind, proc);
  return true;
}

// A tag of a name of letters and digits alone, followed by ">" ("<p>", "</span>") or by blanks
// and attributes in their plain forms (PlainAttributes), as the steps of GeneralTag read it: the
// name and what follows it seen in one look, the attributes recorded straight into the instance.
// False for any other markup, with nothing made known (the text and the recorded entries may have
// been written, which the other steps write anew).
inline bool QuickTag(Token* token, char* text, u32 window, PassKind passKind, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  const u8* const cls = kTagClass[passKind].data();
  const u8 skips = kWideSkips[passKind];
  const u8* const start = cs->next;
  const u8* const end = start + window;
  // Begin and end tags come in no order that a branch could learn.
  const bool endTag = __builtin_expect_with_probability(*start == '/', 1, 0.5);
  const u8* const simple = start + (endTag ? 1 : 0);
  if (!(skips & SKIP_NAME) || !(kClass[*simple] & C_LETTER) ||
      !(cls[static_cast<u8>('>')] & C_PLAIN))
    return false;
  const u32 n = LeadingAlnum16(simple);
  const u8 after = n < 16 ? simple[n] : 0;
  if (!(after == '>' || (after != 0 && (cls[after] & C_BLANK)))) return false;
  const u8 tagId = TagIdOfKey(name_hash::FoldedKey(simple, n), reinterpret_cast<const char*>(simple));
  const bool lean = proc->tagsRead != nullptr && !proc->tagsRead[tagId];
  RecordedAttributes& recorded = proc->recorded;
  u16 count = 0;
  const u8* gt = simple + n;
  if (after != '>') {
    const u8* p = gt;
    while (p < end && (cls[*p] & C_BLANK)) ++p;
    if (p >= end || !PlainAttributes(p, end, cls, skips, lean, recorded, &count, start,
                                     VwCharTell(cs), cs->buffer + CHARSTREAM_BUFFER, &gt))
      return false;
  }
  const u32 taken = static_cast<u32>(gt + 1 - start);
  u32 length;
  if (lean) {
    const u32 nameAt = endTag ? 2 : 1;
    text[1] = '/';
    CopyRun(text + nameAt, simple, n);
    length = nameAt + n;
  } else {
    CopyRun(text + 1, start, taken);
    length = 1 + taken;
  }
  text[length] = 0;
  recorded.attrCount = count;
  recorded.attrKept = 1;
  recorded.attrKeptKind = static_cast<u8>(passKind);
  cs->next += taken;
  cs->remaining -= static_cast<i32>(taken);
  proc->lastCharBytes = 1;
  token->TagId = tagId;
  token->TokenKind = endTag ? TOKEN_ENDTAG : TOKEN_BEGINTAG;
  return true;
}

}  // namespace

bool consumeTagFast(Token* token, char* text, u16 limit, HtmlProc* proc) {
  if (limit < 64 || (proc->readState & RS_READ_STOPPERS) != 0 || proc->utf16ByteOrder != 0)
    return false;
  CharStream* cs = proc->charStream;
  if (cs->remaining <= 0) return false;
  // Markup that fits the text within the limit, and lies in the buffer.
  const u32 window =
      static_cast<u32>(cs->remaining) < limit - 2u ? static_cast<u32>(cs->remaining) : limit - 2u;
  const PassKind passKind = DecoderPassKind(proc);
  text[0] = '<';
  if (window >= 18 && QuickTag(token, text, window, passKind, proc)) return true;
  return GeneralTag(token, text, limit, window, passKind, proc);
}

bool ReadEntityFast(char* text, u16 limit, bool inValue, HtmlProc* proc, ReferenceMatch* match) {
  if ((proc->readState & RS_READ_STOPPERS) != 0 || proc->utf16ByteOrder != 0 ||
      limit < REFERENCE_NAME_MAX + 2)
    return false;
  CharStream* cs = proc->charStream;
  if (cs->remaining <= 0) return false;
  const u8* cls = kTagClass[DecoderPassKind(proc)].data();
  const u8* const start = cs->next;
  const u8* const end = start + cs->remaining;
  const u8* p = start;
  if (*p == '#') return false;
  // The letters and digits, as many as a name can have and one more, and the byte after them.
  const u8* const stop =
      end - start > REFERENCE_NAME_MAX + 1 ? start + REFERENCE_NAME_MAX + 1 : end;
  while (p < stop && IsAsciiAlphanumeric(*p)) ++p;
  const u32 n = static_cast<u32>(p - start);
  if (p >= end || !(cls[*p] & C_PLAIN)) return false;
  const i32 next = n > REFERENCE_NAME_MAX ? HTML_EOF : *p;
  *match = MatchNamedReference(reinterpret_cast<const char*>(start), n, next, inValue);
  text[0] = '&';
  u32 taken = 0;
  if (match->first != 0) {
    taken = match->length;
    CopyRun(text + 1, start, taken);
    if (match->semicolon) text[1 + taken++] = ';';
  }
  text[1 + taken] = 0;
  cs->next += taken;
  cs->remaining -= static_cast<i32>(taken);
  proc->lastCharBytes = 1;
  return true;
}

namespace {

// The units of UTF-16 below 0x80 are stored as their bytes; the others are left to the general
// steps (UTF-8, surrogate pairs).
template <bool kLittleEndian>
const u8* TakeUnitsUntil(const u64* stop, const u8* p, const u8* end, char* text, u16* n,
                         u16 limit) {
  for (; end - p >= 2; p += 2) {
    const u32 u = kLittleEndian ? p[0] | (p[1] << 8) : (p[0] << 8) | p[1];
    if (u >= 0x80 || ((stop[u >> 6] >> (u & 63)) & 1)) break;
    if (*n < limit) text[(*n)++] = static_cast<char>(u);
  }
  return p;
}

}  // namespace

void TakeRunUntil(const char* delimiters, char* text, u16* length, u16 limit, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  if (cs->remaining <= 0 || (proc->readState & RS_READ_STOPPERS) != 0) return;
  u64 stop[4] = {1, 0, 0, 0};  // NUL ends the run too: it is stored as nothing
  for (const char* d = delimiters; *d != 0; ++d) {
    const u8 b = static_cast<u8>(*d);
    stop[b >> 6] |= 1ull << (b & 63);
  }
  const u8* p = cs->next;
  const u8* const end = p + cs->remaining;
  u16 n = *length;
  if (proc->utf16ByteOrder != 0) {
    p = proc->utf16ByteOrder == 0xFE ? TakeUnitsUntil<true>(stop, p, end, text, &n, limit)
                                     : TakeUnitsUntil<false>(stop, p, end, text, &n, limit);
  } else {
    const u8* pass = DecoderPassTable(proc);
    // A value read for GetAttributeString looks at each character beyond ASCII (VALUE_READ_).
    const bool asciiOnly = (proc->valueRead & VALUE_READ_ACTIVE) != 0;
    for (; p < end; ++p) {
      const u8 b = *p;
      if (!pass[b] || (asciiOnly && b >= 0x80) || ((stop[b >> 6] >> (b & 63)) & 1)) break;
      if (n < limit) text[n++] = static_cast<char>(b);
    }
  }
  if (p == cs->next) return;
  text[n] = 0;
  *length = n;
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = proc->utf16ByteOrder != 0 ? 2 : 1;
}

namespace {

// Passes over the bytes up to "<" (and "-" with toDash) or one the decoder has to read.
template <bool toDash>
inline void SkipRawBytes(HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  if (cs->remaining <= 0 || (proc->readState & RS_READ_STOPPERS) != 0) return;
  const u8* p = cs->next;
  const u8* const end = p + cs->remaining;
  if (proc->utf16ByteOrder != 0) {
    // Every unit is a character: a "<" or "-" is one with a zero byte beside it.
    const std::ptrdiff_t low = proc->utf16ByteOrder == 0xFE ? 0 : 1;
    while (end - p >= 2 && !(p[1 - low] == 0 && (p[low] == '<' || (toDash && p[low] == '-'))))
      p += 2;
  } else {
    const u8* pass = DecoderPassTable(proc);
    while (p < end && pass[*p] && *p != '<' && (!toDash || *p != '-')) ++p;
  }
  if (p == cs->next) return;
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = proc->utf16ByteOrder != 0 ? 2 : 1;
}

}  // namespace

void SkipRawRun(HtmlProc* proc) { SkipRawBytes<false>(proc); }
void SkipRawRunToDash(HtmlProc* proc) { SkipRawBytes<true>(proc); }

bool CopyKeptAttribute(u16 index, char* buffer, u16 bufferSize, HtmlProc* proc) {
  const RecordedAttributes& r = proc->recorded;
  if (!r.attrKept || index >= r.attrCount || r.attrValueLength[index] == 0xFFFF ||
      proc->utf16ByteOrder != 0)
    return false;
  if (r.attrKeptKind != DecoderPassKind(proc)) return false;
  u32 n = r.attrValueLength[index];
  if (n > static_cast<u32>(bufferSize) - 1) n = static_cast<u32>(bufferSize) - 1;
  std::memcpy(buffer, r.attrValueText + r.attrValueAt[index], n);
  buffer[n] = 0;
  return true;
}
