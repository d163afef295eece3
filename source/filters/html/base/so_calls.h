// SPDX-License-Identifier: MIT
// Calls into the host's output routines. Each passes the routine's own arguments, then the two
// user values of the instance. A slot that holds SODummy is not called at all (it would answer
// 0), so that no routine is ever called through a function type other than its own.
#ifndef VS_SO_CALLS_H
#define VS_SO_CALLS_H

#include "html_proc.h"

// Values of the host calls that the shared header leaves unnamed.
inline constexpr u32 SO_COLOR_GIVEN = 0;     // SOSetTextColor: the colour given (1: the default)
inline constexpr u32 SO_SPACING_NORMAL = 1;  // SOSetParaSpacing: ordinary paragraphs again
inline constexpr u32 SO_SPACING_RULE = 3;    // SOSetParaSpacing: a rule's paragraph
inline constexpr u32 SO_SECTION_START_VALUE = 136;  // SO_KEY_SECTION at section start
inline constexpr u32 SO_WRAP_PREFORMATTED = 1170;   // SO_KEY_WRAP
inline constexpr u32 SO_WRAP_WRAPPING = 540;

inline bool SOIsDummy(SORoutine r) { return r == reinterpret_cast<SORoutine>(&SODummy); }

template <typename Fn, typename... Args>
inline u16 SOCall(HtmlProc* proc, int id, Args... args) {
  SORoutine r = proc->SoRoutineTable[id];
  if (r == nullptr || SOIsDummy(r)) return 0;
  return reinterpret_cast<Fn>(r)(args..., proc->SoUser[0], proc->SoUser[1]);
}

// Whether a call of the routine in slot id reaches the host (a slot without one answers 0).
inline bool SOInstalled(int id, const HtmlProc* proc) {
  const SORoutine r = proc->SoRoutineTable[id];
  return r != nullptr && !SOIsDummy(r);
}

inline u16 SOPutChar(u16 ch, HtmlProc* p) { return SOCall<SOPutCharFn>(p, SO_PUTCHAR, ch); }
inline u16 SOPutSpecialChar(u16 kind, HtmlProc* p) {
  return SOCall<SOPutSpecialCharFn>(p, SO_PUTSPECIALCHAR, kind);
}
inline u16 SOSetFontSize(u16 halfPoints, HtmlProc* p) {
  return SOCall<SOSetFontSizeFn>(p, SO_SETFONTSIZE, halfPoints);
}
inline u16 SOPutBreak(u16 type, u32 zero, HtmlProc* p) {
  return SOCall<SOPutBreakFn>(p, SO_PUTBREAK, type, zero);
}
inline u16 SOStartSection(u32 a, u32 b, u32 c, HtmlProc* p) {
  return SOCall<SOStartSectionFn>(p, SO_STARTSECTION, a, b, c);
}
inline u16 SOEndOfStream(u32 zero, HtmlProc* p) {
  return SOCall<SOEndOfStreamFn>(p, SO_ENDOFSTREAM, zero);
}
inline u16 SOSelectFontById(u32 number, HtmlProc* p) {
  return SOCall<SOSelectFontByIdFn>(p, SO_SELECTFONTBYID, number);
}
inline u16 SOSelectFontByName(u32 one, const char* face, HtmlProc* p) {
  return SOCall<SOSelectFontByNameFn>(p, SO_SELECTFONTBYNAME, one, face);
}
inline u16 SOSetParaSpacing(u32 mode, u32 value, u32 before, u32 after, HtmlProc* p) {
  return SOCall<SOSetParaSpacingFn>(p, SO_SETPARASPACING, mode, value, before, after);
}
inline u16 SOBeginFontTable(HtmlProc* p) {
  return SOCall<SOBeginFontTableFn>(p, SO_BEGINFONTTABLE);
}
inline u16 SOPutFontTableEntry(u32 number, u32 family, const char* face, HtmlProc* p) {
  return SOCall<SOPutFontTableEntryFn>(p, SO_PUTFONTTABLEENTRY, number, family, face);
}
inline u16 SOEndFontTable(HtmlProc* p) { return SOCall<SOEndFontTableFn>(p, SO_ENDFONTTABLE); }
inline u16 SOBeginTable(HtmlProc* p) { return SOCall<SOBeginTableFn>(p, SO_BEGINTABLE); }
inline u16 SOEndTable(HtmlProc* p) { return SOCall<SOEndTableFn>(p, SO_ENDTABLE); }
inline u16 SOPutGraphicObject(const SOGraphicRec* g, HtmlProc* p) {
  return SOCall<SOPutGraphicObjectFn>(p, SO_PUTGRAPHICOBJECT, static_cast<const void*>(g));
}
inline u16 SOPutRuleBorder(const SORuleRec* rule, u32 colour, u32 shade, u32 width, u32 height,
                           HtmlProc* p) {
  return SOCall<SOPutRuleBorderFn>(p, SO_PUTRULEBORDER, static_cast<const void*>(rule), colour,
                                   shade, width, height);
}
// record may be null (a range without a record).
inline u16 SOBeginTaggedRange(u32 classCode, u32 number, const SOTaggedRangeRec* record,
                              HtmlProc* p) {
  return SOCall<SOBeginTaggedRangeFn>(p, SO_BEGINTAGGEDRANGE, classCode, number,
                                      static_cast<const void*>(record));
}
inline u16 SOEndTaggedRange(u32 classCode, u32 number, HtmlProc* p) {
  return SOCall<SOEndTaggedRangeFn>(p, SO_ENDTAGGEDRANGE, classCode, number);
}
inline u16 SOStoreString(const u16* text, u32 format, u32 length, u32* reference, HtmlProc* p) {
  return SOCall<SOStoreStringFn>(p, SO_STORESTRING, text, format, length, reference);
}
inline u16 SOBeginNote(u32 kind, u32 number, HtmlProc* p) {
  return SOCall<SOBeginNoteFn>(p, SO_BEGINNOTE, kind, number);
}
inline u16 SOPutRowFormat(const SORowFormatRec* row, HtmlProc* p) {
  return SOCall<SOPutRowFormatFn>(p, SO_PUTROWFORMAT, static_cast<const void*>(row));
}
inline u16 SOSetTextColor(u32 mode, u32 colour, HtmlProc* p) {
  // In the default form the colour word says nothing.
  p->save.heldTextColour = (mode << 24) | (mode == 1 ? 0 : colour & 0x00FFFFFF);
  return SOCall<SOSetTextColorFn>(p, SO_SETTEXTCOLOR, mode, colour);
}
inline u16 SOSetCharSet(u32 hostCode, HtmlProc* p) {
  return SOCall<SOSetCharSetFn>(p, SO_SETCHARSET, hostCode);
}
inline u16 SOBeginTagDef(u32* word, HtmlProc* p) {
  return SOCall<SOBeginTagDefFn>(p, SO_BEGINTAGDEF, word);
}
inline u16 SOPutCellFormat(const SOCellFormatRec* cell, HtmlProc* p) {
  return SOCall<SOPutCellFormatFn>(p, SO_PUTCELLFORMAT, static_cast<const void*>(cell));
}
// Host codes of the character attributes k = 0..9 (bold, italic, underline, ...).
inline constexpr u32 CHAR_ATTRIBUTE_CODES[10] = {2, 3, 4, 5, 12, 11, 10, 19, 20, 21};

// Keeps what the host holds of the alignment, the character attributes and the indents as they
// go out, so that a resumed read call can give back exactly that.
inline void NoteHeldFormat(u32 key, u32 v1, u32 v2, u32 v3, HtmlProc* p) {
  HtmlSave& s = p->save;
  if (key == SO_KEY_CHAR_ATTRIBUTE) {
    for (u32 k = 0; k < 10; ++k) {
      if (CHAR_ATTRIBUTE_CODES[k] != v1) continue;
      const u16 bit = static_cast<u16>(1u << k);
      s.heldCharAttrs =
          static_cast<u16>(v2 != 0 ? (s.heldCharAttrs | bit) : (s.heldCharAttrs & ~bit));
    }
  } else if (key == SO_KEY_ALIGN) {
    constexpr u8 kAlignOfCode[5] = {0, 0x02, 0x08, 0x04, 0x10};
    s.heldAlign = v1 < 5 ? kAlignOfCode[v1] : 0;
  } else if (key == SO_KEY_INDENTS) {
    s.heldIndents[0] = v1;
    s.heldIndents[1] = v2;
    s.heldIndents[2] = v3;
  }
}

inline u16 SOSetAttribute(u32 key, u32 v1, u32 v2, u32 v3, HtmlProc* p) {
  NoteHeldFormat(key, v1, v2, v3, p);
  return SOCall<SOSetAttributeFn>(p, SO_SETATTRIBUTE, key, v1, v2, v3);
}

#endif
