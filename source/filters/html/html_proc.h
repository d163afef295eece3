// SPDX-License-Identifier: MIT
// The instance block of the filter and the records shared by its subsystems.
//
// Everything a resume needs lives in HtmlSave, a plain block of exactly 1512 bytes without
// pointers: a checkpoint is a byte copy of it. The run-time region after it is rebuilt by open,
// section start or each read call, or is deliberately not rolled back by a resume (the arrays).
#ifndef VS_HTML_PROC_H
#define VS_HTML_PROC_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "blockfile.h"
#include "so_routines.h"
#include "vw_entry.h"

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i16 = std::int16_t;
using i32 = std::int32_t;

// ---- read state (HtmlProc::readState) ----
// Kept here: the containers, the decoder and text output set it, the read loop acts on it.
inline constexpr u16 RS_END_OF_DATA = 0x0001;
inline constexpr u16 RS_STOP = 0x0002;
inline constexpr u16 RS_NO_MEMORY = 0x0100;
inline constexpr u16 RS_LOCK_FAILED = 0x0200;
inline constexpr u16 RS_READ_FAILED = 0x0400;  // a read of the host's file failed (CharStream)
// The failures: the read that meets one ends the document and tells the host (SOEndOfStream).
inline constexpr u16 RS_FAILURES = RS_NO_MEMORY | RS_LOCK_FAILED | RS_READ_FAILED;
// The bits that stop reading: the end of data and the failures. The stop request does not.
inline constexpr u16 RS_READ_STOPPERS = RS_END_OF_DATA | RS_FAILURES;

// ---- run flags (HtmlSave::runFlags) ----
// The low bits mirror the block flags of the current style; the others are modes set and
// cleared by the tag handlers. Kept here: every layer from the tokenizer (the literal modes) up
// reads them.
inline constexpr u32 RF_PRE = 0x00000001;
inline constexpr u32 RF_LISTING = 0x00000002;    // tags are text until the listing end tag
inline constexpr u32 RF_XMP = 0x00000004;        // tags and entities are text until the xmp end tag
inline constexpr u32 RF_PLAINTEXT = 0x00000008;  // every tag and entity is text
inline constexpr u32 RF_LIT = 0x00000010;
inline constexpr u32 RF_PREFORMATTED = 0x0000001F;
inline constexpr u32 RF_QUOTE_BLOCK = 0x00000020;
inline constexpr u32 RF_IN_LINK = 0x00000040;        // a hyperlink range is open
inline constexpr u32 RF_CAPTION_BLOCK = 0x00000080;  // caption-like block: its text is dropped
inline constexpr u32 RF_SELECT = 0x00000100;
inline constexpr u32 RF_HEAD = 0x00000400;
inline constexpr u32 RF_BODY = 0x00000800;
inline constexpr u32 RF_HTML = 0x00001000;
inline constexpr u32 RF_BOOKMARK_OPEN = 0x00002000;  // an a-name bookmark range is open
inline constexpr u32 RF_TABLE = 0x00004000;          // an outermost table is being laid out
inline constexpr u32 RF_CELL_OPEN = 0x00008000;
inline constexpr u32 RF_ROW_OPEN = 0x00020000;
inline constexpr u32 RF_FRAMESET = 0x00080000;  // frameset content is skipped
inline constexpr u32 RF_MAP = 0x00100000;
inline constexpr u32 RF_APPLET = 0x00200000;
inline constexpr u32 RF_STYLE = 0x00400000;
inline constexpr u32 RF_FOOTNOTE = 0x00800000;
inline constexpr u32 RF_COMMENT = 0x01000000;
inline constexpr u32 RF_SCRIPT = 0x02000000;
inline constexpr u32 RF_TITLE = 0x04000000;          // the title text is being collected
inline constexpr u32 RF_LITERAL = 0x0400000E;        // markup is shown as text
inline constexpr u32 RF_SUPPRESS_TEXT = 0x02680080;  // character and entity tokens give nothing

// ---- frameset flags (HtmlSave::framesetFlags) ----
// Kept here: the element handlers set them, the tokenizer reads whether noframes is markup.
inline constexpr u8 FS_BODY_BEGUN = 0x01;  // the body's content has begun: a frameset is ignored
inline constexpr u8 FS_DOCUMENT = 0x02;    // a frameset was taken: the document is a frameset one

// ---- text flags (HtmlSave::textFlags) ----
// Each module names its own bits: TF_NO_BEGIN_TAG_YET in elements/begin_tags.h, TF_SINGLE_SHIFT
// and TF_RETURN_TO_DOCUMENT_SET in input/decoder.h, TF_LIST_ITEM_BEGUN, TF_PENDING_BREAK,
// TF_HAS_TEXT and TF_CONTENT in styles/text_output.h, TF_KEEP_TOP_BORDER in
// tables/table_prescan.h; stream.cpp checks that they are distinct.

// End of data as returned by the decoder and the tokenizer: distinct from every 16-bit unit.
inline constexpr i32 HTML_EOF = -1;

// ---- buffered reader over the host's BlockFile ----
inline constexpr u32 CHARSTREAM_BUFFER = 2048;
struct CharStream {
  // Bytes of the buffer not yet consumed; goes below 0 once per read attempted on an empty
  // buffer, so that the position stays exact past the end of data. Kept in 32 bits so that any
  // number of failed reads cannot wrap it.
  i32 remaining;
  u32 filled;  // valid bytes in the buffer
  u32 base;    // absolute position of the buffer's first byte
  const u8* next;
  BlockFile* blockFile;
  // 1 once a read of the host's file failed before the file's end, or the file could not be put
  // where the next bytes lie: no byte is read after that (the end of data, told as a failure).
  u32 failed;
  u8 buffer[CHARSTREAM_BUFFER];
};

// ---- growable arrays ----
struct VArray {
  u32 itemSize;
  u16 growBy;
  u16 capacity;
  u16 count;
  u16 spare;
  u8* memory;
  u8* locked;
};

// ---- tokens and the tag stack ----
// Token::TokenKind: a character, an entity (TOKEN_ENTITY | TOKEN_CHAR for an "&" that starts
// none), a begin or an end tag; 0 for other markup (comments, declarations).
inline constexpr u8 TOKEN_CHAR = 0x01;
inline constexpr u8 TOKEN_ENTITY = 0x02;
inline constexpr u8 TOKEN_BEGINTAG = 0x04;
inline constexpr u8 TOKEN_ENDTAG = 0x08;
struct Token {
  u8 TagId;
  u8 TokenKind;
  u16 StyleId;    // 0xFFFF: no style yet
  u8 StyleIndex;  // style-table row; 255: resolved by a custom change record
  u8 spare;
};
static_assert(sizeof(Token) == 6, "a token is six bytes");
using TagStackEntry = Token;

inline constexpr u16 STYLE_NONE = 0xFFFF;
inline constexpr u32 COLOR_NONE = 0xFF000000u;  // no colour inside a StyleRec
inline constexpr u32 NO_REF = 0xFFFFFFFFu;      // no host reference, no position, no colour

// ---- styles ----
struct StyleRec {
  u8 StyleNumber;
  u8 FontSize;  // half-points
  u8 pad0[2];
  u32 CharAttrs;  // on bits 16..25; as a change record also off bits 0..9
  u32 BlockFlags;
  i16 IndentLevel;
  u8 Typeface;
  u8 WrapMode;  // 0x20 wrapping, 0x40 preformatted
  u8 Align;     // 2 left, 4 centre, 8 right, 16 justify, 0 none
  u8 pad1[3];
  u32 Color;  // 0x00BBGGRR, COLOR_NONE
};
static_assert(sizeof(StyleRec) == 24, "a style record is 24 bytes");

// ---- lists ----
inline constexpr int LIST_LEVELS = 10;
// The 16-bit fields first: the record has no padding.
struct ListLevelRec {
  u16 Flags;
  i16 Counter;
  u16 Bullet;
  u16 SavedCounter;
  i16 Skip;
  u16 ItemFlags;
  u32 ImageRef;
};
static_assert(sizeof(ListLevelRec) == 16, "a list level record is 16 bytes");

// ListLevelRec::Flags: the list kind, the number style, and markers.
inline constexpr u16 LL_UL = 0x0001;
inline constexpr u16 LL_OL = 0x0002;
inline constexpr u16 LL_MENU = 0x0004;
inline constexpr u16 LL_DIR = 0x0008;
inline constexpr u16 LL_DL = 0x0010;
inline constexpr u16 LL_KINDS = 0x001F;
inline constexpr u16 LL_HEADER = 0x1000;   // a list header (lh) was met; cleared by the next li
inline constexpr u16 LL_INHERIT = 0x2000;  // numbers include the enclosing levels' numbers
inline constexpr u16 LL_COMPACT = 0x4000;

// ---- tables ----
// The flags of a table record (TBL_) are the pre-scan's, tables/table_prescan.h; the flags of a
// column's cell (CF_, HtmlProc::CellFlags) are the cell output's, tables/table_output.h.
inline constexpr int MAX_COLUMNS = 256;
struct TableRec {
  u32 startPos;
  u32 captionPos;
  u32 width;
  u32 border;
  u32 cellSpacing;
  u32 cellPadding;
  u32 colWidth[MAX_COLUMNS];  // the columns below cols; the others are not this table's
  u16 cols;
  u16 rows;
  u16 flags;
  u16 colsGiven;
};
static_assert(sizeof(TableRec) == 1056, "a table record is 1056 bytes");

// What a row span carries into the rows it covers (colour, alignment, header bit), noted per
// column at every row end, so that a read call resumed at a row boundary can rebuild CellFlags and
// CellBackColor. tableStart and endRow (RowCount + CellRowSpan at the note) tell which span the
// note belongs to.
struct CellSpanNote {
  u32 tableStart;
  u32 endRow;
  u32 backColor;
  u16 flags;
  u16 pad;
};

// A note as the row end `row` (RowCount after it) of the table starting at tableStart wrote it in
// `column`, kept in the log of row spans (HtmlProc::spanLog): one entry where the note of a column
// changes, that is once for each row span, so that a host that goes back to an earlier checkpoint
// finds the span that covered the column there, not the last one noted in it.
// earlierPlus1: the index + 1 of the column's entry before it, 0 for none.
struct LoggedSpanNote {
  u32 tableStart;
  u32 endRow;
  u32 backColor;
  u16 flags;
  u16 row;
  u16 column;
  u16 earlierPlus1;
};

struct ColumnScan {
  u32 minWidth;
  u32 maxWidth;
  u16 rowSpanLeft;
  u8 colSpanLeft;
  u8 pad;
};

// ---- recorded attributes of the last tag ----
inline constexpr int MAX_RECORDED_ATTRIBUTES = 16;
inline constexpr int ATTR_KEPT_BYTES = 4096;  // room for the kept values of one tag
struct AttrRecord {
  u16 attrId;
  u16 unused;
  u32 valuePos;  // 0: the attribute stands without a value
};
// The attributes the tokenizer recorded for the tag it read last (attrCount entries of attrList),
// and their values as GetAttributeString gives them, kept when the tokenizer's fast path read the
// tag (lexing/tokenizer_runs.h): attrKept 1 when they belong to attrList; attrKeptKind the kind
// of character set they were read in (input/byte_classes.h); value i at attrValueText +
// attrValueAt[i], attrValueLength[i] bytes, 0xFFFF when not kept. One record, so that what a
// silent scan must leave as it found it is one copy.
struct RecordedAttributes {
  u16 attrCount;
  AttrRecord attrList[MAX_RECORDED_ATTRIBUTES];
  u8 attrKept;
  u8 attrKeptKind;
  u16 attrValueAt[MAX_RECORDED_ATTRIBUTES];
  u16 attrValueLength[MAX_RECORDED_ATTRIBUTES];
  char attrValueText[ATTR_KEPT_BYTES];
};

inline constexpr int TAG_STACK_SIZE = 40;

// The decoder's character sets: the current one, the designated ones, the shifted-out one, and
// the shift bits of textFlags (TF_SINGLE_SHIFT, TF_RETURN_TO_DOCUMENT_SET). With the position,
// they decide how the bytes that follow read.
struct DecoderSets {
  u16 currentCharSet;
  u16 g1CharSet;
  u16 g2CharSet;
  u16 g3CharSet;
  u16 shiftedOutSet;
  u16 shiftFlags;
};

// Facts about the bytes from `from` to the end of the document: the position of the last
// ">" unit, of the last double and single quote, and of the last "--" that a
// ">" follows (at least two units after its start); NO_REF where there is none. known is 0 until
// the first fact was learnt. doomed: positions (+ 1, 0 empty), with the decoder's sets there, from
// which a tag's attribute list or a declaration is known to run into the end of data, by the kind
// of the position in the low bit of the slot's index; trail: such positions of the markup being
// read.
inline constexpr int DOOMED_SLOTS = 1024;
inline constexpr int DOOM_TRAIL = 16;

struct MarkupEnds {
  u32 known;
  u32 from;
  u32 lastGreater;
  u32 lastDoubleQuote;
  u32 lastSingleQuote;
  u32 lastCommentClose;
  u16 trailCount;
  u8 trailKind;    // bit 1 << kind for each kind of position on the trail
  u8 trailDoomed;  // the trail has come to a position known to run out
  u32 trail[DOOM_TRAIL];
  DecoderSets trailSets[DOOM_TRAIL];
  u32 doomed[DOOMED_SLOTS];
  DecoderSets doomedSets[DOOMED_SLOTS];
};

// While markup is read on trial (input/decoder.h): the host codes of the sets that the shift and
// escape sequences read so far announce, in their order; when full, the last is overwritten.
inline constexpr int SET_TRIAL_LOG = 8;
struct SetTrialLog {
  u8 active;
  u8 count;
  u32 codes[SET_TRIAL_LOG];
};

// ---- the tokens of a table kept for the conversion (lexing/token_record.h) ----
// The measurement of an outermost table reads its tokens once; the markup and references among
// them are kept here, each with the positions it was read between, so that the conversion that
// reads the table again takes them instead of reading their bytes again. One buffer, reused from
// table to table and given back when the stream is closed; at most the cap's bytes.
struct TokenRecord {
  u8* memory;
  u32 capacity;  // bytes allocated
  u32 used;      // bytes of the entries
  u32 cursor;    // the entry the conversion looks at next
  u32 behind;    // the end of the entry before the cursor (0 at the first)
  // Where the last entry kept ends: the reader stands there with the state every entry shares,
  // until it reads on (0xFFFFFFFF for none).
  u32 sameStateAt;
  // What every entry was read with: the decoder's sets (the current and the designated ones as
  // one word; the shifted-out one and the shift bits of textFlags) and the tokenizer's modes
  // (no text content and no svg or math, which all entries share, and the frameset flag that
  // decides how noframes reads).
  u64 setsWord;
  u16 shiftedOutSet;
  u16 shiftBits;
  u8 documentFrameset;
  u8 recording;  // 1 while the measurement records
  u8 full;       // an entry found no room: nothing more is kept for this table
  // 1 while the conversion may take entries: from the end of the recording, and from the start
  // of each read call, until the read call has passed the last entry.
  u8 active;
  u8 keptKind;  // the kind of set of the kept attribute values (input/byte_classes.h)
};

// ---- attribute values read for GetAttributeString (lexing/attributes.h) ----
// Kept here: the tokenizer stores their characters, its fast runs and the string store read
// them. The form of the value read last (HtmlProc::valueForm): a value is stored in the
// document's own bytes when each of its characters has a place among them. One that holds a
// referenced character the document's set lacks (an "&eacute;" in a KOI8-R page, a "&lambda;"
// in a code page 1252 page) is read again with every character as the UTF-8 of its Unicode
// value, and stored as Unicode as a whole; where the filter cannot decode the document's own
// characters of it (double-byte sets), the characters the set lacks are "?" instead (a no-break
// space a space).
// A value read as Unicode whose characters all lie below U+0100 is stored as their Latin-1 bytes
// under the ISO 8859-1 code instead: so every string stored under the Unicode code that is not
// the document's bytes holds a unit above 0xFF, by which a host tells it.
inline constexpr u8 VALUE_BYTES = 0;
inline constexpr u8 VALUE_UNICODE = 1;  // the buffer holds UTF-8
inline constexpr u8 VALUE_LATIN1 = 2;   // the buffer holds Latin-1 bytes
// What a value read is doing and has met (HtmlProc::valueRead).
inline constexpr u8 VALUE_READ_ACTIVE = 0x01;  // a value is being read by GetAttributeString
inline constexpr u8 VALUE_READ_UNFIT = 0x02;   // a referenced character the set lacks
inline constexpr u8 VALUE_READ_OPAQUE = 0x04;  // a character the filter cannot give as Unicode
inline constexpr u8 VALUE_READ_DECODE = 0x08;  // every character stored as UTF-8 of its value

// ---- the checkpoint area ----
struct HtmlSave {
  u32 savedPos;  // stream position written by VwStreamTell, read by VwStreamSeek

  // decoder and text state
  u16 textFlags;
  u16 currentCharSet;
  u16 g1CharSet;
  u16 g2CharSet;
  u16 g3CharSet;
  u16 lastChar;

  // counters
  u32 noteCounter;
  u16 linkCounter;
  u16 bookmarkCounter;
  u16 noteTextCounter;
  u16 openBookmark;   // number of the open a-name bookmark range
  u16 bookmarkFlags;  // bookkeeping that keeps bookmark numbers unique across both kinds

  // tag stack
  i16 tagStackTop;
  TagStackEntry tagStack[TAG_STACK_SIZE];

  // style and colour state
  u16 baseFontSize;
  u32 runFlags;
  u32 textColor;
  u32 textColorMode;
  u32 linkColor;
  u32 docBackColor;

  // block state
  u16 quoteDepth;
  u16 savedQuoteDepth;
  u16 framesetDepth;
  u16 dtOpenFlag;
  u16 ddTabPending;
  u8 noteStyleIndex;
  u8 heldTypeface;  // the typeface the host holds (with the held formatting below)

  // lists
  i16 listLevel;
  i16 savedListLevel;
  ListLevelRec listLevels[LIST_LEVELS];
  ListLevelRec savedListLevels[LIST_LEVELS];

  // tables
  u16 CurTableIndex;
  u16 TableDepth;
  u16 RowCount;
  u16 CellCount;
  u32 TableBackColor;
  u32 RowBackColor;
  u16 CellRowSpan[MAX_COLUMNS];
  u8 CellColSpan[MAX_COLUMNS];

  // The formatting the host holds, as last sent, which a resumed read call gives back where the
  // style in force says otherwise (a p with an align attribute, a caption, a table start, a link
  // or a list mark inside one set it apart from the stack; base/so_calls.h keeps it). heldAlign:
  // 2 left, 4 centre, 8 right, 16 justify, 0 none yet; heldCharAttrs: bit k for the k-th code of
  // CHAR_ATTRIBUTE_CODES; heldTextColour: the colour (0x00BBGGRR) with the mode of SOSetTextColor
  // in the top byte (1 the host's default colour, then the colour is 0), NO_REF before the first.
  // heldTypeface (kept in the block group, where a byte was free): the typeface id last selected
  // by name (4 and above), or the number last selected by id.
  // heldIndents: the left, right and first-line indents last sent (NO_REF before the first);
  // they can differ from those the state in force gives (a list's end lowers the list level and
  // the new indents go out with the next paragraph). heldIndentItem: 1 when the indents last sent
  // had the first line of a list item hanging (a paragraph break clears the bit without a new
  // send), so that a restatement computes the same indents from the state in force where it can.
  u8 heldAlign;
  u8 heldIndentItem;
  u16 heldCharAttrs;
  u32 heldTextColour;
  u32 heldIndents[3];

  // The set that a shift-out made current: while it stays current, a 94 x 94 double-byte set
  // (KS C 5601, GB 2312) arrives in its 7-bit form, two bytes of 0x21 to 0x7E per character.
  u16 shiftedOutSet;

  // The outermost table in progress (CurTableIndex not 0xFFFF): the position of the "<" of its
  // start tag and the style id in force at that tag. A resume into the table whose record is no
  // longer kept makes the record again from them (tables/table_prescan.h).
  u16 tableStyleId;
  u32 tableTagPos;

  // The tokenizer's modes (lexing/tokenizer.h): the element whose content is being read as text
  // (0 none, RAW_TEXT_CDATA inside a CDATA section) and the number of svg and math elements
  // open. framesetFlags (elements/begin_tags.h): whether the body's content has begun and
  // whether the document is a frameset document.
  u8 rawTextTag;
  u8 foreignDepth;
  u8 framesetFlags;

  // 1 when the width of the table scanned last that gave one was a percentage (a table without
  // a width leaves it as it was, and is measured by it): kept here, so that a table met again
  // after a resume from an earlier checkpoint is measured as it was the first time. A checkpoint
  // of a build before it holds 0 here.
  u8 tablePercentWidth;

  // Not used: the checkpoint area keeps its size.
  u8 unused[64];
};
static_assert(sizeof(HtmlSave) == VW_SAVE_SIZE, "the checkpoint area is exactly 1512 bytes");
static_assert(std::is_trivially_copyable_v<HtmlSave>, "a checkpoint is a byte copy");
// The layout of the checkpoint area, group by group: a checkpoint written by one build is read
// by another.
static_assert(offsetof(HtmlSave, savedPos) == 0, "checkpoint layout");
static_assert(offsetof(HtmlSave, textFlags) == 4, "checkpoint layout");
static_assert(offsetof(HtmlSave, noteCounter) == 16, "checkpoint layout");
static_assert(offsetof(HtmlSave, tagStackTop) == 30, "checkpoint layout");
static_assert(offsetof(HtmlSave, tagStack) == 32, "checkpoint layout");
static_assert(offsetof(HtmlSave, baseFontSize) == 272, "checkpoint layout");
static_assert(offsetof(HtmlSave, runFlags) == 276, "checkpoint layout");
static_assert(offsetof(HtmlSave, quoteDepth) == 296, "checkpoint layout");
static_assert(offsetof(HtmlSave, listLevel) == 308, "checkpoint layout");
static_assert(offsetof(HtmlSave, listLevels) == 312, "checkpoint layout");
static_assert(offsetof(HtmlSave, savedListLevels) == 472, "checkpoint layout");
static_assert(offsetof(HtmlSave, CurTableIndex) == 632, "checkpoint layout");
static_assert(offsetof(HtmlSave, CellRowSpan) == 648, "checkpoint layout");
static_assert(offsetof(HtmlSave, CellColSpan) == 1160, "checkpoint layout");
static_assert(offsetof(HtmlSave, heldAlign) == 1416, "checkpoint layout");
static_assert(offsetof(HtmlSave, heldIndents) == 1424, "checkpoint layout");
static_assert(offsetof(HtmlSave, shiftedOutSet) == 1436, "checkpoint layout");
static_assert(offsetof(HtmlSave, rawTextTag) == 1444, "checkpoint layout");
static_assert(offsetof(HtmlSave, tablePercentWidth) == 1447, "checkpoint layout");
static_assert(offsetof(HtmlSave, unused) == 1448, "checkpoint layout");

// ---- the instance block ----
struct HtmlProc {
  HtmlSave save;

  // run-time state
  CharStream* charStream;
  u16 readState;
  u16 documentCharSet;
  u16 utf16ByteOrder;  // 0 not UTF-16; 0xFE little-endian; 0xFF big-endian
  u16 byteOrderMark;   // 1: the document begins with a UTF-8 byte-order mark
  u16 formatId;
  u16 lastCharBytes;  // bytes of the last decoded character (rewinding a whole character)
  // The kind of the current set for the reader's fast paths and its decoder's kind, and what
  // they were found for (input/decoder.h, DecoderPassKind).
  u8 passKind;
  u8 decodeKind;
  // The set the prescan of the document's first bytes found declared, 0 none (input/
  // charset_prescan.h): found once, when the stream is opened.
  u16 prescanCharSet;
  // Whether passKind and decodeKind hold for the current set (DecoderSetsChanged clears it),
  // and what they were found for (compared in builds with checks).
  u8 passKindFound;
  u64 passKindFoundFor;
  // The double-byte set whose codes the value last read by GetAttributeString holds, 0 when
  // it holds none: an ISO-2022 escape inside the value may have made another set current.
  u16 valueCharSet;
  // The form of that value (VALUE_BYTES or VALUE_UNICODE, above) and, while it is read, what
  // the read met and how it stores characters (VALUE_READ_ bits).
  u8 valueForm;
  u8 valueRead;
  RecordedAttributes recorded;

  char* attrValueString;  // handle of the 1024-byte attribute-value buffer of a read call
  char* attrValueBuffer;  // its address

  u32 sentIndents[3];  // left, right, first line last sent

  TableRec* CurTable;
  u16 CellFlags[MAX_COLUMNS];
  u32 CellBackColor[MAX_COLUMNS];
  CellSpanNote CellSpanNotes[MAX_COLUMNS];
  // The columns below which CellFlags, CellRowSpan and CellColSpan have been written since the
  // last outermost table start cleared them (TouchCellColumns); above it they are still clear, and
  // CellBackColor is not read there. A table start clears these columns only and starts again
  // from 0, so that it costs in proportion to the columns of the table before it.
  u16 cellColumnsUsed;
  // 1 once the host has put a checkpoint area in (VwSetData) since the cell state was last
  // rebuilt: its spans may lie in any column, and the next read call looks for them in all.
  u8 checkpointGiven;
  // The log of row spans (LoggedSpanNote items) of the document so far, in document order: every
  // row end converted for the first time appends the notes it changes (tables/table_output.cpp).
  // Bounded: once it holds its cap, spanLogCutTable and spanLogCutRow are the table start and row
  // end of the first note that was not kept (spanLogCut 1), and read calls resumed there or later
  // rebuild from the per-column notes alone, as a read call after the last checkpoint does.
  VArray spanLog;
  u16 spanLogLastPlus1[MAX_COLUMNS];  // per column, the index + 1 of its last entry, 0 for none
  u32 spanLogCutTable;
  u16 spanLogCutRow;
  u8 spanLogCut;

  VArray TableArray;
  VArray stylesArray;
  // Styles derived from a stored style by a row of the built-in style table (SelectStyle): the
  // style the row was applied to, the row, and the id of the result + 1 (0: an empty slot).
  // Stored styles never change and are never removed before the store is emptied (the open
  // clears these with it), so an entry stays true.
  struct DerivedStyle {
    u16 from;
    u8 row;
    u8 pad;
    u16 idPlus1;
  } derivedStyles[64];
  VArray typefacesArray;

  // Lookup indexes kept beside the arrays so that finding a stored style or a table record
  // costs the same however many are stored. Owned by the style store and the table pre-scan.
  u32* styleHash;
  u32 styleHashCapacity;
  // The one table record kept (item 0 of TableArray): the position of the "<" of its table's
  // start tag. tableHighWater: the largest start position of a table scanned so far, valid when
  // tablesScanned is 1; a table that starts at or before it was met before.
  u32 tableSlotTagPos;
  u32 tableHighWater;
  u8 tablesScanned;
  // The position of the "<" of the markup last read by the tokenizer.
  u32 markupPos;
  // While a reader looks only at some tags (the table measurement): tagsRead[id] is 1 for the
  // tags whose attributes and text it reads; the tokenizer follows only the course of the others.
  // Null: every tag is read whole.
  const u8* tagsRead;
  // Text widths of the byte values for the table measurement, in font size measureWidthsSize - 1
  // (0: none computed yet).
  u16 measureWidthsSize;
  u32 measureWidths[256];

  ColumnScan columnScan[MAX_COLUMNS];

  u16 sendingCaption;  // 1 while a table caption is being converted (it never re-enters itself)

  // Where markup can still end in the rest of the document, learnt the first time a piece of
  // markup runs into the end of data (lexing/markup_ends.h). Facts about the document's bytes,
  // true whenever they were learnt, so a resume from any checkpoint may use them.
  MarkupEnds markupEnds;

  // Where the end tag of an element whose content is read as text was last looked for
  // (lexing/tokenizer.cpp): from `from` on, the first lies at `found` (NO_REF: none before the end
  // of data). One slot for each such element. Facts about the document's bytes as well.
  struct EndTagSearch {
    u32 from;
    u32 found;
    u8 tag;
  } endTagSearch[8];

  // The announcements of the markup being read on trial (input/decoder.h), and the number of
  // changes of set the decoder has announced (or logged for announcing) since the open.
  SetTrialLog setTrial;
  u32 setAnnouncements;

  TokenRecord tokenRecord;

  SORoutine SoRoutineTable[SO_ROUTINE_COUNT + 1];  // indexed by routine id; slot 0 unused
  u32 SoUser[2];
  // Allocations made for this instance, and the number of the first to fail (0: none); kept
  // after the routine table so that opening a stream leaves them (base/allocation.h).
  u32 allocationCount;
  u32 failAllocationFrom;
  // The bytes the token record of a table may take; 0 for the default (lexing/token_record.h).
  // Kept beside the allocation counts: tests set it before the open.
  u32 tokenRecordCap;
  // kBlockAsAllocated while everything before the routine table is still as VwAllocProc left it,
  // zero-filled: the first stream opened finds nothing to clear. Any entry that writes there
  // before (a checkpoint given, a read) sets it to 0.
  u32 blockState;
};
inline constexpr u32 kBlockAsAllocated = 0x5A45524Fu;

#endif
