// SPDX-License-Identifier: MIT
// Character-set names and the mapping of the filter codes to the host codes.
#ifndef VS_CHARSET_NAMES_H
#define VS_CHARSET_NAMES_H

#include "html_proc.h"

// The code for a charset name (case-insensitive), or 0x1000 when the name is unknown.
u16 QueryCharsetTable(const char* name);
// The code for the first length characters of name, without the blanks around them: a label of
// the WHATWG Encoding Standard (iso-8859-1, latin1, us-ascii and the other labels that browsers
// read as code page 1252 give 0x9000; the UTF-16 labels 0x1000) or one of the filter's own
// names; 0 when the name is unknown.
u16 CharsetLabelCode(const char* name, u32 length);
// The host code for a filter code; never fails.
u32 MapCSToSO(u16 code);

#endif
