// SPDX-License-Identifier: MIT
/* Every header of source/core/common compiled as C11: hosts written in C include them. */
#include "blockfile.h"
#include "charset_probe.h"
#include "charsets.h"
#include "so_charset_names.h"
#include "so_routines.h"
#include "vs_types.h"
#include "vw_entry.h"
#include "vw_host.h"
#include "vs_html/vs_html_version.h"

_Static_assert(sizeof(HtmlOverlayRec) == 44, "a format row is 44 bytes");
_Static_assert(sizeof(SOTaggedRangeRec) == 8, "a tagged-range record is two words");
_Static_assert(sizeof(SORowFormatRec) == 28, "a row format is seven words");
_Static_assert(sizeof(SORuleRec) == 32, "a rule record is eight words");
_Static_assert(VS_HTML_VERSION == VS_HTML_VERSION_MAJOR * 10000 + VS_HTML_VERSION_MINOR * 100 +
                                       VS_HTML_VERSION_PATCH,
               "the version number");
_Static_assert(SO_CS_UNICODE == 0x14B00000u, "the host's Unicode code");

/* Something for the linker to keep. */
int vstest_c_headers_compiled(void) { return VW_SAVE_SIZE; }
