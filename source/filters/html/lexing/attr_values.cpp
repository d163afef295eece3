// SPDX-License-Identifier: MIT
// Attribute values as numbers: StrToLong (lengths, counts, hexadecimal numbers), IDUnits (unit
// keywords) and IDColor (colour names and hexadecimal colours). Pure functions of their text
// (and of the base font size for "em"); they never fail and never allocate.
#include "lexing/attr_values.h"

#include "data/html_tables.h"
#include "base/name_lookup.h"
#include "lexing/vocabulary.h"

namespace {

// IDUnits takes these ids from the keyword rows and StrToLong switches on them; an id with no case
// there leaves the number unscaled.
constexpr u16 UNIT_PI = 2;
constexpr u16 UNIT_IN = 3;
constexpr u16 UNIT_CM = 4;
constexpr u16 UNIT_MM = 5;
constexpr u16 UNIT_EM = 6;
constexpr u16 UNIT_PX = 8;

// Compile-time views of the fragments, to check the order the binary searches rely on.
struct KeywordRows {
  NamedId keywords[KEYWORD_ROWS];
};
struct ColorRows {
  ColorRec colors[COLOR_COUNT];
};
constexpr KeywordRows kKeywordRows = {
#include "data/vsd_keywords.inc"
};
constexpr ColorRows kColorRows = {
#include "data/vsd_colors.inc"
};

// The compile-time order checks and the run-time searches share this comparison, so the order
// proved is the order searched.
constexpr int Folded(const char* a, const char* b) { return CompareFolded(a, b); }

static_assert(NamesSorted(
                  COLOR_COUNT, [](int i) { return kColorRows.colors[i].name; }, Folded),
              "the colour rows are in the order of their lookup");

constexpr bool KeywordRowsInPlace() {
  for (int i = KW_NONE; i < KEYWORD_FIRST_UNIT; ++i) {
    if (kKeywordRows.keywords[i].id != i) return false;
  }
  // Strictly ascending, so two unit names that differ only in case stop the build too.
  for (int i = KEYWORD_FIRST_UNIT + 1; i < KEYWORD_ROWS; ++i) {
    if (CompareFolded(kKeywordRows.keywords[i - 1].name, kKeywordRows.keywords[i].name) >= 0)
      return false;
  }
  return KEYWORD_FIRST_UNIT + UNIT_COUNT == KEYWORD_ROWS;
}
static_assert(KeywordRowsInPlace(), "keyword row n holds id n; the unit rows follow in name order");

// 0x00RRGGBB as read from the text to the host's 0x00BBGGRR.
u32 Exchange(u32 v) { return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16); }

// Multiplications wrap in 32 bits; each division truncates toward zero.
i32 Wrap(u32 v) { return static_cast<i32>(v); }

}  // namespace

u16 IDUnits(const char* name) {
  if (name == nullptr) return 0;
  int i = FindSortedName(
      name, UNIT_COUNT, [](int k) { return HtmlInit.keywords[KEYWORD_FIRST_UNIT + k].name; },
      Folded);
  // The search index counts from the first unit row, so that offset is added back before the id is
  // read.
  return i < 0 ? 0 : HtmlInit.keywords[KEYWORD_FIRST_UNIT + i].id;
}

i32 StrToLong(const char* text, u16 defaultUnit, HtmlProc* proc) {
  if (text == nullptr) return 0;
  u32 i = text[0] == '"' ? 1 : 0;

  const char first = text[i];
  if (first == '#' || (first >= 'A' && first <= 'F') || (first >= 'a' && first <= 'f')) {
    if (text[i] == '#') ++i;
    u32 value = 0;
    for (; HexDigitValue(text[i]) >= 0; ++i)
      value = value * 16u + static_cast<u32>(HexDigitValue(text[i]));
    return Wrap(value);
  }
  if (!IsDecimalDigit(first)) return 0;

  u32 value = 0;
  int state = 0;
  while (state <= 2) {
    const char c = text[i];
    if (IsDecimalDigit(c)) {
      const u32 digit = static_cast<u32>(c - '0');
      if (state == 0) {
        value = value * 10u + digit;
      } else if (state == 1) {
        value = value + digit * 10u;
        state = 2;
      } else {
        value = value + digit;
        state = 3;
      }
    } else if (c == '.' || c == ',') {
      value = value * 100u;
      state = 1;
    } else {
      if (c == '*' && state == 0) value = value * 100u;
      break;
    }
    ++i;
  }

  if (text[i] == '%') return -Wrap(value);
  // Most numbers have no unit after them: no unit is looked for in nothing.
  u16 unit = text[i] != 0 ? IDUnits(text + i) : 0;
  if (unit != 0) defaultUnit = unit;
  switch (defaultUnit) {
    case UNIT_PI:
      return Wrap(value * 120u);
    case UNIT_IN:
      return Wrap(value * 1440u);
    case UNIT_CM:
      return Wrap(value * 5669280u) / 10000;
    case UNIT_MM:
      return Wrap(static_cast<u32>(Wrap(value * 3937u) / 10) * 1440u) / 10000;
    case UNIT_EM: {
      u32 base = proc != nullptr ? proc->save.baseFontSize : 24;
      return Wrap(value * base * 20u * 15u);
    }
    case UNIT_PX:
      return Wrap(value * 15u);
    default:
      return Wrap(value);
  }
}

u32 IDColor(const char* text, HtmlProc* proc) {
  if (text == nullptr) text = "";
  int row = FindSortedName(
      text, COLOR_COUNT, [](int k) { return HtmlInit.colors[k].name; }, Folded);
  // Returned without Exchange, so the rows must hold host order, 0x00BBGGRR.
  if (row >= 0) return HtmlInit.colors[row].value;

  char copy[32];
  u32 n = 0;
  if (text[0] == '#') {
    for (; n < sizeof copy - 1 && text[n] != 0; ++n) copy[n] = text[n];
    copy[n] = 0;
    // The count includes the "#". "#f80" becomes 0xF08000 and leaves as 0x0080F0.
    if (n == 4) {
      // "#rgb": each digit followed by "0" ("#f80" reads as "#f08000").
      const char r = copy[1], g = copy[2], b = copy[3];
      const char expanded[] = {'#', r, '0', g, '0', b, '0', 0};
      return Exchange(static_cast<u32>(StrToLong(expanded, 0, proc)));
    }
    return Exchange(static_cast<u32>(StrToLong(copy, 0, proc)));
  }

  // The added "#" forces hexadecimal; without it "102030" would be read as decimal.
  copy[0] = '#';
  n = 1;
  for (u32 k = 0; n < sizeof copy - 1 && text[k] != 0; ++k, ++n) copy[n] = text[k];
  copy[n] = 0;
  u32 v = static_cast<u32>(StrToLong(copy, 0, proc));
  // Zero is accepted only from the exact text "000000"; other text that reads as zero, empty or
  // null included, becomes red, 0x0000FF after the exchange.
  if (v == 0 && hstrcmp(text, "000000") != 0) v = 0xFF0000;
  return Exchange(v);
}
