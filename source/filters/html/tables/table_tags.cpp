// SPDX-License-Identifier: MIT
// Table, row and cell begin and end tags. Only the outermost table is laid out as a host table:
// its begin tag pre-scans and measures the whole table, moves the input back to just after the tag
// and begins the table; rows and cells then go out row by row. A table inside a cell only raises
// the nesting depth: its rows and cells become text of the enclosing cell.
#include "tables/table_tags.h"

#include <cstring>

#include "lexing/attr_values.h"
#include "tables/captions.h"
#include "input/decoder.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "tables/table_output.h"
#include "tables/table_measure.h"
#include "tables/table_prescan.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

// Once a table, out of line: the row and cell tags take the same switch without its frame.
[[gnu::noinline]] void BeginTable(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.runFlags |= RF_TABLE;
  // The list state before the table is kept for its end. A nested table leaves it alone: it would
  // overwrite what the outermost table restores, and lists in its cells continue the enclosing
  // cell's.
  bool nested = s.CurTableIndex != 0xFFFF;
  if (!nested) {
    s.savedListLevel = s.listLevel;
    s.listLevel = -1;
    std::memcpy(s.savedListLevels, s.listLevels, sizeof s.savedListLevels);
  }
  if (s.textFlags & TF_HAS_TEXT) {
    LeaveContentWithParaBreak(proc);
  } else {
    s.textFlags &= static_cast<u16>(~TF_CONTENT);
  }
  if (nested) {
    s.TableDepth = static_cast<u16>(s.TableDepth + 1);
    return;
  }

  // The pre-scan reads ahead to the end of the table; the rows are then read again.
  const ReadAhead mark = BeginReadAhead(proc);
  PreprocessTable(proc);
  EndReadAhead(mark, proc);
  // The pre-scan sent the text outside the cells, which stands in front of the table.
  if (s.textFlags & TF_HAS_TEXT) LeaveContentWithParaBreak(proc);
  s.savedQuoteDepth = s.quoteDepth;
  s.quoteDepth = 0;
  TableRec* table = proc->CurTable;
  if (table == nullptr) {
    // No record: the table's content is converted as ordinary text.
    s.CurTableIndex = 0xFFFF;
    s.runFlags &= ~RF_TABLE;
    return;
  }
  s.TableDepth = 1;
  s.CellCount = 0;
  s.RowCount = 0;
  if (table->captionPos != 0 && (table->flags & TBL_CAPTION_ABOVE_OR_BESIDE)) {
    SendCaption(table->captionPos, table->flags, proc);
  }
  SOSetAttribute(SO_KEY_ALIGN, HostAlignCode(ALIGN_LEFT), 0, 0, proc);
  SOBeginTable(proc);
  s.RowBackColor = s.TableBackColor;
}

void BeginRow(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_TABLE) == 0) return;
  if (s.TableDepth == 1) {
    if (s.runFlags & RF_ROW_OPEN) EndTableRow(proc);
    char colour[16];
    if (GetAttributeString(ATTR_BGCOLOR, colour, sizeof colour, proc) ||
        GetAttributeString(ATTR_RGB, colour, sizeof colour, proc)) {
      s.RowBackColor = IDColor(colour, proc);
    } else {
      s.RowBackColor = s.TableBackColor;
    }
  } else if (s.TableDepth > 1) {
    if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);  // a nested row
  }
}

i16 BeginCell(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if ((s.runFlags & RF_TABLE) == 0) {
    s.runFlags &= ~RF_CELL_OPEN;
    return 0;
  }
  if (TagStackFind(proc, TAG_TR) < 0) {
    // A cell without a row opens one.
    TagStackEntry row{};
    row.TagId = TAG_TR;
    row.TokenKind = 0;
    row.StyleId = STYLE_NONE;
    row.StyleIndex = 0;
    SelectStyle(&row, proc);
    TagStackPush(&row, proc);
  }
  if (s.TableDepth == 1) {
    s.textFlags &= static_cast<u16>(~TF_CONTENT);
    if (s.CellCount > 0 && (s.runFlags & RF_CELL_OPEN)) {
      SOPutBreak(SO_BREAK_CELL, 0, proc);
      s.lastChar = 0;
    }
    s.runFlags |= RF_CELL_OPEN | RF_ROW_OPEN;
    s.CellCount = static_cast<u16>(s.CellCount + 1);
    return ProcessBeginCell(token, proc);
  }
  if (s.TableDepth > 1) {
    if (s.lastChar != ' ') {
      SOPutSpecialChar(SO_SPECIAL_CELLSEPARATOR, proc);  // cells of a nested table
      s.lastChar = ' ';
    }
    return 0;
  }
  s.lastChar = 0;
  return 0;
}

// The end of the outermost table: the rows still owed to row spans, the table end, a caption
// below the table, and the list and quotation state of before the table.
[[gnu::noinline]] void EndOutermostTable(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  TableRec* table = proc->CurTable;
  u16 cols = table != nullptr ? table->cols : 0;
  if (cols > MAX_COLUMNS) cols = MAX_COLUMNS;

  u16 n = 0;
  for (u16 c = 0; c < cols; ++c) {
    if (s.CellRowSpan[c] > n) n = s.CellRowSpan[c];
    if (s.CellRowSpan[c] != 0) proc->CellFlags[c] |= CF_ROWSPAN_ABOVE | CF_ROWSPAN_BELOW;
  }
  if (n < 1) {
    if (s.runFlags & RF_ROW_OPEN) EndTableRow(proc);
  } else {
    // Filler rows complete the row spans still open. A span that claims more rows than the table
    // has had (rowspan=65535 in a small table) gets no more filler rows than the table's own
    // rows, so that a few bytes cannot make the filter send millions of empty rows.
    u16 owed = static_cast<u16>(n - 1);
    const u16 limit = s.RowCount > 0 ? s.RowCount : 1;
    if (owed > limit) owed = limit;
    for (u16 i = 0; i < owed; ++i) {
      ForceCellBreak(cols, proc);
      EndTableRow(proc);
    }
    // Above the columns written the flags are clear.
    for (u16 c = 0; c < proc->cellColumnsUsed; ++c)
      proc->CellFlags[c] &= static_cast<u16>(~CF_ROWSPAN_BELOW);
    ForceCellBreak(cols, proc);
    EndTableRow(proc);
  }

  s.listLevel = -1;
  SOEndTable(proc);
  if (table != nullptr && table->captionPos != 0 && (table->flags & TBL_CAPTION_BELOW)) {
    SendCaption(table->captionPos, table->flags, proc);
  }
  const StyleRec* cur = TagStackGetCurStyle(proc);
  if (cur != nullptr) SetParaAlign(cur->Align, proc);

  s.runFlags &= ~RF_TABLE;
  s.TableDepth = 0;
  s.RowCount = 0;
  s.CellCount = 0;
  s.CurTableIndex = 0xFFFF;
  proc->CurTable = nullptr;
  s.lastChar = 0;

  s.listLevel = s.savedListLevel;
  s.quoteDepth = s.savedQuoteDepth;
  std::memcpy(s.listLevels, s.savedListLevels, sizeof s.listLevels);
}

}  // namespace

i16 ProcessBeginTableTag(Token* token, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  switch (token->TagId) {
    case TAG_TABLE:
      BeginTable(proc);
      return 0;
    case TAG_THEAD:
    case TAG_TFOOT:
    case TAG_TBODY:
      if (s.runFlags & RF_TABLE) s.textFlags |= TF_KEEP_TOP_BORDER;
      return 0;
    case TAG_TR:
      BeginRow(proc);
      return 0;
    case TAG_TD:
    case TAG_TH:
      return BeginCell(token, proc);
    default:
      return 0;
  }
}

void ProcessEndTableTag(TagStackEntry* t, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  switch (t->TagId) {
    case TAG_TD:
    case TAG_TH:
      if ((s.runFlags & RF_TABLE) && s.TableDepth == 1) {
        s.textFlags &= static_cast<u16>(~TF_CONTENT);
        if (s.CellCount != 0 && (s.runFlags & RF_CELL_OPEN)) {
          SOPutBreak(SO_BREAK_CELL, 0, proc);
          s.lastChar = 0;
        }
        s.runFlags &= ~RF_CELL_OPEN;
      }
      break;
    case TAG_TR:
      if ((s.runFlags & RF_TABLE) == 0) break;
      if (s.TableDepth != 1) {
        if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
      } else if ((s.runFlags & RF_ROW_OPEN) && (s.runFlags & RF_CELL_OPEN) == 0) {
        EndTableRow(proc);
      }
      break;
    case TAG_TEXT:
      if (s.runFlags & (RF_TABLE | RF_ROW_OPEN)) EndTableRow(proc);
      break;
    case TAG_TABLE:
      if (s.runFlags & RF_TABLE) {
        if (s.TableDepth != 1) {
          if (s.TableDepth > 1) {
            s.TableDepth = static_cast<u16>(s.TableDepth - 1);  // a nested table
            LeaveContentWithParaBreak(proc);
          }
        } else {
          EndOutermostTable(proc);
        }
      }
      s.textFlags |= TF_PENDING_BREAK;
      break;
    default:
      break;
  }
}
