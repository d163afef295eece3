// Typefaces: the names behind typeface ids (id = array index + 1), their selection on the host,
// and the font tag, whose size, face and color attributes make a custom style change record.
#include "styles/typefaces.h"

#include <cstring>

#include "lexing/attr_values.h"
#include "base/containers.h"
#include "tables/html_tables.h"
#include "base/so_calls.h"
#include "styles/styles.h"
#include "lexing/vocabulary.h"

namespace {

constexpr u32 TYPEFACE_NAME_SIZE = 32;  // a name of at most 31 characters and its NUL
constexpr u16 MAX_TYPEFACES = 255;

// Half-points of the font size steps 0 to 10.
constexpr u8 kSizeSteps[11] = {12, 16, 20, 24, 32, 40, 48, 64, 72, 84, 96};
constexpr i32 kDefaultStep = 3;

bool FormatHasFontNumbers(const HtmlProc* proc) {
  return proc->formatId == 1101 || proc->formatId == 1182;
}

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

u8 AddTypeface(const char* name, HtmlProc* proc) {
  for (u16 i = 0; i < MAX_TYPEFACES; ++i) {
    const auto* item = static_cast<const char*>(VAGetItem(i, &proc->typefacesArray, proc));
    if (item == nullptr) break;
    if (ncstrcmp(item, name) == 0) return static_cast<u8>(i + 1);
  }
  if (proc->typefacesArray.count >= MAX_TYPEFACES) return 0;
  u16 index = 0;
  auto* item = static_cast<char*>(VAAddItem(&index, &proc->typefacesArray, proc));
  if (item == nullptr) return 255;
  std::memset(item, 0, TYPEFACE_NAME_SIZE);
  std::strncpy(item, name, TYPEFACE_NAME_SIZE - 1);
  return static_cast<u8>(index + 1);
}

void PutTypeface(u8 id, HtmlProc* proc) {
  if (id >= 4) {
    const auto* name = static_cast<const char*>(VAGetItem(id - 1, &proc->typefacesArray, proc));
    if (name != nullptr) SOSelectFontByName(1, name, proc);
    return;
  }
  SOSelectFontById(FormatHasFontNumbers(proc) ? id : 0, proc);
}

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
      SOSetTextColor(0, c & 0xFFFFFF, proc);
    }
  }

  if (changed) SelectCustomStyle(token, &change, proc);
  return 0;
}
