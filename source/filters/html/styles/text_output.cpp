// SPDX-License-Identifier: MIT
// Text emission: one Unicode character whatever the current character set, a byte string, the
// ordinary paragraph break that notices a stop request and ends a pending ISO-2022 switch, and
// strings handed to the host's string store.
#include "styles/text_output.h"

#include <cstring>

#include "input/charset_names.h"
#include "base/containers.h"
#include "charsets.h"
#include "base/so_calls.h"
#include "input/decoder.h"

namespace {

// Room for 1023 characters and the terminator.
constexpr u32 WIDE_BUFFER_BYTES = 2048;
constexpr u32 MAX_STORED_CHARS = WIDE_BUFFER_BYTES / 2 - 1;

}  // namespace

void PutUnicodeCharacter(u32 ch, HtmlProc* proc) {
  ch = UnmarkedCharacter(ch);
  proc->save.textFlags |= TF_HAS_TEXT;
  const u32 host = MapCSToSO(proc->save.currentCharSet);
  if (host != SO_CS_UNICODE) SOSetCharSet(SO_CS_UNICODE, proc);
  if (ch > 0xFFFF) {
    const u32 v = ch - 0x10000;
    SOPutChar(static_cast<u16>(0xD800 + ((v >> 10) & 0x3FF)), proc);
    SOPutChar(static_cast<u16>(0xDC00 + (v & 0x3FF)), proc);
  } else {
    SOPutChar(static_cast<u16>(ch), proc);
  }
  if (host != SO_CS_UNICODE) SOSetCharSet(host, proc);
}

namespace {

// The character of well-formed UTF-8 at p (shortest form, no surrogate, at most U+10FFFF) and
// its length in bytes; U+FFFD and 1 for a byte that begins none.
u32 Utf8At(const char* p, u32* length) {
  const u8 b = static_cast<u8>(p[0]);
  const u32 n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  *length = 1;
  if (n == 0) return 0xFFFD;
  u32 value = b & (0x7Fu >> n);
  for (u32 i = 1; i < n; ++i) {
    const u8 c = static_cast<u8>(p[i]);
    if ((c & 0xC0) != 0x80) return 0xFFFD;
    value = (value << 6) | (c & 0x3Fu);
  }
  constexpr u32 kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[n] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return 0xFFFD;
  *length = n;
  return value;
}

}  // namespace

void HtmlPutString(const char* text, HtmlProc* proc) {
  proc->save.textFlags |= TF_HAS_TEXT;
  if (text != nullptr) {
    // Text stored as UTF-8 holds characters, which the host is given as Unicode: the text of a
    // UTF-8 or UTF-16 document or of a set decoded by a table, and an attribute value read as
    // Unicode (one with a referenced character the document's set lacks).
    // A value read as Unicode whose characters all lie below U+0100 holds their Latin-1 bytes.
    const bool value = text == proc->attrValueBuffer;
    const bool utf8 = StoresUtf8(proc) || (value && proc->valueForm == VALUE_UNICODE);
    const bool latin1 = value && proc->valueForm == VALUE_LATIN1;
    for (const char* p = text; *p != 0; ++p) {
      const u8 byte = static_cast<u8>(*p);
      if (byte == 0x0A) {
        SOPutBreak(SO_BREAK_PARAGRAPH, 0, proc);
      } else if (latin1 && byte >= 0x80) {
        PutUnicodeCharacter(byte, proc);
      } else if (utf8 && byte >= 0x80) {
        u32 length = 1;
        PutUnicodeCharacter(Utf8At(p, &length), proc);
        p += length - 1;
      } else {
        SOPutChar(byte, proc);
      }
    }
  }
  proc->save.lastChar = 0;
}

void HtmlPutValue(const char* text, bool unicode, HtmlProc* proc) {
  if (!unicode || text == nullptr) {
    HtmlPutString(text, proc);
    return;
  }
  proc->save.textFlags |= TF_HAS_TEXT;
  for (const char* p = text; *p != 0;) {
    u32 length = 1;
    const u32 ch = static_cast<u8>(*p) < 0x80 ? static_cast<u8>(*p) : Utf8At(p, &length);
    p += length;
    if (ch == 0x0A) {
      SOPutBreak(SO_BREAK_PARAGRAPH, 0, proc);
    } else if (ch > 0xFFFF) {
      SOPutChar(static_cast<u16>(0xD800 + (((ch - 0x10000) >> 10) & 0x3FF)), proc);
      SOPutChar(static_cast<u16>(0xDC00 + ((ch - 0x10000) & 0x3FF)), proc);
    } else {
      SOPutChar(static_cast<u16>(ch), proc);
    }
  }
  proc->save.lastChar = 0;
}

void PutValueCharacters(const char* text, u32 max, HtmlProc* proc) {
  const u8 form = text == proc->attrValueBuffer ? proc->valueForm : VALUE_BYTES;
  const u16 flags = proc->save.textFlags;
  for (u32 i = 0; i < max && *text != 0; ++i) {
    const u8 byte = static_cast<u8>(*text);
    u32 length = 1;
    if (byte < 0x80 || form == VALUE_BYTES) {
      SOPutChar(byte, proc);
    } else {
      PutUnicodeCharacter(form == VALUE_LATIN1 ? byte : Utf8At(text, &length), proc);
    }
    text += length;
  }
  proc->save.textFlags = flags;  // the characters are no text of the paragraph
}

u16 LeaveContentWithParaBreak(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  // Text outside the title begins the body's content (a frameset after it is ignored).
  if ((s.textFlags & TF_HAS_TEXT) && (s.runFlags & RF_TITLE) == 0) s.framesetFlags |= FS_BODY_BEGUN;
  s.textFlags =
      static_cast<u16>(s.textFlags & ~(TF_HAS_TEXT | TF_PENDING_BREAK | TF_LIST_ITEM_BEGUN));
  s.lastChar = 0;
  u16 result = SOPutBreak(SO_BREAK_PARAGRAPH, 0, proc);
  if (s.runFlags & RF_TABLE) result = 0;  // a stop is never taken inside a laid-out table
  if (result == 1) proc->readState |= RS_STOP;
  if (s.textFlags & TF_RETURN_TO_DOCUMENT_SET) {
    s.currentCharSet = proc->documentCharSet;
    DecoderSetsChanged(proc);
    SOSetCharSet(MapCSToSO(s.currentCharSet), proc);
    s.textFlags = static_cast<u16>(s.textFlags & ~TF_RETURN_TO_DOCUMENT_SET);
  }
  return result;
}

u32 ValueHostCharSet(const HtmlProc* proc) {
  if (proc->valueForm == VALUE_UNICODE) return SO_CS_UNICODE;
  if (proc->valueForm == VALUE_LATIN1) return SO_CS_ISO8859_BASE + 1u;
  return MapCSToSO(proc->valueCharSet != 0 ? proc->valueCharSet : proc->save.currentCharSet);
}

namespace {

// HTMLPutPropertyString for text of n > 0 bytes; out of line, with the buffer on its stack.
[[gnu::noinline]] u32 StorePropertyString(const char* text, std::size_t n, HtmlProc* proc) {
  // The 16-bit copy lives on the stack: the host reads the n units and the NUL after them.
  // Callers read at most 1022 characters; anything longer is cut to what the buffer holds.
  u16 wide[WIDE_BUFFER_BYTES / 2];
  const bool unicode = text == proc->attrValueBuffer && proc->valueForm == VALUE_UNICODE;
  if (unicode) {
    // The characters as UTF-16 code units; a pair is never cut.
    std::size_t units = 0;
    for (const char* p = text; *p != 0;) {
      u32 length = 1;
      const u32 ch = static_cast<u8>(*p) < 0x80 ? static_cast<u8>(*p) : Utf8At(p, &length);
      p += length;
      if (units + (ch > 0xFFFF ? 2 : 1) > MAX_STORED_CHARS) break;
      if (ch > 0xFFFF) {
        wide[units++] = static_cast<u16>(0xD800 + (((ch - 0x10000) >> 10) & 0x3FF));
        wide[units++] = static_cast<u16>(0xDC00 + ((ch - 0x10000) & 0x3FF));
      } else {
        wide[units++] = static_cast<u16>(ch);
      }
    }
    n = units;
  } else {
    if (n > MAX_STORED_CHARS) n = MAX_STORED_CHARS;
    for (std::size_t i = 0; i < n; ++i) wide[i] = static_cast<unsigned char>(text[i]);
  }
  wide[n] = 0;
  // A host without a string store leaves the reference as "none". The host reads the string in
  // the set of its bytes.
  u32 reference = NO_REF;
  const u32 announced = MapCSToSO(proc->save.currentCharSet);
  u32 form = ValueHostCharSet(proc);
  // Under the Unicode code the low units of a stored string are UTF-8 bytes (of a UTF-8, UTF-16
  // or table-decoded page). A code page 1252 page's own bytes are no UTF-8: a string holding one
  // above 0x7F is announced in code page 1252, so that no host takes it for UTF-8.
  if (!unicode && form == SO_CS_UNICODE && proc->save.currentCharSet == CS_CP1252 &&
      proc->valueCharSet == 0) {
    bool high = false;
    for (std::size_t i = 0; i < n; ++i) high = high || wide[i] > 0x7F;
    if (high) form = SO_CS_CP1252;
  }
  if (form != announced) SOSetCharSet(form, proc);
  SOStoreString(wide, SO_STRING_FORMAT, static_cast<u32>(n), &reference, proc);
  if (form != announced) SOSetCharSet(announced, proc);
  return reference;
}

}  // namespace

u32 HTMLPutPropertyString(const char* text, HtmlProc* proc) {
  // A host that neither stores strings nor takes character sets is given nothing here.
  if (!SOInstalled(SO_STORESTRING, proc) && !SOInstalled(SO_SETCHARSET, proc)) return NO_REF;
  const std::size_t n = std::strlen(text);
  return n == 0 ? NO_REF : StorePropertyString(text, n, proc);
}
