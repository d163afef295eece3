// SPDX-License-Identifier: MIT
// Cell and row output of a laid-out table: the attributes of td and th, the empty cells that stand
// for columns covered by spans, and at each row end the row format, one cell format per column and
// the row break.
#include "tables/table_output.h"

#include <cstring>

#include "lexing/attr_values.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"
#include "styles/text_output.h"
#include "tables/table_measure.h"
#include "tables/table_prescan.h"

namespace {

// CellFlags bits.

// TableRec flags read here.

// The table's column count, never more than the per-column arrays hold.
u16 TableColumns(const HtmlProc* proc) {
  if (proc->CurTable == nullptr) return 0;
  u16 cols = proc->CurTable->cols;
  return cols > MAX_COLUMNS ? static_cast<u16>(MAX_COLUMNS) : cols;
}

// The marks that the spans in force at a row end give the columns of the next row.
u16 NextRowMarks(const HtmlSave& s, u16 c) {
  u16 marks = 0;
  if (s.CellColSpan[c] != 0 && c >= 1 && s.CellColSpan[c - 1] > s.CellColSpan[c]) {
    marks |= CF_COLSPAN_LEFT;
    if (s.CellColSpan[c] > 1) marks |= CF_COLSPAN_RIGHT;
  }
  if (s.CellRowSpan[c] != 0) {
    marks |= CF_ROWSPAN_ABOVE;
    if (s.CellRowSpan[c] > 1) marks |= CF_ROWSPAN_BELOW;
  }
  return marks;
}

// One past the last column from `from` on in which the checkpoint area holds a row or a column
// span, or `from` when none does. Usually none does: all the columns from the block of eight that
// holds `from` are looked at together first.
u16 SpanColumnsEnd(const HtmlSave& s, u16 from) {
  constexpr u16 kBlock = 8;
  static_assert(MAX_COLUMNS % kBlock == 0, "the columns are whole blocks");
  u64 any = 0;
  for (u32 c = from - from % kBlock; c < MAX_COLUMNS; c += kBlock) {
    u64 col;
    u64 row[2];
    std::memcpy(&col, &s.CellColSpan[c], sizeof col);
    std::memcpy(row, &s.CellRowSpan[c], sizeof row);
    any |= col | row[0] | row[1];
  }
  if (any == 0) return from;
  for (u16 c = MAX_COLUMNS; c > from; --c)
    if (s.CellRowSpan[c - 1] != 0 || s.CellColSpan[c - 1] != 0) return c;
  return from;
}

// The log of row spans holds at most this many notes (160 KiB): a document with more row spans
// keeps the first ones, and a read call resumed after the last of them rebuilds the cells from the
// per-column notes alone, which hold the last span of each column.
constexpr u32 kSpanLogCap = 8192;

// The note `row`, `column` of the table starting at tableStart against the entry in document
// order (table start, then row end, then column): below 0 before it, 0 the same, above 0 after it.
int OrderAgainst(const LoggedSpanNote& e, u32 tableStart, u16 row, u16 column) {
  if (tableStart != e.tableStart) return tableStart > e.tableStart ? 1 : -1;
  if (row != e.row) return row > e.row ? 1 : -1;
  return column == e.column ? 0 : column > e.column ? 1 : -1;
}

bool SameNote(const CellSpanNote& a, const CellSpanNote& b) {
  return a.tableStart == b.tableStart && a.endRow == b.endRow && a.backColor == b.backColor &&
         a.flags == b.flags;
}

const LoggedSpanNote* LoggedEntry(u32 indexPlus1, HtmlProc* proc) {
  if (indexPlus1 == 0) return nullptr;
  return static_cast<const LoggedSpanNote*>(
      VAGetItem(static_cast<u16>(indexPlus1 - 1), &proc->spanLog, proc));
}

// Keeps a changed note of a row end in the log. A row end converted again (the host went back to
// an earlier checkpoint) lies at or before the last entry, and the log holds its notes already:
// the document is converted from its start, so the log covers every row end up to the furthest
// one converted.
void LogSpanNote(const CellSpanNote& note, u16 row, u16 column, HtmlProc* proc) {
  VArray& log = proc->spanLog;
  if (proc->spanLogCut) return;
  if (log.count != 0) {
    const LoggedSpanNote* last = LoggedEntry(log.count, proc);
    if (last == nullptr || OrderAgainst(*last, note.tableStart, row, column) <= 0) return;
  }
  u16 index = 0;
  auto* e = log.count < kSpanLogCap
                ? static_cast<LoggedSpanNote*>(VAAddItem(&index, &log, proc))
                : nullptr;
  if (e == nullptr) {
    // Out of memory ends the document (the read state says so); a full log ends here.
    proc->spanLogCut = 1;
    proc->spanLogCutTable = note.tableStart;
    proc->spanLogCutRow = row;
    return;
  }
  e->tableStart = note.tableStart;
  e->endRow = note.endRow;
  e->backColor = note.backColor;
  e->flags = note.flags;
  e->row = row;
  e->column = column;
  e->earlierPlus1 = proc->spanLogLastPlus1[column];
  proc->spanLogLastPlus1[column] = static_cast<u16>(index + 1u);
}

// The note the log holds for `column` of the table starting at tableStart as the row end `row`
// left it (the column's last entry at or before that row end, when it is the table's), into
// *note; false when the log holds none or was cut at or before that row end. The column's entries
// are followed back from its last one, so that going back costs the spans of that column after
// the checkpoint, and resuming from the last checkpoint next to nothing.
bool LoggedNote(u32 tableStart, u16 row, u16 column, CellSpanNote* note, HtmlProc* proc) {
  if (proc->spanLogCut && (tableStart > proc->spanLogCutTable ||
                           (tableStart == proc->spanLogCutTable && row >= proc->spanLogCutRow)))
    return false;
  const LoggedSpanNote* e = LoggedEntry(proc->spanLogLastPlus1[column], proc);
  while (e != nullptr && OrderAgainst(*e, tableStart, row, column) < 0)
    e = LoggedEntry(e->earlierPlus1, proc);
  if (e == nullptr || e->tableStart != tableStart) return false;
  note->tableStart = e->tableStart;
  note->endRow = e->endRow;
  note->backColor = e->backColor;
  note->flags = e->flags;
  note->pad = 0;
  return true;
}

void SetSide(SOBorderSideRec* side, u32 width, u32 colour) {
  side->width = width;
  side->colour = colour;
  side->noLine = 0;
  side->reserved1 = 0;
  side->reserved2 = 0;
}

}  // namespace

i16 ProcessBeginCell(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_TABLE) == 0 || proc->CurTable == nullptr) return 0;
  if (s.CellCount > proc->CurTable->cols) return 0;
  u16 idx = static_cast<u16>(s.CellCount - 1);
  if (idx >= MAX_COLUMNS) return 0;

  // Columns still held by spans from earlier cells or rows get an empty cell each.
  while ((s.CellRowSpan[idx] != 0 || s.CellColSpan[idx] != 0) && idx < MAX_COLUMNS - 1) {
    ForceCellBreak(1, proc);
    s.CellCount = static_cast<u16>(s.CellCount + 1);
    idx = static_cast<u16>(idx + 1);
  }
  TouchCellColumns(idx + 1u, proc);

  char value[32];
  if (GetAttributeString(ATTR_BGCOLOR, value, 16, proc) ||
      GetAttributeString(ATTR_RGB, value, 16, proc)) {
    proc->CellBackColor[idx] = IDColor(value, proc);
    proc->CellFlags[idx] |= CF_OWN_COLOR;
  } else if (s.RowBackColor != s.TableBackColor) {
    proc->CellBackColor[idx] = s.RowBackColor;
    proc->CellFlags[idx] |= CF_OWN_COLOR;
  }

  proc->CellFlags[idx] &= static_cast<u16>(~(CF_ALIGN_BITS | CF_HEADER | CF_DATA));
  proc->CellFlags[idx] |= token->TagId == TAG_TH ? CF_HEADER : CF_DATA;

  u8 j = CheckJustify(proc);
  proc->CellFlags[idx] |= CellAlignFlag(j);

  i16 result = 1;
  if (j != 0) {
    u8 row = TagStyle(token->TagId);
    token->StyleIndex = row;
    StyleRec change = HtmlInit.styles[row < STYLE_ROWS ? row : 0];
    change.Align = j;
    SelectCustomStyle(token, &change, proc);
    result = 0;
  }

  if (GetAttributeString(ATTR_COLSPAN, value, 32, proc)) {
    s.CellColSpan[idx] = static_cast<u8>(StrToLong(value, 0, proc));
    if (s.CellColSpan[idx] > 1) {
      proc->CellFlags[idx] |= CF_COLSPAN_RIGHT;
    } else {
      s.CellColSpan[idx] = 0;
    }
  }
  if (GetAttributeString(ATTR_ROWSPAN, value, 32, proc)) {
    s.CellRowSpan[idx] = static_cast<u16>(StrToLong(value, 0, proc));
    if (s.CellRowSpan[idx] > 1) {
      proc->CellFlags[idx] |= CF_ROWSPAN_BELOW;
    } else {
      s.CellRowSpan[idx] = 0;
    }
  }

  // The columns a column span covers take the cell's colour, alignment and row span.
  TouchCellColumns(idx + static_cast<u32>(s.CellColSpan[idx]), proc);
  for (u32 k = 1; k < s.CellColSpan[idx] && idx + k < MAX_COLUMNS; ++k) {
    u32 c = idx + k;
    s.CellColSpan[c] = static_cast<u8>(s.CellColSpan[idx] - k);
    s.CellRowSpan[c] = s.CellRowSpan[idx];
    proc->CellBackColor[c] = proc->CellBackColor[idx];
    u16 flags = static_cast<u16>((proc->CellFlags[idx] & CF_COLUMN_SPAN_CARRIES) | CF_COLSPAN_LEFT);
    if (s.CellColSpan[c] > 1) flags |= CF_COLSPAN_RIGHT;
    if (s.CellRowSpan[c] > 1) flags |= CF_ROWSPAN_BELOW;
    proc->CellFlags[c] = flags;
  }
  return result;
}

void EndTableRow(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.textFlags &= static_cast<u16>(~TF_CONTENT);
  if (s.runFlags & RF_CELL_OPEN) {
    SOPutBreak(SO_BREAK_CELL, 0, proc);
    s.lastChar = 0;
  }
  s.RowCount = static_cast<u16>(s.RowCount + 1);

  TableRec* table = proc->CurTable;
  u16 cols = TableColumns(proc);

  // The formats are worked out only for a host that takes them.
  const bool cellFormats = table != nullptr && SOInstalled(SO_PUTCELLFORMAT, proc);
  if (table != nullptr && SOInstalled(SO_PUTROWFORMAT, proc)) {
    // The row's left indent: the list and quotation context in force where the table began.
    i32 indent = 0;
    if (s.savedListLevel >= 0 && s.savedListLevel < LIST_LEVELS) {
      const bool definitionList = (s.savedListLevels[s.savedListLevel].Flags & LL_DL) != 0;
      const StyleRec* cur = definitionList ? TagStackGetCurStyle(proc) : nullptr;
      indent = ListLeftIndent(cur != nullptr ? cur->IndentLevel : 0, s.savedListLevel, definitionList);
    }
    indent += QuoteIndent(s.savedQuoteDepth);
    SORowFormatRec row{};
    row.field1 = 0;
    row.leftIndent = static_cast<u32>(indent);
    row.field3 = 0;
    row.field4 = 1;
    row.cellPadding = table->cellPadding;
    row.alignment = HostAlignCode(TableAlign(table->flags));
    row.columns = table->cols;
    SOPutRowFormat(&row, proc);
  }

  // What every cell format of the row shares. Borders are drawn in the inverse of the document
  // background; the rules take the lines off some sides (rules=basic that of the top but in the
  // first cell of a row that keeps its top border, below).
  SOCellFormatRec shared;
  if (cellFormats) {
    std::memset(&shared, 0, sizeof shared);
    const u32 lineColour = ~s.docBackColor & 0x00FFFFFFu;
    shared.size = sizeof shared;
    SetSide(&shared.left, table->border, lineColour);
    SetSide(&shared.right, table->border, lineColour);
    SetSide(&shared.top, table->border, lineColour);
    SetSide(&shared.bottom, table->border, lineColour);
    if (table->flags & TBL_RULES_BASIC) {
      if (s.RowCount != table->rows) shared.bottom.noLine = 1;
    } else if (table->flags & TBL_RULES_ROWS) {
      shared.left.noLine = 1;
      shared.right.noLine = 1;
    } else if (table->flags & TBL_RULES_COLS) {
      shared.top.noLine = 1;
      shared.bottom.noLine = 1;
    } else if ((table->flags & TBL_RULES_ALL) == 0) {
      shared.left.noLine = 1;
      shared.right.noLine = 1;
      shared.top.noLine = 1;
      shared.bottom.noLine = 1;
    }
    shared.field24 = 13;
    shared.field28 = 255;
    shared.tableBackColor = s.TableBackColor;
    shared.field40 = 0;
  }

  // Column by column: the cell format, then the spans advance (a column whose span has ended is
  // free again) and the next row's marks are set, with a note of what each span carries so that
  // a resumed read can rebuild it. The marks of a column read the spans of the one before it as
  // they are after its advance.
  TouchCellColumns(cols, proc);
  const u32 freeColour = GetShadeColor(s.docBackColor, 224);
  const u32 tableStart = table != nullptr ? table->startPos : NO_REF;
  // Without cell formats, a first cell that keeps its top border still uses up the mark.
  if (!cellFormats && table != nullptr && cols > 0 && (table->flags & TBL_RULES_BASIC))
    s.textFlags &= static_cast<u16>(~TF_KEEP_TOP_BORDER);
  for (u16 c = 0; c < cols; ++c) {
    if (cellFormats) {
      const u16 flags = proc->CellFlags[c];
      SOCellFormatRec cell = shared;
      cell.width = table->colWidth[c];
      // A side where the cell merges with its neighbour has no line.
      const struct {
        u16 flag;
        SOBorderSideRec* side;
        u32 merge;
      } kMerges[] = {{CF_COLSPAN_LEFT, &cell.left, 1},
                     {CF_COLSPAN_RIGHT, &cell.right, 2},
                     {CF_ROWSPAN_ABOVE, &cell.top, 4},
                     {CF_ROWSPAN_BELOW, &cell.bottom, 8}};
      for (const auto& m : kMerges) {
        if (flags & m.flag) {
          m.side->noLine = 1;
          cell.merge |= m.merge;
        }
      }
      if (table->flags & TBL_RULES_BASIC) {
        if (s.textFlags & TF_KEEP_TOP_BORDER) {
          s.textFlags &= static_cast<u16>(~TF_KEEP_TOP_BORDER);
        } else {
          cell.top.noLine = 1;
        }
      }
      cell.backColor = (flags & CF_OWN_COLOR) ? proc->CellBackColor[c] : s.TableBackColor;
      cell.alignment = HostAlignCode(CellAlign(flags));
      SOPutCellFormat(&cell, proc);
    }

    if (s.CellRowSpan[c] != 0) s.CellRowSpan[c] = static_cast<u16>(s.CellRowSpan[c] - 1);
    if (s.CellRowSpan[c] != 0) {
      proc->CellFlags[c] &= static_cast<u16>(~CF_MERGE_BITS);
    } else {
      s.CellColSpan[c] = 0;
      proc->CellFlags[c] = 0;
      proc->CellBackColor[c] = freeColour;
    }
    proc->CellFlags[c] |= NextRowMarks(s, c);
    if (s.CellRowSpan[c] != 0) {
      CellSpanNote note;
      note.tableStart = tableStart;
      note.endRow = static_cast<u32>(s.RowCount) + s.CellRowSpan[c];
      note.backColor = proc->CellBackColor[c];
      note.flags = static_cast<u16>(proc->CellFlags[c] & ~CF_MERGE_BITS);
      note.pad = 0;
      if (!SameNote(note, proc->CellSpanNotes[c])) LogSpanNote(note, s.RowCount, c, proc);
      proc->CellSpanNotes[c] = note;
    }
  }

  s.CellCount = 0;
  s.lastChar = 0;
  ForceRowBreak(proc);
  s.runFlags &= ~RF_ROW_OPEN;
  s.textFlags &= static_cast<u16>(~TF_CONTENT);
}

i16 ForceCellBreak(u16 count, HtmlProc* proc) {
  proc->save.lastChar = 0;
  for (u16 i = 0; i < count; ++i) SOPutBreak(SO_BREAK_CELL, 0, proc);
  return 0;
}

u16 ForceRowBreak(HtmlProc* proc) {
  proc->save.lastChar = 0;
  u16 r = SOPutBreak(SO_BREAK_ROW, 0, proc);
  if (r == 1) proc->readState |= RS_STOP;
  return r;
}

u32 GetShadeColor(u32 color, u16 shade) {
  u32 r = color & 0xFF;
  u32 g = (color >> 8) & 0xFF;
  u32 b = (color >> 16) & 0xFF;
  if (r + g + b < 64) return 0x7F7F7F;
  r = r * shade / 256;
  g = g * shade / 256;
  b = b * shade / 256;
  return r | g << 8 | b << 16;
}

// A read call starts at a row boundary of the table, or outside any table: the host can only stop
// the filter at a row break there. At a row boundary a column not covered by a row span is clear,
// and a covered one holds the marks of its spans (rebuilt from the counters of the checkpoint area)
// and the colour and alignment of the spanning cell: taken from the note of the last row end when
// the note belongs to the same span; after a checkpoint the host put in, which may be an earlier
// one than the last, from the note the log of row spans holds for that row end.
void TableRestartCells(HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  bool inTable = (s.runFlags & RF_TABLE) != 0 && proc->CurTable != nullptr;
  u32 tableStart = inTable ? proc->CurTable->startPos : NO_REF;
  // Above the columns written since the last table start the flags are clear, and a column
  // without a row span keeps clear flags. The filter leaves no span above them; a checkpoint the
  // host put in may hold spans in any column, and the columns up to the last of them are written
  // too.
  const bool given = proc->checkpointGiven != 0;
  const u16 columns = given ? SpanColumnsEnd(s, proc->cellColumnsUsed) : proc->cellColumnsUsed;
  proc->checkpointGiven = 0;
  for (u16 c = 0; c < columns; ++c) {
    proc->CellFlags[c] = 0;
    proc->CellBackColor[c] = s.TableBackColor;
    if (!inTable || s.CellRowSpan[c] == 0) continue;
    CellSpanNote logged;
    const CellSpanNote* note = &proc->CellSpanNotes[c];
    if (given && LoggedNote(tableStart, s.RowCount, c, &logged, proc)) note = &logged;
    if (note->tableStart == tableStart &&
        note->endRow == static_cast<u32>(s.RowCount) + s.CellRowSpan[c]) {
      proc->CellFlags[c] = note->flags;
      proc->CellBackColor[c] = note->backColor;
    }
    proc->CellFlags[c] |= NextRowMarks(s, c);
  }
  TouchCellColumns(columns, proc);
}
