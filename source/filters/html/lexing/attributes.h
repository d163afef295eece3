// SPDX-License-Identifier: MIT
// The attributes recorded for the last tag, and their values read again from the document.
#ifndef VS_ATTRIBUTES_H
#define VS_ATTRIBUTES_H

#include "html_proc.h"

// The entries of the recorded attribute list in use (a count restored from elsewhere never reads
// past the list).
inline u16 RecordedAttributeCount(const RecordedAttributes& r) {
  return r.attrCount > MAX_RECORDED_ATTRIBUTES ? u16{MAX_RECORDED_ATTRIBUTES} : r.attrCount;
}

// The two lookups, for a tag that has recorded attributes.
u16 FindRecordedAttribute(u16 attrId, HtmlProc* proc);
u16 ReadRecordedAttribute(u16 attrId, char* buffer, u16 bufferSize, HtmlProc* proc);

// 1 when the current tag has the attribute, with or without a value; else 0. Most tags have no
// attributes: that is known here, without a call.
inline u16 FindAttribute(u16 attrId, HtmlProc* proc) {
  if (proc->recorded.attrCount == 0) return 0;
  return FindRecordedAttribute(attrId, proc);
}

// 1 and the value in buffer when the current tag has the attribute with a value; else 0, with
// buffer empty.
inline u16 GetAttributeString(u16 attrId, char* buffer, u16 bufferSize, HtmlProc* proc) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  buffer[0] = 0;
  if (proc->recorded.attrCount == 0) return 0;
  return ReadRecordedAttribute(attrId, buffer, bufferSize, proc);
}

// Reads the current tag's attribute into the attribute-value buffer of the read call, at most
// limit characters; whether the tag has it with a value.
inline bool ReadAttr(u16 attrId, u16 limit, HtmlProc* proc) {
  return GetAttributeString(attrId, proc->attrValueBuffer, static_cast<u16>(limit + 1), proc) != 0;
}
inline bool ReadAttr(u16 attrId, HtmlProc* proc) { return ReadAttr(attrId, 1022, proc); }

#endif
