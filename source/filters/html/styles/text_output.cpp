// Text emission: one Unicode character whatever the current character set, a byte string, and
// the ordinary paragraph break that notices a stop request and ends a pending ISO-2022 switch.
#include "styles/text_output.h"

#include "input/charset_names.h"
#include "charsets.h"
#include "base/so_calls.h"

namespace {}  // namespace

void PutUnicodeCharacter(u32 ch, HtmlProc* proc) {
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

void HtmlPutString(const char* text, HtmlProc* proc) {
  proc->save.textFlags |= TF_HAS_TEXT;
  if (text != nullptr) {
    for (const char* p = text; *p != 0; ++p) {
      const u8 byte = static_cast<u8>(*p);
      if (byte == 0x0A) {
        SOPutBreak(1, 0, proc);
      } else {
        SOPutChar(byte, proc);
      }
    }
  }
  proc->save.lastChar = 0;
}

u16 LeaveContentWithParaBreak(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.textFlags =
      static_cast<u16>(s.textFlags & ~(TF_HAS_TEXT | TF_PENDING_BREAK | TF_LIST_ITEM_BEGUN));
  s.lastChar = 0;
  u16 result = SOPutBreak(1, 0, proc);
  if (s.runFlags & RF_TABLE) result = 0;  // a stop is never taken inside a laid-out table
  if (result == 1) proc->readState |= RS_STOP;
  if (s.textFlags & TF_RETURN_TO_DOCUMENT_SET) {
    s.currentCharSet = proc->documentCharSet;
    SOSetCharSet(MapCSToSO(s.currentCharSet), proc);
    s.textFlags = static_cast<u16>(s.textFlags & ~TF_RETURN_TO_DOCUMENT_SET);
  }
  return result;
}
