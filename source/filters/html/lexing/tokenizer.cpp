// SPDX-License-Identifier: MIT
// The tokenizer: one token per call from the decoder's characters, with the token's source text
// in the caller's buffer and, for a tag, its recorded attributes.
//
// Every step stops reading as soon as the end of data or a failure is in readState; a stop
// request from the host (RS_STOP) never changes what is read. Markup that the end of data cuts
// off is given back as the character "<" and read again as text; an "&" that starts no known
// entity is the character "&" and the rest is read again.
//
// Characters are stored in the document's own byte form (see Store) while they fit within the
// limit, and the buffer stays NUL-terminated; it must hold limit + 1 bytes. A character of 0 (a
// shift or escape sequence, an unusable byte) is not stored, so that a stored text is never
// cut short.
#include "lexing/tokenizer.h"

#include <array>
#include <cstring>

#include "base/name_lookup.h"
#include "charsets.h"
#include "data/html_tables.h"
#include "input/decoder.h"
#include "input/host_sets.h"
#include "lexing/markup_ends.h"
#include "lexing/tag_grammar.h"
#include "lexing/tokenizer_runs.h"
#include "lexing/vocabulary.h"

namespace {

// The characters of the tag grammar, shared with the fast path.
using tag_grammar::IsAsciiLetter;
using tag_grammar::IsBlank;
using tag_grammar::IsQuote;
using tag_grammar::kAttributeNameEnds;
using tag_grammar::kNameExtras;
using tag_grammar::kUnquotedValueEnds;

// Room for a reference inside a value as written: "&", the longest name and ";" (the digits of a
// longer numeric one are read whole but not all kept).
constexpr u16 kValueEntityLimit = REFERENCE_NAME_MAX + 2;
// Longer than any attribute name: a longer name is unknown.
constexpr u16 kAttributeNameCopy = 32;

inline bool Stopped(const HtmlProc* proc) { return (proc->readState & RS_READ_STOPPERS) != 0; }

inline void ClearEndOfData(HtmlProc* proc) {
  proc->readState = static_cast<u16>(proc->readState & ~RS_END_OF_DATA);
}


// c is one of the characters of set (only characters 1 to 255 can be).
inline bool InSet(i32 c, const char* set) {
  return c > 0 && c < 256 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

// A character of a name, or one of extra.
inline bool IsNameChar(i32 c, const char* extra) {
  return tag_grammar::IsNameChar(c) || InSet(c, extra);
}

int Utf8Bytes(u32 u, u8* bytes) {
  if (u < 0x80) {
    bytes[0] = static_cast<u8>(u);
    return 1;
  }
  int n = 0;
  if (u < 0x800) {
    bytes[n++] = static_cast<u8>(0xC0 | (u >> 6));
  } else if (u > 0xFFFF) {
    bytes[n++] = static_cast<u8>(0xF0 | (u >> 18));
    bytes[n++] = static_cast<u8>(0x80 | ((u >> 12) & 0x3F));
    bytes[n++] = static_cast<u8>(0x80 | ((u >> 6) & 0x3F));
  } else {
    bytes[n++] = static_cast<u8>(0xE0 | (u >> 12));
    bytes[n++] = static_cast<u8>(0x80 | ((u >> 6) & 0x3F));
  }
  bytes[n++] = static_cast<u8>(0x80 | (u & 0x3F));
  return n;
}

// The document's sets whose characters the decoder gives as Unicode values (a code of no set
// passes its bytes, which read as such).
inline bool DecodesToUnicode(u16 set, const HtmlProc* proc) {
  return proc->utf16ByteOrder != 0 || set == CS_NONE || (set & CS_UNICODE) != 0;
}

// The Unicode value of a decoded character u (0x80 or above) of set, or 0 when the filter
// cannot tell it (a double-byte code, a set it has no table of).
u32 UnicodeOfDecoded(u32 u, u16 set, const HtmlProc* proc) {
  if (DecodesToUnicode(set, proc)) return u;
  if (u <= 0xFF && HostSetKnown(set)) return HostSetCharacter(set, static_cast<u8>(u));
  return 0;
}

// A character of a value that GetAttributeString reads, 0x80 or above (lexing/attributes.h):
// stored as UTF-8 of its Unicode value when the value is read as Unicode; otherwise a referenced
// character the document's bytes lack is "?" (a no-break space a space) and marks the value. True when it is stored (or
// dropped for want of room); false when Store stores it as any other character.
bool StoreValueCharacter(char* text, u16* length, u16 limit, u32 u, bool entity,
                         HtmlProc* proc) {
  const u16 set = proc->save.currentCharSet;
  u8 bytes[4];
  int n = 0;
  if (proc->valueRead & VALUE_READ_DECODE) {
    const u32 value = entity ? u : UnicodeOfDecoded(u, set, proc);
    n = value != 0 ? Utf8Bytes(value, bytes) : 0;
    if (n == 0) bytes[n++] = '?';
  } else if (!entity) {
    if (UnicodeOfDecoded(u, set, proc) == 0) proc->valueRead |= VALUE_READ_OPAQUE;
    return false;
  } else if (StoresUtf8(proc)) {
    return false;  // stored as UTF-8, the form of the document's own characters
  } else if (set == CS_CP1252 || (DecodesToUnicode(set, proc) && u <= 0xFF)) {
    if (u <= 0xFF) return false;
    for (int i = 0; i < 32 && n == 0; ++i) {
      if (HtmlInit.cp1252[i] == u && set == CS_CP1252) bytes[n++] = static_cast<u8>(0x80 + i);
    }
  } else if (HostSetKnown(set)) {
    const i32 b = HostSetByte(set, u);
    if (b >= 0) bytes[n++] = static_cast<u8>(b);
  }
  if (n == 0) {
    // The set lacks it: a no-break space is a space, anything else "?" (what a value read as
    // Unicode does not replace).
    proc->valueRead |= VALUE_READ_UNFIT;
    bytes[n++] = u == 0xA0 ? ' ' : '?';
  }
  if (*length + n > limit) return true;
  for (int i = 0; i < n; ++i) text[(*length)++] = static_cast<char>(bytes[i]);
  text[*length] = 0;
  return true;
}

// Stores character c in the byte form of the document, so that a stored value or markup text
// is the bytes as written: a double-byte code as its lead and trail byte (Shift-JIS bytes for
// EUC-JP and JIS X 0208, whose codes are Shift-JIS codes), a character of a UTF-8 or UTF-16
// document as UTF-8, a code page 1252 character as its byte. A character is stored whole or not
// at all. entity: c is a Unicode value from a reference rather than a decoded code. In a value
// read for GetAttributeString, StoreValueCharacter decides for the characters beyond ASCII (a
// referenced one that the set lacks makes the value Unicode); elsewhere (markup text) such a
// referenced character is stored as UTF-8 in code page 1252 and by its low 8 bits in the sets
// the filter does not decode.
void StoreWide(char* text, u16* length, u16 limit, i32 c, HtmlProc* proc, bool entity);
inline void Store(char* text, u16* length, u16 limit, i32 c, HtmlProc* proc, bool entity = false) {
  if (c > 0 && c < 0x80) {  // ASCII, in every set and form the byte itself
    if (*length < limit) {
      text[(*length)++] = static_cast<char>(c);
      text[*length] = 0;
    }
    return;
  }
  StoreWide(text, length, limit, c, proc, entity);
}

void StoreWide(char* text, u16* length, u16 limit, i32 c, HtmlProc* proc, bool entity) {
  if (c > 0 && (c & UNICODE_MARK)) {  // a decoded character the set has no code for
    c = static_cast<i32>(UnmarkedCharacter(static_cast<u32>(c)));
    entity = true;
  }
  u8 bytes[4];
  int n = 0;
  const u32 u = static_cast<u32>(c) <= 0x10FFFF ? static_cast<u32>(c) : 0;
  const u16 set = proc->save.currentCharSet;
  if (proc->utf16ByteOrder != 0 && u >= 0xDC00 && u <= 0xDFFF && *length >= 3 &&
      static_cast<u8>(text[*length - 3]) == 0xED &&
      (static_cast<u8>(text[*length - 2]) & 0xF0) == 0xA0) {
    // The low half of a UTF-16 surrogate pair after its high half: the pair is one character.
    const u32 high = 0xD800 | ((static_cast<u32>(text[*length - 2]) & 0x0F) << 6) |
                     (static_cast<u32>(text[*length - 1]) & 0x3F);
    *length = static_cast<u16>(*length - 3);
    Store(text, length, limit, static_cast<i32>(0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00)),
          proc, entity);
    return;
  }
  if ((proc->valueRead & VALUE_READ_ACTIVE) && u >= 0x80 &&
      StoreValueCharacter(text, length, limit, u, entity, proc))
    return;
  int cp1252 = -1;  // the code page 1252 byte of a character above 0xFF
  if (set == CS_CP1252 && u > 0xFF) {
    for (int i = 0; i < 32; ++i) {
      if (HtmlInit.cp1252[i] == u) cp1252 = 0x80 + i;
    }
  }
  if (u < 0x80) {
    bytes[n++] = static_cast<u8>(u);
  } else if (StoresUtf8(proc) || (set == CS_CP1252 && u > 0xFF && cp1252 < 0)) {
    n = Utf8Bytes(u, bytes);
  } else if (cp1252 >= 0) {
    bytes[n++] = static_cast<u8>(cp1252);
  } else if (u > 0xFF && !entity) {
    bytes[n++] = static_cast<u8>(u >> 8);
    bytes[n++] = static_cast<u8>(u);
    proc->valueCharSet = set;
  } else {
    bytes[n++] = static_cast<u8>(u);
  }
  if (bytes[0] == 0 || *length + n > limit) return;
  for (int i = 0; i < n; ++i) text[(*length)++] = static_cast<char>(bytes[i]);
  text[*length] = 0;
}

inline void StoreString(char* text, u16* length, u16 limit, const char* s, HtmlProc* proc) {
  for (; *s != 0; ++s) Store(text, length, limit, static_cast<u8>(*s), proc);
}

// A step of a loop that consumed nothing (a peeked byte that decodes to something other than
// it looks like) is followed by reading one character as an ordinary one, so that every loop
// moves on whatever bytes it meets.
inline void MoveOn(u32 before, char* text, u16* length, u16 limit, HtmlProc* proc) {
  if (!Stopped(proc) && HTMLGetFilePos(proc) == before)
    Store(text, length, limit, HTMLGetChar(proc), proc);
}

inline char* Here(char* text, const u16* length) {
  text[*length] = 0;
  return text + *length;
}

void consumeWhiteSpace(char* text, u16* length, u16 limit, HtmlProc* proc) {
  while (!Stopped(proc)) {
    i32 c = HTMLGetChar(proc);
    if (!IsBlank(c)) {
      HTMLRewindChar(1, proc);
      return;
    }
    Store(text, length, limit, c, proc);
  }
}

char* consumeTextWithAdditionalChars(char* text, u16* length, u16 limit, const char* extra,
                                     HtmlProc* proc) {
  const u16 start = *length;
  char* name = Here(text, length);
  while (!Stopped(proc) && *length < limit) {
    i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF || !IsNameChar(c, extra)) {
      HTMLRewindChar(1, proc);
      break;
    }
    Store(text, length, limit, c, proc);
  }
  // A name cut off by the end of data stays visible (and is still looked up), but does not
  // count as stored.
  if (proc->readState & RS_END_OF_DATA) *length = start;
  return name;
}

// A numeric reference after "&": "#", an "x" or "X" for a hexadecimal one, then every digit of
// its base (stored while there is room) and a ";" after them. The character after the last
// digit is text. Returns the reference's character, 0 when no digit follows (nothing read).
u32 ReadNumericReference(char* text, u16* length, u16 limit, HtmlProc* proc) {
  const u32 back = HTMLGetFilePos(proc);
  const u16 start = *length;
  Store(text, length, limit, HTMLGetChar(proc), proc);  // "#"
  i32 c = HTMLPeekChar(1, proc);
  const bool hex = c == 'x' || c == 'X';
  if (hex && !Stopped(proc)) Store(text, length, limit, HTMLGetChar(proc), proc);
  u32 value = 0;
  bool digits = false;
  while (!Stopped(proc)) {
    c = HTMLGetChar(proc);
    const int digit = c < 0 || c >= 128 ? -1
                      : hex             ? HexDigitValue(static_cast<char>(c))
                      : IsDecimalDigit(static_cast<char>(c)) ? c - '0'
                                                             : -1;
    if (digit < 0) {
      HTMLRewindChar(1, proc);
      break;
    }
    digits = true;
    value = value * (hex ? 16u : 10u) + static_cast<u32>(digit);
    if (value > 0x10FFFF) value = 0x110000;  // stays too large
    Store(text, length, limit, c, proc);
  }
  ClearEndOfData(proc);
  if (!digits) {
    // "&#" and "&#x" without digits are text.
    *length = start;
    text[start] = 0;
    HTMLSetFilePos(back, proc);
    return 0;
  }
  if (!Stopped(proc) && HTMLPeekChar(1, proc) == ';') {
    HTMLGetChar(proc);
    Store(text, length, limit, ';', proc);
  }
  ClearEndOfData(proc);
  return NumericReferenceValue(value, digits);
}

struct EntityResult {
  u32 code;
  u16 second;
  bool known;
};

// Everything after "&"; text receives "&", the name and the ";" of the reference. Inside an
// attribute value (inValue) a name that stands without ";" is no reference before "=", a letter
// or a digit.
EntityResult ReadEntity(char* text, u16 limit, bool inValue, HtmlProc* proc) {
  ReferenceMatch fast{0, 0, 0, false};
  if (ReadEntityFast(text, limit, inValue, proc, &fast))
    return fast.first != 0 ? EntityResult{fast.first, fast.second, true}
                           : EntityResult{0x0026, 0, false};
  u16 length = 0;
  Here(text, &length);
  const u32 back = HTMLGetFilePos(proc);
  Store(text, &length, limit, '&', proc);
  i32 d = HTMLPeekChar(1, proc);
  if (!Stopped(proc) && d == '#') {
    const u32 code = ReadNumericReference(text, &length, limit, proc);
    if (code != 0) return {code, 0, true};
  } else if (!Stopped(proc) && IsAsciiAlphanumeric(d)) {
    // The letters and digits after "&", as many as a name can have and one more, with the
    // position after each.
    char name[REFERENCE_NAME_MAX + 1];
    u32 after[REFERENCE_NAME_MAX + 1];
    u32 n = 0;
    while (n <= REFERENCE_NAME_MAX && !Stopped(proc)) {
      const i32 c = HTMLGetChar(proc);
      if (!IsAsciiAlphanumeric(c)) {
        HTMLRewindChar(1, proc);
        break;
      }
      name[n] = static_cast<char>(c);
      after[n++] = HTMLGetFilePos(proc);
    }
    const bool ranOut = (proc->readState & RS_END_OF_DATA) != 0;
    ClearEndOfData(proc);
    const i32 next = ranOut || n > REFERENCE_NAME_MAX ? HTML_EOF : HTMLPeekChar(1, proc);
    ClearEndOfData(proc);
    const ReferenceMatch m = MatchNamedReference(name, n, next, inValue);
    if (m.first != 0) {
      if (m.length < n) HTMLSetFilePos(after[m.length - 1], proc);
      for (u32 i = 0; i < m.length; ++i)
        Store(text, &length, limit, static_cast<u8>(name[i]), proc);
      if (m.semicolon) {
        HTMLGetChar(proc);
        Store(text, &length, limit, ';', proc);
      }
      return {m.first, m.second, true};
    }
  }
  // No entity: only the "&" was consumed, and only it stays in the text.
  ClearEndOfData(proc);
  HTMLSetFilePos(back, proc);
  if (limit > 0) text[1] = 0;
  return {0x0026, 0, false};
}

// "&" inside an attribute value (not yet read).
void ValueEntity(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc) {
  HTMLGetChar(proc);
  char area[kValueEntityLimit + 1];
  EntityResult e = ReadEntity(area, kValueEntityLimit, true, proc);
  if (keepRaw) {
    if (e.known) {
      StoreString(text, length, limit, area, proc);
    } else {
      Store(text, length, limit, '&', proc);
    }
  } else if (e.known) {
    Store(text, length, limit, static_cast<i32>(e.code), proc, true);
    if (e.second != 0) Store(text, length, limit, e.second, proc, true);
  } else {
    Store(text, length, limit, '&', proc);
  }
}

char* consumeQuotedString(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc) {
  char* start = Here(text, length);
  i32 q = HTMLPeekChar(1, proc);
  if (!IsQuote(q)) return start;
  HTMLGetChar(proc);
  if (keepRaw) Store(text, length, limit, q, proc);
  if (QuoteCannotClose(q, HTMLGetFilePos(proc), proc)) {
    proc->readState |= RS_END_OF_DATA;  // the quote would run to the end of data
    return start;
  }
  const char ends[] = {static_cast<char>(q), '&', '\r', '\n', 0};
  while (!Stopped(proc)) {
    i32 d = HTMLPeekChar(1, proc);
    if (d == HTML_EOF || Stopped(proc)) break;
    const u32 before = HTMLGetFilePos(proc);
    if (d == '&') {
      ValueEntity(text, length, limit, keepRaw, proc);
    } else if (d == q) {
      HTMLGetChar(proc);
      if (keepRaw) Store(text, length, limit, q, proc);
      return start;
    } else if (d == '\r' || d == '\n') {
      HTMLGetChar(proc);
    } else {
      consumeDataUntilDelimeters(text, length, limit, ends, 0, proc);
    }
    MoveOn(before, text, length, limit, proc);
  }
  return start;
}

// An attribute name up to one of kAttributeNameEnds, stored in text as far as it has room and
// copied into name for the lookup, so that a tag whose text outgrows the buffer still has its
// later attributes recognised. Returns the number of characters read.
u16 ReadAttributeName(char* text, u16* length, u16 limit, char* name, HtmlProc* proc) {
  u16 read = 0;
  u16 copied = 0;
  bool tooLong = false;
  name[0] = 0;
  while (!Stopped(proc)) {
    i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF || InSet(c, kAttributeNameEnds)) {
      HTMLRewindChar(1, proc);
      break;
    }
    ++read;
    Store(text, length, limit, c, proc);
    char byte = static_cast<char>(c & 0xFF);
    if (byte == 0) continue;
    if (c > 0xFF || copied + 1 >= kAttributeNameCopy) {
      tooLong = true;  // no attribute name has such a character or length
    } else {
      name[copied++] = byte;
      name[copied] = 0;
    }
  }
  if (tooLong) name[0] = 0;
  return read;
}

void RecordAttribute(u16 id, u32 valuePos, HtmlProc* proc) {
  if (id == 0 || proc->recorded.attrCount >= MAX_RECORDED_ATTRIBUTES) return;
  AttrRecord& r = proc->recorded.attrList[proc->recorded.attrCount++];
  r.attrId = id;
  r.unused = 0;
  r.valuePos = valuePos;
}

void consumeTagAttributes(char* text, u16* length, u16 limit, HtmlProc* proc) {
  while (!Stopped(proc)) {
    i32 next = HTMLPeekChar(1, proc);
    if (next == '>' || Stopped(proc)) return;
    const u32 before = HTMLGetFilePos(proc);
    if (MarkupDoomedAt(DOOM_ATTRIBUTES, before, proc)) {
      proc->readState |= RS_END_OF_DATA;  // known to run into the end of data from here
      return;
    }
    char name[kAttributeNameCopy];
    u16 read = ReadAttributeName(text, length, limit, name, proc);
    u16 id = IDAttrib(name);
    consumeWhiteSpace(text, length, limit, proc);
    i32 d = HTMLPeekChar(1, proc);
    if (Stopped(proc)) return;
    if (d == '=') {
      HTMLGetChar(proc);
      Store(text, length, limit, '=', proc);
      consumeWhiteSpace(text, length, limit, proc);
      if (Stopped(proc)) return;
      RecordAttribute(id, HTMLGetFilePos(proc), proc);
      consumeAttributeValue(text, length, limit, 1, proc);
      consumeWhiteSpace(text, length, limit, proc);
    } else {
      RecordAttribute(id, 0, proc);
      if (d == '"') {
        HTMLGetChar(proc);
        Store(text, length, limit, '"', proc);
      } else if (read == 0 && id == 0) {
        consumeDataUntilDelimeters(text, length, limit, ">", 0, proc);
      }
    }
    MoveOn(before, text, length, limit, proc);
  }
}

// After "<": "![CDATA[" follows. Reads nothing.
bool CdataFollows(HtmlProc* proc) {
  const char* const opening = "![CDATA[";
  bool match = true;
  for (u16 i = 0; match && opening[i] != 0; ++i) match = HTMLPeekChar(i + 1, proc) == opening[i];
  ClearEndOfData(proc);
  return match;
}

// After "<": "!" and what follows. A comment ("<!--") ends at the first "-->" or "--!>" after its
// opening, or at once as "<!-->" and "<!--->"; any other declaration, a doctype included, ends at
// its first ">".
u8 consumeMarkupDeclaration(char* text, u16* length, u16 limit, HtmlProc* proc) {
  if (HTMLPeekChar(2, proc) == '-' && HTMLPeekChar(3, proc) == '-') {
    for (int i = 0; i < 3; ++i) Store(text, length, limit, HTMLGetChar(proc), proc);
    if (proc->save.runFlags & RF_LITERAL) return TAG_COMMENT_START;
    const i32 first = HTMLPeekChar(1, proc);
    const int abrupt = first == '>' ? 1 : first == '-' && HTMLPeekChar(2, proc) == '>' ? 2 : 0;
    if (abrupt != 0 && !Stopped(proc)) {
      for (int i = 0; i < abrupt; ++i) Store(text, length, limit, HTMLGetChar(proc), proc);
      return TAG_NONE;
    }
    if (CommentCannotEnd(HTMLGetFilePos(proc), proc)) {
      proc->readState |= RS_END_OF_DATA;  // the comment would run to the end of data
      return TAG_NONE;
    }
    u32 dashes = 0;  // the "-" just before
    while (!Stopped(proc)) {
      const u32 before = HTMLGetFilePos(proc);
      consumeDataUntilDelimeters(text, length, limit, "-!>", 0, proc);
      if (HTMLGetFilePos(proc) != before) dashes = 0;
      const i32 c = Stopped(proc) ? HTML_EOF : HTMLGetChar(proc);
      if (c == HTML_EOF) break;
      Store(text, length, limit, c, proc);
      if (c == '-') {
        ++dashes;
      } else if (c == '>') {
        if (dashes >= 2) break;
        dashes = 0;
      } else {  // "!"
        if (dashes >= 2 && HTMLPeekChar(1, proc) == '>' && !Stopped(proc)) {
          Store(text, length, limit, HTMLGetChar(proc), proc);
          break;
        }
        dashes = 0;
      }
    }
    return TAG_NONE;
  }
  if (proc->save.foreignDepth != 0 && CdataFollows(proc)) {
    // A CDATA section of svg or math content: its characters are text up to "]]>".
    for (int i = 0; i < 8; ++i) Store(text, length, limit, HTMLGetChar(proc), proc);
    proc->save.rawTextTag = RAW_TEXT_CDATA;
    return TAG_NONE;
  }
  consumeDataUntilDelimeters(text, length, limit, ">", 1, proc);
  return TAG_NONE;
}

// Out of line: most tags are read by consumeTagFast, and the read loop stays small.
[[gnu::noinline]] void consumeTag(Token* token, char* text, u16 limit, HtmlProc* proc) {
  const u32 back = HTMLGetFilePos(proc);
  u16 length = 0;
  Here(text, &length);
  Store(text, &length, limit, '<', proc);
  proc->recorded.attrCount = 0;
  token->TagId = TAG_NONE;
  BeginMarkupTrail(proc);
  const DecoderSets trial = BeginSetTrial(proc);

  i32 d = MarkupCannotEnd(back, proc) ? HTML_EOF : HTMLPeekChar(1, proc);
  if (d == HTML_EOF) {
    // Markup begun here would run into the end of data: the "<" is text.
    proc->readState |= RS_END_OF_DATA;
  } else if (Stopped(proc)) {
    token->TokenKind = TOKEN_CHAR;
  } else if (d == '<' || d == '>' || d == '=') {
    token->TokenKind = TOKEN_CHAR;  // a lone "<"
  } else if (d == '?') {
    consumeDataUntilDelimeters(text, &length, limit, ">", 1, proc);
  } else if (d == '!') {
    token->TagId = consumeMarkupDeclaration(text, &length, limit, proc);
  } else if (d == '/' || IsAsciiLetter(d)) {
    const bool end = d == '/';
    if (end) Store(text, &length, limit, HTMLGetChar(proc), proc);
    const char* name = consumeTextWithAdditionalChars(text, &length, limit, kNameExtras, proc);
    token->TagId = IDTag(name);
    consumeWhiteSpace(text, &length, limit, proc);
    i32 next = HTMLPeekChar(1, proc);
    if (next != '>' && next != '/' && !Stopped(proc))
      consumeTagAttributes(text, &length, limit, proc);
    consumeDataUntilDelimeters(text, &length, limit, ">", 1, proc);
    token->TokenKind = end ? TOKEN_ENDTAG : TOKEN_BEGINTAG;
  } else {
    token->TokenKind = TOKEN_CHAR;  // a lone "<"
  }

  const bool ranOut = (proc->readState & RS_READ_STOPPERS) != 0;
  EndSetTrial(trial, ranOut, proc);
  if (ranOut) {
    // The end of data cut the markup off: the "<" is text and the rest is read again.
    ClearEndOfData(proc);
    HTMLSetFilePos(back, proc);
    token->TokenKind = TOKEN_CHAR;
    token->TagId = TAG_NONE;
    proc->recorded.attrCount = 0;
    text[0] = '<';
    text[limit > 0 ? 1 : 0] = 0;
    MarkupRanOut(back, proc);
  }
}

// After "<": "/" (for an end tag) and the name (any letter case), then a blank, "/" or ">".
// Reads nothing.
bool TagFollows(const char* name, bool end, HtmlProc* proc) {
  bool match = !end || HTMLPeekChar(1, proc) == '/';
  const u16 first = end ? 2 : 1;
  u16 n = first;
  for (; match && name[n - first] != 0; ++n) {
    i32 c = HTMLPeekChar(n, proc);
    match = c > 0 && c < 128 && FoldAscii(static_cast<u8>(c)) == name[n - first];
  }
  if (match) {
    i32 c = HTMLPeekChar(n, proc);
    match = IsBlank(c) || c == '\f' || c == '/' || c == '>';
  }
  ClearEndOfData(proc);
  return match;
}

// The content of a script: text up to "</script" (then a blank, "/" or ">"). Inside an escape, from
// "<!--" up to "-->", a "<script" begins a part in which "</script" only ends that part. The end
// of data ends it too (met again by the next read). Nothing of it is stored.
void SkipScriptData(HtmlProc* proc) {
  enum { DATA, ESCAPED, DOUBLE_ESCAPED } state = DATA;
  u32 dashes = 0;  // the "-" just before
  while (!Stopped(proc)) {
    // Up to the next "<" (inside an escape also "-") or a byte the decoder reads.
    if (state == DATA) {
      SkipRawRun(proc);
    } else if (dashes == 0) {
      SkipRawRunToDash(proc);
    }
    const u32 at = HTMLGetFilePos(proc);
    const i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF) {
      ClearEndOfData(proc);
      HTMLSetFilePos(at, proc);
      return;
    }
    if (c == '-') {
      if (dashes < 2) ++dashes;
      continue;
    }
    const bool closes = c == '>' && dashes >= 2;
    dashes = 0;
    if (closes) state = DATA;
    if (c != '<') continue;
    if (state == DOUBLE_ESCAPED) {
      if (TagFollows("script", true, proc)) state = ESCAPED;
    } else if (TagFollows("script", true, proc)) {
      HTMLSetFilePos(at, proc);
      return;
    } else if (state == ESCAPED) {
      if (TagFollows("script", false, proc)) state = DOUBLE_ESCAPED;
    } else if (HTMLPeekChar(1, proc) == '!' && HTMLPeekChar(2, proc) == '-' &&
               HTMLPeekChar(3, proc) == '-') {
      for (int i = 0; i < 3; ++i) HTMLGetChar(proc);
      state = ESCAPED;
      dashes = 2;
    } else {
      ClearEndOfData(proc);
    }
  }
}

// The content of a raw-text element (style, iframe, noembed, noframes: the mode of its row in
// the table of elements) is text up to its own end tag, never markup; the end of data ends it
// too (met again by the next read). Nothing of it is stored: it produces no output. The content
// of an inert element (template) is passed over the same way, up to the end tag that matches its
// begin: the begin tags of the same element inside it count.
void SkipToEndTag(u8 tagId, HtmlProc* proc) {
  const ElementRow& element = ElementOf(tagId);
  const bool nests = element.mode == ContentMode::INERT;
  u32 depth = 0;
  while (!Stopped(proc)) {
    SkipRawRun(proc);  // up to the next "<" or a byte the decoder reads
    const u32 at = HTMLGetFilePos(proc);
    i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF) {
      ClearEndOfData(proc);
      HTMLSetFilePos(at, proc);
      return;
    }
    if (c != '<') continue;
    if (TagFollows(element.name, true, proc)) {
      if (depth == 0) {
        HTMLSetFilePos(at, proc);
        return;
      }
      --depth;
    } else if (nests && TagFollows(element.name, false, proc) && depth < 0xFFFFFFFFu) {
      ++depth;
    }
  }
}

// The content of a raw-text element passed over, a script's by the states of script data.
void SkipRawText(u8 tagId, HtmlProc* proc) {
  if (tagId == TAG_SCRIPT) {
    SkipScriptData(proc);
  } else {
    SkipToEndTag(tagId, proc);
  }
}

// Whether the element's own end tag lies ahead, before the end of data: an element whose content
// would run to the end of data has it read as markup, so that no cut-off element hides the rest
// of the document. Reads nothing; each slot remembers its last answer for the positions it holds.
// The slot of HtmlProc::endTagSearch for each element that EndTagAhead is asked about.
constexpr std::array<u8, 256> kEndTagSlot = [] {
  std::array<u8, 256> slots{};
  u8 next = 0;
  for (const ElementRow& e : kElements) {
    const bool asked = e.mode == ContentMode::ESCAPABLE_RAW_TEXT ||
                       e.mode == ContentMode::SHOWN_RAW_TEXT || e.mode == ContentMode::RAW_TEXT;
    if (asked) slots[e.id] = next++;
  }
  return slots;
}();
static_assert(
    [] {
      int asked = 0;
      for (const ElementRow& e : kElements)
        if (e.mode == ContentMode::ESCAPABLE_RAW_TEXT || e.mode == ContentMode::SHOWN_RAW_TEXT ||
            e.mode == ContentMode::RAW_TEXT)
          ++asked;
      return asked <= static_cast<int>(sizeof(HtmlProc::endTagSearch) /
                                       sizeof(HtmlProc::endTagSearch[0]));
    }(),
    "every element asked about has a slot of its own");

bool EndTagAhead(u8 tag, HtmlProc* proc) {
  HtmlProc::EndTagSearch& slot = proc->endTagSearch[kEndTagSlot[tag]];
  const u32 pos = HTMLGetFilePos(proc);
  if (slot.tag == tag && pos >= slot.from && (slot.found == NO_REF || pos <= slot.found))
    return slot.found != NO_REF;
  // The look is a trial that fails: the shift and escape sequences it meets change nothing.
  const ReadAhead mark = BeginReadAhead(proc);
  const DecoderSets trial = BeginSetTrial(proc);
  const char* name = ElementOf(tag).name;
  u32 found = NO_REF;
  while (!Stopped(proc)) {
    SkipRawRun(proc);  // up to the next "<" or a byte the decoder reads
    const u32 at = HTMLGetFilePos(proc);
    const i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF) break;
    if (c == '<' && TagFollows(name, true, proc)) {
      found = at;
      break;
    }
  }
  EndSetTrial(trial, true, proc);
  EndReadAhead(mark, proc);
  slot = {pos, found, tag};
  return found != NO_REF;
}

// The HTML elements whose begin tag ends svg and math content.
constexpr TagSet kForeignBreakouts = {
    TAG_B,      TAG_BIG, TAG_BLOCKQUOTE, TAG_BODY,   TAG_BR,    TAG_CENTER, TAG_CODE,  TAG_DD,
    TAG_DIV,    TAG_DL,  TAG_DT,         TAG_EM,     TAG_H1,    TAG_H2,     TAG_H3,    TAG_H4,
    TAG_H5,     TAG_H6,  TAG_HEAD,       TAG_HR,     TAG_I,     TAG_IMG,    TAG_LI,    TAG_LISTING,
    TAG_MENU,   TAG_META, TAG_OL,        TAG_P,      TAG_PRE,   TAG_S,      TAG_SMALL, TAG_SPAN,
    TAG_STRONG, TAG_STRIKE, TAG_SUB,     TAG_SUP,    TAG_TABLE, TAG_TT,     TAG_U,     TAG_UL,
    TAG_VAR};

// The names of svg elements that are also rows of the table of elements: inside svg and math
// content their end tags close the drawing's element.
constexpr TagSet kForeignNames = {TAG_A,     TAG_FONT, TAG_IMAGE, TAG_SCRIPT,
                                  TAG_STYLE, TAG_TEXT, TAG_TITLE};

// A tag's text ends in "/>".
bool SelfClosing(const char* text) {
  const u32 n = hstrlen(text);
  return n >= 2 && text[n - 1] == '>' && text[n - 2] == '/';
}

// Inside svg and math content: whether the tag is one of the drawing's (or the formula's) own
// elements, which does nothing in the document's structure, rather than one of the HTML elements
// that end that content: a begin tag of kForeignBreakouts (font only with color, face or size),
// or an end tag of an element of the table of elements that svg does not share (kForeignNames),
// which closes an element open around the drawing (a cell, a paragraph) and the drawing with it.
bool ForeignTag(const Token& token, const HtmlProc* proc) {
  const u8 tag = token.TagId;
  if (token.TokenKind == TOKEN_BEGINTAG) {
    if (tag != TAG_FONT) return !kForeignBreakouts.Has(tag);
    const RecordedAttributes& r = proc->recorded;
    const u16 count =
        r.attrCount > MAX_RECORDED_ATTRIBUTES ? u16{MAX_RECORDED_ATTRIBUTES} : r.attrCount;
    for (u16 i = 0; i < count; ++i) {
      const u16 id = r.attrList[i].attrId;
      if (id == ATTR_COLOR || id == ATTR_FACE || id == ATTR_SIZE) return false;
    }
    return true;
  }
  return tag == TAG_NONE || kForeignNames.Has(tag);
}

// The tags whose token may change how what follows is read: those of an element whose content
// is not markup, svg and math.
constexpr TagSet kContentTags = [] {
  TagSet t;
  for (const ElementRow& e : kElements)
    if (e.mode != ContentMode::TEXT && e.mode != ContentMode::LITERAL) t.Add(e.id);
  t.Add(TAG_SVG);
  t.Add(TAG_MATH);
  return t;
}();

// Inside svg and math content, a tag of the drawing's own elements (ForeignTag): it reads as a
// tag of no element, whatever HTML element has its name. Its content is markup, shown as text,
// except that of a title (a tooltip of the drawing, not the document's title) and of script and
// style (code, which the drawing does not show either), passed over up to their end tag when it
// follows.
void ForeignContent(Token& token, const char* text, HtmlProc* proc) {
  const u8 tag = token.TagId;
  token.TagId = TAG_NONE;
  if (token.TokenKind != TOKEN_BEGINTAG || SelfClosing(text)) return;
  if ((tag == TAG_SCRIPT || tag == TAG_STYLE || tag == TAG_TITLE) && EndTagAhead(tag, proc))
    SkipToEndTag(tag, proc);
}

// After a tag token: the modes its element's row gives its content, and svg and math content.
// Kept out of the token loop: most tags need none of it.
[[gnu::noinline]] void EnterContent(Token& token, const char* text, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 tag = token.TagId;
  if (s.foreignDepth != 0 && tag != TAG_SVG && tag != TAG_MATH && s.rawTextTag == 0 &&
      (s.runFlags & RF_LITERAL) == 0) {
    if (ForeignTag(token, proc)) {
      ForeignContent(token, text, proc);
      return;
    }
    s.foreignDepth = 0;  // an HTML element: the drawing ends
  }
  if (s.rawTextTag != 0) {
    // Only the element's own end tag is read as a tag inside its content.
    if (token.TokenKind == TOKEN_ENDTAG && tag == s.rawTextTag) s.rawTextTag = 0;
    return;
  }
  if (tag == TAG_SVG || tag == TAG_MATH) {
    if (token.TokenKind == TOKEN_ENDTAG) {
      if (s.foreignDepth != 0) --s.foreignDepth;
    } else if (!SelfClosing(text) && s.foreignDepth < 0xFF) {
      ++s.foreignDepth;
    }
    return;
  }
  if (token.TokenKind != TOKEN_BEGINTAG || (s.runFlags & RF_LITERAL) != 0) return;
  switch (ElementOf(tag).mode) {
    case ContentMode::ESCAPABLE_RAW_TEXT:
    case ContentMode::SHOWN_RAW_TEXT:
      if (EndTagAhead(tag, proc)) s.rawTextTag = tag;
      break;
    case ContentMode::TEXT_TO_END:
      s.rawTextTag = tag;
      break;
    case ContentMode::RAW_TEXT:
      // Script and style content is passed over up to the end of data when it has no end tag.
      // In a frameset document the content of noframes is what a reader without frames sees.
      if (tag == TAG_SCRIPT || tag == TAG_STYLE ||
          ((tag != TAG_NOFRAMES || (s.framesetFlags & FS_DOCUMENT) == 0) &&
           EndTagAhead(tag, proc)))
        SkipRawText(tag, proc);
      break;
    case ContentMode::INERT:
      SkipRawText(tag, proc);
      break;
    default:
      break;
  }
}

// A reference after "&" in text: an entity token, or the character "&" (also for "&amp;").
i32 ReadReferenceToken(Token* token, char* text, u16 limit, HtmlProc* proc) {
    token->TokenKind = TOKEN_ENTITY;
    EntityResult e = ReadEntity(text, limit, false, proc);
    if (e.code == 0x0026) token->TokenKind |= TOKEN_CHAR;
    return static_cast<i32>(e.code);
}

// What ReadTextContent returns when the element's own end tag follows the "<" just read.
constexpr i32 kEndTagFollows = -2;

// A token of content read as text (HtmlSave::rawTextTag; c has been read): a character, a
// reference in escapable content, or kEndTagFollows before the element's own end tag, which the
// caller reads as a tag and which ends the mode; in a CDATA section "]]>", a token of markup that
// shows nothing, ends it.
[[gnu::noinline]] i32 ReadTextContent(i32 c, Token* token, char* text, u16 limit,
                                      HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 tag = s.rawTextTag;
  token->TokenKind = TOKEN_CHAR;
  if (tag == RAW_TEXT_CDATA) {
    if (c == ']' && HTMLPeekChar(1, proc) == ']' && HTMLPeekChar(2, proc) == '>') {
      HTMLGetChar(proc);
      HTMLGetChar(proc);
      u16 length = 0;
      StoreString(text, &length, limit, "]]>", proc);
      token->TokenKind = 0;
      s.rawTextTag = 0;
      return 0x003C;
    }
    ClearEndOfData(proc);
    return c;
  }
  const ElementRow& element = ElementOf(tag);
  if (c == '&' && element.mode == ContentMode::ESCAPABLE_RAW_TEXT)
    return ReadReferenceToken(token, text, limit, proc);
  if (c == '<' && element.mode != ContentMode::TEXT_TO_END && TagFollows(element.name, true, proc))
    return kEndTagFollows;
  return c;
}

}  // namespace

bool TagReadsItsContent(u8 tagId) { return kContentTags.Has(tagId); }

char* consumeDataUntilDelimeters(char* text, u16* length, u16 limit, const char* delimiters,
                                 u16 keepDelimiter, HtmlProc* proc) {
  char* start = Here(text, length);
  while (!Stopped(proc)) {
    TakeRunUntil(delimiters, text, length, limit, proc);  // the bytes that read as themselves
    i32 c = HTMLGetChar(proc);
    if (c == HTML_EOF) break;
    if (InSet(c, delimiters)) {
      if (keepDelimiter) {
        Store(text, length, limit, c, proc);
      } else {
        HTMLRewindChar(1, proc);
      }
      break;
    }
    Store(text, length, limit, c, proc);
  }
  return start;
}

char* consumeAttributeValue(char* text, u16* length, u16 limit, u16 keepRaw, HtmlProc* proc) {
  char* start = Here(text, length);
  i32 d = HTMLPeekChar(1, proc);
  // A quote opens a quoted value after a blank or "=" (always so where values are read; a full
  // buffer no longer shows what came before, so it counts as such).
  if (IsQuote(d)) {
    bool opens = *length == 0 || *length >= limit || IsBlank(static_cast<u8>(text[*length - 1])) ||
                 text[*length - 1] == '=';
    if (opens) return consumeQuotedString(text, length, limit, keepRaw, proc);
  }
  while (!Stopped(proc)) {
    d = HTMLPeekChar(1, proc);
    if (d == HTML_EOF || Stopped(proc) || d == '>' || IsBlank(d)) break;
    const u32 before = HTMLGetFilePos(proc);
    if (d == '&') {
      ValueEntity(text, length, limit, keepRaw, proc);
    } else {
      consumeDataUntilDelimeters(text, length, limit, kUnquotedValueEnds, 0, proc);
    }
    MoveOn(before, text, length, limit, proc);
  }
  return start;
}

i32 consumeNextToken(Token* token, char* text, u16 limit, HtmlProc* proc) {
  if (Stopped(proc)) return HTML_EOF;
  i32 c = HTMLGetChar(proc);
  if (c == HTML_EOF || Stopped(proc)) {
    if (limit > 0) text[0] = 0;
    return HTML_EOF;
  }
  text[0] = 0;  // every step below writes the text from its start, NUL-terminated

  token->TagId = TAG_NONE;
  token->TokenKind = 0;
  token->StyleId = STYLE_NONE;
  token->StyleIndex = 0;
  token->spare = 0;

  if (proc->save.rawTextTag != 0) {
    const i32 v = ReadTextContent(c, token, text, limit, proc);
    if (v != kEndTagFollows) return v;
  } else if (c == '&') {
    return ReadReferenceToken(token, text, limit, proc);
  }
  if (c == '<') {
    proc->markupPos = HTMLGetFilePos(proc) - proc->lastCharBytes;
    if (!consumeTagFast(token, text, limit, proc)) {
      proc->recorded.attrKept = 0;
      consumeTag(token, text, limit, proc);
    }
    if ((token->TokenKind & (TOKEN_BEGINTAG | TOKEN_ENDTAG)) &&
        (kContentTags.Has(token->TagId) || proc->save.foreignDepth != 0 ||
         proc->save.rawTextTag != 0))
      EnterContent(*token, text, proc);
    return 0x003C;
  }
  token->TokenKind = TOKEN_CHAR;
  return c;
}
