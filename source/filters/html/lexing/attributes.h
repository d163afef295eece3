// SPDX-License-Identifier: MIT
// The attributes recorded for the last tag, and their values read again from the document.
#ifndef VS_ATTRIBUTES_H
#define VS_ATTRIBUTES_H

#include "html_proc.h"

// 1 when the current tag has the attribute, with or without a value; else 0.
u16 FindAttribute(u16 attrId, HtmlProc* proc);
// 1 and the value in buffer when the current tag has the attribute with a value; else 0.
u16 GetAttributeString(u16 attrId, char* buffer, u16 bufferSize, HtmlProc* proc);
// Reads the current tag's attribute into the attribute-value buffer of the read call, at most
// limit characters; whether the tag has it with a value.
inline bool ReadAttr(u16 attrId, u16 limit, HtmlProc* proc) {
  return GetAttributeString(attrId, proc->attrValueBuffer, static_cast<u16>(limit + 1), proc) != 0;
}
inline bool ReadAttr(u16 attrId, HtmlProc* proc) { return ReadAttr(attrId, 1022, proc); }

#endif
