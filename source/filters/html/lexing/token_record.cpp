// SPDX-License-Identifier: MIT
// The token record: entries of the tokens one reader read, taken by the next reader of the same
// bytes. An entry is a header; for a tag the recorded attributes in use (their records, where
// their kept values lie and how long they are) and the kept values' bytes; for a reference what
// the tokenizer gave and left (its value, the byte count of its last character, the set of its
// double-byte codes) and its text with its NUL. Each entry is padded to four bytes.
#include "lexing/token_record.h"

#include <cstddef>
#include <cstring>

#include "base/allocation.h"
#include "input/decoder.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"

namespace {

struct Entry {
  u32 start;
  u16 size;    // bytes of the entry, header included, a multiple of four
  u16 length;  // bytes of the token
  u16 keptBytes;  // of attrValueText, for a tag
  u8 tagId;
  u8 tokenKind;
  u8 attrCount;
  u8 flags;  // kMarkup
  // The bytes from start on that the reader's buffer must hold for the token to be taken.
  u16 needed;
};
static_assert(sizeof(Entry) == 16, "entries stay aligned");
// An attribute of a tag's entry: its record, where its kept value lies and how long it is.
struct EntryAttribute {
  AttrRecord record;
  u16 at;
  u16 length;
};
static_assert(sizeof(EntryAttribute) == 12, "attributes stay aligned");
// What a reference's entry goes on with, before its text.
struct EntryReference {
  i32 value;
  u16 textLength;
  u16 valueCharSet;  // kUntouched: the token left it as it was
  u16 lastCharBytes;
  u16 pad;
};
static_assert(sizeof(EntryReference) == 12, "entries stay aligned");

// A tag the fast path read: it sets markupPos (its start), the recorded attributes (their values
// kept) and lastCharBytes (1), and the tokenizer gave 0x3C.
constexpr u8 kMarkup = 0x01;
constexpr u16 kUntouched = 0xFFFF;  // no set has this code
constexpr u32 kFirstBytes = 64u * 1024u;
constexpr u16 kShiftFlags = TF_SINGLE_SHIFT | TF_RETURN_TO_DOCUMENT_SET;

constexpr u32 Padded(u32 n) { return (n + 3u) & ~3u; }

// The current set and the three designated ones lie side by side in the checkpoint area.
static_assert(offsetof(HtmlSave, g1CharSet) == offsetof(HtmlSave, currentCharSet) + 2 &&
                  offsetof(HtmlSave, g3CharSet) == offsetof(HtmlSave, currentCharSet) + 6,
              "the sets are read as one word");
inline u64 SetsWord(const HtmlSave& s) {
  u64 w;
  std::memcpy(&w, reinterpret_cast<const u8*>(&s) + offsetof(HtmlSave, currentCharSet), sizeof w);
  return w;
}

// The reader's state that every entry of the record shares, met now. The readers that keep and
// take tokens read every tag whole (tagsRead null) and read only while nothing stops reading:
// those are not looked at again here. No text content is being read and no svg or math is open
// (rawTextTag and foreignDepth, side by side, both 0).
static_assert(offsetof(HtmlSave, foreignDepth) == offsetof(HtmlSave, rawTextTag) + 1,
              "the modes are read as one half-word");
inline bool SharedState(const TokenRecord& r, const HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  u16 modes;
  std::memcpy(&modes, &s.rawTextTag, sizeof modes);
  return ((SetsWord(s) ^ r.setsWord) |
          static_cast<u32>((s.textFlags & kShiftFlags) ^ r.shiftBits) |
          static_cast<u32>(s.shiftedOutSet ^ r.shiftedOutSet) | modes |
          static_cast<u32>((s.framesetFlags & FS_DOCUMENT) ^ r.documentFrameset) |
          (s.runFlags & RF_LITERAL)) == 0;
}

// Room for need more bytes; false when the cap or memory does not give it (the record is then
// full for this table).
bool Reserve(TokenRecord& r, u32 need, HtmlProc* proc) {
  const u32 cap = proc->tokenRecordCap != 0 ? proc->tokenRecordCap : TOKEN_RECORD_CAP;
  if (need > cap || r.used > cap - need) {
    r.full = 1;
    return false;
  }
  u32 size = r.capacity != 0 ? r.capacity : kFirstBytes;
  while (size < r.used + need && size < cap) size = size > cap / 2 ? cap : size * 2;
  if (size > cap) size = cap;
  void* grown = HtmlReallocate(r.memory, size, proc);  // a failure sets RS_NO_MEMORY
  if (grown == nullptr) {
    r.full = 1;
    return false;
  }
  r.memory = static_cast<u8*>(grown);
  r.capacity = size;
  return true;
}

// A tag the fast path read (markup), or a reference.
// Made inline where it is called: a tag's entry then needs no test of the kind it is.
[[gnu::always_inline]] inline void Append(const Token& token, bool markup, i32 value,
                                          const char* text, u32 start, u16 valueCharSet,
                                          HtmlProc* proc) {
  TokenRecord& r = proc->tokenRecord;
  const RecordedAttributes& ra = proc->recorded;
  const u32 length = VwCharTell(proc->charStream) - start;
  if (length > 0xFFFF) return;
  u32 count = 0;
  u32 kept = 0;
  u32 size = sizeof(Entry);
  u32 textLength = 0;
  if (markup) {
    count = ra.attrCount > MAX_RECORDED_ATTRIBUTES ? MAX_RECORDED_ATTRIBUTES : ra.attrCount;
    if (count != 0) {  // most tags have none: their entry is the header alone
      for (u32 i = 0; i < count; ++i) {
        if (ra.attrValueLength[i] == 0xFFFF) continue;
        const u32 e = static_cast<u32>(ra.attrValueAt[i]) + ra.attrValueLength[i];
        if (e > kept) kept = e;
      }
      if (kept > ATTR_KEPT_BYTES) kept = ATTR_KEPT_BYTES;
      size += count * static_cast<u32>(sizeof(EntryAttribute)) + Padded(kept);
    }
  } else {
    textLength = static_cast<u32>(std::strlen(text));
    size += static_cast<u32>(sizeof(EntryReference)) + Padded(textLength + 1);
  }
  if (r.used + size > r.capacity && !Reserve(r, size, proc)) return;

  u8* p = r.memory + r.used;
  // Every byte the tokenizer would look at: a tag's bytes, which the fast path reads; for a
  // reference also the byte after it and as many letters as a name can have, which its slower
  // reading may look at.
  const u32 needed = markup                                ? length
                     : length + 1 > REFERENCE_NAME_MAX + 3 ? length + 1
                                                           : REFERENCE_NAME_MAX + 3;
  if (!markup && needed > 0xFFFF) return;  // a tag's is its length
  // The header's fields are stored one by one, each straight from where it was worked out.
  auto put = [p](std::size_t at, auto v) { std::memcpy(p + at, &v, sizeof v); };
  put(offsetof(Entry, start), start);
  put(offsetof(Entry, size), static_cast<u16>(size));
  put(offsetof(Entry, length), static_cast<u16>(length));
  put(offsetof(Entry, keptBytes), static_cast<u16>(kept));
  put(offsetof(Entry, tagId), token.TagId);
  put(offsetof(Entry, tokenKind), token.TokenKind);
  put(offsetof(Entry, attrCount), static_cast<u8>(count));
  put(offsetof(Entry, flags), markup ? kMarkup : u8{0});
  put(offsetof(Entry, needed), static_cast<u16>(needed));
  p += sizeof(Entry);
  if (markup) {
    if (count != 0) {
      for (u32 i = 0; i < count; ++i) {
        const EntryAttribute a{ra.attrList[i], ra.attrValueAt[i], ra.attrValueLength[i]};
        std::memcpy(p, &a, sizeof a);
        p += sizeof a;
      }
      if (kept != 0) std::memcpy(p, ra.attrValueText, kept);
    }
  } else {
    const EntryReference x{value, static_cast<u16>(textLength), valueCharSet,
                           proc->lastCharBytes, 0};
    std::memcpy(p, &x, sizeof x);
    std::memcpy(p + sizeof x, text, textLength + 1);
  }
  r.used += size;
  // A tag the fast path read changed nothing that every entry shares, and a reference is kept
  // only when it left that state as it found it.
  r.sameStateAt = start + length;
}

}  // namespace

void BeginTokenRecord(HtmlProc* proc) {
  TokenRecord& r = proc->tokenRecord;
  const HtmlSave& s = proc->save;
  r.used = 0;
  r.cursor = 0;
  r.behind = 0;
  r.sameStateAt = 0xFFFFFFFFu;
  r.full = 0;
  r.active = 0;
  // Only where "<" and "&" read as themselves: the tokens then begin where those bytes lie.
  const u8* pass = DecoderPassTable(proc);
  r.recording = pass[static_cast<u8>('<')] != 0 && pass[static_cast<u8>('&')] != 0 ? 1 : 0;
  r.setsWord = SetsWord(s);
  r.keptKind = static_cast<u8>(DecoderPassKind(proc));
  r.shiftedOutSet = s.shiftedOutSet;
  r.shiftBits = static_cast<u16>(s.textFlags & kShiftFlags);
  r.documentFrameset = static_cast<u8>(s.framesetFlags & FS_DOCUMENT);
}

void EndTokenRecord(HtmlProc* proc) {
  proc->tokenRecord.recording = 0;
  ResumeTokenRecord(proc);
}

i32 ReadAndRecordToken(Token* token, char* text, u16 limit, HtmlProc* proc) {
  TokenRecord& r = proc->tokenRecord;
  const CharStream* cs = proc->charStream;
  if (!r.recording || r.full || cs->remaining <= 0 || limit != TOKEN_RECORD_TEXT_LIMIT)
    return consumeNextToken(token, text, limit, proc);
  const u8 first = *cs->next;
  if (first != '<' && first != '&') return consumeNextToken(token, text, limit, proc);
  // Just after the last entry kept the state is the one it was kept with: what the measurement
  // does between tokens (reading attribute values again among them) leaves it as it is.
  const u32 start = VwCharTell(cs);
  if (start != r.sameStateAt && !SharedState(r, proc))
    return consumeNextToken(token, text, limit, proc);
  if (first == '<') {
    // The "<" reads as itself in the record's sets (BeginTokenRecord), and a tag that the fast
    // path read whole changed nothing but what the entry keeps; one of an element whose content
    // it goes on to read is not kept.
    const i32 value = consumeNextToken(token, text, limit, proc);
    const RecordedAttributes& ra = proc->recorded;
    const u8 tag = token->TagId;
    if ((token->TokenKind & (TOKEN_BEGINTAG | TOKEN_ENDTAG)) != 0 && ra.attrKept &&
        ra.attrKeptKind == r.keptKind && (proc->readState & RS_READ_STOPPERS) == 0 &&
        !TagReadsItsContent(tag) && (proc->tagsRead == nullptr || proc->tagsRead[tag] != 0))
      Append(*token, true, value, text, start, kUntouched, proc);
    return value;
  }
  // A reference may meet a shift or escape sequence among the bytes after it, and its stored
  // text may set valueCharSet (which a value no set has shows).
  const u32 announced = proc->setAnnouncements;
  const u16 valueCharSet = proc->valueCharSet;
  proc->valueCharSet = kUntouched;
  const i32 value = consumeNextToken(token, text, limit, proc);
  const u16 set = proc->valueCharSet;
  if (set == kUntouched) proc->valueCharSet = valueCharSet;
  if ((token->TokenKind & TOKEN_ENTITY) != 0 && (proc->readState & RS_READ_STOPPERS) == 0 &&
      proc->setAnnouncements == announced && SharedState(r, proc))
    Append(*token, false, value, text, start, set, proc);
  return value;
}

bool TakeRecordedToken(Token* token, char* text, i32* value, HtmlProc* proc) {
  TokenRecord& r = proc->tokenRecord;
  CharStream* cs = proc->charStream;
  // Text ahead (no entry begins at a byte other than "<" and "&"; a UTF-16 document keeps none).
  if (cs->remaining <= 0 || (*cs->next != '<' && *cs->next != '&')) return false;
  const u32 pos = VwCharTell(cs);
  // Before the end of the entry the cursor passed last: the reader went back (a resume), and the
  // entries are looked at again from the first.
  if (pos < r.behind) {
    r.cursor = 0;
    r.behind = 0;
  }
  Entry e;
  for (;;) {
    if (r.cursor >= r.used) {
      // Past the last entry: nothing more is taken in this read call.
      r.active = 0;
      return false;
    }
    std::memcpy(&e, r.memory + r.cursor, sizeof e);
    if (e.start >= pos) break;
    r.cursor += e.size;
    r.behind = e.start + e.length;
  }
  if (e.start != pos || !SharedState(r, proc)) return false;
  // The reader's buffer must hold every byte the tokenizer would look at, so that taking the
  // token leaves the buffer as reading it would (which bytes the buffer holds decides where
  // later runs end).
  if (static_cast<u32>(cs->remaining) < e.needed) return false;
  const bool markup = (e.flags & kMarkup) != 0;
  const u8* p = r.memory + r.cursor + sizeof e;
  if (markup) {
    text[0] = 0;
    proc->markupPos = e.start;
    RecordedAttributes& ra = proc->recorded;
    const u32 count = e.attrCount;
    ra.attrCount = static_cast<u16>(count);
    if (count != 0) {  // an entry without attributes keeps no values either
      for (u32 i = 0; i < count; ++i) {
        EntryAttribute a;
        std::memcpy(&a, p, sizeof a);
        p += sizeof a;
        ra.attrList[i] = a.record;
        ra.attrValueAt[i] = a.at;
        ra.attrValueLength[i] = a.length;
      }
      if (e.keptBytes != 0) std::memcpy(ra.attrValueText, p, e.keptBytes);
    }
    ra.attrKept = 1;
    ra.attrKeptKind = r.keptKind;
    proc->lastCharBytes = 1;
    *value = 0x3C;
  } else {
    EntryReference x;
    std::memcpy(&x, p, sizeof x);
    std::memcpy(text, p + sizeof x, x.textLength + 1u);
    if (x.valueCharSet != kUntouched) proc->valueCharSet = x.valueCharSet;
    proc->lastCharBytes = x.lastCharBytes;
    *value = x.value;
  }
  token->TagId = e.tagId;
  token->TokenKind = e.tokenKind;
  token->StyleId = STYLE_NONE;
  token->StyleIndex = 0;
  token->spare = 0;
  cs->next += e.length;
  cs->remaining -= static_cast<i32>(e.length);
  r.cursor += e.size;
  r.behind = e.start + e.length;
  return true;
}

void ReleaseTokenRecord(HtmlProc* proc) {
  TokenRecord& r = proc->tokenRecord;
  HtmlRelease(r.memory);
  r = TokenRecord{};
}
