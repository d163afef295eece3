// SPDX-License-Identifier: MIT
// Row and cell measurement of the table pre-scan. Reads ahead from just after the table start tag
// to the end of the table without any output, estimates for each column the narrowest width it
// can take (its widest unbreakable run) and the width it would like (its widest line), follows row
// and column spans, honours the widths that col, td and th request, and turns it all into the
// column widths and total width of the table record. The markup and references it reads are kept
// in the token record (lexing/token_record.h), from which the conversion of the table takes them.
//
// Widths of text are in width units; twips = units x 460 / 1000. Products and sums are formed in
// 64 bits (saturating in 32 bits where a value is kept), so that they equal the 32-bit results for
// tables of ordinary size and stay sound for any other.
#include "tables/table_measure.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "base/containers.h"
#include "base/so_calls.h"
#include "charsets.h"
#include "data/html_tables.h"
#include "input/byte_classes.h"
#include "input/decoder.h"
#include "lexing/attr_values.h"
#include "lexing/attributes.h"
#include "lexing/token_loop.h"
#include "lexing/token_record.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"

namespace {

using i64 = std::int64_t;

constexpr u16 NO_REQUEST = 100;  // ColWidthSpec value that stands for no requested width
constexpr u32 U32_MAX = 0xFFFFFFFFu;

u32 SatAdd(u32 a, u32 b) {
  u32 r = a + b;
  return r < a ? U32_MAX : r;
}
u32 Clamp32(u64 v) { return v > U32_MAX ? U32_MAX : static_cast<u32>(v); }
u32 Max32(u32 a, u32 b) { return a > b ? a : b; }
bool HasDecimalMark(const char* text) {
  return std::strchr(text, '.') != nullptr || std::strchr(text, ',') != nullptr;
}

// The state of one scan; discarded at its end.
struct Scan {
  u64 specSum;
  u32 percentCols;
  u16 nextColTag;
  bool colTagsSeen;
  bool colWidthGiven;  // a col element requested a width
  bool doubleByte;     // the document's codes above 0xFF are double-byte codes, not Unicode
  bool inCell;
  bool done;
  u16 captionDepth;  // the table depth at an open caption's begin tag, 0 for none
  StyleRec style;
  u16 curCol;
  ColumnScan* cell;
  u32 lineWidth;
  u32 nestedLine;
  u32 wordWidth;
  u32 indent;
  u16 prevChar;
  // Text outside every cell of the outermost table goes out in front of the table as it is met:
  // betweenCells (at the outermost level, no cell open), whether some of it went out and whether
  // blanks came after it.
  bool betweenCells;
  bool fostered;
  bool fosterBlank;
  // The columns set up so far: colMin, colMax and colWidthSpec here and the column scans of the
  // instance up to ready are those of this table (Ready), the ones beyond are not yet, so that a
  // table sets up only the columns it has.
  u16 ready;
  u32 colMin[MAX_COLUMNS];
  u32 colMax[MAX_COLUMNS];
  u32 colWidthSpec[MAX_COLUMNS];
  char value[1024];  // attribute values
};

inline void ReadyColumn(Scan& sc, u32 c, HtmlProc* proc) {
  sc.colMin[c] = 0;
  sc.colMax[c] = 0;
  sc.colWidthSpec[c] = NO_REQUEST;
  ColumnScan& column = proc->columnScan[c];
  column.minWidth = 0;
  column.maxWidth = 0;
  column.rowSpanLeft = 0;
  column.colSpanLeft = 0;
  column.pad = 0;
}
// Sets up the columns below n (at most all of them) that are not yet.
void ReadyColumns(Scan& sc, u32 n, HtmlProc* proc) {
  if (n > MAX_COLUMNS) n = MAX_COLUMNS;
  for (u32 c = sc.ready; c < n; ++c) ReadyColumn(sc, c, proc);
  if (n > sc.ready) sc.ready = static_cast<u16>(n);
}
inline void Ready(Scan& sc, u32 n, HtmlProc* proc) {
  if (n <= sc.ready) return;
  // The next column, as a cell reaches it: set up in place.
  if (n == sc.ready + 1u && n <= MAX_COLUMNS) {
    ReadyColumn(sc, sc.ready, proc);
    sc.ready = static_cast<u16>(n);
    return;
  }
  ReadyColumns(sc, n, proc);
}

// A row folds the columns of the row and of the table so far.
void ReadyForFold(Scan& sc, u32 rowCols, HtmlProc* proc) {
  const TableRec* rec = proc->CurTable;
  Ready(sc, rec != nullptr && rec->cols > rowCols ? rec->cols : rowCols, proc);
}

void Accumulate(Scan& sc, u32 w, HtmlProc* proc) {
  if (proc->save.TableDepth == 1) {
    sc.lineWidth = SatAdd(sc.lineWidth, w);
  } else if (proc->save.TableDepth > 1) {
    sc.nestedLine = SatAdd(sc.nestedLine, w);
    sc.lineWidth = Max32(sc.lineWidth, sc.nestedLine);
  }
}
void UpdateMax(Scan& sc) { sc.cell->maxWidth = Max32(sc.cell->maxWidth, sc.lineWidth); }
void CloseRun(Scan& sc) {
  sc.cell->minWidth = Max32(sc.cell->minWidth, sc.wordWidth);
  sc.wordWidth = 0;
}

// A character beyond U+FFFF measures as any other character outside ASCII.
u16 Bmp(i32 v) { return static_cast<u16>(v > 0xFFFF ? 0xFFFD : v); }

// Text met here is outside every cell and caption of the outermost table.
bool StrayText(const Scan& sc, const HtmlProc* proc) {
  return sc.betweenCells && sc.captionDepth == 0 && proc->save.TableDepth == 1;
}

inline bool IsTextBlank(u32 c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A character of text outside the cells, sent in front of the table: blanks between characters
// are one space, blanks alone send nothing. reference: c is a Unicode value (with the second code
// point of text, the reference as written), else a character code of the document.
void FosterChar(Scan& sc, u32 c, bool reference, const char* text, HtmlProc* proc) {
  if (IsTextBlank(c)) {
    sc.fosterBlank = true;
    return;
  }
  if (c < 32) return;
  HtmlSave& s = proc->save;
  if (sc.fostered && sc.fosterBlank) SOPutChar(' ', proc);
  sc.fostered = true;
  if (proc->CurTable != nullptr) proc->CurTable->flags |= TBL_TEXT_OUTSIDE;
  sc.fosterBlank = false;
  s.textFlags |= TF_HAS_TEXT;
  if (reference || c > 0xFFFF) {
    PutUnicodeCharacter(c, proc);
    const u16 second = reference ? EntitySecondCodePoint(text) : 0;
    if (second != 0) PutUnicodeCharacter(second, proc);
  } else {
    SOPutChar(static_cast<u16>(c), proc);
  }
  s.lastChar = Bmp(static_cast<i32>(c));
}

// A text character of width w (HTMLGetCharWidth x 72 / 100).
// True for a character that a line may be broken before and after without a space, whatever
// set the document is written in: a double-byte code of a double-byte set, or a Unicode code of
// the characters those sets hold as double-byte codes (the scripts written without spaces, the
// full-width forms, and the punctuation and symbols from U+2010 to U+2BFF).
bool StandsAlone(u16 c, bool doubleByte) {
  if (c < 0x1100) return false;
  if (doubleByte) return true;
  return c <= 0x115F || (c >= 0x2010 && c <= 0x2BFF) ||
         (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

void MeasureTextWidth(Scan& sc, u16 c, u32 w, HtmlProc* proc) {
  if (c == '\n' || c == '\r') {
    // line ends are not measured
  } else if (c == ' ' || c == '\t') {
    c = ' ';
    if (sc.prevChar != ' ') {
      Accumulate(sc, w, proc);
      UpdateMax(sc);
      CloseRun(sc);
    }
  } else {
    Accumulate(sc, w, proc);
    UpdateMax(sc);
    if (StandsAlone(c, sc.doubleByte)) {
      // A run of its own, ending the one before it.
      CloseRun(sc);
      sc.wordWidth = w;
      CloseRun(sc);
    } else {
      sc.wordWidth = SatAdd(sc.wordWidth, w);
    }
  }
  sc.prevChar = c;
}

void MeasureText(Scan& sc, u16 c, HtmlProc* proc) {
  MeasureTextWidth(sc, c, HTMLGetCharWidth(c, &sc.style) * 72 / 100, proc);
}

// The text widths of the 256 byte values in the font size of the scan, computed once per size.
const u32* ByteTextWidths(const Scan& sc, HtmlProc* proc) {
  const u8 size = sc.style.FontSize;
  if (proc->measureWidthsSize != static_cast<u16>(size + 1)) {
    for (u32 b = 0; b < 256; ++b)
      proc->measureWidths[b] = HTMLGetCharWidth(static_cast<u16>(b), &sc.style) * 72 / 100;
    proc->measureWidthsSize = static_cast<u16>(size + 1);
  }
  return proc->measureWidths;
}

void MeasureEntityChar(Scan& sc, u16 c, HtmlProc* proc) {
  u32 w = HTMLGetCharWidth(c, &sc.style);
  Accumulate(sc, w, proc);
  UpdateMax(sc);
  sc.wordWidth = SatAdd(sc.wordWidth, w);
  sc.prevChar = c;
}

// The bytes of a run as the measurement takes them, for each kind of character set: a byte the
// decoder reads (MEASURE_DECODE), "<" and "&" (MEASURE_MARKUP) end the run.
enum MeasureClass : u8 {
  MEASURE_TEXT,
  MEASURE_DECODE,
  MEASURE_MARKUP,
  MEASURE_NUL,
  MEASURE_LINE_END,
  MEASURE_BLANK
};
constexpr std::array<std::array<u8, 256>, PASS_KINDS> kMeasureBytes = [] {
  std::array<std::array<u8, 256>, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k) {
    for (unsigned b = 0; b < 256; ++b) {
      u8 c = MEASURE_TEXT;
      if (kPassBytes[k][b] == 0) {
        c = MEASURE_DECODE;
      } else if (b == '<' || b == '&') {
        c = MEASURE_MARKUP;
      } else if (b == 0) {
        c = MEASURE_NUL;
      } else if (b == '\n' || b == '\r') {
        c = MEASURE_LINE_END;
      } else if (b == ' ' || b == '\t') {
        c = MEASURE_BLANK;
      }
      t[k][b] = c;
    }
  }
  return t;
}();

// The widths a run of a cell's text adds: MeasureTextWidth for each byte, with the running widths
// kept at hand. outermost: the cell is one of the outermost table's (TableDepth 1), else of a
// table nested in one (deeper); at depth 0 a line takes no width.
struct RunWidths {
  u32 line, nested, word, maxWidth, minWidth;
  u16 prev;
};
template <int kDepth>  // 1, 2 for deeper, 0
const u8* MeasureCellBytes(const u8* p, const u8* end, const u8* cls, const u32* widths,
                           RunWidths& r) {
  auto accumulate = [&](u32 w) {
    if (kDepth == 1) {
      r.line = SatAdd(r.line, w);
    } else if (kDepth == 2) {
      r.nested = SatAdd(r.nested, w);
      r.line = Max32(r.line, r.nested);
    }
  };
  for (; p < end; ++p) {
    const u8 c = *p;
    const u8 k = cls[c];
    if (k == MEASURE_TEXT) {
      accumulate(widths[c]);
      r.maxWidth = Max32(r.maxWidth, r.line);
      r.word = SatAdd(r.word, widths[c]);  // a single byte never stands alone
      r.prev = c;
      continue;
    }
    if (k == MEASURE_DECODE || k == MEASURE_MARKUP) break;
    if (k == MEASURE_LINE_END) {
      r.prev = c;
    } else if (k == MEASURE_BLANK) {
      if (r.prev != ' ') {
        accumulate(widths[c]);
        r.maxWidth = Max32(r.maxWidth, r.line);
        r.minWidth = Max32(r.minWidth, r.word);
        r.word = 0;
      }
      r.prev = ' ';
    }
  }
  return p;
}

// A run of text taken straight from the reader's buffer: every byte that reads as itself and is
// neither "<" nor "&" is measured as its character token would be. False when the next byte is
// no such byte. A CDATA section ends at "]]>", which the tokenizer looks for in every character:
// its text is read as tokens.
// MeasureRun in UTF-16, where every unit but "<", "&" and 0 is a character token of its own: in a
// cell measured as its token is (the halves of a pair once, at the first, as U+FFFD); outside
// the cells only blanks are taken, as there.
[[gnu::noinline]] bool MeasureUnits(Scan& sc, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  const u8* p = cs->next;
  const u8* const end = p + cs->remaining;
  const bool inCell = sc.cell != nullptr && sc.inCell;
  const bool stray = !inCell && StrayText(sc, proc);
  for (; end - p >= 2; p += 2) {
    const u16 u = static_cast<u16>(Utf16UnitAt(p, proc));
    if (u == '<' || u == '&' || u == 0) break;
    if (inCell) {
      const bool half = u >= 0xD800 && u <= 0xDFFF;
      if (!half || u <= 0xDBFF) MeasureText(sc, half ? 0xFFFD : u, proc);
    } else if (stray) {
      if (!IsTextBlank(u)) break;
      sc.fosterBlank = true;
    }
  }
  if (p == cs->next) return false;
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = 2;
  return true;
}

bool MeasureRun(Scan& sc, HtmlProc* proc) {
  CharStream* cs = proc->charStream;
  // Markup, the commonest case: looked at first (in UTF-16 a "<" byte may be half of a unit).
  if (cs->remaining > 0 && *cs->next == '<' && proc->utf16ByteOrder == 0) return false;
  if (cs->remaining <= 0 || (proc->readState & RS_READ_STOPPERS) != 0 ||
      proc->save.rawTextTag == RAW_TEXT_CDATA)
    return false;
  if (proc->utf16ByteOrder != 0) return MeasureUnits(sc, proc);
  const u8* cls = kMeasureBytes[DecoderPassKind(proc)].data();
  const u8* p = cs->next;
  const u8* const end = p + cs->remaining;
  auto plain = [cls](u8 b) { return cls[b] != MEASURE_DECODE && cls[b] != MEASURE_MARKUP; };
  const bool inCell = sc.cell != nullptr && sc.inCell;
  // In a cell, a character that the decoder reads as it is (of more than one byte, or mapped
  // elsewhere) is measured as its token would be (MeasureText); below 0x80 none is taken.
  u16 lastBytes = 1;
  auto whole = [&](i32* value) -> u32 {
    if (!inCell || p >= end || cls[*p] != MEASURE_DECODE || proc->utf16ByteOrder != 0) return 0;
    const u32 n = DecodeWhole(p, end, value, proc);
    return *value >= 0x80 ? n : 0;
  };
  if (!plain(*p)) {
    i32 value = 0;
    if (whole(&value) == 0) return false;
  }
  if (inCell) {
    const u32* widths = ByteTextWidths(sc, proc);
    const u16 depth = proc->save.TableDepth;
    ColumnScan& cell = *sc.cell;
    for (;;) {
      RunWidths r{sc.lineWidth, sc.nestedLine, sc.wordWidth, cell.maxWidth, cell.minWidth,
                  sc.prevChar};
      const u8* const from = p;
      p = depth == 1  ? MeasureCellBytes<1>(p, end, cls, widths, r)
          : depth > 1 ? MeasureCellBytes<2>(p, end, cls, widths, r)
                      : MeasureCellBytes<0>(p, end, cls, widths, r);
      if (p != from) lastBytes = 1;
      sc.lineWidth = r.line;
      sc.nestedLine = r.nested;
      sc.wordWidth = r.word;
      cell.maxWidth = r.maxWidth;
      cell.minWidth = r.minWidth;
      sc.prevChar = r.prev;
      i32 value = 0;
      const u32 n = whole(&value);
      if (n == 0) break;
      MeasureText(sc, Bmp(value), proc);
      p += n;
      lastBytes = static_cast<u16>(n);
    }
  } else if (StrayText(sc, proc)) {
    // Blanks between the table's parts; a character is read as a token and sent (FosterChar).
    while (p < end && plain(*p) && IsTextBlank(*p)) ++p;
    if (p == cs->next) return false;
    sc.fosterBlank = true;
  } else {
    while (p < end && plain(*p)) ++p;
  }
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = lastBytes;
  return true;
}

// Steps 3 to 6 of the row end: spread spanning cells over their columns, raise the column count,
// fold the row into the per-column results and count the row spans down.
void FoldRow(u16* rowCols, u32* colMin, u32* colMax, HtmlProc* proc) {
  TableRec* rec = proc->CurTable;
  ColumnScan* cs = proc->columnScan;
  u16 i = 0;
  while (i < *rowCols) {
    u16 s = i;
    i = static_cast<u16>(i + 1);
    if (cs[s].colSpanLeft <= 1) continue;
    u32 k = 1;
    u32 j = s + 1u;
    for (;;) {
      if (j >= MAX_COLUMNS) break;
      cs[j].colSpanLeft = static_cast<u8>(cs[s].colSpanLeft - k);
      cs[j].rowSpanLeft = cs[s].rowSpanLeft;
      ++j;
      ++k;
      if (j >= MAX_COLUMNS) break;  // a span is cut at the last column
      if (cs[j].colSpanLeft == 0 || cs[j].colSpanLeft >= cs[j - 1].colSpanLeft) break;
    }
    i = static_cast<u16>(j);
    if (*rowCols < i) *rowCols = i;
    u32 mn = cs[s].minWidth / k;
    u32 mx = cs[s].maxWidth / k;
    for (u32 c = s; c < j; ++c) {
      cs[c].minWidth = mn;
      cs[c].maxWidth = mx;
    }
  }
  if (*rowCols > MAX_COLUMNS) *rowCols = MAX_COLUMNS;
  if (rec->cols < *rowCols) rec->cols = *rowCols;
  if (rec->cols == 0) {
    *rowCols = 0;
    return;
  }
  u16 cols = rec->cols > MAX_COLUMNS ? static_cast<u16>(MAX_COLUMNS) : rec->cols;
  for (u16 c = 0; c < cols; ++c) {
    colMin[c] = Max32(colMin[c], cs[c].minWidth);
    cs[c].minWidth = 0;
    colMax[c] = Max32(colMax[c], cs[c].maxWidth);
    cs[c].maxWidth = 0;
    if (cs[c].rowSpanLeft != 0) cs[c].rowSpanLeft = static_cast<u16>(cs[c].rowSpanLeft - 1);
    if (cs[c].rowSpanLeft == 0) cs[c].colSpanLeft = 0;
  }
  *rowCols = 0;
}

[[gnu::noinline]] void FoldRowEnd(Scan& sc, HtmlProc* proc) {
  PreprocessRowOffCalculations(&sc.curCol, sc.wordWidth, sc.indent, sc.colMin, sc.colMax, sc.cell,
                               proc);
}

// Made inline where it is called: most row ends (a row's start, the table's end after the last
// row's end) have no cells to fold, and cost no call.
[[gnu::always_inline]] inline void RowEnd(Scan& sc, HtmlProc* proc) {
  if (proc->save.TableDepth == 1) {
    sc.betweenCells = true;
    ReadyForFold(sc, sc.curCol, proc);
    // A row without cells folds nothing.
    if (sc.curCol != 0) FoldRowEnd(sc, proc);
    sc.inCell = false;
  }
  sc.indent = 0;
  sc.wordWidth = 0;
  sc.lineWidth = 0;
}

void CellStart(Scan& sc, const Token& token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  TableRec* rec = proc->CurTable;
  if ((s.runFlags & RF_TABLE) == 0) return;
  sc.inCell = true;
  if (s.TableDepth != 1) return;  // a nested table's cell counts for the enclosing cell
  sc.betweenCells = false;
  if (token.TagId == TAG_TH && rec->rows == 0) rec->rows = 1;
  if (sc.curCol > 0 && sc.cell != nullptr) {
    sc.wordWidth = SatAdd(sc.wordWidth, sc.indent);
    sc.cell->minWidth = Max32(sc.cell->minWidth, sc.wordWidth);
  }
  if (sc.curCol < 0xFFFF) sc.curCol = static_cast<u16>(sc.curCol + 1);
  sc.indent = 0;
  sc.wordWidth = 0;
  sc.lineWidth = 0;
  ColumnScan* cs = proc->columnScan;
  while (sc.curCol - 1 < MAX_COLUMNS) {
    Ready(sc, sc.curCol, proc);
    if (cs[sc.curCol - 1].rowSpanLeft == 0 && cs[sc.curCol - 1].colSpanLeft == 0) break;
    sc.curCol = static_cast<u16>(sc.curCol + 1);
  }
  // A cell beyond the last column has no record: its text is not measured.
  u32 k = sc.curCol - 1u;
  sc.cell = k < MAX_COLUMNS ? &cs[k] : nullptr;
  if (sc.cell == nullptr) return;

  if (GetAttributeString(ATTR_ROWSPAN, sc.value, 1023, proc)) {
    cs[k].rowSpanLeft = static_cast<u16>(StrToLong(sc.value, 0, proc));
    if (cs[k].rowSpanLeft < 2) cs[k].rowSpanLeft = 0;
  }
  if (GetAttributeString(ATTR_COLSPAN, sc.value, 1023, proc)) {
    cs[k].colSpanLeft = static_cast<u8>(StrToLong(sc.value, 0, proc));
    if (cs[k].colSpanLeft > 1) {
      // The row end reads one column past the span.
      Ready(sc, k + cs[k].colSpanLeft + 2u, proc);
      for (u32 j = 1; j < cs[k].colSpanLeft && k + j < MAX_COLUMNS; ++j) {
        cs[k + j].colSpanLeft = static_cast<u8>(cs[k].colSpanLeft - j);
        cs[k + j].rowSpanLeft = cs[k].rowSpanLeft;
      }
    } else {
      cs[k].colSpanLeft = 0;
    }
  }

  if (sc.colTagsSeen) return;  // col elements decide the widths
  if (!GetAttributeString(ATTR_WIDTH, sc.value, 1023, proc)) return;
  i32 v = StrToLong(sc.value, 0, proc);
  if (v >= 0) {
    if (sc.colWidthSpec[k] == NO_REQUEST) {
      sc.colWidthSpec[k] = static_cast<u32>(v);
      sc.specSum += static_cast<u32>(v);
    }
  } else {
    u32 p = static_cast<u32>(-static_cast<i64>(v));
    if (HasDecimalMark(sc.value)) {
      p /= 100;
      if (p == 0) p = 1;
    }
    if (sc.colWidthSpec[k] == NO_REQUEST && p != 100) {
      sc.percentCols += cs[k].colSpanLeft + 1u;
      sc.colWidthSpec[k] = p;
      sc.specSum += p;
    }
  }
}

void CellEnd(Scan& sc, HtmlProc* proc) {
  sc.inCell = false;
  if (proc->save.TableDepth == 1) sc.betweenCells = true;
  if (sc.cell != nullptr && proc->save.TableDepth > 1) {
    sc.nestedLine = 0;
    u32 w = HTMLGetCharWidth(' ', &sc.style);
    sc.cell->maxWidth = SatAdd(sc.cell->maxWidth, w);
    sc.lineWidth = SatAdd(sc.lineWidth, w);
  }
}

void ColumnDescription(Scan& sc, HtmlProc* proc) {
  sc.colTagsSeen = true;
  i32 span = GetAttributeString(ATTR_SPAN, sc.value, 1023, proc) ? StrToLong(sc.value, 0, proc) : 0;
  if (span < 1) span = 1;
  if (span > MAX_COLUMNS) span = MAX_COLUMNS;  // no more columns can be described
  i64 cw = NO_REQUEST;
  if (GetAttributeString(ATTR_WIDTH, sc.value, 1023, proc)) {
    cw = StrToLong(sc.value, 0, proc);
    if (cw < 0) {
      sc.percentCols += static_cast<u32>(span);
      cw = -cw;
      if (HasDecimalMark(sc.value)) {
        cw /= 100;
        if (cw == 0) cw = 1;
      }
    } else if (cw < 10) {
      cw = NO_REQUEST;
    }
  }
  if (cw != NO_REQUEST || sc.percentCols != 0) sc.colWidthGiven = true;
  Ready(sc, static_cast<u32>(sc.nextColTag) + static_cast<u32>(span), proc);
  for (i32 n = 0; n < span && sc.nextColTag < MAX_COLUMNS; ++n) {
    sc.colWidthSpec[sc.nextColTag] = static_cast<u32>(cw);
    sc.nextColTag = static_cast<u16>(sc.nextColTag + 1);
    sc.specSum += static_cast<u64>(cw);
  }
}

// A length attribute of an image (in width units when toUnits, else as read); absent, a
// percentage or any other negative value gives 0.
u64 ImageLength(u16 attr, u16 limit, u16 unit, bool toUnits, Scan& sc, HtmlProc* proc) {
  if (!GetAttributeString(attr, sc.value, limit, proc)) return 0;
  i32 v = StrToLong(sc.value, unit, proc);
  if (v <= 0) return 0;
  return toUnits ? static_cast<u64>(v) * 1000 / 460 : static_cast<u64>(v);
}

void ImageWidth(Scan& sc, i32 tagValue, HtmlProc* proc) {
  char units[5];
  u16 unit = GetAttributeString(ATTR_UNITS, units, sizeof units, proc) ? IDUnits(units) : 0;
  if (unit == 0) unit = 8;
  if (GetAttributeString(ATTR_WIDTH, sc.value, 33, proc)) {
    u64 iw = ImageLength(ATTR_WIDTH, 33, unit, true, sc, proc);
    u64 pad = ImageLength(ATTR_BORDER, 1023, 8, false, sc, proc);
    pad += ImageLength(ATTR_HSPACE, 1023, unit, true, sc, proc);
    pad += proc->CurTable->cellPadding;
    if (pad < 460) pad = 460;
    u32 w = Clamp32(iw + pad);
    sc.cell->maxWidth = Max32(sc.cell->maxWidth, w);
    sc.cell->minWidth = Max32(sc.cell->minWidth, w);
  }
  sc.lineWidth = SatAdd(sc.lineWidth, 460);
  sc.prevChar = static_cast<u16>(tagValue);
}

void CaptionStart(HtmlProc* proc) {
  TableRec* rec = proc->CurTable;
  // The outermost table's own caption wins over one of a nested table.
  if (proc->save.TableDepth != 1 && rec->captionPos != 0) return;
  rec->captionPos = HTMLGetFilePos(proc);
  rec->flags &= static_cast<u16>(~TBL_CAPTION_SIDES);
  char align[33];
  u16 bit = TBL_CAPTION_ABOVE;
  if (GetAttributeString(ATTR_ALIGN, align, sizeof align, proc)) {
    if (ncstrcmp(align, KeywordName(KW_BOTTOM)) == 0) {
      bit = TBL_CAPTION_BELOW;
    } else if (ncstrcmp(align, KeywordName(KW_LEFT)) == 0) {
      bit = TBL_CAPTION_LEFT;
    } else if (ncstrcmp(align, KeywordName(KW_RIGHT)) == 0) {
      bit = TBL_CAPTION_RIGHT;
    }
  }
  rec->flags |= bit;
}

// A comment start token: the rest of the comment up to the first ">" after the first "--".
void SkipComment(char* buffer, HtmlProc* proc) {
  while ((proc->readState & RS_READ_STOPPERS) == 0) {
    u16 length = 0;
    consumeDataUntilDelimeters(buffer, &length, 1022, "-", 0, proc);
    if (proc->readState & RS_READ_STOPPERS) break;
    if (HTMLPeekChar(2, proc) == '-') break;
    HTMLGetChar(proc);
  }
  u16 length = 0;
  consumeDataUntilDelimeters(buffer, &length, 1022, ">", 1, proc);
}

// The tags whose begin starts a new line of the cell: the paragraphs, line breaks and divisions
// of the table of elements.
constexpr TagSet kLineStarts = TagsWhere([](const ElementRow& e) {
  return e.begin == BeginCase::Paragraph || e.begin == BeginCase::Break ||
         e.begin == BeginCase::Division;
});

// Every tag handled here is listed in kMeasured (PreprocessTableRowsCells): the tokenizer reads
// the attributes of those only.
void HandleTag(Scan& sc, const Token& token, i32 tagValue, char* buffer, HtmlProc* proc) {
  bool begin = (token.TokenKind & TOKEN_BEGINTAG) != 0;
  bool end = (token.TokenKind & TOKEN_ENDTAG) != 0;
  HtmlSave& s = proc->save;
  switch (token.TagId) {
    case TAG_COMMENT_START:
      if (!end) SkipComment(buffer, proc);
      break;
    case TAG_BLOCKQUOTE:
      if (begin) {
        sc.indent = SatAdd(sc.indent, 2760);
        sc.lineWidth = SatAdd(sc.lineWidth, sc.indent);
      }
      break;
    case TAG_CAPTION:
      if (begin) {
        CaptionStart(proc);
        if (sc.captionDepth == 0) sc.captionDepth = s.TableDepth;
      } else if (end && sc.captionDepth != 0) {
        // The caption's end closes the tables begun inside it, as it closes every element the
        // caption holds in the conversion that follows.
        if (s.TableDepth > sc.captionDepth) s.TableDepth = sc.captionDepth;
        sc.captionDepth = 0;
      }
      break;
    case TAG_COL:
      if (begin) {
        ColumnDescription(sc, proc);
      } else if (end && !sc.inCell) {
        RowEnd(sc, proc);
      }
      break;
    case TAG_IMG:
      if (begin && sc.cell != nullptr) ImageWidth(sc, tagValue, proc);
      break;
    case TAG_TABLE:
      if (begin) {
        s.TableDepth = static_cast<u16>(s.TableDepth + 1);
        sc.inCell = false;
      } else if (end) {
        if (s.TableDepth == 1) RowEnd(sc, proc);
        if (s.TableDepth > 0) s.TableDepth = static_cast<u16>(s.TableDepth - 1);
        if (s.TableDepth == 0) {
          sc.done = true;
          sc.inCell = false;
        }
      }
      break;
    case TAG_TD:
    case TAG_TH:
      if (begin) {
        CellStart(sc, token, proc);
      } else if (end) {
        CellEnd(sc, proc);
      }
      break;
    case TAG_TEXT:
      if (end) proc->CurTable->rows = static_cast<u16>(proc->CurTable->rows + 1);
      break;
    case TAG_TR:
      if (begin || (end && !sc.inCell)) RowEnd(sc, proc);
      break;
    default:
      if (begin && kLineStarts.Has(token.TagId)) {
        if (sc.cell != nullptr) sc.cell->minWidth = Max32(sc.cell->minWidth, sc.wordWidth);
        sc.lineWidth = 0;
        sc.wordWidth = 0;
        sc.prevChar = ' ';
      }
      break;
  }
}

// Requested widths and column widths from the folded per-column results.
void ComputeWidths(Scan& sc, HtmlProc* proc) {
  TableRec* rec = proc->CurTable;
  u16 cols = rec->cols > MAX_COLUMNS ? static_cast<u16>(MAX_COLUMNS) : rec->cols;
  Ready(sc, cols, proc);
  u64 w = rec->width;

  bool percentages = false;
  // col elements none of which requests a width describe the columns without sizing them: the
  // widths are measured as without them.
  if (sc.colTagsSeen && sc.colWidthGiven) {
    for (u16 c = sc.nextColTag; c < cols; ++c) {
      sc.colWidthSpec[c] = NO_REQUEST;
      sc.specSum += NO_REQUEST;
    }
    if (sc.percentCols == 0) {
      if (sc.specSum != 0) {
        for (u16 c = 0; c < cols; ++c)
          rec->colWidth[c] = Clamp32(sc.colWidthSpec[c] * w / sc.specSum);
        return;
      }
    } else {
      percentages = true;
    }
  } else {
    percentages = w != 0 && sc.specSum != 0 && sc.percentCols != 0;
  }

  if (percentages) {
    u64 reqSum = 0;
    for (u16 c = 0; c < cols; ++c) {
      if (sc.colWidthSpec[c] != NO_REQUEST) reqSum += sc.colWidthSpec[c];
    }
    if (cols <= sc.percentCols) {
      if (sc.specSum != 0) {
        for (u16 c = 0; c < cols; ++c)
          rec->colWidth[c] = Clamp32(sc.colWidthSpec[c] * w / sc.specSum);
        return;
      }
    } else {
      // Requests above 100 leave nothing for the remaining columns.
      u32 share = reqSum > 100 ? 0 : static_cast<u32>((100 - reqSum) / (cols - sc.percentCols));
      for (u16 c = 0; c < cols; ++c) {
        if (sc.colWidthSpec[c] == NO_REQUEST) sc.colWidthSpec[c] = share;
        sc.colMin[c] = sc.colMax[c] = Clamp32(w * sc.colWidthSpec[c] / 100);
      }
    }
  }

  u64 sumMaxUnits = 0;
  u64 sumMinUnits = 0;
  for (u16 c = 0; c < cols; ++c) {
    sumMaxUnits += sc.colMax[c];
    sumMinUnits += sc.colMin[c];
  }
  i64 sumMax = static_cast<i64>(sumMaxUnits * 460 / 1000);
  i64 sumMin = static_cast<i64>(sumMinUnits * 460 / 1000);
  i64 gaps = static_cast<i64>(rec->cellSpacing) * (cols + 1);
  i64 avail = static_cast<i64>(w) - gaps;
  // At least a quarter inch per column, also when the gaps exceed the requested width.
  if (avail < static_cast<i64>(cols) * 360) {
    avail = static_cast<i64>(cols) * 360;
    rec->width = Clamp32(static_cast<u64>(avail + gaps));
  }
  if (sumMax <= avail) {
    for (u16 c = 0; c < cols; ++c)
      rec->colWidth[c] = Clamp32(static_cast<u64>(sc.colMax[c]) * 460 / 1000);
  } else if (sumMin >= avail) {
    u64 total = static_cast<u64>(gaps);
    for (u16 c = 0; c < cols; ++c) {
      rec->colWidth[c] = Clamp32(static_cast<u64>(sc.colMin[c]) * 460 / 1000);
      total += rec->colWidth[c];
    }
    rec->width = Clamp32(total);
  } else {
    i64 d = sumMax - sumMin;
    i64 e = avail - sumMin;
    for (u16 c = 0; c < cols; ++c) {
      if (sc.colMin[c] > sc.colMax[c]) sc.colMin[c] = sc.colMax[c];
      i64 base = static_cast<i64>(sc.colMin[c]) * 460 / 1000;
      i64 extra = static_cast<i64>(sc.colMax[c] - sc.colMin[c]) * 460 / 1000;
      rec->colWidth[c] = Clamp32(static_cast<u64>(base + (d != 0 ? extra * e / d : 0)));
    }
  }

  if (proc->save.tablePercentWidth) {
    u64 total = 0;
    for (u16 c = 0; c < cols; ++c) total += rec->colWidth[c];
    for (u16 c = 0; c < cols; ++c) {
      if (total != 0) {
        rec->colWidth[c] = Clamp32(static_cast<u64>(rec->colWidth[c]) * rec->width / total);
      } else {
        rec->colWidth[c] = rec->width / cols;
      }
    }
  }
}

}  // namespace

u32 HTMLGetCharWidth(u16 ch, const StyleRec* style) {
  u32 points = (style != nullptr ? style->FontSize : 24u) / 2u;
  u32 scale = points * 460;
  if (ch == 0) return 0;
  if (ch == 0xA0) return 127;
  u32 base = (ch >= 0x20 && ch <= 0x7F) ? HtmlInit.charWidths[ch - 0x20] : 700u;
  return base * scale / 5520;
}

u16 PreprocessRowOffCalculations(u16* rowCols, u32 wordWidth, u32 indent, u32* colMin, u32* colMax,
                                 ColumnScan* lastCell, HtmlProc* proc) {
  TableRec* rec = proc->CurTable;
  if (proc->save.TableDepth != 1 || *rowCols < 1 || rec == nullptr) return 0;
  rec->rows = static_cast<u16>(rec->rows + 1);
  bool keepWidth = true;
  if (*rowCols > MAX_COLUMNS) {
    *rowCols = MAX_COLUMNS;
    keepWidth = false;
  }
  if (rec->cols < *rowCols) rec->cols = *rowCols;
  if (keepWidth && lastCell != nullptr) {
    lastCell->minWidth = Max32(lastCell->minWidth, SatAdd(wordWidth, indent));
  }
  FoldRow(rowCols, colMin, colMax, proc);
  return 0;
}

namespace {

// The tags whose attributes and text the measurement reads: only those are read whole, of the
// others their course is enough, once the table's tokens are no longer kept for the conversion.
// Also those whose text or attributes the tokenizer reads in svg and math content (svg and math
// written self-closing, a title, script or style inside it, a font's color, face or size).
constexpr std::array<u8, 256> kMeasured = [] {
  std::array<u8, 256> t{};
  for (u8 id : {TAG_COMMENT_START, TAG_BLOCKQUOTE, TAG_CAPTION, TAG_COL, TAG_IMG, TAG_TABLE,
                TAG_TD, TAG_TH, TAG_TEXT, TAG_TR, TAG_SVG, TAG_MATH, TAG_TITLE, TAG_SCRIPT,
                TAG_STYLE, TAG_FONT})
    t[id] = 1;
  for (int id = 0; id < TAG_COUNT; ++id)
    if (kLineStarts.Has(static_cast<u8>(id))) t[static_cast<std::size_t>(id)] = 1;
  return t;
}();

// The table's tokens as the measurement reads them, up to the end of the outermost table. While
// the token record keeps them (lexing/token_record.h) every tag is read whole, for the conversion
// to take.
struct MeasuredTokens : TokenContext {
  static constexpr u16 kStoppers = RS_READ_STOPPERS;
  Scan& sc;
  HtmlProc* proc;
  bool Going() const { return !sc.done; }
  static i32 Read(Token* t, char* text, u16 limit, HtmlProc* proc) {
    if (!proc->tokenRecord.recording) return consumeNextToken(t, text, limit, proc);
    const i32 value = ReadAndRecordToken(t, text, limit, proc);
    if (proc->tokenRecord.full) {
      EndTokenRecord(proc);
      proc->tagsRead = kMeasured.data();
    }
    return value;
  }
  bool Next() { return MeasureRun(sc, proc); }
  bool Take(Token& t, i32 v, char* buffer) {
    if (t.TokenKind & TOKEN_CHAR) {
      if (sc.cell != nullptr && sc.inCell && v != 0) {
        // UTF-16 gives a character beyond U+FFFF as two units: it is measured once, as the
        // code point that UTF-8 gives (U+FFFD here), at its first unit.
        const bool half = proc->utf16ByteOrder != 0 && v >= 0xD800 && v <= 0xDFFF;
        if (!half || v <= 0xDBFF) MeasureText(sc, half ? 0xFFFD : Bmp(v), proc);
      } else if (StrayText(sc, proc)) {
        FosterChar(sc, static_cast<u32>(v), false, buffer, proc);
      }
    } else if (t.TokenKind & TOKEN_ENTITY) {
      if (StrayText(sc, proc)) {
        FosterChar(sc, static_cast<u32>(v), true, buffer, proc);
      } else if (sc.cell != nullptr && sc.inCell) {
        if (v != 0) {
          // A character written as a reference measures as the character itself, so that a page
          // measures alike in a set that lacks some of its characters.
          MeasureText(sc, Bmp(v), proc);
        } else {
          for (const char* p = buffer; *p != 0; ++p)
            MeasureEntityChar(sc, static_cast<u8>(*p), proc);
        }
      }
    } else if (t.TagId != 0) {
      HandleTag(sc, t, v, buffer, proc);
    }
    return true;
  }
};

}  // namespace

u16 PreprocessTableRowsCells(HtmlProc* proc) {
  TableRec* rec = proc->CurTable;
  if (rec == nullptr) return 0;

  char buffer[1024];  // token text
  const u8* const tagsRead = proc->tagsRead;
  BeginTokenRecord(proc);
  proc->tagsRead = proc->tokenRecord.recording ? nullptr : kMeasured.data();

  static_assert(sizeof(Scan) < 8192, "the scan state lives on the stack");
  Scan sc;
  // The columns are set up as the table reaches them (Ready), the value buffer needs none.
  std::memset(&sc, 0, offsetof(Scan, colMin));
  sc.betweenCells = true;
  const StyleRec* cur = TagStackGetCurStyle(proc);
  sc.style = cur != nullptr ? *cur : HtmlInit.styles[0];
  sc.doubleByte = (proc->documentCharSet & CS_CLASS_MULTI_BYTE) != 0 &&
                  proc->documentCharSet != CS_UTF8;

  MeasuredTokens measured{{}, sc, proc};
  ReadTokens(measured, buffer, TOKEN_RECORD_TEXT_LIMIT, proc);
  EndTokenRecord(proc);
  proc->tagsRead = tagsRead;

  // The last row, when the table ended without one of its row ends.
  u16 lastCols = sc.curCol > MAX_COLUMNS ? static_cast<u16>(MAX_COLUMNS) : sc.curCol;
  if (lastCols == 0) lastCols = 1;
  ReadyForFold(sc, lastCols, proc);
  ColumnScan& last = proc->columnScan[lastCols - 1];
  last.minWidth = Max32(last.minWidth, sc.wordWidth);
  FoldRow(&lastCols, sc.colMin, sc.colMax, proc);

  ComputeWidths(sc, proc);
  return 0;
}
