// SPDX-License-Identifier: MIT
/* The host's output routines: their numbers, their function types and the records the filter
   passes to them by pointer. Every routine takes its own arguments, then the two user values
   that the host gave VwSetUser. Valid C and C++. */
#ifndef VS_SO_ROUTINES_H
#define VS_SO_ROUTINES_H

#include "vs_types.h"

VS_BEGIN_C

/* Number of output-routine slots (ids 1 to SO_ROUTINE_COUNT). */
#define SO_ROUTINE_COUNT 118

/* The output routines, one row each; the ids, the function types, the members of SORoutineSet
   (vw_host.h) and the hosts' routine tables are made from this list:

     R(ID, Name, member, id, shown, (parameters))

   ID      SO_<ID> is the routine's id (1 to SO_ROUTINE_COUNT)
   Name    SO<Name> is its name, SO<Name>Fn its function type
   member  its member of SORoutineSet
   shown   how many of its arguments a trace shows: those before the user values, less a last
           pointer through which the host answers (SOStoreString, SOBeginTagDef)
   params  the parameter list of its type, the user values last */
#define SO_ROUTINES(R) \
  R(PUTCHAR, PutChar, putChar, 1, 1, (VS_U16 ch, VS_U32 user1, VS_U32 user2)) \
  R(PUTSPECIALCHAR, PutSpecialChar, putSpecialChar, 2, 1, (VS_U16 kind, VS_U32 user1, VS_U32 user2)) \
  R(SETFONTSIZE, SetFontSize, setFontSize, 3, 1, (VS_U16 halfPoints, VS_U32 user1, VS_U32 user2)) \
  R(PUTBREAK, PutBreak, putBreak, 5, 2, (VS_U16 type, VS_U32 zero, VS_U32 user1, VS_U32 user2)) \
  R(STARTSECTION, StartSection, startSection, 18, 3, (VS_U32 a, VS_U32 b, VS_U32 c, VS_U32 user1, VS_U32 user2)) \
  R(ENDOFSTREAM, EndOfStream, endOfStream, 20, 1, (VS_U32 zero, VS_U32 user1, VS_U32 user2)) \
  R(SELECTFONTBYID, SelectFontById, selectFontById, 31, 1, (VS_U32 number, VS_U32 user1, VS_U32 user2)) \
  R(SELECTFONTBYNAME, SelectFontByName, selectFontByName, 32, 2, (VS_U32 one, const char* face, VS_U32 user1, VS_U32 user2)) \
  R(SETPARASPACING, SetParaSpacing, setParaSpacing, 33, 4, (VS_U32 mode, VS_U32 value, VS_U32 before, VS_U32 after, VS_U32 user1, VS_U32 user2)) \
  R(BEGINFONTTABLE, BeginFontTable, beginFontTable, 34, 0, (VS_U32 user1, VS_U32 user2)) \
  R(PUTFONTTABLEENTRY, PutFontTableEntry, putFontTableEntry, 35, 3, (VS_U32 number, VS_U32 family, const char* face, VS_U32 user1, VS_U32 user2)) \
  R(ENDFONTTABLE, EndFontTable, endFontTable, 36, 0, (VS_U32 user1, VS_U32 user2)) \
  R(BEGINTABLE, BeginTable, beginTable, 40, 0, (VS_U32 user1, VS_U32 user2)) \
  R(ENDTABLE, EndTable, endTable, 41, 0, (VS_U32 user1, VS_U32 user2)) \
  R(PUTGRAPHICOBJECT, PutGraphicObject, putGraphicObject, 45, 1, (const void* graphic, VS_U32 user1, VS_U32 user2)) \
  R(PUTRULEBORDER, PutRuleBorder, putRuleBorder, 47, 5, (const void* rule, VS_U32 colour, VS_U32 shade, VS_U32 width, VS_U32 height, VS_U32 user1, VS_U32 user2)) \
  R(BEGINTAGGEDRANGE, BeginTaggedRange, beginTaggedRange, 49, 3, (VS_U32 classCode, VS_U32 number, const void* record, VS_U32 user1, VS_U32 user2)) \
  R(ENDTAGGEDRANGE, EndTaggedRange, endTaggedRange, 50, 2, (VS_U32 classCode, VS_U32 number, VS_U32 user1, VS_U32 user2)) \
  R(STORESTRING, StoreString, storeString, 51, 3, (const VS_U16* text, VS_U32 format, VS_U32 length, VS_U32* reference, VS_U32 user1, VS_U32 user2)) \
  R(BEGINNOTE, BeginNote, beginNote, 74, 2, (VS_U32 kind, VS_U32 number, VS_U32 user1, VS_U32 user2)) \
  R(PUTROWFORMAT, PutRowFormat, putRowFormat, 85, 1, (const void* row, VS_U32 user1, VS_U32 user2)) \
  R(SETTEXTCOLOR, SetTextColor, setTextColor, 88, 2, (VS_U32 mode, VS_U32 colour, VS_U32 user1, VS_U32 user2)) \
  R(SETCHARSET, SetCharSet, setCharSet, 90, 1, (VS_U32 hostCode, VS_U32 user1, VS_U32 user2)) \
  R(BEGINTAGDEF, BeginTagDef, beginTagDef, 96, 0, (VS_U32* word, VS_U32 user1, VS_U32 user2)) \
  R(PUTCELLFORMAT, PutCellFormat, putCellFormat, 98, 1, (const void* cell, VS_U32 user1, VS_U32 user2)) \
  R(SETATTRIBUTE, SetAttribute, setAttribute, 99, 4, (VS_U32 key, VS_U32 value1, VS_U32 value2, VS_U32 value3, VS_U32 user1, VS_U32 user2))

/* Output routine ids */
enum SORoutineId {
#define SO_ROUTINE_ID(ID, Name, member, id, shown, params) SO_##ID = id,
  SO_ROUTINES(SO_ROUTINE_ID)
#undef SO_ROUTINE_ID
};

/* Special characters (SOPutSpecialChar) */
#define SO_SPECIAL_TAB 1
#define SO_SPECIAL_LINEBREAK 5
#define SO_SPECIAL_CELLSEPARATOR 6

/* Break types (SOPutBreak) */
#define SO_BREAK_PARAGRAPH 1
#define SO_BREAK_DOCUMENT 2
#define SO_BREAK_ROW 19
#define SO_BREAK_CELL 20

/* Format word of SOStoreString */
#define SO_STRING_FORMAT 0x00030100u

/* Tagged-range classes (SOBeginTaggedRange, SOEndTaggedRange) */
#define SO_RANGE_PROPERTY 0xA0010004u      /* a document property; record {kind, 0} */
#define SO_RANGE_PROPERTY_NAME 0x201C0000u /* the name of a property of kind SO_PROP_OTHER */
#define SO_RANGE_HIDDEN 0xA00A0000u        /* hidden content */
#define SO_RANGE_HYPERLINK 0x8003000Cu     /* record {title stored, tag-definition word} */
#define SO_RANGE_BOOKMARK 0x80020008u      /* record {0, name reference} */
#define SO_RANGE_NOTE_REFERENCE 0x80050000u

/* Property kinds (word 1 of a property range's record) */
#define SO_PROP_DESCRIPTION 1
#define SO_PROP_KEYWORDS 2
#define SO_PROP_AUTHOR 4
#define SO_PROP_SUBJECT 5
#define SO_PROP_TITLE 6
#define SO_PROP_GENERATOR 29
#define SO_PROP_VERSION 57
#define SO_PROP_BASE 59
#define SO_PROP_OTHER 62

/* SOSetAttribute keys */
#define SO_KEY_CHAR_ATTRIBUTE 8 /* code, 1 on / 0 off, 0 */
#define SO_KEY_ALIGN 12         /* 1 left, 2 right, 3 centre, 4 justify */
#define SO_KEY_INDENTS 13       /* left, right, first line in twips */
#define SO_KEY_AFTER_ALIGN 20   /* 0, 0, 2: sent after every alignment */
#define SO_KEY_SECTION 27       /* 136, 0, 0 at section start */
#define SO_KEY_WRAP 88          /* 1170 preformatted, 540 wrapping */
#define SO_KEY_BACKGROUND 117   /* document background colour */
#define SO_KEY_TAGDEF_NAME 193  /* kind, string reference: what a tag definition names */
#define SO_KEY_TAGDEF_END 194
#define SO_TAGDEF_LINK_TARGET 128
#define SO_TAGDEF_BOOKMARK_NAME 512

/* Character attribute codes (SO_KEY_CHAR_ATTRIBUTE) */
#define SO_ATTR_BOLD 2
#define SO_ATTR_ITALIC 3
#define SO_ATTR_UNDERLINE 4

/* The generic type in which routines are stored; each is called through its own type below. */
typedef void (*SORoutine)(void);

/* The function type of each routine: SO<Name>Fn. */
#define SO_ROUTINE_TYPE(ID, Name, member, id, shown, params) typedef VS_U16(*SO##Name##Fn) params;
SO_ROUTINES(SO_ROUTINE_TYPE)
#undef SO_ROUTINE_TYPE

/* Records passed by pointer. All fields are 32-bit words. */

/* SOBeginTaggedRange */
typedef struct SOTaggedRangeRec {
  VS_U32 word1;
  VS_U32 word2;
} SOTaggedRangeRec;

/* SOPutRuleBorder: field 1 is 2; field 2 the placement; field 3 a signed offset in twips. */
typedef struct SORuleRec {
  VS_U32 field[8];
} SORuleRec;

/* One side of a cell or graphic border. */
typedef struct SOBorderSideRec {
  VS_U32 width;  /* line width in twips */
  VS_U32 colour; /* 0x00BBGGRR */
  VS_U32 noLine; /* 0 a drawn line, 1 no line */
  VS_U32 reserved1;
  VS_U32 reserved2;
} SOBorderSideRec;

/* SOPutRowFormat: seven words. */
typedef struct SORowFormatRec {
  VS_U32 field1;     /* 0 */
  VS_U32 leftIndent; /* twips */
  VS_U32 field3;     /* 0 */
  VS_U32 field4;     /* 1 */
  VS_U32 cellPadding;
  VS_U32 alignment; /* 1 left, 2 right, 3 centred */
  VS_U32 columns;
} SORowFormatRec;

/* SOPutCellFormat: 128 bytes. */
typedef struct SOCellFormatRec {
  VS_U32 size; /* 128 */
  VS_U32 reserved4;
  VS_U32 reserved8;
  VS_U32 reserved12;
  VS_U32 width;           /* 16: column width in twips */
  VS_U32 merge;           /* 20: 1 left, 2 right, 4 above, 8 below */
  VS_U32 field24;         /* 13 */
  VS_U32 field28;         /* 255 */
  VS_U32 backColor;       /* 32 */
  VS_U32 tableBackColor;  /* 36 */
  VS_U32 field40;         /* 0 */
  VS_U32 alignment;       /* 44: 1 left, 2 right, 3 centre */
  SOBorderSideRec left;   /* 48 */
  SOBorderSideRec right;  /* 68 */
  SOBorderSideRec top;    /* 88 */
  SOBorderSideRec bottom; /* 108 */
} SOCellFormatRec;

/* SOPutGraphicObject: 160 bytes. */
typedef struct SOGraphicRec {
  VS_U32 size;   /* 0: 160 */
  VS_U32 hasAlt; /* 4: 4 with an alternative text, else 0 */
  VS_U32 field8; /* 8: 1 */
  VS_U32 reserved12;
  VS_U32 height; /* 16 */
  VS_U32 width;  /* 20 */
  VS_U32 reserved24[4];
  VS_U32 height2;         /* 40 */
  VS_U32 width2;          /* 44 */
  SOBorderSideRec left;   /* 48 */
  SOBorderSideRec right;  /* 68 */
  SOBorderSideRec top;    /* 88 */
  SOBorderSideRec bottom; /* 108 */
  VS_U32 sizeUnknown;     /* 128: 0 when width and height are known, 4 when not */
  VS_U32 tagDef;          /* 132: the word written by the host through SOBeginTagDef */
  VS_U32 field136;        /* 136: 0xFFFFFFFF */
  VS_U32 altRef;          /* 140: reference of the alternative text, 0xFFFFFFFF when none */
  /* 144: 1 when the element's alternative text is given and empty (a decorative image: nothing
     to show), else 0. An addition in a word that is otherwise reserved (0); word 4 and the
     reference at 140 are the same for an empty and a missing alternative text. */
  VS_U32 altEmpty;
  VS_U32 reserved148[3];
} SOGraphicRec;

#ifdef __cplusplus
static_assert(sizeof(SOCellFormatRec) == 128, "cell format record is 128 bytes");
static_assert(sizeof(SOGraphicRec) == 160, "graphic record is 160 bytes");
static_assert(sizeof(SORowFormatRec) == 28, "row format record is seven words");
static_assert(sizeof(SORuleRec) == 32, "rule record is eight words");
#else
_Static_assert(sizeof(SOCellFormatRec) == 128, "cell format record is 128 bytes");
_Static_assert(sizeof(SOGraphicRec) == 160, "graphic record is 160 bytes");
#endif

VS_END_C

#endif
