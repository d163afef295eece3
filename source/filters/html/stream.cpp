// SPDX-License-Identifier: MIT
// Opening a document (state, character set, arrays, typefaces), its only section (font table and
// base style), and releasing what the stream owns.
//
// The national formats add a typeface of their own before the three standard ones. Those
// documents announce it as a fourth font-table entry, and their base style takes typeface number
// 0 (the default font), because their typeface ids no longer match the font numbers of the table;
// 1101 and 1182 keep typeface 1 and three entries.
#include <cstddef>
#include <cstring>

#include "input/char_stream.h"
#include "charsets.h"
#include "base/containers.h"
#include "input/charset_names.h"
#include "input/charset_prescan.h"
#include "input/decoder.h"
#include "lexing/token_record.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/styles.h"
#include "tables/table_prescan.h"
#include "styles/tag_stack.h"
#include "styles/typefaces.h"
#include "styles/text_output.h"
#include "tables/table_measure.h"
#include "vw_entry.h"
#include "elements/begin_tags.h"

// The modules name their own bits of the text flags; no two may share one.
static_assert((TF_NO_BEGIN_TAG_YET & (TF_SINGLE_SHIFT | TF_RETURN_TO_DOCUMENT_SET | TF_CONTENT |
                                      TF_LIST_ITEM_BEGUN | TF_KEEP_TOP_BORDER)) == 0 &&
                  (TF_SINGLE_SHIFT & TF_RETURN_TO_DOCUMENT_SET) == 0 &&
                  ((TF_SINGLE_SHIFT | TF_RETURN_TO_DOCUMENT_SET) &
                   (TF_CONTENT | TF_LIST_ITEM_BEGUN | TF_KEEP_TOP_BORDER)) == 0 &&
                  ((TF_CONTENT | TF_LIST_ITEM_BEGUN) & TF_KEEP_TOP_BORDER) == 0 &&
                  (TF_CONTENT & TF_LIST_ITEM_BEGUN) == 0,
              "the text flags of the modules are distinct bits");

namespace {

struct FormatRec {
  u16 formatId;
  u16 charSet;
  u16 extraTypeface;  // id of the typeface-table row, 0 for none
};

constexpr FormatRec kFormats[] = {
    {FI_HTML, CS_CP1252, 0},
    {FI_XML_DOCTYPE_HTML, CS_CP1252, 0},
    {FI_HTML_CENTRAL_EUROPEAN, CS_CP1250, 3},
    {FI_HTML_SHIFT_JIS, CS_SHIFT_JIS, 4},
    {FI_HTML_EUC_JP, CS_EUC_JP, 6},
    {FI_HTML_BIG5, CS_BIG5, 7},
    {FI_HTML_CHINESE_EUC, CS_CHINESE_EUC, 9},
    {FI_HTML_GB, CS_GB2312, 8},
    {FI_HTML_KOREAN, CS_KSC5601, 10},
    {FI_HTML_CP1251, CS_CP1251, 11},
    {FI_HTML_KOI8R, CS_KOI8_R, 12},
    {FI_HTML_JIS, CS_JIS_X0208, 5},
    {FI_HTML_UTF16, CS_NONE, 0},
};

constexpr int TYPEFACE_ROWS = 13;

const FormatRec* FindFormat(u16 formatId) {
  for (const FormatRec& f : kFormats)
    if (f.formatId == formatId) return &f;
  return nullptr;
}

// The name of the typeface-table row with this id.
const char* TypefaceRowName(u16 id) {
  for (int row = 0; row < TYPEFACE_ROWS; ++row)
    if (HtmlInit.keywords[row].id == id) return HtmlInit.keywords[row].name;
  return "";
}

// The set that an XML declaration at the very start of the document names in its encoding, or
// 0. The stream is left where it was.
u16 XmlDeclaredCharset(CharStream* stream) {
  constexpr u32 kLongest = 256;  // an XML declaration is short; a longer one names nothing
  char head[kLongest + 1];
  const u32 start = VwCharTell(stream);
  u32 n = 0;
  for (; n < kLongest; ++n) {
    i32 b = CharStreamGetByte(stream);
    if (b < 0) break;
    head[n] = static_cast<char>(b);
    if (b == '>') {
      ++n;
      break;
    }
  }
  VwCharSeek(stream, static_cast<i32>(start), 0);
  if (n < 6 || std::strncmp(head, "<?xml", 5) != 0 || head[n - 1] != '>') return CS_NONE;
  head[n] = 0;
  const char* p = std::strstr(head, "encoding");
  if (p == nullptr) return CS_NONE;
  p += 8;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p++ != '=') return CS_NONE;
  while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
  if (*p != '"' && *p != '\'') return CS_NONE;
  const char* end = std::strchr(p + 1, *p);
  if (end == nullptr) return CS_NONE;
  return CharsetLabelCode(p + 1, static_cast<u32>(end - p - 1));
}

// Every output routine is still the one VwLocalUp installed: routines set before it were lost,
// and nothing the conversion finds would reach the host.
bool NoRoutineInstalled(const HtmlProc* proc) {
  const SORoutine dummy = reinterpret_cast<SORoutine>(&SODummy);
  for (int id = 1; id <= SO_ROUTINE_COUNT; ++id) {
    if (proc->SoRoutineTable[id] != dummy) return false;
  }
  return true;
}

bool HasExtraTypeface(u16 formatId) {
  const FormatRec* f = FindFormat(formatId);
  return f != nullptr && f->extraTypeface != 0;
}

}  // namespace

extern "C" {

VS_EXPORT VS_I16 VwStreamOpen(CharStream* charStream, VS_U16 formatId, VS_U32 /*reserved*/,
                              VwFilterInfo* filterInfo, HtmlProc* proc) {
  // Everything before the output routines and the user values (a block that nothing wrote there
  // since it was allocated is zero-filled already; the stream set up before, its buffer and its
  // read state, are set again below).
  if (proc->blockState != kBlockAsAllocated)
    std::memset(static_cast<void*>(proc), 0, offsetof(HtmlProc, SoRoutineTable));
  proc->blockState = 0;

  if (filterInfo != nullptr) {
    std::memset(filterInfo, 0, sizeof *filterInfo);
    filterInfo->field1 = 0x00000078;
    filterInfo->charSet = SO_CS_UNICODE;
    std::strncpy(filterInfo->name, HtmlOverlayId[0].name, sizeof filterInfo->name - 1);
  }

  HtmlSave& s = proc->save;
  proc->charStream = charStream;
  proc->readState = 0;
  s.textFlags = TF_NO_BEGIN_TAG_YET;
  s.tagStackTop = -1;
  s.baseFontSize = 24;
  s.listLevel = -1;
  s.lastChar = 0;
  s.textColorMode = 1;
  s.textColor = 0;
  s.linkColor = 0x00FF0000;
  s.docBackColor = NO_REF;
  s.heldTextColour = NO_REF;
  s.heldIndents[0] = s.heldIndents[1] = s.heldIndents[2] = NO_REF;
  s.CurTableIndex = 0xFFFF;
  s.TableDepth = 0;
  s.CellCount = 0;
  s.runFlags = 0;

  VACreate(sizeof(TableRec), 1, &proc->TableArray);
  VACreate(sizeof(StyleRec), 4, &proc->stylesArray);
  VACreate(32, 1, &proc->typefacesArray);
  VACreate(sizeof(LoggedSpanNote), 16, &proc->spanLog);
  proc->formatId = formatId;

  // Without a routine of the host's the open fails (as a seek that cannot be done does), after
  // preparing the instance all the same.
  const VS_I16 result = NoRoutineInstalled(proc) ? -1 : 0;
  const FormatRec* format = FindFormat(formatId);
  if (format == nullptr) {
    SOEndOfStream(0, proc);
    return result;
  }

  u16 set = format->charSet;
  if (formatId == FI_HTML_UTF16) {
    i32 b1 = HTMLPeekByte(1, proc);
    i32 b2 = HTMLPeekByte(2, proc);
    if ((b1 == 0xFF || b1 == 0xFE) && (b2 == 0xFF || b2 == 0xFE)) {
      VwCharSeek(charStream, 2, 1);
      proc->utf16ByteOrder = static_cast<u16>(b2);
      DecoderSetsChanged(proc);
      set = CS_UNICODE;
    }
  }
  if (format->extraTypeface != 0) AddTypeface(TypefaceRowName(format->extraTypeface), proc);
  if ((set & CS_CLASS_SINGLE_BYTE) && HTMLPeekByte(1, proc) == 0xEF && HTMLPeekByte(2, proc) == 0xBB &&
      HTMLPeekByte(3, proc) == 0xBF) {
    VwCharSeek(charStream, 3, 1);
    set = CS_UTF8;
    proc->byteOrderMark = 1;
  } else if (proc->utf16ByteOrder == 0) {
    const u16 declared = XmlDeclaredCharset(charStream);
    if (declared != CS_NONE) {
      set = declared == CS_UNICODE ? static_cast<u16>(CS_UTF8) : declared;
    } else {
      // A declaration among the first bytes that the tokenizer will not read and no head's
      // look-ahead will meet (a meta tag in a script's text, say, with no head before it)
      // holds from the start, as one in an XML declaration does.
      PrescanFacts facts{};
      proc->prescanCharSet = PrescanDocument(proc, &facts);
      if (proc->prescanCharSet != CS_NONE && facts.hidden && !facts.afterHead)
        set = proc->prescanCharSet;
    }
  }
  proc->documentCharSet = set;
  s.currentCharSet = set;
  s.g1CharSet = s.g2CharSet = s.g3CharSet = 0;
  DecoderSetsChanged(proc);

  AddTypeface(KeywordName(KW_ROMAN), proc);
  AddTypeface(KeywordName(KW_HELVETICA), proc);
  AddTypeface(KeywordName(KW_COURIER), proc);
  HTMLUnlockAll(proc);
  return result;
}

VS_EXPORT VS_I16 VwStreamSection(CharStream* charStream, HtmlProc* proc) {
  proc->blockState = 0;
  proc->charStream = charStream;
  const bool national = HasExtraTypeface(proc->formatId);

  SOStartSection(0, 0, 0, proc);
  SOBeginFontTable(proc);
  if (national) {
    const auto* name = static_cast<const char*>(VAGetItem(0, &proc->typefacesArray, proc));
    SOPutFontTableEntry(4, 1, name != nullptr ? name : "", proc);
  }
  SOPutFontTableEntry(1, 2, KeywordName(KW_ROMAN), proc);
  SOPutFontTableEntry(2, 3, KeywordName(KW_HELVETICA), proc);
  SOPutFontTableEntry(3, 4, KeywordName(KW_COURIER), proc);
  SOEndFontTable(proc);
  SOSetAttribute(SO_KEY_SECTION, SO_SECTION_START_VALUE, 0, 0, proc);

  // This document's copy of the base style; the shared table stays as it is.
  StyleRec base = HtmlInit.styles[0];
  if (national) base.Typeface = 0;
  u16 id = StoreStyle(&base, proc);
  if (id != STYLE_NONE) {
    TagStackEntry entry{};
    entry.StyleId = id;
    TagStackPush(&entry, proc);
  }
  HTMLUnlockAll(proc);
  return 0;
}

VS_EXPORT void VwStreamClose(CharStream* charStream, HtmlProc* proc) {
  proc->blockState = 0;
  proc->charStream = charStream;
  StyleStoreRelease(proc);
  VADestroy(&proc->TableArray, proc);
  ReleaseTokenRecord(proc);
  VADestroy(&proc->stylesArray, proc);
  VADestroy(&proc->typefacesArray, proc);
  VADestroy(&proc->spanLog, proc);
}

}  // extern "C"
