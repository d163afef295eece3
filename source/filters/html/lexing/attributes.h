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

// 1 when the current tag has the attribute, with or without a value; else 0.
inline u16 FindAttribute(u16 attrId, HtmlProc* proc) {
  const RecordedAttributes& r = proc->recorded;
  const u16 count = RecordedAttributeCount(r);
  for (u16 i = 0; i < count; ++i) {
    if (r.attrList[i].attrId == attrId) return 1;
  }
  return 0;
}

// The value of entry index of the recorded list (one with a value) into buffer; 1.
u16 ReadRecordedAttribute(u16 index, char* buffer, u16 bufferSize, HtmlProc* proc);

// 1 and the value in buffer when the current tag has the attribute with a value; else 0, with
// buffer empty. Most tags have few attributes or none: the list is searched here, and only a
// value found is read.
inline u16 GetAttributeString(u16 attrId, char* buffer, u16 bufferSize, HtmlProc* proc) {
  if (buffer == nullptr || bufferSize == 0) return 0;
  buffer[0] = 0;
  const RecordedAttributes& r = proc->recorded;
  const u16 count = RecordedAttributeCount(r);
  for (u16 i = 0; i < count; ++i) {
    if (r.attrList[i].attrId == attrId && r.attrList[i].valuePos != 0)
      return ReadRecordedAttribute(i, buffer, bufferSize, proc);
  }
  return 0;
}
// Reads the current tag's attribute into the attribute-value buffer of the read call, at most
// limit characters; whether the tag has it with a value.
inline bool ReadAttr(u16 attrId, u16 limit, HtmlProc* proc) {
  return GetAttributeString(attrId, proc->attrValueBuffer, static_cast<u16>(limit + 1), proc) != 0;
}
inline bool ReadAttr(u16 attrId, HtmlProc* proc) { return ReadAttr(attrId, 1022, proc); }

#endif
