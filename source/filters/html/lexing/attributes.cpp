// SPDX-License-Identifier: MIT
// The attributes recorded for the last tag. The tokenizer notes each known attribute's id and the
// position of its value; a handler asking for a value has it read again from the document, with
// the reader put back where it was.
#include "lexing/attributes.h"

#include "input/decoder.h"
#include "lexing/tokenizer.h"
#include "lexing/tokenizer_runs.h"

namespace {

// A value read as Unicode (UTF-8) whose characters all lie below U+0100 becomes their Latin-1
// bytes, in place; whether it did.
bool ToLatin1(char* text) {
  for (const char* p = text; *p != 0; ++p) {
    if (static_cast<u8>(*p) >= 0xC4) return false;  // a lead byte of U+0100 or beyond
  }
  char* to = text;
  for (const char* p = text; *p != 0; ++p) {
    const u8 b = static_cast<u8>(*p);
    if ((b == 0xC2 || b == 0xC3) && p[1] != 0) {
      *to++ = static_cast<char>(((b & 0x03) << 6) | (static_cast<u8>(p[1]) & 0x3F));
      ++p;
    } else {
      *to++ = *p;
    }
  }
  *to = 0;
  return true;
}

// The value is read again from the document; asking for a value never moves the reader, also
// when a look-ahead had already met the end of data. Kept out of line, so that a lookup that
// copies a kept value stays small.
[[gnu::noinline]] u16 ReadAttributeAgain(const AttrRecord* hit, char* buffer, u16 bufferSize,
                                         HtmlProc* proc) {
  const ReadAhead mark = BeginReadAhead(proc);
  const DecoderSets sets = CurrentSets(proc);
  proc->readState &= static_cast<u16>(~RS_END_OF_DATA);
  HTMLSetFilePos(hit->valuePos, proc);
  proc->valueRead = VALUE_READ_ACTIVE;
  u16 length = 0;
  consumeAttributeValue(buffer, &length, static_cast<u16>(bufferSize - 1), 0, proc);
  buffer[length] = 0;
  // A referenced character that the document's bytes cannot hold: the value is read once more
  // as Unicode, when every character of it can be given as Unicode and nothing in it switched
  // the set.
  if ((proc->valueRead & (VALUE_READ_UNFIT | VALUE_READ_OPAQUE)) == VALUE_READ_UNFIT &&
      proc->valueCharSet == 0 && SameSets(sets, CurrentSets(proc))) {
    proc->readState &= static_cast<u16>(~RS_END_OF_DATA);
    HTMLSetFilePos(hit->valuePos, proc);
    proc->valueRead = VALUE_READ_ACTIVE | VALUE_READ_DECODE;
    length = 0;
    consumeAttributeValue(buffer, &length, static_cast<u16>(bufferSize - 1), 0, proc);
    buffer[length] = 0;
    proc->valueForm = ToLatin1(buffer) ? VALUE_LATIN1 : VALUE_UNICODE;
  }
  proc->valueRead = 0;
  EndReadAhead(mark, proc);
  return 1;
}

// The value of entry index of the recorded list (one with a value): a value kept when the tag
// was read is copied (it holds no double-byte code and no reference), another is read again.
[[gnu::noinline]] u16 ReadFoundAttribute(u16 index, char* buffer, u16 bufferSize, HtmlProc* proc) {
  proc->valueCharSet = 0;
  proc->valueForm = VALUE_BYTES;
  if (CopyKeptAttribute(index, buffer, bufferSize, proc)) return 1;
  return ReadAttributeAgain(&proc->recorded.attrList[index], buffer, bufferSize, proc);
}

}  // namespace

u16 FindRecordedAttribute(u16 attrId, HtmlProc* proc) {
  const RecordedAttributes& r = proc->recorded;
  const u16 count = RecordedAttributeCount(r);
  for (u16 i = 0; i < count; ++i) {
    if (r.attrList[i].attrId == attrId) return 1;
  }
  return 0;
}

u16 ReadRecordedAttribute(u16 attrId, char* buffer, u16 bufferSize, HtmlProc* proc) {
  const RecordedAttributes& r = proc->recorded;
  const u16 count = RecordedAttributeCount(r);
  for (u16 i = 0; i < count; ++i) {
    if (r.attrList[i].attrId == attrId && r.attrList[i].valuePos != 0)
      return ReadFoundAttribute(i, buffer, bufferSize, proc);
  }
  return 0;
}
