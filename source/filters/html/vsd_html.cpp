// The exported read-only tables: the format table HtmlOverlayId and the table block HtmlInit.
// Each table of HtmlInit is kept in a fragment of its own, included here in the block's order.
#include "html_tables.h"

extern "C" {

constexpr HtmlInitTables HtmlInit = {
#include "vsd_utf8.inc"
#include "vsd_keywords.inc"
#include "vsd_escapes.inc"
#include "vsd_cp1252.inc"
#include "vsd_colors.inc"
#include "vsd_widths.inc"
#include "vsd_tags.inc"
#include "vsd_attributes.inc"
#include "vsd_entities.inc"
#include "vsd_styles.inc"
#include "vsd_charsets.inc"
};

}  // extern "C"
