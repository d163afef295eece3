// SPDX-License-Identifier: MIT
/* The filter's exported entry points, the slots of its routine table and the numbers of its
   information queries. Valid C and C++. */
#ifndef VS_VW_ENTRY_H
#define VS_VW_ENTRY_H

#include "blockfile.h"
#include "so_routines.h"
#include "vs_types.h"

VS_BEGIN_C

/* Opaque to hosts. */
typedef struct HtmlProc HtmlProc;
typedef struct CharStream CharStream;

/* Slots of the routine table filled by VwGetRtns. */
#define VW_SLOT_STREAMOPEN 0
#define VW_SLOT_STREAMSECTION 1
#define VW_SLOT_STREAMREAD 2
#define VW_SLOT_STREAMTELL 3
#define VW_SLOT_STREAMSEEK 4
#define VW_SLOT_GETINFO 5
#define VW_SLOT_GETDATA 6
#define VW_SLOT_SETDATA 7
#define VW_SLOT_LOCALUP 8
#define VW_SLOT_LOCALDOWN 9
#define VW_SLOT_ALLOCPROC 10
#define VW_SLOT_FREEPROC 11
#define VW_SLOT_SETUSER 12
#define VW_SLOT_SETSORTN 13
#define VW_SLOT_STREAMCLOSE 14
#define VW_SLOT_STREAMREADRECORD 17
#define VW_SLOT_DOSPECIAL 18 /* interface version 19 or later */
#define VW_SLOT_COUNT 32

/* Information queries of VwGetInfo. */
#define VW_INFO_SAVESIZE 1    /* u16: size of the checkpoint area */
#define VW_INFO_PROCSIZE 2    /* u16 */
#define VW_INFO_INITSIZE 3    /* u16 */
#define VW_INFO_4 4           /* u16 */
#define VW_INFO_5 5           /* u16 */
#define VW_INFO_FORMATCOUNT 6 /* u16: number of format ids */
#define VW_INFO_FORMATIDS 7   /* 16 x u16 */
#define VW_INFO_BUILDDATE 8   /* NUL-terminated string */
#define VW_INFO_BUILDTIME 9   /* NUL-terminated string */
#define VW_INFO_10 10         /* u16 */
#define VW_INFO_11 11         /* u16 */
#define VW_INFO_BYTEORDER 12  /* u32 0x12345678 in native byte order */
#define VW_INFO_13 13         /* u32 */
#define VW_INFO_FIRST 1
#define VW_INFO_LAST 13

/* Size of the checkpoint area that VwGetData and VwSetData copy. */
#define VW_SAVE_SIZE 1512

/* Format ids */
#define FI_HTML 1101
#define FI_HTML_CENTRAL_EUROPEAN 1109
#define FI_HTML_SHIFT_JIS 1110
#define FI_HTML_EUC_JP 1111
#define FI_HTML_JIS 1153
#define FI_HTML_BIG5 1112
#define FI_HTML_CHINESE_EUC 1113
#define FI_HTML_GB 1114
#define FI_HTML_KOREAN 1115
#define FI_HTML_CP1251 1116
#define FI_HTML_KOI8R 1117
#define FI_HTML_WORD2000 1147
#define FI_HTML_EXCEL2000 1148
#define FI_HTML_POWERPOINT2000 1149
#define FI_XML_DOCTYPE_HTML 1182
#define FI_HTML_UTF16 1181

/* One row of HtmlOverlayId: 44 bytes. */
typedef struct HtmlOverlayRec {
  VS_U16 formatId;
  VS_U8 marker; /* 0x78 */
  char name[41];
} HtmlOverlayRec;

#define HTML_OVERLAY_COUNT 16
VS_EXTERN_C VS_EXPORT const HtmlOverlayRec HtmlOverlayId[HTML_OVERLAY_COUNT];

/* The filter-information record filled by VwStreamOpen. */
typedef struct VwFilterInfo {
  VS_U32 field1;  /* 0x00000078 */
  VS_U32 charSet; /* 0x14B00000 */
  char name[44];
} VwFilterInfo;

typedef void (*VwEntry)(void);

VS_EXPORT void VwGetRtns(VwEntry* table, VS_U16 version);
VS_EXPORT VS_U16 VwGetInfo(void* buffer, VS_U16 query, HtmlProc* proc);
VS_EXPORT HtmlProc* VwAllocProc(void);
VS_EXPORT void VwFreeProc(HtmlProc* proc);
VS_EXPORT void VwLocalUp(BlockFile* blockFile, CharStream** charStreamOut, HtmlProc* proc);
VS_EXPORT void VwLocalDown(CharStream* charStream, BlockFile** blockFileOut, HtmlProc* proc);
VS_EXPORT void VwSetSoRtn(VS_U16 id, SORoutine routine, HtmlProc* proc);
VS_EXPORT void VwSetUser(VS_U32 user1, VS_U32 user2, HtmlProc* proc);
VS_EXPORT void VwGetData(void* dest, HtmlProc* proc);
VS_EXPORT void VwSetData(const void* src, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamTell(CharStream* charStream, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamSeek(CharStream* charStream, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamOpen(CharStream* charStream, VS_U16 formatId, VS_U32 reserved,
                              VwFilterInfo* filterInfo, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamSection(CharStream* charStream, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamRead(CharStream* charStream, HtmlProc* proc);
VS_EXPORT void VwStreamClose(CharStream* charStream, HtmlProc* proc);
VS_EXPORT VS_I16 VwStreamReadRecord(CharStream* charStream, VS_U32 record, HtmlProc* proc);
VS_EXPORT VS_I16 VwDoSpecial(CharStream* charStream, VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 d,
                             HtmlProc* proc);
VS_EXPORT VS_I16 VwGetSectionDataFunc(CharStream* charStream, HtmlProc* proc);
VS_EXPORT VS_I16 VwSetSectionDataFunc(CharStream* charStream, HtmlProc* proc);

/* The version of the library that runs, as VS_HTML_VERSION of <vs_html/vs_html_version.h> gives
   that of the headers: major * 10000 + minor * 100 + patch. When text is not null it receives
   the version as "MAJOR.MINOR.PATCH" (a string of the library's own). Not in the routine table:
   a host linked to the library calls it directly. */
VS_EXPORT VS_U32 VsHtmlVersion(const char** text);

/* The default output routine: ignores its arguments and returns 0. */
VS_EXPORT VS_U16 SODummy(void);

VS_END_C

#endif
