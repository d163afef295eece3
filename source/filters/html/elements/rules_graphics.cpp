// SPDX-License-Identifier: MIT
// Horizontal rules (a paragraph of their own carrying a rule border) and graphic objects (an
// inline record that refers to the image source by a stored string).
#include "elements/rules_graphics.h"

#include <cstring>

#include "lexing/attr_values.h"
#include "data/html_tables.h"
#include "base/so_calls.h"
#include "styles/text_output.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 FULL_WIDTH = 9360;  // 6.5 inches

constexpr u32 PLACE_IN_TABLE = 0x101;
constexpr u32 PLACE_LEFT = 0x21;
constexpr u32 PLACE_RIGHT = 0x24;
constexpr u32 PLACE_CENTRED = 0x80;

// The default width of a rule inside a table: the width of the column of the open cell. With no
// cell open (right after the table start or a row end) there is no such column.
u32 TableRuleWidth(const HtmlProc* proc) {
  const TableRec* table = proc->CurTable;
  u16 cells = proc->save.CellCount;
  if (table == nullptr || !(proc->save.runFlags & RF_CELL_OPEN) || cells == 0 ||
      cells > MAX_COLUMNS) {
    return FULL_WIDTH;
  }
  // A cell beyond the columns the measurement found has no width.
  return cells <= table->cols ? table->colWidth[cells - 1] : 0;
}

}  // namespace

i16 ProcessBeginHR(TagStackEntry* /*token*/, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  bool inTable = (s.runFlags & RF_TABLE) != 0;
  u32 width = inTable ? TableRuleWidth(proc) : FULL_WIDTH;
  i32 height = 1;
  u32 shade = FindAttribute(ATTR_NOSHADE, proc) ? 0xFFu : 0x1FFu;

  if (ReadAttr(ATTR_SIZE, 31, proc)) {
    height = StrToLong(proc->attrValueBuffer, 8, proc);
    if (height < 1) height = 1;
  }
  if (ReadAttr(ATTR_WIDTH, 31, proc)) {
    i32 w = StrToLong(proc->attrValueBuffer, 8, proc);
    if (w < 0) {
      u32 percent = 0u - static_cast<u32>(w);
      if (percent > 100) percent = 100;
      width = percent * FULL_WIDTH / 100;
    } else {
      width = static_cast<u32>(w);
    }
  }

  SORuleRec rule{};
  rule.field[0] = 2;
  if (inTable) {
    rule.field[1] = PLACE_IN_TABLE;
    rule.field[2] = 0;
  } else {
    const char* align = ReadAttr(ATTR_ALIGN, 31, proc) ? proc->attrValueBuffer : "";
    if (ncstrcmp(align, KeywordName(KW_LEFT)) == 0 ||
        ncstrcmp(align, KeywordName(KW_BLEEDLEFT)) == 0) {
      rule.field[1] = PLACE_LEFT;
      rule.field[2] = 0;
    } else if (ncstrcmp(align, KeywordName(KW_RIGHT)) == 0 ||
               ncstrcmp(align, KeywordName(KW_BLEEDRIGHT)) == 0) {
      rule.field[1] = PLACE_RIGHT;
      rule.field[2] = width;
    } else {
      rule.field[1] = PLACE_CENTRED;
      // Minus half the width, rounded toward zero (the width is never negative here).
      rule.field[2] = 0u - width / 2;
    }
  }

  if (s.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
  SOSetParaSpacing(SO_SPACING_RULE, static_cast<u32>(height), 72, 144, proc);
  // The colour the host was last given for text (a style without colour leaves 0xFF000000 in
  // textColor, never a colour itself).
  SOPutRuleBorder(&rule, s.textColor & 0x00FFFFFFu, shade, width, static_cast<u32>(height), proc);
  LeaveContentWithParaBreak(proc);
  SOSetParaSpacing(SO_SPACING_NORMAL, 0, 0, 0, proc);
  return 0;
}

void IncludeGraphic(u32 source, u32 alt, u32 border, u32 width, u32 height, HtmlProc* proc,
                    bool altEmpty) {
  SOGraphicRec g;
  std::memset(&g, 0, sizeof g);
  SOBeginTagDef(&g.tagDef, proc);
  SOSetAttribute(SO_KEY_TAGDEF_NAME, SO_TAGDEF_LINK_TARGET, source, 0, proc);
  SOSetAttribute(SO_KEY_TAGDEF_END, 0, 0, 0, proc);

  g.size = sizeof(SOGraphicRec);
  g.hasAlt = alt != NO_REF ? 4 : 0;
  g.field8 = 1;
  g.field136 = NO_REF;
  g.altRef = alt;
  g.altEmpty = altEmpty ? 1 : 0;
  if (width != 0 && height != 0) {
    g.height = g.height2 = height;
    g.width = g.width2 = width;
    g.sizeUnknown = 0;
  } else {
    g.sizeUnknown = 4;
  }

  // The border is a 16-bit line width; only a linked image draws it.
  u16 line = static_cast<u16>(border);
  SOBorderSideRec side{};
  if (line != 0 && (proc->save.runFlags & RF_IN_LINK)) {
    side.width = line;
    side.colour = proc->save.linkColor;
  } else {
    side.noLine = 1;
  }
  g.left = g.right = g.top = g.bottom = side;

  SOPutGraphicObject(&g, proc);
  proc->save.lastChar = 1;
}

void PutNoteRule(u32 thickness, HtmlProc* proc) {
  SORuleRec rule{};
  rule.field[0] = 2;
  rule.field[1] = 0x221;
  rule.field[2] = 0;
  rule.field[3] = 0u - thickness;
  SOSetParaSpacing(SO_SPACING_RULE, thickness, 72, 144, proc);
  // The colour last sent: textColor holds the "no colour" marker when the style has none.
  SOPutRuleBorder(&rule, proc->save.textColor & 0x00FFFFFFu, 255, 9360, thickness, proc);
  LeaveContentWithParaBreak(proc);
  SOSetParaSpacing(SO_SPACING_NORMAL, 0, 0, 0, proc);
}
