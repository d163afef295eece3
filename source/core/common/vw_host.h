// SPDX-License-Identifier: MIT
/* The host's side of the interface, with its types: the entry points as a host takes them from
   the routine table that VwGetRtns fills, and the set of output routines a host installs, one
   typed member for each routine the filter calls. A host fills an SORoutineSet (members left
   null stay SODummy: they do nothing and answer 0) and installs it with SOInstallRoutines
   after VwLocalUp, which resets every routine. Header only. Valid C and C++. */
#ifndef VS_VW_HOST_H
#define VS_VW_HOST_H

#include "so_routines.h"
#include "vs_types.h"
#include "vw_entry.h"

VS_BEGIN_C

/* ---- entry points, by slot of the routine table (VW_SLOT_...) ---- */
typedef VS_I16 (*VwStreamOpenFn)(CharStream* charStream, VS_U16 formatId, VS_U32 reserved,
                                 VwFilterInfo* filterInfo, HtmlProc* proc);
typedef VS_I16 (*VwStreamSectionFn)(CharStream* charStream, HtmlProc* proc);
typedef VS_I16 (*VwStreamReadFn)(CharStream* charStream, HtmlProc* proc);
typedef VS_I16 (*VwStreamTellFn)(CharStream* charStream, HtmlProc* proc);
typedef VS_I16 (*VwStreamSeekFn)(CharStream* charStream, HtmlProc* proc);
typedef VS_U16 (*VwGetInfoFn)(void* buffer, VS_U16 query, HtmlProc* proc);
typedef void (*VwGetDataFn)(void* dest, HtmlProc* proc);
typedef void (*VwSetDataFn)(const void* src, HtmlProc* proc);
typedef void (*VwLocalUpFn)(BlockFile* blockFile, CharStream** charStreamOut, HtmlProc* proc);
typedef void (*VwLocalDownFn)(CharStream* charStream, BlockFile** blockFileOut, HtmlProc* proc);
typedef HtmlProc* (*VwAllocProcFn)(void);
typedef void (*VwFreeProcFn)(HtmlProc* proc);
typedef void (*VwSetUserFn)(VS_U32 user1, VS_U32 user2, HtmlProc* proc);
typedef void (*VwSetSoRtnFn)(VS_U16 id, SORoutine routine, HtmlProc* proc);
typedef void (*VwStreamCloseFn)(CharStream* charStream, HtmlProc* proc);
typedef VS_I16 (*VwStreamReadRecordFn)(CharStream* charStream, VS_U32 record, HtmlProc* proc);
typedef VS_I16 (*VwDoSpecialFn)(CharStream* charStream, VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 d,
                                HtmlProc* proc);
typedef void (*VwGetRtnsFn)(VwEntry* table, VS_U16 version);

/* The host's interface version that enables every slot of the routine table. */
#define VW_INTERFACE_VERSION 29

/* ---- output routines ---- */
/* One member for each output routine the filter calls (SO_ROUTINES, in its order). */
typedef struct SORoutineSet {
#define SO_ROUTINE_MEMBER(ID, Name, member, id, shown, params) SO##Name##Fn member;
  SO_ROUTINES(SO_ROUTINE_MEMBER)
#undef SO_ROUTINE_MEMBER
} SORoutineSet;

/* Installs every member of set through setSoRtn (VwSetSoRtn, or the entry of the routine
   table's slot VW_SLOT_SETSORTN); a null member installs SODummy. Call it after VwLocalUp. */
static inline void SOInstallRoutines(const SORoutineSet* set, VwSetSoRtnFn setSoRtn,
                                     HtmlProc* proc) {
#define SO_ROUTINE_INSTALL(ID, Name, member, id, shown, params) \
  setSoRtn(SO_##ID, (SORoutine)set->member, proc);
  SO_ROUTINES(SO_ROUTINE_INSTALL)
#undef SO_ROUTINE_INSTALL
}

VS_END_C

#endif
