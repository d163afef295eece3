// The table pre-scan: finds or makes the record of an outermost table, reads the table-level
// attributes and hands over to the measurement, which reads ahead to the end of the table.
//
// Records are found by their start position through a hash index kept beside the table array
// (proc->tableHash, proc->tableHashCapacity + 1 words): slots 0 .. capacity - 1 hold record index
// + 1 (0 = empty) under open addressing with linear probing, keyed by the record's startPos; the
// last word holds index + 1 of the free record, the one whose startPos is 0xFFFFFFFF (a table met
// after the end of data), of which there is never more than one. The lookup therefore costs the
// same however many tables are recorded.
#include "tables/table_prescan.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lexing/attr_values.h"
#include "base/containers.h"
#include "base/hash_index.h"
#include "input/decoder.h"
#include "data/html_tables.h"
#include "styles/styles.h"
#include "tables/table_measure.h"
#include "styles/tag_stack.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 FREE_POS = 0xFFFFFFFFu;
constexpr u32 FIRST_HASH_CAPACITY = 16;

u32 HashOfPos(u32 pos) { return static_cast<u32>((pos * 0x9E3779B1u) >> 7); }

// The index of the record whose startPos is pos, or 0xFFFF.
u16 FindRecord(u32 pos, HtmlProc* proc) {
  if (proc->tableHash == nullptr) return 0xFFFF;
  u32 cap = proc->tableHashCapacity;
  if (pos == FREE_POS) {
    u32 free = proc->tableHash[cap];
    return free == 0 ? static_cast<u16>(0xFFFF) : static_cast<u16>(free - 1);
  }
  const u32 index = HashIndexFind(proc->tableHash, cap, HashOfPos(pos), [&](u32 i) {
    auto* rec = static_cast<TableRec*>(VAGetItem(static_cast<u16>(i), &proc->TableArray, proc));
    return rec != nullptr && rec->startPos == pos;
  });
  return index == HASH_NOT_FOUND ? static_cast<u16>(0xFFFF) : static_cast<u16>(index);
}

void InsertSlot(u32* hash, u32 cap, u32 pos, u16 index) {
  if (pos == FREE_POS) {
    hash[cap] = static_cast<u32>(index) + 1;
    return;
  }
  HashIndexInsert(hash, cap, HashOfPos(pos), index);
}

// Makes room in the index for one more record (the load stays at most one half). False when the
// memory for it cannot be had.
bool ReserveSlot(HtmlProc* proc) {
  u32 records = proc->TableArray.count;
  if (proc->tableHash != nullptr && HashIndexHasRoom(records + 1, proc->tableHashCapacity))
    return true;
  const u32 cap = HashIndexCapacity(
      records + 1, proc->tableHash != nullptr ? proc->tableHashCapacity : 0, FIRST_HASH_CAPACITY);
  auto* hash = static_cast<u32*>(std::calloc(cap + 1, sizeof(u32)));
  if (hash == nullptr) return false;
  if (proc->tableHash != nullptr) {
    u32 old = proc->tableHashCapacity;
    for (u32 slot = 0; slot < old; ++slot) {
      u32 entry = proc->tableHash[slot];
      if (entry == 0) continue;
      auto* rec =
          static_cast<TableRec*>(VAGetItem(static_cast<u16>(entry - 1), &proc->TableArray, proc));
      if (rec != nullptr) InsertSlot(hash, cap, rec->startPos, static_cast<u16>(entry - 1));
    }
    hash[cap] = proc->tableHash[old];
    std::free(proc->tableHash);
  }
  proc->tableHash = hash;
  proc->tableHashCapacity = cap;
  return true;
}

// A 16-bit attribute value as the record keeps it.
u32 Low16(i32 v) { return static_cast<u16>(static_cast<u32>(v)); }

bool KeywordIs(const char* value, u16 row) { return ncstrcmp(value, KeywordName(row)) == 0; }

}  // namespace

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
  for (int c = 0; c < MAX_COLUMNS; ++c) {
    s.CellRowSpan[c] = 0;
    s.CellColSpan[c] = 0;
    proc->CellFlags[c] = 0;
    proc->CellBackColor[c] = s.TableBackColor;
  }

  u16 found = FindRecord(pos, proc);
  if (found != 0xFFFF) {
    proc->CurTable = static_cast<TableRec*>(VAGetItem(found, &proc->TableArray, proc));
    if (proc->CurTable == nullptr) return 0xFFFF;  // the array could not be locked
    s.CurTableIndex = found;
    return 0;
  }

  s.TableDepth = static_cast<u16>(s.TableDepth + 1);

  u16 index = FindRecord(FREE_POS, proc);
  TableRec* rec = nullptr;
  if (index != 0xFFFF) {
    rec = static_cast<TableRec*>(VAGetItem(index, &proc->TableArray, proc));
  }
  if (rec != nullptr) {
    proc->tableHash[proc->tableHashCapacity] = 0;  // no longer free
  } else if (ReserveSlot(proc)) {
    rec = static_cast<TableRec*>(VAAddItem(&index, &proc->TableArray, proc));
  }
  if (rec == nullptr) {
    proc->readState |= RS_NO_MEMORY;
    return 0xFFFF;
  }
  proc->CurTable = rec;
  s.CurTableIndex = index;
  std::memset(rec, 0, sizeof *rec);
  rec->startPos = pos;
  InsertSlot(proc->tableHash, proc->tableHashCapacity, pos, index);
  // Notes of spans of an earlier conversion do not belong to this table.
  std::memset(proc->CellSpanNotes, 0, sizeof proc->CellSpanNotes);

  // Alignment: the tag's own, else the current paragraph alignment.
  u8 align = CheckJustify(proc);
  if (align != ALIGN_LEFT && align != ALIGN_CENTER && align != ALIGN_RIGHT) {
    const StyleRec* cur = TagStackGetCurStyle(proc);
    align = cur != nullptr ? cur->Align : ALIGN_NONE;
  }
  rec->flags |= TableAlignFlag(align);

  char* handle = nullptr;
  char* value = StringCreate(1024, &handle, proc);
  if (value == nullptr) {
    proc->readState |= RS_NO_MEMORY;
    return 0xFFFF;
  }

  if (GetAttributeString(ATTR_WIDTH, value, 1023, proc)) {
    proc->TablePercentWidth = 0;
    i32 v = StrToLong(value, 0, proc);
    if (v < 0) {
      std::int64_t p = -static_cast<std::int64_t>(v);
      if (p > 100) p = 100;
      if (p < 20) p = 20;
      rec->width = static_cast<u32>(p) * 9360 / 100;
      proc->TablePercentWidth = 1;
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

  StringDestroy(handle, proc);
  PreprocessTableRowsCells(proc);
  return 0;
}

void TableIndexRelease(HtmlProc* proc) {
  std::free(proc->tableHash);
  proc->tableHash = nullptr;
  proc->tableHashCapacity = 0;
}
