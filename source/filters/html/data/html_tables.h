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
  // For rows 13 to 48 the id equals the row, so a KeywordId can index the table directly, as
  // KeywordName does. Inserting a row there means renumbering every later enumerator.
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

// Red is in the low byte, the reverse of the usual #RRGGBB spelling: #FF8000 is stored as
// 0x000080FF.
struct ColorRec {
  const char* name;
  u32 value;  // 0x00BBGGRR
};

inline constexpr u8 TAGCLASS_NONE = 0x00;
inline constexpr u8 TAGCLASS_BLOCK = 0x01;
inline constexpr u8 TAGCLASS_STRUCTURE = 0x02;
inline constexpr u8 TAGCLASS_EMPTY = 0x04;
inline constexpr u8 TAGCLASS_IMPLICITEND = 0x08;
// ProcessBeginTag tests this bit before it calls TagCase, so outside body and frameset handling a
// tag that has it only gets its table style. A tag that needs its own case in TagCase must not
// carry it.
inline constexpr u8 TAGCLASS_CHAR = 0x10;

struct TagRec {
  const char* name;
  u8 id;
  u8 tagClass;
  u8 style;
  u8 zero;
};

// The id cannot be worked out from alphabetical position: ATTR_PLUGINSPAGE is 115 although its
// name falls between plain and rel.
struct AttrRec {
  const char* name;
  u16 id;
  u16 zero;
};

// The code is a single 16-bit value, so an entity above U+FFFF or one that stands for several
// characters does not fit in a row.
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

// The rows of the exported tag table: the tags that the tables of the filter's first version
// knew. The table of elements (TAG_COUNT rows) continues beyond them.
inline constexpr int EXPORTED_TAG_COUNT = 125;
inline constexpr int ATTRIBUTE_COUNT = 115;
inline constexpr int ENTITY_COUNT = 315;
inline constexpr int KEYWORD_ROWS = 58;  // 13 typeface rows, 36 keywords, 9 units
// 13 typeface rows and 36 keywords come first, so the units fill rows 49 to 57.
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
  TagRec tags[EXPORTED_TAG_COUNT];
  AttrRec attributes[ATTRIBUTE_COUNT];
  EntityRec entities[ENTITY_COUNT];
  StyleRec styles[STYLE_ROWS];
  std::array<CharsetRec, CHARSET_COUNT> charsets;  // made from the registry (charset_rows.h)
};

// A const object at namespace scope has internal linkage by default, so the defining source must
// see this declaration for the symbol to be exported.
extern "C" VS_EXPORT const HtmlInitTables HtmlInit;

// Tag ids: TAG_<ID> of each row of the table of elements.
enum TagId : u8 {
#define ELEMENT(ID, name, id, ...) TAG_##ID = id,
#include "data/vsd_tags.inc"
#undef ELEMENT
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
  // On body, read only when bgcolor gives no value.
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
  // The position is the power of ten: I, X, C, M for 1, 10, 100, 1000. The fives string below uses
  // the same positions for 5, 50, 500, so 40 takes X and L, both at position 1. It has no letter
  // at position 3, so 4000 cannot be written this way.
  KW_ROMAN_ONES_UPPER = 43,   // "IXCM"
  KW_ROMAN_ONES_LOWER = 44,   // "ixcm"
  KW_ROMAN_FIVES_UPPER = 45,  // "VLD"
  KW_ROMAN_FIVES_LOWER = 46,  // "vld"
  KW_MIDDLE = 47,
  KW_TEXT = 48,
};

// What the content of an element is.
enum class ContentMode : u8 {
  TEXT,      // markup
  LITERAL,   // markup shown as text up to the element's own end tag
  // The content read by the tokenizer as text (lexing/tokenizer.h): characters and references up
  // to the element's own end tag; characters only up to it; characters to the end of data.
  ESCAPABLE_RAW_TEXT,
  SHOWN_RAW_TEXT,
  TEXT_TO_END,
  RAW_TEXT,  // text up to the element's own end tag, never shown (the tokenizer passes over it)
  INERT,     // markup never shown: passed over up to the end tag that matches the begin
};

// The implied-close rule a tag token applies (elements/implied_closes.cpp).
enum class CloseKind : u8 { None, Anchor, DefinitionItem, ListItem, Cell, Row, Table };

// How a begin tag is handled (elements/begin_tags.cpp and elements/block_tags.cpp). Style: the
// begin only selects the element's style row (the character-level tags).
enum class BeginCase : u8 {
  None, Style, Body, Head, Html, Meta, Title, Base, Link, Frameset, Comment, Area, Inc, Input,
  Form, Option, TableTag, Anchor, Rule, Font, List, ListItem,
  // the text-block tags (elements/block_tags.cpp)
  Paragraph, Break, Division, Center, Address, Blockquote, Line, Quote, Heading, Note, Footnote,
  BaseFont, Img, Image, Fig, DefinitionList, DefinitionTerm, Definition, ListHeader,
  Count
};

// How an end tag is handled (elements/end_tags.cpp).
enum class EndCase : u8 {
  None, Anchor, Division, Blockquote, Body, Comment, ClosedList, List, OrderedList, Footnote,
  FormOption, Line, Frameset, Noframes, Head, Html, Note, Paragraph, Quote, Title, TableTag,
  Heading
};

// A row of the table of elements (data/vsd_tags.inc).
struct ElementRow {
  const char* name;
  u8 id;
  u8 tagClass;  // TAGCLASS_ bits
  u8 style;     // style-table row, 0 none
  ContentMode mode;
  CloseKind closes;
  BeginCase begin;
  EndCase end;
  u32 runFlag;  // RF_ bit set by the begin and cleared by the end, 0 none

  constexpr TagRec Exported() const { return TagRec{name, id, tagClass, style, 0}; }
};

inline constexpr ElementRow kElements[] = {
#define ELEMENT(ID, name, id, cls, style, mode, flag, closes, begin, end)                      \
  {name, id, TAGCLASS_##cls, style, ContentMode::mode, CloseKind::closes, BeginCase::begin, \
   EndCase::end, flag},
#include "data/vsd_tags.inc"
#undef ELEMENT
};

inline constexpr int TAG_COUNT = static_cast<int>(sizeof kElements / sizeof kElements[0]);

static_assert(
    [] {
      for (int i = 0; i < TAG_COUNT; ++i)
        if (kElements[i].id != i) return false;
      return true;
    }(),
    "row n of the table of elements holds tag id n");
static_assert(TAG_COUNT >= EXPORTED_TAG_COUNT, "the exported tag rows are rows of the table");
static_assert(
    [] {
      for (const ElementRow& e : kElements) {
        const bool implied = (e.tagClass & TAGCLASS_IMPLICITEND) != 0;
        if (implied != (e.closes != CloseKind::None)) return false;
        if (((e.tagClass & TAGCLASS_CHAR) != 0) != (e.begin == BeginCase::Style)) return false;
      }
      return true;
    }(),
    "a tag closes by a rule when its class says so, and the character tags select their style");

// A set of tag ids, usable at compile time: TagSet{TAG_OL, TAG_UL}. It has room for every u8 id.
struct TagSet {
  u64 bits[4] = {0, 0, 0, 0};
  constexpr TagSet() = default;
  constexpr TagSet(std::initializer_list<u8> tags) {
    for (u8 t : tags) Add(t);
  }
  constexpr void Add(u8 tag) { bits[tag >> 6] |= u64{1} << (tag & 63); }
  constexpr bool Has(u8 tag) const { return (bits[tag >> 6] >> (tag & 63)) & 1; }
  constexpr bool Empty() const { return (bits[0] | bits[1] | bits[2] | bits[3]) == 0; }
};
static_assert(TAG_COUNT <= 256, "a tag set holds every tag id");

// The tags whose row satisfies pred, e.g. TagsWhere([](const ElementRow& e) { ... }).
template <typename Pred>
constexpr TagSet TagsWhere(Pred pred) {
  TagSet set;
  for (const ElementRow& e : kElements)
    if (pred(e)) set.Add(e.id);
  return set;
}

// The row of a tag id; row 0 (no tag) for an id beyond the table.
constexpr const ElementRow& ElementOf(u8 tagId) {
  return kElements[tagId < TAG_COUNT ? tagId : 0];
}

// The name of a keyword row.
inline const char* KeywordName(u16 row) { return HtmlInit.keywords[row].name; }

#endif
