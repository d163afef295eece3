// SPDX-License-Identifier: MIT
// The font tag. Its size is a step of a fixed scale of half-point sizes, absolute (1 to 7) or
// counted from the base font's step ("+n", "-n"); its face is added to the typefaces and
// selected at once; its colour goes out at once. Together they make a custom change record.
#include "elements/inline_tags.h"

#include <cstdint>
#include <cstring>

#include "base/so_calls.h"
#include "data/html_tables.h"
#include "lexing/attr_values.h"
#include "lexing/attributes.h"
#include "styles/styles.h"
#include "styles/typefaces.h"

namespace {

// Half-points of the font size steps 0 to 10.
constexpr u8 kSizeSteps[11] = {12, 16, 20, 24, 32, 40, 48, 64, 72, 84, 96};
constexpr i32 kDefaultStep = 3;

i32 BaseStep(const HtmlProc* proc) {
  for (i32 step = 0; step < 11; ++step)
    if (kSizeSteps[step] == proc->save.baseFontSize) return step;
  return kDefaultStep;
}

// The size step of a size attribute: "+n" and "-n" count from the base step (at most 10, at
// least 0), a plain number is the step itself (1 to 7).
i32 SizeStep(const char* value, HtmlProc* proc) {
  std::int64_t base = BaseStep(proc);
  std::int64_t step;
  if (value[0] == '+') {
    step = base + StrToLong(value + 1, 0, proc);
    if (step > 10) step = 10;
  } else if (value[0] == '-') {
    step = base - StrToLong(value + 1, 0, proc);
    if (step < 0) step = 0;
  } else {
    step = StrToLong(value, 0, proc);
    if (step < 1) step = 1;
    if (step > 7) step = 7;
  }
  // A percentage reads as a negative number and can carry the step out of the table.
  if (step < 0 || step > 10) return -1;
  return static_cast<i32>(step);
}

}  // namespace

i16 ProcessBeginFont(TagStackEntry* token, HtmlProc* proc) {
  StyleRec change{};
  change.StyleNumber = FONT_RECORD_NUMBER;
  change.Color = COLOR_NONE;
  bool changed = false;

  char size[32];
  if (GetAttributeString(ATTR_SIZE, size, sizeof size, proc)) {
    changed = true;
    i32 step = SizeStep(size, proc);
    if (step >= 0) change.FontSize = kSizeSteps[step];
  }

  char face[65];
  if (GetAttributeString(ATTR_FACE, face, sizeof face, proc)) {
    changed = true;
    // Only the first name of a list counts.
    if (char* comma = std::strchr(face, ',')) *comma = '\0';
    change.Typeface = AddTypeface(face, proc);
    if (change.Typeface < 255) PutTypeface(change.Typeface, proc);
  }

  char color[16];
  if (GetAttributeString(ATTR_COLOR, color, sizeof color, proc)) {
    u32 c = IDColor(color, proc);
    if (c != change.Color) {
      changed = true;
      change.Color = c;
      proc->save.textColor = c;
      SOSetTextColor(SO_COLOR_GIVEN, c & 0xFFFFFF, proc);
    }
  }

  if (changed) SelectCustomStyle(token, &change, proc);
  return 0;
}
