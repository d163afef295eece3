// SPDX-License-Identifier: MIT
// The read loop: one call converts tokens until the host asks to stop, the input ends or memory
// runs out. Every call begins by restating the formatting in force, so that a host resumed from
// a checkpoint is back in the state it had when the previous call returned; the restatement
// sends no content (no breaks, no characters).
#include "base/containers.h"
#include "base/so_calls.h"
#include "data/html_tables.h"
#include "elements/begin_tags.h"
#include "input/charset_names.h"
#include "input/decoder.h"
#include "lexing/token_loop.h"
#include "lexing/token_record.h"
#include "lexing/tokenizer.h"
#include "lexing/vocabulary.h"
#include "markup.h"
#include "styles/style_output.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "styles/text_output.h"
#include "styles/typefaces.h"
#include "tables/table_output.h"
#include "tables/table_prescan.h"
#include "vw_entry.h"

#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr u32 BUFFER_BYTES = 1024;
constexpr u16 TEXT_LIMIT = 1022;

constexpr u32 RF_XMP_OR_PLAINTEXT = RF_XMP | RF_PLAINTEXT;

// Restates the formatting in force. The first call of a document sends exactly the style, the
// character set, the text colour, the background and the indents; a resumed call gives back what
// the host held when the previous call returned (the alignment, character attributes, typeface
// and text colour as they went out, which the style in force does not always carry), as to a
// host that holds nothing yet.
void Restate(HtmlProc* proc) {
  HtmlSave& s = proc->save;
  const u8 heldAlign = s.heldAlign;
  const u16 heldChars = s.heldCharAttrs;
  const u32 heldColour = s.heldTextColour;
  const u8 heldTypeface = s.heldTypeface;
  const u32 heldIndents[3] = {s.heldIndents[0], s.heldIndents[1], s.heldIndents[2]};
  const u32 textColour = s.textColor;  // the colour last given, which rules are drawn in
  const bool resumed = (s.textFlags & TF_NO_BEGIN_TAG_YET) == 0 && heldColour != NO_REF;
  s.heldCharAttrs = 0;
  // The indents as last sent: with a list item's first line hanging where it hung then.
  const u16 item = s.textFlags & TF_LIST_ITEM_BEGUN;
  s.textFlags = static_cast<u16>((s.textFlags & ~TF_LIST_ITEM_BEGUN) |
                                 (s.heldIndentItem ? TF_LIST_ITEM_BEGUN : 0));
  RestateStyle(proc);
  // A font tag whose element found no room on the stack leaves its typeface with the host.
  if (resumed && heldTypeface != s.heldTypeface) PutTypeface(heldTypeface, proc);
  SOSetCharSet(MapCSToSO(s.currentCharSet), proc);
  if (resumed) {
    SOSetTextColor(heldColour >> 24, heldColour & 0x00FFFFFF, proc);
    s.textColor = textColour;  // re-sending the style's colour does not change it
  } else {
    RestoreTextColor(proc);
  }
  if (s.docBackColor != NO_REF) SOSetAttribute(SO_KEY_BACKGROUND, s.docBackColor, 0, 0, proc);
  if (heldAlign != 0 && heldAlign != s.heldAlign) SetParaAlign(heldAlign, proc);
  for (u32 k = 0; k < 10; ++k) {
    const u16 bit = static_cast<u16>(1u << k);
    if ((heldChars ^ s.heldCharAttrs) & bit)
      SOSetAttribute(SO_KEY_CHAR_ATTRIBUTE, CHAR_ATTRIBUTE_CODES[k], (heldChars & bit) ? 1 : 0, 0,
                     proc);
  }
  SetIndents(proc);
  s.textFlags = static_cast<u16>((s.textFlags & ~TF_LIST_ITEM_BEGUN) | item);
  // Indents the state in force no longer gives (a list ended since they were sent) are given
  // back as they were sent.
  if (resumed && heldIndents[0] != NO_REF &&
      (heldIndents[0] != proc->sentIndents[0] || heldIndents[1] != proc->sentIndents[1] ||
       heldIndents[2] != proc->sentIndents[2])) {
    SOSetAttribute(SO_KEY_INDENTS, heldIndents[0], heldIndents[1], heldIndents[2], proc);
    for (int i = 0; i < 3; ++i) proc->sentIndents[i] = heldIndents[i];
  }
}

// A character beyond U+FFFF (UTF-8 only) goes out as its surrogate pair.
void PutSurvivingChar(u32 ch, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  s.textFlags |= TF_HAS_TEXT;
  if (ch > 0xFFFF) {
    PutUnicodeCharacter(ch, proc);
    ch = 0xFFFD;
  } else {
    SOPutChar(static_cast<u16>(ch), proc);
  }
  s.lastChar = static_cast<u16>(ch);
  if (s.textFlags & TF_SINGLE_SHIFT) {
    s.currentCharSet = proc->documentCharSet;
    DecoderSetsChanged(proc);
    SOSetCharSet(MapCSToSO(s.currentCharSet), proc);
    s.textFlags &= static_cast<u16>(~(TF_SINGLE_SHIFT | TF_RETURN_TO_DOCUMENT_SET));
  }
}

#include "data/spaced_codes.inc"

// True for a code of a table of spaced codes (data/spaced_codes.inc).
template <u32 N>
bool IsSpacedCode(const u16 (&ranges)[N][2], u32 code) {
  u32 lo = 0;
  u32 hi = N;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (code > ranges[mid][1])
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < N && code >= ranges[lo][0];
}

// A character of a script written without spaces between words (Han, kana, full-width forms,
// Yi; not Hangul, which spaces its words): a line break between two of them in the source is
// no blank. ch is the last character sent, in the code of the set: a Unicode code point, or a
// double-byte code, decided by the character it stands for as for a code point. A value below
// the lowest double-byte code is a code point (a character reference).
constexpr u32 kLowestDoubleByteCode = 0x8140;
bool WideWrittenWithoutSpaces(u16 set, u32 ch) {
  switch (set) {
    case CS_UTF8:
    case CS_UNICODE:
      return (ch >= 0x2E80 && ch <= 0xA4CF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
             (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
             (ch >= 0xFFE0 && ch <= 0xFFE6);
    case CS_SHIFT_JIS:
    case CS_EUC_JP:
    case CS_JIS_X0208:
    case CS_ISO2022_JP:
      return ch < kLowestDoubleByteCode ? WideWrittenWithoutSpaces(CS_UNICODE, ch)
                                        : !IsSpacedCode(kSpacedShiftJis, ch);
    case CS_BIG5:
      return ch < kLowestDoubleByteCode ? WideWrittenWithoutSpaces(CS_UNICODE, ch)
                                        : !IsSpacedCode(kSpacedBig5, ch);
    case CS_GB2312:
      return ch < kLowestDoubleByteCode ? WideWrittenWithoutSpaces(CS_UNICODE, ch)
                                        : !IsSpacedCode(kSpacedGbk, ch);
    case CS_CHINESE_EUC:
      return ch > 0xFF;
    default:
      return false;
  }
}
// Every such character lies above 0xFF in every set: the common case needs no call.
inline bool WrittenWithoutSpaces(u16 set, u32 ch) {
  return ch > 0xFF && WideWrittenWithoutSpaces(set, ch);
}

// True when ch, a character sent (LastWrittenWithoutSpaces: the last one), is such a character.
// After ISO-2022-JP's JIS X 0208 the set may have returned to the single-byte one before a line
// break (ESC ( B): a code beyond 0xFF is then still the double-byte code of the set designated.
bool SentWithoutSpaces(const HtmlSave& s, u32 ch) {
  const u16 set = s.g1CharSet == CS_JIS_X0208 && (s.currentCharSet & CS_CLASS_SINGLE_BYTE) != 0
                      ? CS_JIS_X0208
                      : s.currentCharSet;
  return WrittenWithoutSpaces(set, ch);
}
bool LastWrittenWithoutSpaces(const HtmlSave& s) { return SentWithoutSpaces(s, s.lastChar); }

// True when the bytes at p begin such a character in the set (as far as the bytes before end
// tell).
bool BeginsWithoutSpaces(u16 set, const u8* p, const u8* end) {
  const u8 b = p[0];
  const u8 b2 = p + 1 < end ? p[1] : 0;
  switch (set) {
    case CS_UTF8:
      // U+2E80 to U+A4CF, U+F900 to U+FAFF, U+FF00 to U+FF60, U+20000 to U+3FFFF.
      return (b == 0xE2 && b2 >= 0xBA) || (b >= 0xE3 && b <= 0xE9) ||
             (b == 0xEA && b2 >= 0x80 && b2 <= 0x92) ||
             (b == 0xEF && ((b2 >= 0xA4 && b2 <= 0xAB) || b2 == 0xBC ||
                            (b2 == 0xBD && p + 2 < end && p[2] <= 0xA0))) ||
             (b == 0xF0 && b2 >= 0xA0 && b2 <= 0xBF);
    case CS_SHIFT_JIS:
      return ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) &&
             WrittenWithoutSpaces(set, static_cast<u32>(b << 8 | b2));
    case CS_EUC_JP:
      if (b >= 0xA1 && b <= 0xFE && b2 >= 0xA1 && b2 <= 0xFE)
        return WrittenWithoutSpaces(set, JisToShiftJis(b - 0x80u, b2 - 0x80u));
      return b == 0x8F;
    case CS_JIS_X0208:
      return b >= 0x21 && b <= 0x7E && b2 >= 0x21 && b2 <= 0x7E &&
             WrittenWithoutSpaces(set, JisToShiftJis(b, b2));
    case CS_BIG5:
    case CS_CHINESE_EUC:
    case CS_GB2312:
      return b >= 0x81 && b <= 0xFE && WrittenWithoutSpaces(set, static_cast<u32>(b << 8 | b2));
    default:
      return false;
  }
}

// True for the name of an element that holds text within a line (a link, a span, a change of
// font), at name[0, length): a line break in the source next to its tag still lies between the
// characters on either side.
// Each name is compared as one word: its bytes in lower case, the first highest (no name is
// longer than six letters, and none begins with a zero byte, so that names of other lengths
// differ).
constexpr u64 NameWord(const char* n) {
  u64 w = 0;
  for (; *n != 0; ++n) w = (w << 8) | static_cast<u8>(*n);
  return w;
}
constexpr u32 kLongestTextLevelName = 6;
inline constexpr u64 kTextLevelNames[] = {
    NameWord("a"),    NameWord("abbr"),   NameWord("b"),      NameWord("big"),  NameWord("cite"),
    NameWord("code"), NameWord("dfn"),    NameWord("em"),     NameWord("font"), NameWord("i"),
    NameWord("kbd"),  NameWord("q"),      NameWord("s"),      NameWord("samp"), NameWord("small"),
    NameWord("span"), NameWord("strike"), NameWord("strong"), NameWord("sub"),  NameWord("sup"),
    NameWord("tt"),   NameWord("u"),      NameWord("var")};

template <typename Unit>
bool IsTextLevelName(const Unit* name, u32 length) {
  if (length == 0 || length > kLongestTextLevelName) return false;
  u64 w = 0;
  for (u32 i = 0; i < length; ++i) {
    const u32 c = static_cast<u32>(name[i]) | 0x20;
    if (c > 0xFF) return false;
    w = (w << 8) | c;
  }
  for (const u64 n : kTextLevelNames)
    if (n == w) return true;
  return false;
}

// The units looked at after a line break (SkipSegmentBreak): read from the stream one by one into
// a copy as they are asked for (bytes, or UTF-16 code units) ...
constexpr u32 kSegmentLookahead = 256;  // units of blanks and tags looked at, at most
struct StreamUnits {
  StreamUnits(CharStream* stream, u16 byteOrder) : cs(stream), utf16ByteOrder(byteOrder) {}
  CharStream* cs;
  u16 utf16ByteOrder;
  u32 got = 0;
  u16 units[kSegmentLookahead + 3];  // and up to three bytes of a character after them
  // The unit at at, read when first asked for; false past the end of the data.
  bool Has(u32 at) {
    while (got <= at && got < kSegmentLookahead + 3) {
      const i32 b = CharStreamGetByte(cs);
      if (b < 0) return false;
      if (utf16ByteOrder == 0) {
        units[got++] = static_cast<u16>(b);
        continue;
      }
      const i32 b2 = CharStreamGetByte(cs);
      if (b2 < 0) return false;
      units[got++] = static_cast<u16>(utf16ByteOrder == 0xFE ? (b2 << 8) | b : (b << 8) | b2);
    }
    return at < got;
  }
  const u16* Data() const { return units; }
};
// ... or, when all of them lie in the reader's buffer, looked at there.
struct BufferUnits {
  const u8* bytes;
  u32 got = kSegmentLookahead + 3;
  bool Has(u32 at) const { return at < got; }
  const u8* Data() const { return bytes; }
};

// SkipSegmentBreak over the units of w: whether the blanks are no blank, and in *blanksEnd the
// number of units they take.
template <typename Units>
bool SegmentBreakIsNone(Units& w, bool lineBreak, bool utf16, u32* blanksEnd, HtmlProc* proc) {
  const HtmlSave& s = proc->save;
  const auto* ahead = w.Data();
  bool skip = false;
  u32 i = 0;
  // The set the next character is in: ISO-2022 escape sequences (ESC ( B before a line end,
  // ESC $ B after it) are looked through, but not skipped, so that the decoder still meets and
  // announces them; blanks or tags after one are left as they are.
  u16 set = s.currentCharSet;
  bool escaped = false;
  while (i < kSegmentLookahead && w.Has(i)) {
    const u16 b = ahead[i];
    if (escaped && (b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '<')) break;
    if (b == ' ' || b == '\t' || b == '\n' || b == '\r') {
      lineBreak = lineBreak || b == '\n' || b == '\r';
      *blanksEnd = ++i;
      continue;
    }
    if (b == 0x1B && !utf16 && w.Has(i + 2)) {
      const u16 b1 = ahead[i + 1];
      const u16 b2 = ahead[i + 2];
      if (b1 == '$' && (b2 == 'B' || b2 == '@'))
        set = CS_JIS_X0208;
      else if (b1 == '(' && b2 == 'B')
        set = proc->documentCharSet;
      else
        break;
      escaped = true;
      i += 3;
      continue;
    }
    if (b == '<') {
      // A start or end tag of a text-level element: its name, then anything to its ">".
      u32 n = i + 1 + (w.Has(i + 1) && ahead[i + 1] == '/' ? 1 : 0);
      const u32 name = n;
      while (n < kSegmentLookahead && w.Has(n) && (ahead[n] | 0x20) >= 'a' &&
             (ahead[n] | 0x20) <= 'z')
        ++n;
      if (!IsTextLevelName(ahead + name, n - name)) break;
      while (n < kSegmentLookahead && w.Has(n) && ahead[n] != '>' && ahead[n] != '<') ++n;
      if (n >= kSegmentLookahead || !w.Has(n) || ahead[n] != '>') break;
      i = n + 1;
      continue;
    }
    if (lineBreak && utf16) {
      skip = WrittenWithoutSpaces(set, b);
    } else if (lineBreak) {
      w.Has(i + 2);  // the bytes that tell the character
      u8 bytes[3];
      const u32 n = w.got - i < 3 ? w.got - i : 3;
      for (u32 k = 0; k < n; ++k) bytes[k] = static_cast<u8>(ahead[i + k]);
      skip = BeginsWithoutSpaces(set, bytes, bytes + n);
    }
    break;
  }
  return skip;
}

// Called after a blank of running text that follows a character of a script written without
// spaces, the stream just after that blank (lineBreak: the blank was a line break). When the
// blanks from there, with the tags of text-level elements among them, hold a line break and
// end before another such character, the stream is put after them and true comes back: they
// are no blank. Otherwise the stream is where it was. The bytes (in UTF-16 the units) are looked
// at from the stream itself, as far as they go, so that what is decided never depends on where a
// buffer ends, nor on whether the document is UTF-8 or UTF-16.
bool SkipSegmentBreak(bool lineBreak, HtmlProc* proc) {
  if (!LastWrittenWithoutSpaces(proc->save)) return false;
  const bool utf16 = proc->utf16ByteOrder != 0;
  CharStream* cs = proc->charStream;
  const u32 start = VwCharTell(cs);
  u32 blanksEnd = 0;  // the blanks end here, before a tag or the next character
  bool skip = false;
  if (!utf16 && cs->remaining >= static_cast<i32>(kSegmentLookahead + 3)) {
    BufferUnits w{cs->next};
    skip = SegmentBreakIsNone(w, lineBreak, utf16, &blanksEnd, proc);
  } else {
    StreamUnits w(cs, proc->utf16ByteOrder);
    skip = SegmentBreakIsNone(w, lineBreak, utf16, &blanksEnd, proc);
  }
  VwCharSeek(cs, static_cast<i32>(skip ? start + blanksEnd * (utf16 ? 2 : 1) : start), 0);
  return skip;
}

bool IsBlank(u32 ch, bool tabIsBlank) {
  return ch == ' ' || ch == '\r' || ch == '\n' || (tabIsBlank && ch == '\t');
}

void HandleChar(u32 ch, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  u32 rf = s.runFlags;
  if (rf & RF_SUPPRESS_TEXT) return;
  if (rf & RF_PREFORMATTED) {
    if (ch == '\t') {
      SOPutSpecialChar(SO_SPECIAL_TAB, proc);
      s.textFlags |= TF_HAS_TEXT;
      s.lastChar = ' ';
      return;
    }
    if (ch == '\n') {
      LeaveContentWithParaBreak(proc);
      return;
    }
    if (ch < 32) return;
    PutSurvivingChar(ch, proc);
    return;
  }
  bool cellText = (rf & RF_TABLE) != 0;
  if (cellText && (rf & RF_CELL_OPEN) == 0) return;
  if (IsBlank(ch, !cellText)) {
    if (s.lastChar == 0 || s.lastChar == ' ') return;
    if (SkipSegmentBreak(ch == '\n' || ch == '\r', proc)) return;
    ch = ' ';
  } else if (ch < 32) {
    return;
  }
  PutSurvivingChar(ch, proc);
}

// What a text run reads: the bytes that read as themselves (Bytes), those and the characters of
// more than one byte or mapped elsewhere that the decoder reads as they are (Whole, see
// DecodeWhole), or the units of UTF-16 in either byte order, each of which is a character.
enum class RunForm { Bytes, Whole, Utf16Le, Utf16Be };

template <RunForm F>
constexpr u32 kUnitBytes = F == RunForm::Utf16Le || F == RunForm::Utf16Be ? 2 : 1;

template <RunForm F>
inline u16 UnitAt(const u8* p) {
  if constexpr (F == RunForm::Utf16Le) return static_cast<u16>(p[0] | (p[1] << 8));
  if constexpr (F == RunForm::Utf16Be) return static_cast<u16>((p[0] << 8) | p[1]);
  return p[0];
}
// A whole unit lies at p, before end.
template <RunForm F>
inline bool UnitFits(const u8* p, const u8* end) {
  if constexpr (kUnitBytes<F> == 1) return p < end;
  return end - p >= 2;
}

// A character the decoder reads as it is at p (not a byte that passes as itself): its byte count
// and value, 0 for any other. Below 0x80 no such character is taken (the character rules treat
// those as blanks or controls).
inline u32 WholeCharacter(const u8* p, const u8* end, i32* value, const HtmlProc* proc) {
  const u32 n = DecodeWhole(p, end, value, proc);
  return *value >= 0x80 ? n : 0;
}

// Whether characters that the decoder reads are taken in runs of text too: not in the content
// of an element read as text.
bool RunsTakeWholeCharacters(const HtmlProc* proc) { return proc->save.rawTextTag == 0; }
// WholeCharacter where runs take such characters, out of line: for the first character of a
// run and in text other than ordinary text.
[[gnu::noinline]] u32 WholeCharacterHere(const u8* p, const u8* end, i32* value,
                                         const HtmlProc* proc) {
  return RunsTakeWholeCharacters(proc) ? WholeCharacter(p, end, value, proc) : 0;
}

// The sets in which every printable ASCII byte but "<" and "&" is a printing character of its
// own and the space a blank (kTextBytes): their text is taken sixteen bytes at a time.
constexpr std::array<bool, PASS_KINDS> kWideText = [] {
  std::array<bool, PASS_KINDS> t{};
  for (int k = 0; k < PASS_KINDS; ++k) {
    bool wide = kTextBytes[k][' '] == TEXT_BLANK;
    for (unsigned b = 0x21; b < 0x7F; ++b)
      if (b != '<' && b != '&' && kTextBytes[k][b] != TEXT_PRINT) wide = false;
    t[k] = wide;
  }
  return t;
}();

// The sixteen bytes at p as two masks, a bit a byte: printable ASCII but "<" and "&" (plain)
// and the spaces.
struct AsciiMasks {
  u32 plain;
  u32 space;
};
#if defined(__SSE2__)
inline AsciiMasks AsciiTextMasks(const u8* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // Signed: the bytes from 0x80 on are below 0x21.
  const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x20)),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
  const __m128i markup =
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')), _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
  return {static_cast<u32>(_mm_movemask_epi8(_mm_andnot_si128(markup, printable))),
          static_cast<u32>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))))};
}
#else
inline AsciiMasks AsciiTextMasks(const u8* p) {
  AsciiMasks m{0, 0};
  for (u32 n = 0; n < 16; ++n) {
    const u8 b = p[n];
    if (b == ' ') m.space |= 1u << n;
    if (b > 0x20 && b < 0x7F && b != '<' && b != '&') m.plain |= 1u << n;
  }
  return m;
}
#endif

// How many of the sixteen bytes at p the character rules send as they are, one character each:
// printable ASCII but "<" and "&", and single spaces after a character other than a space (last:
// the character sent last, below 0x80 after any character of the span). 0 when the first is none.
inline u32 PlainTextSpan(const u8* p, u16 last) {
  const AsciiMasks m = AsciiTextMasks(p);
  const u32 leading = last == 0 || last == ' ' || last >= 0x80 ? 1u : 0u;
  const u32 collapsed = m.space & ((m.space << 1) | leading);  // a space that is no character
  return static_cast<u32>(std::countr_one((m.plain | m.space) & ~collapsed & 0xFFFFu));
}

// The same in pre-formatted text, where every space is a character.
inline u32 PreformattedSpan(const u8* p) {
  const AsciiMasks m = AsciiTextMasks(p);
  return static_cast<u32>(std::countr_one((m.plain | m.space) & 0xFFFFu));
}

// Sends the characters of kLength bytes each that follow one another from p, as long as the
// whole of one lies before end and value gives it (-1 where none begins); *last is the last sent.
// Gives where they end.
template <u32 kLength, typename Value>
inline const u8* SendRunOfLength(const u8* p, const u8* end, u16* last, HtmlProc* proc,
                                 Value value) {
  const bool installed = SOInstalled(SO_PUTCHAR, proc);  // else nothing is called for each
  u16 sent = *last;
  for (; end - p >= static_cast<std::ptrdiff_t>(kLength); p += kLength) {
    const i32 v = value(p);
    if (v < 0) break;
    if (installed) SOPutChar(static_cast<u16>(v), proc);
    sent = static_cast<u16>(v);
  }
  *last = sent;
  return p;
}

// Ordinary text and the text of a cell from p, as the character rules treat it: white space
// collapses to one space, other control characters are dropped; in a cell a tab is one of them
// (tab is its class). kind gives the class of each byte (of each UTF-16 unit below 0x80; those
// above are characters to print); with RunForm::Whole, the characters that the decoder reads as
// they are are taken too. Gives where the run ends and
// in *lastBytes the bytes of the last character taken; or nullptr when it ended at a line break
// after a character written without spaces, with the stream put after the break.
template <RunForm F>
inline const u8* OrdinaryRun(const u8* p, const u8* end, const u8* kind, u8 tab, u16* lastBytes,
                             HtmlProc* proc) {
  constexpr u32 kWidth = kUnitBytes<F>;
  HtmlSave& s = proc->save;
  CharStream* cs = proc->charStream;
  // The last character sent and whether the run sent any are kept at hand and settled in the
  // checkpoint area before anything else reads it (the output routines cannot).
  u16 last = s.lastChar;
  bool sent = false;
  auto settle = [&] {
    s.lastChar = last;
    if (sent) s.textFlags |= TF_HAS_TEXT;
  };
  const bool wide = kWidth == 1 && kWideText[DecoderPassKind(proc)];
  const bool utf8 = F == RunForm::Whole && proc->decodeKind == DEC_UTF8;
  const bool pairs = F == RunForm::Whole && proc->decodeKind == DEC_DOUBLE && s.shiftedOutSet == 0;
  const bool indexedPairs =
      F == RunForm::Whole && (proc->decodeKind == DEC_BIG5 || proc->decodeKind == DEC_GB18030);
  const u8 decoding = F == RunForm::Whole ? proc->decodeKind : static_cast<u8>(DEC_BYTES);
  for (; UnitFits<F>(p, end); p += kWidth) {
    u16 b = UnitAt<F>(p);
    u8 k = kWidth == 2 && b >= 0x80 ? static_cast<u8>(TEXT_PRINT) : kind[b];
    // A span begins with printable ASCII (not with a character of more than one byte, a blank or
    // a control, where a span just ended).
    if (wide && k == TEXT_PRINT && b < 0x80 && end - p >= 16) {
      // A span of characters sent as they are: the host's routine only for each (when it has
      // one), none of the rules' tests. The byte after a span shorter than sixteen is none of
      // them: it goes through the rules at once.
      const u32 n = PlainTextSpan(p, last);
      if (n != 0) {
        if (SOInstalled(SO_PUTCHAR, proc))
          for (u32 i = 0; i < n; ++i) SOPutChar(p[i], proc);
        sent = true;
        last = p[n - 1];
        if constexpr (F == RunForm::Whole) *lastBytes = 1;
        if (n == 16) {
          p += n - 1;
          continue;
        }
        p += n;
        b = *p;
        k = kind[b];
      }
    }
    if (k == TEXT_TAB) k = tab;
    if (k != TEXT_PRINT) {
      if (k == TEXT_STOP || k == TEXT_DECODE) {
        if constexpr (F == RunForm::Whole) {
          // Characters of the same length one after another: three bytes of UTF-8 (most of
          // the scripts written without spaces) or the pairs of a double-byte set (a byte from
          // 0x80 on that does not pass is a lead byte there; EUC-JP and JIS X 0208 give
          // Shift-JIS codes, Big5 and gb18030 look theirs up), as DecodeWhole reads them.
          const u8* q = p;
          if (utf8 && k == TEXT_DECODE) {
            q = SendRunOfLength<3>(p, end, &last, proc, [](const u8* c) -> i32 {
              if ((c[0] & 0xF0) != 0xE0 || (c[1] & 0xC0) != 0x80 || (c[2] & 0xC0) != 0x80)
                return -1;
              const u32 v = ((c[0] & 0x0Fu) << 12) | ((c[1] & 0x3Fu) << 6) | (c[2] & 0x3Fu);
              return v < 0x800 || (v >= 0xD800 && v <= 0xDFFF) ? -1 : static_cast<i32>(v);
            });
          } else if (pairs && k == TEXT_DECODE) {
            q = SendRunOfLength<2>(p, end, &last, proc, [kind](const u8* c) -> i32 {
              if (c[0] < 0x80 || kind[c[0]] != TEXT_DECODE || c[1] < 0x40) return -1;
              return static_cast<i32>((static_cast<u32>(c[0]) << 8) | c[1]);
            });
          } else if (decoding == DEC_EUC_JP && k == TEXT_DECODE) {
            q = SendRunOfLength<2>(p, end, &last, proc, [](const u8* c) -> i32 {
              return c[0] < 0xA1 || c[0] > 0xFE || c[1] < 0x40 ? -1 : EucJpPair(c[0], c[1]);
            });
          } else if (decoding == DEC_JIS_X0208 && k == TEXT_DECODE) {
            q = SendRunOfLength<2>(p, end, &last, proc, [](const u8* c) -> i32 {
              if (!IsSevenBitByte(c[0]) || !IsSevenBitByte(c[1])) return -1;
              return JisToShiftJis(c[0], c[1]);
            });
          } else if (indexedPairs && k == TEXT_DECODE) {
            u16 codes[64];
            const u32 n = DecodePairRun(p, end, codes, 64, proc);
            if (SOInstalled(SO_PUTCHAR, proc))
              for (u32 i = 0; i < n; ++i) SOPutChar(codes[i], proc);
            if (n != 0) last = codes[n - 1];
            q = p + 2 * n;
          }
          if (q != p) {
            sent = true;
            *lastBytes = static_cast<u16>(utf8 ? 3 : 2);
            p = q - 1;
            continue;
          }
          i32 value = 0;
          const u32 n = k == TEXT_DECODE ? WholeCharacter(p, end, &value, proc) : 0;
          if (n != 0) {
            if (value > 0xFFFF) {
              settle();
              PutSurvivingChar(static_cast<u32>(value), proc);
              last = s.lastChar;
            } else {
              sent = true;
              SOPutChar(static_cast<u16>(value), proc);
              last = static_cast<u16>(value);
            }
            p += n - 1;
            *lastBytes = static_cast<u16>(n);
            continue;
          }
        }
        break;
      }
      if constexpr (F == RunForm::Whole) *lastBytes = 1;
      if (k == TEXT_CONTROL || last == 0 || last == ' ') continue;
      if (SentWithoutSpaces(s, last)) {
        // Perhaps a line break between two characters written without spaces: the stream is
        // looked at past the buffer, and the run ends here.
        settle();
        cs->remaining -= static_cast<i32>(p + kWidth - cs->next);
        cs->next = p + kWidth;
        proc->lastCharBytes = kWidth;
        if (!SkipSegmentBreak(b == '\n' || b == '\r', proc)) {
          s.textFlags |= TF_HAS_TEXT;
          SOPutChar(' ', proc);
          s.lastChar = ' ';
        }
        return nullptr;
      }
      b = ' ';
    }
    sent = true;
    SOPutChar(b, proc);
    last = b;
    if constexpr (F == RunForm::Whole) *lastBytes = 1;
  }
  settle();
  return p;
}

// The same from a byte the decoder reads at p on, where runs take such characters; kept out of
// line, so that runs without them stay as small as they were.
__attribute__((noinline)) const u8* WholeCharactersRun(const u8* p, const u8* end, const u8* kind,
                                                       u8 tab, u16* lastBytes, HtmlProc* proc) {
  if (!RunsTakeWholeCharacters(proc)) return p;
  return OrdinaryRun<RunForm::Whole>(p, end, kind, tab, lastBytes, proc);
}

// The unit at p reads as itself and is neither "<" nor "&" (pass: the bytes that read as
// themselves; every UTF-16 unit does).
template <RunForm F>
inline bool PlainUnit(const u8* p, const u8* pass) {
  const u16 b = UnitAt<F>(p);
  if constexpr (kUnitBytes<F> == 1) return pass[b] != 0 && b != '<' && b != '&';
  return b != '<' && b != '&';
}

// The byte count of a character that the decoder reads at p, not a byte of its own that reads as
// itself, with its value; 0 for any other.
template <RunForm F>
inline u32 WholeUnit(const u8* p, const u8* end, const u8* pass, i32* value, HtmlProc* proc) {
  if constexpr (kUnitBytes<F> == 1) {
    if (!pass[*p]) return WholeCharacterHere(p, end, value, proc);
  }
  return 0;
}

// Text that the read loop's runs send as ordinary text (neither suppressed, nor outside the cells
// of a laid-out table, nor pre-formatted).
bool OrdinaryText(u32 rf) {
  return (rf & (RF_SUPPRESS_TEXT | RF_PREFORMATTED)) == 0 &&
         (rf & (RF_TABLE | RF_CELL_OPEN)) != RF_TABLE;
}

// A run of the text that is not ordinary text (TextRunOf) from p; out of line, so that the read
// loop around ordinary text stays small.
template <RunForm F>
[[gnu::noinline]] bool OtherTextRun(const u8* p, const u8* end, const u8* pass, HtmlProc* proc) {
  constexpr u32 kWidth = kUnitBytes<F>;
  HtmlSave& s = proc->save;
  CharStream* cs = proc->charStream;
  const u32 rf = s.runFlags;
  u16 lastBytes = kWidth;
  if ((rf & RF_SUPPRESS_TEXT) || (rf & (RF_PREFORMATTED | RF_TABLE | RF_CELL_OPEN)) == RF_TABLE) {
    // Text that gives nothing: suppressed, or in a laid-out table outside any cell.
    while (UnitFits<F>(p, end)) {
      i32 value = 0;
      u32 n = kWidth;
      if (!PlainUnit<F>(p, pass) && (n = WholeUnit<F>(p, end, pass, &value, proc)) == 0) break;
      p += n;
      lastBytes = static_cast<u16>(n);
    }
  } else {
    // Pre-formatted text: a character from the space on goes out as the character rules send it;
    // a tab, a line feed and the other controls go through them one at a time, with the stream
    // after the character (a line feed may end the paragraph and stop the read).
    const bool wide = kWidth == 1 && kWideText[DecoderPassKind(proc)];
    while (UnitFits<F>(p, end)) {
      if (wide && end - p >= 16) {
        // A span of printable ASCII and spaces, each sent as it is.
        const u32 n = PreformattedSpan(p);
        if (n != 0) {
          if (SOInstalled(SO_PUTCHAR, proc))
            for (u32 i = 0; i < n; ++i) SOPutChar(p[i], proc);
          s.textFlags |= TF_HAS_TEXT;
          s.lastChar = p[n - 1];
          p += n;
          lastBytes = kWidth;
          continue;
        }
      }
      if (!PlainUnit<F>(p, pass)) {
        i32 value = 0;
        const u32 n = WholeUnit<F>(p, end, pass, &value, proc);
        if (n == 0) break;
        p += n;
        lastBytes = static_cast<u16>(n);
        PutSurvivingChar(static_cast<u32>(value), proc);
        continue;
      }
      const u16 b = UnitAt<F>(p);
      p += kWidth;
      lastBytes = kWidth;
      if (b >= ' ') {
        s.textFlags |= TF_HAS_TEXT;
        SOPutChar(b, proc);
        s.lastChar = b;
        continue;
      }
      cs->remaining -= static_cast<i32>(p - cs->next);
      cs->next = p;
      proc->lastCharBytes = kWidth;
      HandleChar(b, proc);
      if (proc->readState != 0 || b == '\n') return true;
    }
  }
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = lastBytes;
  return true;
}

// A run of text taken straight from the reader's buffer: every byte that reads as itself (in
// UTF-16 every unit) and is neither "<" nor "&" is the character token the tokenizer would give,
// and goes through the same character rules; so is every character that the decoder reads as it
// is, but in the content of an element read as text. The run ends before any other byte, and
// after a character that may end a paragraph (which can stop the read or change the character
// set). F is Bytes or a UTF-16 form.
template <RunForm F>
inline bool TextRunOf(HtmlProc* proc) {
  constexpr u32 kWidth = kUnitBytes<F>;
  CharStream* cs = proc->charStream;
  const u8* pass = kWidth == 1 ? DecoderPassTable(proc) : nullptr;
  const u8* p = cs->next;
  const u8* const end = p + cs->remaining;
  if (!UnitFits<F>(p, end)) return false;
  // Markup, references and every other byte the decoder reads end a run at once, but for the
  // characters that it reads as they are.
  if (!PlainUnit<F>(p, pass)) {
    i32 value = 0;
    // A shift or escape sequence (it begins with a control byte) gives the character 0, which
    // the character rules drop: it is read here, and the next run goes on in the set it makes
    // current. Markup and references end the run without a look for one.
    if (WholeUnit<F>(p, end, pass, &value, proc) == 0)
      return kWidth == 1 && *p < 0x20 && HTMLTakeShift(proc);
  }
  const u32 rf = proc->save.runFlags;
  if (!OrdinaryText(rf)) return OtherTextRun<F>(p, end, pass, proc);
  u16 lastBytes = kWidth;
  const u8* const kind = kWidth == 2 ? kTextUnits.data() : kTextBytes[DecoderPassKind(proc)].data();
  const u8 tab = (rf & RF_TABLE) == 0 ? TEXT_BLANK : TEXT_CONTROL;
  p = OrdinaryRun<F>(p, end, kind, tab, &lastBytes, proc);
  if (kWidth == 1 && p != nullptr && p < end && kind[*p] == TEXT_DECODE)
    p = WholeCharactersRun(p, end, kind, tab, &lastBytes, proc);
  if (p == nullptr) return true;
  cs->remaining -= static_cast<i32>(p - cs->next);
  cs->next = p;
  proc->lastCharBytes = lastBytes;
  return true;
}

// UTF-16 runs, out of line: the read loop of the other sets stays as small as it was.
[[gnu::noinline]] bool Utf16TextRun(HtmlProc* proc) {
  return proc->utf16ByteOrder == 0xFE ? TextRunOf<RunForm::Utf16Le>(proc)
                                      : TextRunOf<RunForm::Utf16Be>(proc);
}

bool TextRun(HtmlProc* proc) {
  const CharStream* cs = proc->charStream;
  if (cs->remaining <= 0) return false;
  // Markup and references, the commonest case, begin no run where they read as themselves (in
  // the pass kind already found; not in UTF-16, nor in a shifted-out double-byte set).
  const u8 first = *cs->next;
  if (((first == '<') | (first == '&')) && proc->utf16ByteOrder == 0 && proc->passKindFound != 0 &&
      kPassBytes[proc->passKind][first] != 0)
    return false;
  // A CDATA section ends at "]]>", which the tokenizer looks for in every character.
  if (proc->readState != 0 || (proc->save.textFlags & TF_SINGLE_SHIFT) != 0 ||
      proc->save.rawTextTag == RAW_TEXT_CDATA)
    return false;
  if (proc->utf16ByteOrder != 0) return Utf16TextRun(proc);
  return TextRunOf<RunForm::Bytes>(proc);
}

void HandleEntity(u32 value, const char* text, HtmlProc* proc) {
  HtmlSave& s = proc->save;
  if (s.runFlags & RF_SUPPRESS_TEXT) return;
  s.textFlags |= TF_HAS_TEXT;
  if (value != 0 && (s.runFlags & RF_XMP_OR_PLAINTEXT) == 0) {
    PutUnicodeCharacter(value, proc);
    const u16 second = EntitySecondCodePoint(text);
    if (second != 0) PutUnicodeCharacter(second, proc);
    s.lastChar = static_cast<u16>(value > 0xFFFF ? 0xFFFD : value);
  } else {
    HtmlPutString(text, proc);
  }
}

// The document's tokens in the read loop: text runs taken straight from the reader's buffer,
// characters, references and markup, until anything is in readState (a stop, the end of data, a
// failure).
struct DocumentTokens : TokenContext {
  static constexpr u16 kStoppers = 0xFFFF;
  HtmlProc* proc;
  bool Next() { return TextRun(proc); }
  bool Take(Token& t, i32 ch, char* text) {
    if (t.TokenKind & TOKEN_CHAR) {
      HandleChar(static_cast<u32>(ch), proc);
    } else if (t.TokenKind == TOKEN_ENTITY) {
      HandleEntity(static_cast<u32>(ch), text, proc);
    } else {
      DispatchMarkup(&t, text, MarkupContext::Document, proc);
      // A row break asked to stop, but the same token already began a cell of the next row:
      // what a cell holds per column (CellFlags, CellBackColor) is rebuilt empty by a resumed
      // call, so the stop waits for the next break.
      if ((proc->readState & RS_STOP) && (proc->save.runFlags & RF_TABLE) &&
          proc->save.CellCount != 0)
        proc->readState = static_cast<u16>(proc->readState & ~RS_STOP);
    }
    return true;
  }
  // However the tokenizer ended, the input is over.
  void Ended() { proc->readState |= RS_END_OF_DATA; }
  // A table's markup and references as its measurement read them, where the record holds them
  // (lexing/token_record.h).
  static i32 Read(Token* t, char* text, u16 limit, HtmlProc* proc) {
    static_assert(TEXT_LIMIT == TOKEN_RECORD_TEXT_LIMIT, "tokens are taken for this limit");
    i32 value = 0;
    if (proc->tokenRecord.active && TakeRecordedToken(t, text, &value, proc)) return value;
    return consumeNextToken(t, text, limit, proc);
  }
};

}  // namespace

extern "C" {

VS_EXPORT VS_I16 VwStreamRead(CharStream* charStream, HtmlProc* proc) {
  proc->blockState = 0;
  proc->charStream = charStream;
  proc->CurTable = TableRecordForRead(proc);
  TableRestartCells(proc);
  ResumeTokenRecord(proc);
  // A failure before this call (storing the base style, adding the typefaces, or the buffers of
  // an earlier call) ends the document at once.
  const u16 failedBefore = proc->readState & RS_FAILURES;
  proc->readState = failedBefore;
  proc->sentIndents[0] = proc->sentIndents[1] = proc->sentIndents[2] = NO_REF;

  // Without its buffers the call ends the document as after any failed allocation.
  char* textHandle = nullptr;
  char* text = StringCreate(BUFFER_BYTES, &textHandle, proc);
  proc->attrValueBuffer =
      text != nullptr ? StringCreate(BUFFER_BYTES, &proc->attrValueString, proc) : nullptr;

  if (proc->readState == 0) Restate(proc);

  DocumentTokens document{{}, proc};
  ReadTokens(document, text, TEXT_LIMIT, proc);

  // A read of the host's file that failed part-way ended the data early: a failure, not the end.
  if (charStream != nullptr && charStream->failed != 0) proc->readState |= RS_READ_FAILED;
  constexpr u16 kFailed = RS_FAILURES;
  const bool told = (proc->readState & kFailed) != 0;
  if (told) SOEndOfStream(0, proc);
  // The stop request alone leaves everything open for the next call.
  if (proc->readState & RS_READ_STOPPERS) {
    CloseElementsAbove(-1, CloseOrder::PopFirst, proc);
    // Memory that ran out while the elements were closed (a caption below a table) is told
    // before the end as well.
    if (!told && (proc->readState & kFailed)) SOEndOfStream(0, proc);
    SOPutBreak(SO_BREAK_DOCUMENT, 0, proc);
  }

  HTMLUnlockAll(proc);
  StringDestroy(textHandle, proc);
  StringDestroy(proc->attrValueString, proc);
  proc->attrValueString = nullptr;
  proc->attrValueBuffer = nullptr;
  return 0;
}

}  // extern "C"
