// SPDX-License-Identifier: MIT
// The prescan for the character-set declaration: a walk over bytes, with no tokenizer, no
// decoding and no state beyond the position.
#include "input/charset_prescan.h"

#include <cstring>

#include "charsets.h"
#include "input/char_stream.h"
#include "input/charset_names.h"
#include "input/decoder.h"

namespace {

constexpr bool IsSpace(u8 b) { return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20; }
constexpr bool IsLetter(u8 b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
constexpr u8 Lower(u8 b) { return (b >= 'A' && b <= 'Z') ? static_cast<u8>(b + 0x20) : b; }

// The lower-case word at p (n bytes left), without regard to case.
bool StartsWith(const u8* p, u32 n, const char* word) {
  for (u32 i = 0; word[i] != 0; ++i)
    if (i >= n || Lower(p[i]) != static_cast<u8>(word[i])) return false;
  return true;
}

// Names and values are kept only as long as a label can be; the rest is passed over.
constexpr u32 kKept = 64;

struct Attribute {
  char name[kKept];
  u32 nameLength = 0;
  char value[kKept * 4];
  u32 valueLength = 0;
};

inline void Append(char* text, u32* length, u32 room, u8 b) {
  if (*length + 1 < room) text[(*length)++] = static_cast<char>(b);
}

// The position in the bytes. An attribute that the end of the bytes cuts short ends the
// prescan without a result (ranOut), as it does at the end of the document.
struct Walk {
  const u8* bytes;
  u32 n;
  u32 pos;
  bool ranOut = false;
  bool Ended() const { return pos >= n; }
  bool CutShort() {
    ranOut = true;
    return false;
  }
  u8 At() const { return bytes[pos]; }
};

// Reads one attribute at the position, as the prescan does: false when there is none (a ">" or
// the end of the bytes).
bool GetAttribute(Walk& w, Attribute* a) {
  while (!w.Ended() && (IsSpace(w.At()) || w.At() == '/')) ++w.pos;
  if (w.Ended() || w.At() == '>') return false;
  a->nameLength = a->valueLength = 0;
  // The name: up to "=" (not its first byte), a blank, "/" or ">".
  for (;;) {
    if (w.Ended()) return w.CutShort();
    const u8 b = w.At();
    if (b == '=' && a->nameLength > 0) {
      ++w.pos;
      break;
    }
    if (IsSpace(b)) {
      while (!w.Ended() && IsSpace(w.At())) ++w.pos;
      if (w.Ended()) return w.CutShort();
      if (w.At() != '=') return true;
      ++w.pos;
      break;
    }
    if (b == '/' || b == '>') return true;
    Append(a->name, &a->nameLength, kKept, Lower(b));
    ++w.pos;
  }
  // The value.
  while (!w.Ended() && IsSpace(w.At())) ++w.pos;
  if (w.Ended()) return w.CutShort();
  const u8 first = w.At();
  if (first == '"' || first == '\'') {
    for (;;) {
      ++w.pos;
      if (w.Ended()) return w.CutShort();
      if (w.At() == first) {
        ++w.pos;
        return true;
      }
      Append(a->value, &a->valueLength, sizeof a->value, Lower(w.At()));
    }
  }
  if (first == '>') return true;
  for (;;) {
    if (w.Ended()) return w.CutShort();
    const u8 b = w.At();
    if (IsSpace(b) || b == '>') return true;
    Append(a->value, &a->valueLength, sizeof a->value, Lower(b));
    ++w.pos;
  }
}

bool NameIs(const Attribute& a, const char* name) {
  u32 i = 0;
  for (; name[i] != 0; ++i)
    if (i >= a.nameLength || a.name[i] != name[i]) return false;
  return i == a.nameLength;
}

// The attributes of a meta tag after "<meta" and its blank or slash: the set it declares, or 0.
// quoted: an attribute name before the declaring one begins with a quote.
u16 MetaDeclaration(Walk& w, bool* quoted) {
  // The names met so far: a repeated attribute counts once, the first time.
  constexpr int kNames = 3;
  bool seen[kNames] = {false, false, false};  // http-equiv, content, charset
  bool gotPragma = false;
  int needPragma = -1;  // -1 none yet, 0 no, 1 yes
  u16 charset = CS_NONE;
  Attribute a;
  while (GetAttribute(w, &a)) {
    a.name[a.nameLength] = 0;
    a.value[a.valueLength] = 0;
    if (charset == CS_NONE && a.nameLength > 0 && (a.name[0] == '"' || a.name[0] == '\''))
      *quoted = true;
    const int which = NameIs(a, "http-equiv") ? 0
                      : NameIs(a, "content")  ? 1
                      : NameIs(a, "charset")  ? 2
                                              : -1;
    if (which < 0 || seen[which]) continue;
    seen[which] = true;
    if (which == 0) {
      if (a.valueLength == 12 && StartsWith(reinterpret_cast<const u8*>(a.value), 12, "content-type"))
        gotPragma = true;
    } else if (which == 1) {
      const u16 found = ContentCharset(a.value, a.valueLength);
      if (found != CS_NONE && charset == CS_NONE) {
        charset = found;
        needPragma = 1;
      }
    } else {
      charset = CharsetLabelCode(a.value, a.valueLength);
      needPragma = 0;
    }
  }
  if (w.ranOut || needPragma < 0 || (needPragma == 1 && !gotPragma) || charset == CS_NONE)
    return CS_NONE;
  return charset == CS_UNICODE ? static_cast<u16>(CS_UTF8) : charset;
}

}  // namespace

u16 ContentCharset(const char* content, u32 length) {
  const u8* p = reinterpret_cast<const u8*>(content);
  u32 i = 0;
  for (;;) {
    while (i < length && !StartsWith(p + i, length - i, "charset")) ++i;
    if (i >= length) return CS_NONE;
    i += 7;
    while (i < length && IsSpace(p[i])) ++i;
    if (i >= length) return CS_NONE;
    if (p[i] != '=') continue;  // look for the next "charset" from here
    ++i;
    while (i < length && IsSpace(p[i])) ++i;
    if (i >= length) return CS_NONE;
    if (p[i] == '"' || p[i] == '\'') {
      const u8 quote = p[i];
      u32 end = i + 1;
      while (end < length && p[end] != quote) ++end;
      if (end >= length) return CS_NONE;
      return CharsetLabelCode(content + i + 1, end - i - 1);
    }
    u32 end = i;
    while (end < length && !IsSpace(p[end]) && p[end] != ';') ++end;
    return CharsetLabelCode(content + i, end - i);
  }
}

// The elements whose content the tokenizer reads as text: a meta tag there declares nothing to it.
const char* const kTextElements[] = {"script", "style",   "title",    "textarea", "xmp",
                                     "iframe", "noembed", "noframes", "plaintext"};

// The element of kTextElements whose name is the tag name at p (after "<" or "</"), or -1.
int TextElementAt(const u8* p, u32 left) {
  for (int i = 0; i < static_cast<int>(sizeof kTextElements / sizeof kTextElements[0]); ++i) {
    const char* name = kTextElements[i];
    u32 k = 0;
    while (name[k] != 0) ++k;
    if (StartsWith(p, left, name) && (left == k || IsSpace(p[k]) || p[k] == '/' || p[k] == '>'))
      return i;
  }
  return -1;
}

u16 PrescanCharset(const u8* bytes, u32 n, PrescanFacts* facts) {
  PrescanFacts local{};
  if (facts == nullptr) facts = &local;
  *facts = PrescanFacts{};
  int openText = -1;  // the text element whose content the walk is in
  Walk w{bytes, n < PRESCAN_BYTES ? n : PRESCAN_BYTES, 0};
  while (!w.Ended() && !w.ranOut) {
    const u8* p = w.bytes + w.pos;
    const u32 left = w.n - w.pos;
    if (StartsWith(p, left, "<!--")) {
      // To the first "-->" whose dashes may be those of "<!--" itself.
      u32 i = w.pos + 2;
      while (i + 2 < w.n && !(w.bytes[i] == '-' && w.bytes[i + 1] == '-' && w.bytes[i + 2] == '>'))
        ++i;
      if (i + 2 >= w.n) return CS_NONE;  // the comment runs to the end
      w.pos = i + 3;
      continue;
    }
    if (StartsWith(p, left, "<meta") && left > 5 && (IsSpace(p[5]) || p[5] == '/')) {
      w.pos += 6;
      bool quoted = false;
      const u16 found = MetaDeclaration(w, &quoted);
      if (found != CS_NONE) {
        facts->hidden = openText >= 0 || quoted || p[5] == '/';
        return found;
      }
      ++w.pos;
      continue;
    }
    if (left > 1 && p[0] == '<' && (IsLetter(p[1]) || (p[1] == '/' && left > 2 && IsLetter(p[2])))) {
      // Another tag: its name, then its attributes, which are passed over.
      if (StartsWith(p, left, "<head") && (left == 5 || IsSpace(p[5]) || p[5] == '/' || p[5] == '>'))
        facts->afterHead = true;
      if (p[1] == '/') {
        if (openText >= 0 && TextElementAt(p + 2, left - 2) == openText) openText = -1;
      } else if (openText < 0) {
        openText = TextElementAt(p + 1, left - 1);
      }
      while (!w.Ended() && !IsSpace(w.At()) && w.At() != '>') ++w.pos;
      Attribute a;
      while (GetAttribute(w, &a)) {
      }
      ++w.pos;
      continue;
    }
    if (left > 1 && p[0] == '<' && (p[1] == '!' || p[1] == '/' || p[1] == '?')) {
      while (!w.Ended() && w.At() != '>') ++w.pos;
      ++w.pos;
      continue;
    }
    // Nothing but a "<" starts anything: on to the next one.
    const void* next = std::memchr(w.bytes + w.pos + 1, '<', w.n - w.pos - 1);
    w.pos = next != nullptr ? static_cast<u32>(static_cast<const u8*>(next) - w.bytes) : w.n;
  }
  return CS_NONE;
}

u16 PrescanDocument(HtmlProc* proc, PrescanFacts* facts) {
  u8 bytes[PRESCAN_BYTES];
  const ReadAhead mark = BeginReadAhead(proc);
  VwCharSeek(proc->charStream, 0, 0);
  u32 n = 0;
  for (; n < PRESCAN_BYTES; ++n) {
    const i32 b = CharStreamGetByte(proc->charStream);
    if (b < 0) break;
    bytes[n] = static_cast<u8>(b);
  }
  EndReadAhead(mark, proc);
  return PrescanCharset(bytes, n, facts);
}
