// SPDX-License-Identifier: MIT
// Style differences as host calls. The host holds one current set of attributes; whenever the
// element in force changes, the old and the new style are compared field by field and only what
// differs is sent. Indents are computed from the top style, the list state and the blockquote
// depth, and sent only when they change.
#include "styles/style_output.h"

#include <array>
#include <bit>
#include <cstring>

#include "base/so_calls.h"
#include "styles/styles.h"
#include "styles/text_output.h"
#include "styles/typefaces.h"

namespace {

constexpr u32 BLOCK_LITERAL = RF_PRE | RF_LISTING | RF_XMP | RF_PLAINTEXT;

// The bits of a style record that its output and its modes depend on: all but StyleNumber, the
// clear bits of CharAttrs (a finished style does not use them), the wrap mode's other bits and
// the padding. Read as three words, whatever the byte order.
constexpr StyleRec kOutputFields = [] {
  StyleRec m{};
  m.FontSize = 0xFF;
  m.CharAttrs = u32{0x3FF} << 16;
  m.BlockFlags = 0xFFFFFFFFu;
  m.IndentLevel = -1;
  m.Typeface = 0xFF;
  m.WrapMode = 0x60;
  m.Align = 0xFF;
  m.Color = 0xFFFFFFFFu;
  return m;
}();
using StyleWords = std::array<u64, sizeof(StyleRec) / sizeof(u64)>;
static_assert(sizeof(StyleRec) == sizeof(StyleWords), "a style record is three words");
constexpr StyleWords kOutputMask = std::bit_cast<StyleWords>(kOutputFields);

// Two styles that send nothing and change no mode between them.
bool SameForOutput(const StyleRec& a, const StyleRec& b) {
  StyleWords x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  u64 differ = 0;
  for (std::size_t i = 0; i < x.size(); ++i) differ |= (x[i] ^ y[i]) & kOutputMask[i];
  return differ == 0;
}

}  // namespace

void DeltaStyle(u16 oldId, u16 newId, u16 options, HtmlProc* proc) {
  const StyleRec* oldPtr = (options & DELTA_NO_OLD_STYLE) ? nullptr : RetrieveStyle(oldId, proc);
  const StyleRec* newPtr = RetrieveStyle(newId, proc);
  if (newPtr == nullptr) return;
  if (oldPtr != nullptr && SameForOutput(*oldPtr, *newPtr)) return;
  // Copies: nothing below stores a style, but the host calls must not depend on that.
  const StyleRec nw = *newPtr;
  const bool hasOld = oldPtr != nullptr;
  const StyleRec old = hasOld ? *oldPtr : StyleRec{};

  if (!hasOld || old.CharAttrs != nw.CharAttrs) {
    // The attributes that changed, lowest first.
    for (u32 changed = (old.CharAttrs ^ nw.CharAttrs) & (u32{0x3FF} << 16); changed != 0;
         changed &= changed - 1) {
      const u32 k = static_cast<u32>(std::countr_zero(changed)) - 16;
      const bool is = (nw.CharAttrs & (u32{1} << (16 + k))) != 0;
      SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, CHAR_ATTRIBUTE_CODES[k], is ? 1 : 0, 0, proc);
    }
  }
  if (!hasOld || old.FontSize != nw.FontSize) SOSetFontSize(nw.FontSize, proc);
  if (!hasOld || old.Align != nw.Align) SetParaAlign(nw.Align, proc);
  if (!hasOld || (old.WrapMode != nw.WrapMode && ((old.WrapMode ^ nw.WrapMode) & 0x60) != 0))
    SOSetAttribute(SO_KEY_WRAP, (nw.WrapMode & 0x40) ? SO_WRAP_PREFORMATTED : SO_WRAP_WRAPPING, 0,
                   0, proc);
  if (!hasOld || old.Typeface != nw.Typeface) PutTypeface(nw.Typeface, proc);
  if (!hasOld || old.Color != nw.Color) {
    proc->save.textColor = nw.Color;
    SOSetTextColor(SO_COLOR_GIVEN, nw.Color & 0xFFFFFF, proc);
  }
  if (hasOld) {
    if (old.BlockFlags != nw.BlockFlags) {
      proc->save.runFlags &= ~(old.BlockFlags & ~nw.BlockFlags);
      proc->save.runFlags |= nw.BlockFlags & ~old.BlockFlags;
    }
  } else {
    proc->save.runFlags |= nw.BlockFlags;
  }
  if (hasOld && old.IndentLevel == nw.IndentLevel) return;
  if (proc->save.textFlags & TF_CONTENT) LeaveContentWithParaBreak(proc);
  SetIndents(proc);
}

void SetParaAlign(u8 align, HtmlProc* proc) {
  const u32 code = HostAlignCode(align);
  if (code == 0) return;
  SOSetAttribute(SO_KEY_ALIGN, code, 0, 0, proc);
  SOSetAttribute(SO_KEY_AFTER_ALIGN, 0, 0, 2, proc);
}

void SetIndentsWorkedOut(HtmlProc* proc) {
  // The style's indent counts in quotation blocks and lists only.
  auto styleIndent = [proc]() -> i32 {
    const StyleRec* cur = TagStackGetCurStyle(proc);
    return cur != nullptr ? cur->IndentLevel : 0;
  };
  const i32 level = proc->save.listLevel;
  const u32 run = proc->save.runFlags;
  i32 left = 0, right = 0, first = 0;

  if (run & BLOCK_LITERAL) {
    // literal and preformatted blocks: no indents
  } else if (run & RF_QUOTE_BLOCK) {
    left = styleIndent() * INDENT_UNIT;
    if (level >= 0) left += ListLeftIndent(0, level, false);
    right = INDENT_UNIT;
    first = left;
  } else if (level >= 0) {
    // Records exist for levels 0 to 9 only; a deeper level is indented by its number like the
    // others and counts as a list that is not a definition list.
    bool definitionList = level < LIST_LEVELS && (proc->save.listLevels[level].Flags & LL_DL) != 0;
    left = ListLeftIndent(definitionList ? styleIndent() : 0, level, definitionList);
    first = left;
    if (!definitionList) {
      if (proc->save.textFlags & TF_LIST_ITEM_BEGUN) first -= HANGING_INDENT;
      if (first < 0) first = 0;
    }
  }
  if (proc->save.quoteDepth != 0) {
    i32 q = QuoteIndent(proc->save.quoteDepth);
    left += q;
    right += q;
    first += q;
  }

  const u32 values[3] = {static_cast<u32>(left), static_cast<u32>(right), static_cast<u32>(first)};
  // One test of all three.
  if (((values[0] ^ proc->sentIndents[0]) | (values[1] ^ proc->sentIndents[1]) |
       (values[2] ^ proc->sentIndents[2])) == 0)
    return;
  proc->sentIndents[0] = values[0];
  proc->sentIndents[1] = values[1];
  proc->sentIndents[2] = values[2];
  proc->save.heldIndentItem = (proc->save.textFlags & TF_LIST_ITEM_BEGUN) ? 1 : 0;
  SOSetAttribute(SO_KEY_INDENTS, values[0], values[1], values[2], proc);
}

void UpdateStyle(HtmlProc* proc) {
  DeltaStyle(STYLE_NONE, CurrentStyleId(proc), DELTA_NO_OLD_STYLE, proc);
}

void RestateStyle(HtmlProc* proc) {
  // The restatement re-sends formatting only: with the content bits hidden, a changed indent
  // does not end the paragraph.
  u16 content = proc->save.textFlags & TF_CONTENT;
  proc->save.textFlags &= static_cast<u16>(~TF_CONTENT);
  UpdateStyle(proc);
  proc->save.textFlags |= content;
}

void RestoreTextColor(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const StyleRec* cur = TagStackGetCurStyle(proc);
  if (cur != nullptr && cur->Color != COLOR_NONE) {
    SOSetTextColor(SO_COLOR_GIVEN, cur->Color & 0x00FFFFFF, proc);
  } else {
    SOSetTextColor(s.textColorMode, s.textColor & 0x00FFFFFF, proc);
  }
}
