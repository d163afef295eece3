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
/* One member for each output routine the filter calls; the comment gives its id. */
typedef struct SORoutineSet {
  SOPutCharFn putChar;                     /* SO_PUTCHAR 1 */
  SOPutSpecialCharFn putSpecialChar;       /* SO_PUTSPECIALCHAR 2 */
  SOSetFontSizeFn setFontSize;             /* SO_SETFONTSIZE 3 */
  SOPutBreakFn putBreak;                   /* SO_PUTBREAK 5 */
  SOStartSectionFn startSection;           /* SO_STARTSECTION 18 */
  SOEndOfStreamFn endOfStream;             /* SO_ENDOFSTREAM 20 */
  SOSelectFontByIdFn selectFontById;       /* SO_SELECTFONTBYID 31 */
  SOSelectFontByNameFn selectFontByName;   /* SO_SELECTFONTBYNAME 32 */
  SOSetParaSpacingFn setParaSpacing;       /* SO_SETPARASPACING 33 */
  SOBeginFontTableFn beginFontTable;       /* SO_BEGINFONTTABLE 34 */
  SOPutFontTableEntryFn putFontTableEntry; /* SO_PUTFONTTABLEENTRY 35 */
  SOEndFontTableFn endFontTable;           /* SO_ENDFONTTABLE 36 */
  SOBeginTableFn beginTable;               /* SO_BEGINTABLE 40 */
  SOEndTableFn endTable;                   /* SO_ENDTABLE 41 */
  SOPutGraphicObjectFn putGraphicObject;   /* SO_PUTGRAPHICOBJECT 45 */
  SOPutRuleBorderFn putRuleBorder;         /* SO_PUTRULEBORDER 47 */
  SOBeginTaggedRangeFn beginTaggedRange;   /* SO_BEGINTAGGEDRANGE 49 */
  SOEndTaggedRangeFn endTaggedRange;       /* SO_ENDTAGGEDRANGE 50 */
  SOStoreStringFn storeString;             /* SO_STORESTRING 51 */
  SOBeginNoteFn beginNote;                 /* SO_BEGINNOTE 74 */
  SOPutRowFormatFn putRowFormat;           /* SO_PUTROWFORMAT 85 */
  SOSetTextColorFn setTextColor;           /* SO_SETTEXTCOLOR 88 */
  SOSetCharSetFn setCharSet;               /* SO_SETCHARSET 90 */
  SOBeginTagDefFn beginTagDef;             /* SO_BEGINTAGDEF 96 */
  SOPutCellFormatFn putCellFormat;         /* SO_PUTCELLFORMAT 98 */
  SOSetAttributeFn setAttribute;           /* SO_SETATTRIBUTE 99 */
} SORoutineSet;

/* Installs every member of set through setSoRtn (VwSetSoRtn, or the entry of the routine
   table's slot VW_SLOT_SETSORTN); a null member installs SODummy. Call it after VwLocalUp. */
static inline void SOInstallRoutines(const SORoutineSet* set, VwSetSoRtnFn setSoRtn,
                                     HtmlProc* proc) {
  setSoRtn(SO_PUTCHAR, (SORoutine)set->putChar, proc);
  setSoRtn(SO_PUTSPECIALCHAR, (SORoutine)set->putSpecialChar, proc);
  setSoRtn(SO_SETFONTSIZE, (SORoutine)set->setFontSize, proc);
  setSoRtn(SO_PUTBREAK, (SORoutine)set->putBreak, proc);
  setSoRtn(SO_STARTSECTION, (SORoutine)set->startSection, proc);
  setSoRtn(SO_ENDOFSTREAM, (SORoutine)set->endOfStream, proc);
  setSoRtn(SO_SELECTFONTBYID, (SORoutine)set->selectFontById, proc);
  setSoRtn(SO_SELECTFONTBYNAME, (SORoutine)set->selectFontByName, proc);
  setSoRtn(SO_SETPARASPACING, (SORoutine)set->setParaSpacing, proc);
  setSoRtn(SO_BEGINFONTTABLE, (SORoutine)set->beginFontTable, proc);
  setSoRtn(SO_PUTFONTTABLEENTRY, (SORoutine)set->putFontTableEntry, proc);
  setSoRtn(SO_ENDFONTTABLE, (SORoutine)set->endFontTable, proc);
  setSoRtn(SO_BEGINTABLE, (SORoutine)set->beginTable, proc);
  setSoRtn(SO_ENDTABLE, (SORoutine)set->endTable, proc);
  setSoRtn(SO_PUTGRAPHICOBJECT, (SORoutine)set->putGraphicObject, proc);
  setSoRtn(SO_PUTRULEBORDER, (SORoutine)set->putRuleBorder, proc);
  setSoRtn(SO_BEGINTAGGEDRANGE, (SORoutine)set->beginTaggedRange, proc);
  setSoRtn(SO_ENDTAGGEDRANGE, (SORoutine)set->endTaggedRange, proc);
  setSoRtn(SO_STORESTRING, (SORoutine)set->storeString, proc);
  setSoRtn(SO_BEGINNOTE, (SORoutine)set->beginNote, proc);
  setSoRtn(SO_PUTROWFORMAT, (SORoutine)set->putRowFormat, proc);
  setSoRtn(SO_SETTEXTCOLOR, (SORoutine)set->setTextColor, proc);
  setSoRtn(SO_SETCHARSET, (SORoutine)set->setCharSet, proc);
  setSoRtn(SO_BEGINTAGDEF, (SORoutine)set->beginTagDef, proc);
  setSoRtn(SO_PUTCELLFORMAT, (SORoutine)set->putCellFormat, proc);
  setSoRtn(SO_SETATTRIBUTE, (SORoutine)set->setAttribute, proc);
}

VS_END_C

#endif
