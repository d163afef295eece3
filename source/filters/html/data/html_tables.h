// SPDX-License-Identifier: MIT
// The fixed tables of the filter (the exported block HtmlInit) and the ids by which the code
// names tags, attributes and keywords. The data itself is in vsd_html.cpp and its fragments.
#ifndef VS_HTML_TABLES_H
#define VS_HTML_TABLES_H

#include <array>
#include <initializer_list>

#include "html_proc.h"

// Typeface, keyword and unit rows: {id, 0, name}.
struct NamedId {
  u16 id;
  u16 zero;
  const char* name;
};

// ISO-2022 escape sequences: the bytes after ESC, action flags, character-set code.
struct EscapeRec {
  const char* bytes;
  u16 flags;
  u16 code;
};

struct ColorRec {
  const char* name;
  u32 value;  // 0x00BBGGRR
};

inline constexpr u8 TAGCLASS_BLOCK = 0x01;
inline constexpr u8 TAGCLASS_STRUCTURE = 0x02;
inline constexpr u8 TAGCLASS_EMPTY = 0x04;
inline constexpr u8 TAGCLASS_IMPLICITEND = 0x08;
inline constexpr u8 TAGCLASS_CHAR = 0x10;

struct TagRec {
  const char* name;
  u8 id;
  u8 tagClass;
  u8 style;
  u8 zero;
};

struct AttrRec {
  const char* name;
  u16 id;
  u16 zero;
};

struct EntityRec {
  const char* name;
  u16 code;
  u16 zero;
};

struct CharsetRec {
  const char* name;
  u16 code;
  u16 pad;
};

inline constexpr int TAG_COUNT = 125;
inline constexpr int ATTRIBUTE_COUNT = 115;
inline constexpr int ENTITY_COUNT = 315;
inline constexpr int KEYWORD_ROWS = 58;  // 13 typeface rows, 36 keywords, 9 units
inline constexpr int KEYWORD_FIRST_UNIT = 49;
inline constexpr int UNIT_COUNT = 9;
inline constexpr int ESCAPE_COUNT = 16;
inline constexpr int COLOR_COUNT = 34;
inline constexpr int STYLE_ROWS = 45;
inline constexpr int CHARSET_COUNT = 86;

struct HtmlInitTables {
  u8 utf8Masks[8];
  u8 utf8Lengths[128];
  NamedId keywords[KEYWORD_ROWS];
  EscapeRec escapes[ESCAPE_COUNT];
  u16 cp1252[32];
  ColorRec colors[COLOR_COUNT];
  u16 charWidths[96];  // 0x20 to 0x7E, then 0 for 0x7F
  TagRec tags[TAG_COUNT];
  AttrRec attributes[ATTRIBUTE_COUNT];
  EntityRec entities[ENTITY_COUNT];
  StyleRec styles[STYLE_ROWS];
  std::array<CharsetRec, CHARSET_COUNT> charsets;  // made from the registry (charset_rows.h)
};

extern "C" VS_EXPORT const HtmlInitTables HtmlInit;

// Tag ids (the row of the tag table).
enum TagId : u8 {
  TAG_NONE = 0,
  TAG_COMMENT_START = 1,
  TAG_A = 2,
  TAG_ABBREV = 3,
  TAG_ABSTRACT = 4,
  TAG_ACRONYM = 5,
  TAG_ADDED = 6,
  TAG_ADDRESS = 7,
  TAG_ANIM = 8,
  TAG_APPLET = 9,
  TAG_AREA = 10,
  TAG_ARG = 11,
  TAG_AU = 12,
  TAG_B = 13,
  TAG_BASE = 14,
  TAG_BASEFONT = 15,
  TAG_BG = 16,
  TAG_BGSOUND = 17,
  TAG_BIG = 18,
  TAG_BLOCKQUOTE = 19,
  TAG_BODY = 20,
  TAG_BOX = 21,
  TAG_BR = 22,
  TAG_BYLINE = 23,
  TAG_CAPTION = 24,
  TAG_CENTER = 25,
  TAG_CHANGED = 26,
  TAG_CITE = 27,
  TAG_CMD = 28,
  TAG_CODE = 29,
  TAG_COL = 30,
  TAG_COMMENT = 31,
  TAG_CREDIT = 32,
  TAG_DD = 33,
  TAG_DEL = 34,
  TAG_DFN = 35,
  TAG_DIR = 36,
  TAG_DIV = 37,
  TAG_DL = 38,
  TAG_DT = 39,
  TAG_EM = 40,
  TAG_FIG = 41,
  TAG_FONT = 42,
  TAG_FOOTNOTE = 43,
  TAG_FORM = 44,
  TAG_FRAME = 45,
  TAG_FRAMESET = 46,
  TAG_H1 = 47,
  TAG_H2 = 48,
  TAG_H3 = 49,
  TAG_H4 = 50,
  TAG_H5 = 51,
  TAG_H6 = 52,
  TAG_HEAD = 53,
  TAG_HR = 54,
  TAG_HTML = 55,
  TAG_HTMLPLUS = 56,
  TAG_I = 57,
  TAG_IMAGE = 58,
  TAG_IMG = 59,
  TAG_INC = 60,
  TAG_INPUT = 61,
  TAG_INS = 62,
  TAG_ISINDEX = 63,
  TAG_KBD = 64,
  TAG_KEY = 65,
  TAG_L = 66,
  TAG_LANG = 67,
  TAG_LH = 68,
  TAG_LI = 69,
  TAG_LINK = 70,
  TAG_LISTING = 71,
  TAG_LIT = 72,
  TAG_MAP = 73,
  TAG_MARGIN = 74,
  TAG_MARQUEE = 75,
  TAG_MATH = 76,
  TAG_MENU = 77,
  TAG_META = 78,
  TAG_MH = 79,
  TAG_NEXTID = 80,
  TAG_NOFRAMES = 81,
  TAG_NOTE = 82,
  TAG_OBJECT = 83,
  TAG_OL = 84,
  TAG_OPTION = 85,
  TAG_OVER = 86,
  TAG_P = 87,
  TAG_PARAM = 88,
  TAG_PERSON = 89,
  TAG_PLAINTEXT = 90,
  TAG_PRE = 91,
  TAG_Q = 92,
  TAG_QUOTE = 93,
  TAG_REMOVED = 94,
  TAG_RENDER = 95,
  TAG_S = 96,
  TAG_SAMP = 97,
  TAG_SCRIPT = 98,
  TAG_SELECT = 99,
  TAG_SMALL = 100,
  TAG_SPAN = 101,
  TAG_STRIKE = 102,
  TAG_STRONG = 103,
  TAG_STYLE = 104,
  TAG_SUB = 105,
  TAG_SUP = 106,
  TAG_SUPER = 107,
  TAG_TAB = 108,
  TAG_TABLE = 109,
  TAG_TBODY = 110,
  TAG_TD = 111,
  TAG_TEXTAREA = 112,
  TAG_TEXT = 113,
  TAG_TFOOT = 114,
  TAG_TH = 115,
  TAG_THEAD = 116,
  TAG_TITLE = 117,
  TAG_TR = 118,
  TAG_TT = 119,
  TAG_U = 120,
  TAG_UL = 121,
  TAG_VAR = 122,
  TAG_WBR = 123,
  TAG_XMP = 124,
};

// Attribute ids.
enum AttrId : u16 {
  ATTR_NONE = 0,
  ATTR_ACTION = 1,
  ATTR_ALIGN = 2,
  ATTR_ALINK = 3,
  ATTR_ALT = 4,
  ATTR_BACKGROUND = 5,
  ATTR_BEHAVIOR = 6,
  ATTR_BGCOLOR = 7,
  ATTR_BGPROPERTIES = 8,
  ATTR_BORDER = 9,
  ATTR_CELLPADDING = 10,
  ATTR_CELLSPACING = 11,
  ATTR_CHAR = 12,
  ATTR_CHAROFF = 13,
  ATTR_CHECKED = 14,
  ATTR_CHECKED_SIZE = 15,
  ATTR_CLASS = 16,
  ATTR_CLASSID = 17,
  ATTR_CODEBASE = 18,
  ATTR_CODETYPE = 19,
  ATTR_COLOR = 20,
  ATTR_COLS = 21,
  ATTR_COLSPAN = 22,
  ATTR_COMPACT = 23,
  ATTR_CONTENT = 24,
  ATTR_CONTINUE = 25,
  ATTR_CONTROLS = 26,
  ATTR_COORDS = 27,
  ATTR_DATA = 28,
  ATTR_DECLARE = 29,
  ATTR_DINGBAT = 30,
  ATTR_DIR = 31,
  ATTR_DIRECTION = 32,
  ATTR_DISABLED = 33,
  ATTR_DYNSRC = 34,
  ATTR_ENCTYPE = 35,
  ATTR_ERROR = 36,
  ATTR_FACE = 37,
  ATTR_FLOAT = 38,
  ATTR_FORMS = 39,
  ATTR_FRAME = 40,
  ATTR_HASH = 41,
  ATTR_HEIGHT = 42,
  ATTR_HREF = 43,
  ATTR_HSPACE = 44,
  ATTR_HTTP_EQUIV = 45,
  ATTR_ID = 46,
  ATTR_IDREF = 47,
  ATTR_INDEX = 48,
  ATTR_INHERIT = 49,
  ATTR_ISMAP = 50,
  ATTR_KEY = 51,
  ATTR_LANG = 52,
  ATTR_LINK = 53,
  ATTR_LOOP = 54,
  ATTR_LOOPDELAY = 55,
  ATTR_LOWSRC = 56,
  ATTR_MARGINHEIGHT = 57,
  ATTR_MARGINWIDTH = 58,
  ATTR_MAX = 59,
  ATTR_MAXLENGTH = 60,
  ATTR_METHOD = 61,
  ATTR_METHODS = 62,
  ATTR_MIN = 63,
  ATTR_MULTIPLE = 64,
  ATTR_N = 65,
  ATTR_NAME = 66,
  ATTR_NOFOLD = 67,
  ATTR_NOHREF = 68,
  ATTR_NORESIZE = 69,
  ATTR_NOSHADE = 70,
  ATTR_NOWRAP = 71,
  ATTR_PLAIN = 72,
  ATTR_PLUGINSPAGE = 115,
  ATTR_REL = 73,
  ATTR_REV = 74,
  ATTR_RGB = 75,
  ATTR_ROLE = 76,
  ATTR_ROWS = 77,
  ATTR_ROWSPAN = 78,
  ATTR_RULES = 79,
  ATTR_SALT = 80,
  ATTR_SCROLLAMOUNT = 81,
  ATTR_SCROLLDELAY = 82,
  ATTR_SCROLLING = 83,
  ATTR_SEETHRU = 84,
  ATTR_SELECTED = 85,
  ATTR_SELECTED_VALUE = 86,
  ATTR_SEQNUM = 87,
  ATTR_SEVERAL = 88,
  ATTR_SHAPE = 89,
  ATTR_SHAPES = 90,
  ATTR_SIZE = 91,
  ATTR_SKIP = 92,
  ATTR_SPAN = 93,
  ATTR_SRC = 94,
  ATTR_STANDBY = 95,
  ATTR_START = 96,
  ATTR_STYLE = 97,
  ATTR_TAG = 98,
  ATTR_TARGET = 99,
  ATTR_TEXT = 100,
  ATTR_TITLE = 101,
  ATTR_TO = 102,
  ATTR_TYPE = 103,
  ATTR_UNITS = 104,
  ATTR_URL = 105,
  ATTR_URN = 106,
  ATTR_USEMAP = 107,
  ATTR_VALIGN = 108,
  ATTR_VALUE = 109,
  ATTR_VERSION = 110,
  ATTR_VLINK = 111,
  ATTR_VSPACE = 112,
  ATTR_WIDTH = 113,
  ATTR_WRAP = 114,
  // Not a row of the attribute table: the character set a meta tag declares.
  ATTR_CHARSET = 116,
};

// Keyword ids: the rows of the keyword table (row n holds id n for rows 13 to 48).
enum KeywordId : u16 {
  KW_ROMAN = 0,
  KW_HELVETICA = 1,
  KW_COURIER = 2,
  KW_NONE = 13,
  KW_BASIC = 14,
  KW_NOTE = 15,
  KW_CAUTION = 16,
  KW_WARNING = 17,
  KW_CIRCLE = 18,
  KW_SQUARE = 19,
  KW_LEFT = 20,
  KW_RIGHT = 21,
  KW_CENTER = 22,
  KW_BLEEDLEFT = 23,
  KW_BLEEDRIGHT = 24,
  KW_TOP = 25,
  KW_BOTTOM = 26,
  KW_TOPBOT = 27,
  KW_SIDES = 28,
  KW_JUST = 29,
  KW_INDENT = 30,
  KW_ROWS = 31,
  KW_COLS = 32,
  KW_MADE = 33,
  KW_UPPER_A = 34,
  KW_LOWER_A = 35,
  KW_UPPER_I = 36,
  KW_LOWER_I = 37,
  KW_DIGIT_1 = 38,
  KW_UPPERALPHA = 39,
  KW_LOWERALPHA = 40,
  KW_UPPERROMAN = 41,
  KW_LOWERROMAN = 42,
  KW_ROMAN_ONES_UPPER = 43,   // "IXCM"
  KW_ROMAN_ONES_LOWER = 44,   // "ixcm"
  KW_ROMAN_FIVES_UPPER = 45,  // "VLD"
  KW_ROMAN_FIVES_LOWER = 46,  // "vld"
  KW_MIDDLE = 47,
  KW_TEXT = 48,
};

// A set of tag ids, usable at compile time: TagSet{TAG_OL, TAG_UL}.
struct TagSet {
  u64 bits[2] = {0, 0};
  constexpr TagSet() = default;
  constexpr TagSet(std::initializer_list<u8> tags) {
    for (u8 t : tags) bits[t >> 6] |= u64{1} << (t & 63);
  }
  constexpr bool Has(u8 tag) const { return tag < 128 && (bits[tag >> 6] >> (tag & 63)) & 1; }
  constexpr bool Empty() const { return bits[0] == 0 && bits[1] == 0; }
};
static_assert(TAG_COUNT <= 128, "a tag set holds every tag id");

// The name of a keyword row.
inline const char* KeywordName(u16 row) { return HtmlInit.keywords[row].name; }

#endif
