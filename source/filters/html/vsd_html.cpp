// SPDX-License-Identifier: MIT
// The exported read-only tables: the format table HtmlOverlayId and the table block HtmlInit.
// Each table of HtmlInit is kept in a fragment of its own, included here in the block's order.
#include "data/html_tables.h"
#include "input/charset_rows.h"

// The exported tag table is the first EXPORTED_TAG_COUNT rows of the table of elements.
namespace {

constexpr HtmlInitTables MakeHtmlInit() {
  HtmlInitTables t = {
  // The fragments follow the order of the fields of HtmlInitTables.
  // clang-format off
#include "data/vsd_utf8.inc"
#include "data/vsd_keywords.inc"
#include "data/vsd_escapes.inc"
#include "data/vsd_cp1252.inc"
#include "data/vsd_colors.inc"
#include "data/vsd_widths.inc"
      .tags = {},  // the rows of the table of elements, below
#include "data/vsd_attributes.inc"
#include "data/vsd_entities.inc"
#include "data/vsd_styles.inc"
      .charsets = SortedCharsetNames<CHARSET_COUNT>(false),
      // clang-format on
  };
  for (int i = 0; i < EXPORTED_TAG_COUNT; ++i) t.tags[i] = kElements[i].Exported();
  return t;
}

}  // namespace

extern "C" {

// The format ids the filter announces, with their display names (NUL-padded to 41 bytes).
constexpr HtmlOverlayRec HtmlOverlayId[HTML_OVERLAY_COUNT] = {
    {1101, 0x78, "Internet HTML"},
    {1109, 0x78, "HTML - Central European"},
    {1110, 0x78, "HTML - Japanese ShiftJIS"},
    {1111, 0x78, "HTML - Japanese EUC"},
    {1153, 0x78, "HTML - Japanese JIS"},
    {1112, 0x78, "HTML - Chinese Big5"},
    {1113, 0x78, "HTML - Chinese EUC"},
    {1114, 0x78, "HTML - Chinese GB"},
    {1115, 0x78, "HTML - Korean Hangul"},
    {1116, 0x78, "HTML - Cyrillic (Ansi 1251)"},
    {1117, 0x78, "HTML - Cyrillic (KOI8-R)"},
    {1147, 0x78, "Word 2000 Save As... HTML"},
    {1148, 0x78, "Excel 2000 Save As... HTML"},
    {1149, 0x78, "PowerPoint 2000 Save As... HTML"},
    {1182, 0x78, "XML with Doctype HTML"},
    {1181, 0x78, "Internet HTML"},
};
static_assert(sizeof(HtmlOverlayRec) == 44, "a format row is 44 bytes");

constexpr HtmlInitTables HtmlInit = MakeHtmlInit();

}  // extern "C"
