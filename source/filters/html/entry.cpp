// SPDX-License-Identifier: MIT
// The exported entry points other than the stream entry points: the routine table, the
// information queries, the instance lifecycle, the output-routine slots and the checkpoint area.
#include <cstdlib>
#include <cstring>

#include "base/allocation.h"
#include "html_proc.h"
#include "input/char_stream.h"
#include "input/decoder.h"

namespace {

constexpr char kBuildDate[] = "Mar 11 2004";
constexpr char kBuildTime[] = "06:59:40";

// Erases the entry's signature so that entries of different types fit one table; a caller has to
// convert the pointer back to the entry's own type before calling it.
template <typename Fn>
VwEntry Slot(Fn fn) {
  return reinterpret_cast<VwEntry>(fn);
}

// Stands in for an output routine that has not been given, so a slot filled with it can be called
// without a null test.
SORoutine Dummy() { return reinterpret_cast<SORoutine>(&SODummy); }

// Copied bytewise because the caller's buffer is untyped and may not be aligned for the value; the
// bytes keep the machine's own order.
void PutU16(void* buffer, u16 value) { std::memcpy(buffer, &value, sizeof value); }
void PutU32(void* buffer, u32 value) { std::memcpy(buffer, &value, sizeof value); }

}  // namespace

extern "C" {

VS_EXPORT VS_U16 SODummy(void) { return 0; }

// Slots 0 to 17 always; slot 18 from interface version 19; slots 19 to 21 are cleared from
// version 22 and slots 22 to 31 from version 29. Slots beyond those are left untouched.
VS_EXPORT void VwGetRtns(VwEntry* table, VS_U16 version) {
  table[VW_SLOT_STREAMOPEN] = Slot(&VwStreamOpen);
  table[VW_SLOT_STREAMSECTION] = Slot(&VwStreamSection);
  table[VW_SLOT_STREAMREAD] = Slot(&VwStreamRead);
  table[VW_SLOT_STREAMTELL] = Slot(&VwStreamTell);
  table[VW_SLOT_STREAMSEEK] = Slot(&VwStreamSeek);
  table[VW_SLOT_GETINFO] = Slot(&VwGetInfo);
  table[VW_SLOT_GETDATA] = Slot(&VwGetData);
  table[VW_SLOT_SETDATA] = Slot(&VwSetData);
  table[VW_SLOT_LOCALUP] = Slot(&VwLocalUp);
  table[VW_SLOT_LOCALDOWN] = Slot(&VwLocalDown);
  table[VW_SLOT_ALLOCPROC] = Slot(&VwAllocProc);
  table[VW_SLOT_FREEPROC] = Slot(&VwFreeProc);
  table[VW_SLOT_SETUSER] = Slot(&VwSetUser);
  table[VW_SLOT_SETSORTN] = Slot(&VwSetSoRtn);
  table[VW_SLOT_STREAMCLOSE] = Slot(&VwStreamClose);
  table[15] = nullptr;
  table[16] = nullptr;
  table[VW_SLOT_STREAMREADRECORD] = Slot(&VwStreamReadRecord);
  // The version tests add up rather than exclude each other: version 25 gets slot 18 and has 19 to
  // 21 cleared, but keeps whatever it held from 22 on.
  if (version >= 19) table[VW_SLOT_DOSPECIAL] = Slot(&VwDoSpecial);
  if (version >= 22)
    for (int slot = 19; slot <= 21; ++slot) table[slot] = nullptr;
  if (version >= 29)
    for (int slot = 22; slot < VW_SLOT_COUNT; ++slot) table[slot] = nullptr;
}

VS_EXPORT VS_U32 VsHtmlVersion(const char** text) {
  if (text != nullptr) *text = VS_HTML_BUILD_VERSION;
  return VS_HTML_BUILD_NUMBER;
}

// Returns 1 when the query was answered and 0 for an unknown one, which leaves the buffer as it
// was. The caller provides the room: two bytes for most answers, four for the byte order and query
// 13, 12 for the date and 9 for the time, both with their terminator.
VS_EXPORT VS_U16 VwGetInfo(void* buffer, VS_U16 query, HtmlProc* /*proc*/) {
  switch (query) {
    case VW_INFO_SAVESIZE:
      PutU16(buffer, VW_SAVE_SIZE);
      break;
    case VW_INFO_PROCSIZE:
      PutU16(buffer, 6352);
      break;
    case VW_INFO_INITSIZE:
      PutU16(buffer, 7472);
      break;
    case VW_INFO_4:
      PutU16(buffer, 400);
      break;
    case VW_INFO_5:
      PutU16(buffer, 440);
      break;
    case VW_INFO_FORMATCOUNT:
      PutU16(buffer, HTML_OVERLAY_COUNT);
      break;
    case VW_INFO_FORMATIDS:
      // Ids are packed two bytes apart, row 3 at byte 6, so the buffer needs twice the count that
      // VW_INFO_FORMATCOUNT gives.
      for (int row = 0; row < HTML_OVERLAY_COUNT; ++row)
        PutU16(static_cast<u8*>(buffer) + 2 * row, HtmlOverlayId[row].formatId);
      break;
    case VW_INFO_BUILDDATE:
      std::memcpy(buffer, kBuildDate, sizeof kBuildDate);
      break;
    case VW_INFO_BUILDTIME:
      std::memcpy(buffer, kBuildTime, sizeof kBuildTime);
      break;
    case VW_INFO_10:
    case VW_INFO_11:
      PutU16(buffer, 0);
      break;
    case VW_INFO_BYTEORDER:
      // Stored in native order: a little-endian machine writes 78 56 34 12, from which the reader
      // can tell how to take the other values.
      PutU32(buffer, 0x12345678u);
      break;
    case VW_INFO_13:
      PutU32(buffer, 0);
      break;
    default:
      return 0;
  }
  return 1;
}

// The block is zero-filled, so that nothing uninitialised can reach the host even when it
// copies the checkpoint area or calls an output slot before the documented set-up.
VS_EXPORT HtmlProc* VwAllocProc(void) {
  auto* proc = static_cast<HtmlProc*>(HtmlAllocateZeroed(sizeof(HtmlProc), nullptr));
  // Set only once the zeroed block exists; VwSetData and VwStreamTell reset it, since both write
  // into the save area.
  if (proc != nullptr) proc->blockState = kBlockAsAllocated;
  return proc;
}

VS_EXPORT void VwFreeProc(HtmlProc* proc) { HtmlRelease(proc); }

// Must come before VwSetSoRtn, because it resets the whole routine table and would drop routines
// installed earlier.
VS_EXPORT void VwLocalUp(BlockFile* blockFile, CharStream** charStreamOut, HtmlProc* proc) {
  CharStream* stream = NewCharStream(blockFile, proc);
  *charStreamOut = stream;
  proc->charStream = stream;
  // The bound is inclusive because the table has one entry more than there are routines; the
  // unused slot 0 is filled too.
  for (int id = 0; id <= SO_ROUTINE_COUNT; ++id) proc->SoRoutineTable[id] = Dummy();
}

VS_EXPORT void VwLocalDown(CharStream* charStream, BlockFile** blockFileOut, HtmlProc* proc) {
  BlockFile* file = VwCharToBlock(charStream);
  if (blockFileOut != nullptr) *blockFileOut = file;
  // Cleared only if the instance still refers to this very stream, so taking down another one
  // leaves its current stream in place.
  if (proc != nullptr && proc->charStream == charStream) proc->charStream = nullptr;
}

VS_EXPORT void VwSetSoRtn(VS_U16 id, SORoutine routine, HtmlProc* proc) {
  // An id outside 1 to SO_ROUTINE_COUNT is ignored without notice, which keeps the write inside
  // the table.
  if (id == 0 || id > SO_ROUTINE_COUNT) return;
  proc->SoRoutineTable[id] = routine != nullptr ? routine : Dummy();
}

VS_EXPORT void VwSetUser(VS_U32 user1, VS_U32 user2, HtmlProc* proc) {
  proc->SoUser[0] = user1;
  proc->SoUser[1] = user2;
}

// The position in the copy is the one VwStreamTell stored last, so that call has to come first for
// the checkpoint to match the stream.
VS_EXPORT void VwGetData(void* dest, HtmlProc* proc) {
  std::memcpy(dest, &proc->save, sizeof(HtmlSave));
}

// Restores the state but does not move the stream; VwStreamSeek does that afterwards from the
// restored savedPos.
VS_EXPORT void VwSetData(const void* src, HtmlProc* proc) {
  std::memcpy(&proc->save, src, sizeof(HtmlSave));
  // The copy may have replaced the current character set, so what was cached for the former one
  // must be found again.
  DecoderSetsChanged(proc);
  proc->checkpointGiven = 1;
  proc->blockState = 0;
}

// The position goes into the save area, not to the caller; the return value is just a status.
VS_EXPORT VS_I16 VwStreamTell(CharStream* charStream, HtmlProc* proc) {
  proc->blockState = 0;
  proc->save.savedPos = VwCharTell(charStream);
  return 0;
}

VS_EXPORT VS_I16 VwStreamSeek(CharStream* charStream, HtmlProc* proc) {
  return VwCharSeek(charStream, static_cast<i32>(proc->save.savedPos), 0);
}

VS_EXPORT VS_I16 VwStreamReadRecord(CharStream*, VS_U32, HtmlProc*) { return 0; }

VS_EXPORT VS_I16 VwDoSpecial(CharStream*, VS_U32, VS_U32, VS_U32, VS_U32, HtmlProc*) { return 0; }

// Neither this entry nor the next is placed in the table by VwGetRtns, so a host reaches them by
// their exported names.
VS_EXPORT VS_I16 VwGetSectionDataFunc(CharStream*, HtmlProc*) { return 0; }

VS_EXPORT VS_I16 VwSetSectionDataFunc(CharStream*, HtmlProc*) { return 0; }

}  // extern "C"
