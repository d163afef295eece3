// Character-set names and the mapping of the filter codes to the host codes.
#ifndef VS_CHARSET_NAMES_H
#define VS_CHARSET_NAMES_H

#include "html_proc.h"

// The code for a charset name (case-insensitive), or 0x1000 when the name is unknown.
u16 QueryCharsetTable(const char* name);
// The host code for a filter code; never fails.
u32 MapCSToSO(u16 code);

#endif
