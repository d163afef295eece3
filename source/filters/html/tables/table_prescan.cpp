// SPDX-License-Identifier: MIT
// The table pre-scan: finds or makes the record of an outermost table, reads the table-level
// attributes and hands over to the measurement, which reads ahead to the end of the table.
//
// One record is kept, whatever the number of tables: item 0 of TableArray, for the outermost table
// in progress. A record that is needed again is made again by the same scan, without output:
//   - a table start met again after a resume from a checkpoint taken before it (its start lies at
//     or before the furthest table start scanned so far) is scanned again silently, and the scan
//     leaves everything as finding the record of the earlier scan would have left it;
//   - a read call resumed inside a table whose record has made way for a later table's scans the
//     table again from its start tag (tableTagPos and tableStyleId of the checkpoint area).
// The heap held by table records is therefore one record, however many tables the document has.
#include "tables/table_prescan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/allocation.h"
#include "base/containers.h"
#include "data/html_tables.h"
#include "input/decoder.h"
#include "lexing/attr_values.h"
#include "lexing/attributes.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "tables/table_measure.h"

namespace {

// The output routines, set aside while a record is made again: that scan sends nothing.
struct Muted {
  SORoutine saved[SO_ROUTINE_COUNT + 1];
  explicit Muted(HtmlProc* proc) : proc_(proc) {
    std::memcpy(saved, proc->SoRoutineTable, sizeof saved);
    for (SORoutine& r : proc->SoRoutineTable) r = nullptr;
  }
  ~Muted() { std::memcpy(proc_->SoRoutineTable, saved, sizeof saved); }
  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

 private:
  HtmlProc* proc_;
};

// What a silent scan must leave as it found it: the checkpoint area, the recorded attributes of
// the current tag, the span notes and the remaining state the scan writes.
struct Snapshot {
  HtmlSave save;
  RecordedAttributes recorded;
  CellSpanNote notes[MAX_COLUMNS];
  u16 valueCharSet;
  u8 valueForm;
  u16 readState;
  u16 lastCharBytes;
  u32 streamPos;

  void Take(HtmlProc* proc) {
    save = proc->save;
    recorded = proc->recorded;
    std::memcpy(notes, proc->CellSpanNotes, sizeof notes);
    valueCharSet = proc->valueCharSet;
    valueForm = proc->valueForm;
    readState = proc->readState;
    lastCharBytes = proc->lastCharBytes;
    streamPos = VwCharTell(proc->charStream);
  }
  // Everything but the stream position, which the callers put back as they need.
  void Restore(HtmlProc* proc) const {
    proc->save = save;
    DecoderSetsChanged(proc);
    proc->recorded = recorded;
    std::memcpy(proc->CellSpanNotes, notes, sizeof notes);
    proc->valueCharSet = valueCharSet;
    proc->valueForm = valueForm;
    proc->lastCharBytes = lastCharBytes;
    // A failure met by the scan stays: the read ends as after any failed allocation.
    proc->readState =
        static_cast<u16>(readState | (proc->readState & RS_FAILURES));
  }
};

TableRec* KeptRecord(HtmlProc* proc) {
  return static_cast<TableRec*>(VAGetItem(0, &proc->TableArray, proc));
}

// A 16-bit attribute value as the record keeps it.
u32 Low16(i32 v) { return static_cast<u16>(static_cast<u32>(v)); }

bool KeywordIs(const char* value, u16 row) { return ncstrcmp(value, KeywordName(row)) == 0; }

}  // namespace

static u16 ScanTable(u32 pos, HtmlProc* proc);

u16 PreprocessTable(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  proc->CurTable = nullptr;
  u32 pos = HTMLGetFilePos(proc);
  s.CellCount = 0;
  s.RowCount = 0;

  char colour[16];
  if (GetAttributeString(ATTR_BGCOLOR, colour, sizeof colour, proc)) {
    s.TableBackColor = IDColor(colour, proc);
  } else {
    s.TableBackColor = s.docBackColor;
  }
  // The columns written since the last table start are cleared; the others are clear already.
  // Each table start clears no more than the columns written since the one before, so that a
  // wide table makes the narrow ones after it no dearer.
  for (int c = 0; c < proc->cellColumnsUsed; ++c) {
    s.CellRowSpan[c] = 0;
    s.CellColSpan[c] = 0;
    proc->CellFlags[c] = 0;
    proc->CellBackColor[c] = s.TableBackColor;
  }
  proc->cellColumnsUsed = 0;

  // Whether the table's width is a percentage, which the measurement of this table and of the
  // tables after it without a width of their own follows: set here for a table whose record is
  // kept as well, so that it is the same when the table is met again after a resume from a
  // checkpoint before it.
  char width[1024];
  if (GetAttributeString(ATTR_WIDTH, width, 1023, proc))
    s.tablePercentWidth = StrToLong(width, 0, proc) < 0 ? 1 : 0;

  // The table is known by its tag for a resume into it.
  s.tableTagPos = proc->markupPos;
  s.tableStyleId = CurrentStyleId(proc);
  TableRec* kept = KeptRecord(proc);
  if (kept != nullptr && kept->startPos == pos && (kept->flags & TBL_TEXT_OUTSIDE) == 0) {
    proc->CurTable = kept;
    s.CurTableIndex = 0;
    return 0;
  }
  // Otherwise the table is scanned as the first time, also one met again (a resume from a
  // checkpoint before it): the scan sends the text outside its cells, which stands in front of
  // the table again.
  return ScanTable(pos, proc);
}

static u16 ScanTable(u32 pos, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.TableDepth = static_cast<u16>(s.TableDepth + 1);

  TableRec* rec = KeptRecord(proc);
  u16 index = 0;
  if (rec == nullptr) rec = static_cast<TableRec*>(VAAddItem(&index, &proc->TableArray, proc));
  if (rec == nullptr) {
    proc->readState |= RS_NO_MEMORY;
    return 0xFFFF;
  }
  proc->CurTable = rec;
  s.CurTableIndex = index;
  // The column widths below cols are written by the measurement; the others are never read.
  rec->captionPos = 0;
  rec->width = 0;
  rec->border = 0;
  rec->cellSpacing = 0;
  rec->cellPadding = 0;
  rec->cols = 0;
  rec->rows = 0;
  rec->flags = 0;
  rec->colsGiven = 0;
  rec->startPos = pos;
  proc->tableSlotTagPos = s.tableTagPos;
  if (!proc->tablesScanned || pos > proc->tableHighWater) proc->tableHighWater = pos;
  proc->tablesScanned = 1;
  // Span notes of other tables stay: they name their table's start, and are never taken for this
  // table's.

  // Alignment: the tag's own, else the current paragraph alignment.
  u8 align = CheckJustify(proc);
  if (align != ALIGN_LEFT && align != ALIGN_CENTER && align != ALIGN_RIGHT) {
    const StyleRec* cur = TagStackGetCurStyle(proc);
    align = cur != nullptr ? cur->Align : ALIGN_NONE;
  }
  rec->flags |= TableAlignFlag(align);

  char value[1024];  // attribute values

  if (GetAttributeString(ATTR_WIDTH, value, 1023, proc)) {
    i32 v = StrToLong(value, 0, proc);
    if (v < 0) {
      std::int64_t p = -static_cast<std::int64_t>(v);
      if (p > 100) p = 100;
      if (p < 20) p = 20;
      rec->width = static_cast<u32>(p) * 9360 / 100;
    } else {
      u32 px = static_cast<u32>(v < 5 ? 5 : v > 2400 ? 2400 : v);
      rec->width = px * 15;
    }
  } else {
    rec->width = 9360;
  }

  if (GetAttributeString(ATTR_COLS, value, 1023, proc)) {
    u16 cols = static_cast<u16>(static_cast<u32>(StrToLong(value, 0, proc)));
    rec->cols = cols > MAX_COLUMNS ? static_cast<u16>(MAX_COLUMNS) : cols;
    rec->colsGiven = 1;
  }

  if (FindAttribute(ATTR_BORDER, proc)) {
    u32 border =
        GetAttributeString(ATTR_BORDER, value, 1023, proc) ? Low16(StrToLong(value, 0, proc)) : 1;
    rec->border = border * 15;
  } else {
    rec->border = 0;
  }

  if (GetAttributeString(ATTR_FRAME, value, 1023, proc)) {
    if (KeywordIs(value, KW_NONE)) {
    } else if (KeywordIs(value, KW_TOP)) {
      rec->flags |= TBL_FRAME_TOP;
    } else if (KeywordIs(value, KW_BOTTOM)) {
      rec->flags |= TBL_FRAME_BOTTOM;
    } else if (KeywordIs(value, KW_TOPBOT)) {
      rec->flags |= TBL_FRAME_TOP | TBL_FRAME_BOTTOM;
    } else if (KeywordIs(value, KW_SIDES)) {
      rec->flags |= TBL_FRAME_LEFT | TBL_FRAME_RIGHT;
    } else if (KeywordIs(value, KW_LEFT) || KeywordIs(value, KW_BLEEDLEFT)) {
      rec->flags |= TBL_FRAME_LEFT;
    } else if (KeywordIs(value, KW_RIGHT) || KeywordIs(value, KW_BLEEDRIGHT)) {
      rec->flags |= TBL_FRAME_RIGHT;
    } else {
      rec->flags |= TBL_FRAME_ALL;
    }
  } else {
    rec->flags |= TBL_FRAME_ALL;
  }

  bool rulesGiven = GetAttributeString(ATTR_RULES, value, 1023, proc) != 0;
  if (rulesGiven && KeywordIs(value, KW_NONE)) {
  } else if (rulesGiven && KeywordIs(value, KW_BASIC)) {
    rec->flags |= TBL_RULES_BASIC;
    s.textFlags |= TF_KEEP_TOP_BORDER;
  } else if (rulesGiven && KeywordIs(value, KW_ROWS)) {
    rec->flags |= TBL_RULES_ROWS;
  } else if (rulesGiven && KeywordIs(value, KW_COLS)) {
    rec->flags |= TBL_RULES_COLS;
  } else if (rec->border != 0) {
    rec->flags |= TBL_RULES_ALL;
  }

  rec->cellSpacing = GetAttributeString(ATTR_CELLSPACING, value, 1023, proc)
                         ? Low16(StrToLong(value, 8, proc))
                         : rec->border;
  rec->cellPadding = GetAttributeString(ATTR_CELLPADDING, value, 1023, proc)
                         ? Low16(StrToLong(value, 8, proc))
                         : 40;

  PreprocessTableRowsCells(proc);
  return 0;
}

TableRec* TableRecordForRead(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.CurTableIndex == 0xFFFF) return nullptr;
  TableRec* kept = KeptRecord(proc);
  if (kept != nullptr && s.CurTableIndex == 0 && proc->tableSlotTagPos == s.tableTagPos)
    return kept;
  // The record has made way for another table's: the table is scanned again from its start tag,
  // silently, with everything put back afterwards.
  Snapshot* before = static_cast<Snapshot*>(HtmlAllocate(sizeof(Snapshot), proc));
  if (before == nullptr) {
    proc->readState |= RS_NO_MEMORY;
    return nullptr;
  }
  before->Take(proc);
  bool made = false;
  {
    Muted muted(proc);
    // The state at the table's start tag, as far as the scan reads it.
    s.CurTableIndex = 0xFFFF;
    s.TableDepth = 0;
    s.runFlags |= RF_TABLE;
    s.tagStackTop = 0;
    s.tagStack[0].StyleId = before->save.tableStyleId;
    proc->readState = 0;
    HTMLSetFilePos(s.tableTagPos, proc);
    char text[1024];
    text[0] = 0;
    Token t{};
    consumeNextToken(&t, text, 1022, proc);
    if ((t.TokenKind & TOKEN_BEGINTAG) && t.TagId == TAG_TABLE &&
        (proc->readState & RS_READ_STOPPERS) == 0) {
      const u32 pos = HTMLGetFilePos(proc);
      s.tableTagPos = before->save.tableTagPos;
      made = ScanTable(pos, proc) == 0 && KeptRecord(proc) != nullptr;
    }
  }
  before->Restore(proc);
  VwCharSeek(proc->charStream, static_cast<i32>(before->streamPos), 0);
  HtmlRelease(before);
  if (!made) return nullptr;
  return KeptRecord(proc);
}
