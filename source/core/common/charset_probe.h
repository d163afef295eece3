// SPDX-License-Identifier: MIT
/* Whether an HTML document that says nothing about its character set is UTF-8, so that a host
   can have it read as UTF-8 (by presenting a UTF-8 byte-order mark to the filter before its
   first byte) instead of as code page 1252, the filter's reading of an undeclared document.

   A document counts as undeclared UTF-8 when it has no byte-order mark, no character-set
   declaration in its head (a meta tag with a charset attribute or with a charset in its content,
   or an XML declaration with an encoding), and its bytes are UTF-8 (shortest forms, no
   surrogates, nothing above U+10FFFF, no sequence cut off at the end) with at least one
   multi-byte sequence: plain ASCII reads the same in every set and is left alone.

   For a document in memory:

     if (VsIsUndeclaredUtf8(bytes, length)) ... present "\xEF\xBB\xBF" first ...

   A host that reads the document in pieces looks for the declaration in the first piece (the
   head, up to VS_PROBE_HEAD_BYTES) and feeds every piece to a VsUtf8Check:

     VsUtf8Check check;
     VsUtf8CheckStart(&check);
     while (...) VsUtf8CheckBytes(&check, piece, pieceLength);
     utf8 = !VsDeclaresCharset(first, firstLength) && VsUtf8CheckPassed(&check);

   Header only (static inline): it adds nothing to the library. Valid C and C++. */
#ifndef VS_CHARSET_PROBE_H
#define VS_CHARSET_PROBE_H

#include <stddef.h>

#include "vs_types.h"

/* How much of the start of a document VsIsUndeclaredUtf8 searches for a declaration. */
#define VS_PROBE_HEAD_BYTES 65536u

/* The state of a UTF-8 check over bytes that arrive in pieces. */
typedef struct VsUtf8Check {
  VS_U8 pending;   /* continuation bytes the current sequence still needs */
  VS_U8 low;       /* the range of the next continuation byte */
  VS_U8 high;
  VS_U8 multiByte; /* 1: a multi-byte sequence was seen */
  VS_U8 invalid;   /* 1: the bytes are no UTF-8 */
} VsUtf8Check;

static inline void VsUtf8CheckStart(VsUtf8Check* check) {
  check->pending = 0;
  check->low = 0x80;
  check->high = 0xBF;
  check->multiByte = 0;
  check->invalid = 0;
}

static inline void VsUtf8CheckBytes(VsUtf8Check* check, const unsigned char* bytes, size_t n) {
  size_t i;
  for (i = 0; i < n && !check->invalid; ++i) {
    const unsigned char b = bytes[i];
    if (check->pending > 0) {
      if (b < check->low || b > check->high) {
        check->invalid = 1;
        break;
      }
      check->low = 0x80;
      check->high = 0xBF;
      if (--check->pending == 0) check->multiByte = 1;
    } else if (b < 0x80) {
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      check->pending = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      check->pending = 2;
      if (b == 0xE0) check->low = 0xA0;  /* no overlong forms */
      if (b == 0xED) check->high = 0x9F; /* no surrogates */
    } else if (b >= 0xF0 && b <= 0xF4) {
      check->pending = 3;
      if (b == 0xF0) check->low = 0x90;
      if (b == 0xF4) check->high = 0x8F; /* nothing above U+10FFFF */
    } else {
      check->invalid = 1;
    }
  }
}

/* 1 when every byte fed was UTF-8, none cut off at the end, with a multi-byte sequence. */
static inline int VsUtf8CheckPassed(const VsUtf8Check* check) {
  return !check->invalid && check->pending == 0 && check->multiByte;
}

static inline unsigned char VsProbeFold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + ('a' - 'A')) : c;
}

/* 1 when the n bytes at p begin with word (lower case), without regard to ASCII case. */
static inline int VsProbeAt(const unsigned char* p, size_t n, const char* word) {
  size_t i;
  for (i = 0; word[i] != 0; ++i)
    if (i >= n || VsProbeFold(p[i]) != (unsigned char)word[i]) return 0;
  return 1;
}

static inline int VsProbeBlank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

/* 1 when the n bytes from p (up to the end of a tag) hold "charset" followed by "=". */
static inline int VsProbeNamesCharset(const unsigned char* p, size_t n, const char* word) {
  size_t i, j;
  size_t length = 0;
  while (word[length] != 0) ++length;
  for (i = 0; i + length <= n; ++i) {
    if (!VsProbeAt(p + i, n - i, word)) continue;
    for (j = i + length; j < n && VsProbeBlank(p[j]); ++j) {
    }
    if (j < n && p[j] == '=') return 1;
  }
  return 0;
}

/* 1 when the start of a document has a byte-order mark (UTF-8 or UTF-16), or a declaration of
   its character set before its body: an XML declaration with an encoding at the very start, or
   a meta tag with "charset=" in it (as an attribute or inside its content). Comments are
   passed over. */
static inline int VsDeclaresCharset(const unsigned char* head, size_t n) {
  size_t i = 0;
  if (n >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) return 1;
  if (n >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF)))
    return 1;
  if (VsProbeAt(head, n, "<?xml")) {
    size_t end = 5;
    while (end < n && head[end] != '>') ++end;
    if (VsProbeNamesCharset(head, end, "encoding")) return 1;
  }
  while (i < n) {
    if (head[i] != '<') {
      ++i;
      continue;
    }
    if (VsProbeAt(head + i, n - i, "<!--")) {
      i += 4;
      while (i < n && !VsProbeAt(head + i, n - i, "-->")) ++i;
      i += 3;
      continue;
    }
    if (VsProbeAt(head + i, n - i, "<body")) return 0;
    if (VsProbeAt(head + i, n - i, "<meta") && i + 5 < n &&
        (VsProbeBlank(head[i + 5]) || head[i + 5] == '/')) {
      size_t end = i + 5;
      while (end < n && head[end] != '>') ++end;
      if (VsProbeNamesCharset(head + i, end - i, "charset")) return 1;
      i = end;
      continue;
    }
    ++i;
  }
  return 0;
}

/* 1 when a document wholly in memory is undeclared UTF-8 (see the top of this header). */
static inline int VsIsUndeclaredUtf8(const unsigned char* bytes, size_t n) {
  VsUtf8Check check;
  if (VsDeclaresCharset(bytes, n < VS_PROBE_HEAD_BYTES ? n : VS_PROBE_HEAD_BYTES)) return 0;
  VsUtf8CheckStart(&check);
  VsUtf8CheckBytes(&check, bytes, n);
  return VsUtf8CheckPassed(&check);
}

#endif
