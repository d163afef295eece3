// SPDX-License-Identifier: MIT
// The text form's lines: the layout and measurement of one paragraph.
#include "text_lines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "text_decode.h"

namespace vshost::text {
namespace {

constexpr int kTabStop = 8;
// A word of running text longer than this is written as its lines fill even while it may still
// turn out to be an address.
constexpr std::size_t kLongestHeldWord = 1 << 20;
// The least room a line keeps for its text when indents would take more.
constexpr int kLeastText = 10;

// A hard line of running text (between line breaks), split into pieces that a line may end
// after: words with the space that follows them, and single wide characters.
struct Piece {
  std::size_t begin, end;  // the piece's bytes, its trailing space excluded
  int width;
  bool spaceAfter;      // a space separates it from the next piece
  bool hyphen = false;  // a soft hyphen joins it to the next piece: a line ending after it
                        // shows a hyphen
  bool opens = false;   // wide punctuation that opens a phrase: the next piece joins it
};

// U+00A0, the no-break space, and U+00AD, the soft hyphen, in UTF-8.
constexpr unsigned char kLatin1Lead = 0xC2;
constexpr unsigned char kNoBreakSpace = 0xA0;
constexpr unsigned char kSoftHyphen = 0xAD;

// The ASCII bytes that stand for themselves in a piece: all but the blanks that separate
// pieces (space, tab, cell separator).
constexpr auto kPlainAscii = [] {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 0x80; ++b) plain[static_cast<std::size_t>(b)] = true;
  plain[' '] = plain[static_cast<unsigned char>(kTab)] =
      plain[static_cast<unsigned char>(kCellSeparator)] = false;
  return plain;
}();

// True when text[begin, end) holds nothing that shows otherwise than it is stored (no no-break
// space, no soft hyphen): no byte C2 at all.
bool ShowsAsStored(const std::string& text, std::size_t begin, std::size_t end) {
  return std::memchr(text.data() + begin, kLatin1Lead, end - begin) == nullptr;
}

bool IsSoftHyphen(const std::string& text, std::size_t i, std::size_t end) {
  return i + 1 < end && static_cast<unsigned char>(text[i]) == kLatin1Lead &&
         static_cast<unsigned char>(text[i + 1]) == kSoftHyphen;
}

}  // namespace

void AppendShown(std::string& out, const std::string& text, std::size_t begin, std::size_t end) {
  const void* lead = std::memchr(text.data() + begin, kLatin1Lead, end - begin);
  if (lead == nullptr) {
    out.append(text, begin, end - begin);
    return;
  }
  for (std::size_t i = begin; i < end; ++i) {
    if (static_cast<unsigned char>(text[i]) == kLatin1Lead && i + 1 < end) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next == kNoBreakSpace || next == kSoftHyphen) {
        if (next == kNoBreakSpace) out += ' ';
        ++i;
        continue;
      }
    }
    out += text[i];
  }
}

namespace {

// Wide punctuation that closes a phrase: no line begins with it.
bool ClosesPhrase(char32_t cp) {
  switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F:
    case 0xFF1A: case 0xFF1B: case 0x300D: case 0x300F: case 0xFF09: case 0x3015:
    case 0xFF3D: case 0xFF5D: case 0x3009: case 0x300B: case 0x3011: case 0x30FC:
      return true;
    default:
      return false;
  }
}

// Wide punctuation that opens a phrase: no line ends with it.
bool OpensPhrase(char32_t cp) {
  switch (cp) {
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014:
    case 0x3016: case 0x3018: case 0x301A: case 0x301D: case 0xFF08: case 0xFF3B:
    case 0xFF5B: case 0xFF5F:
      return true;
    default:
      return false;
  }
}

void SplitPieces(const std::string& text, std::size_t begin, std::size_t end,
                 std::vector<Piece>& out) {
  out.clear();
  // A piece right after opening punctuation is joined to it.
  auto push = [&out](const Piece& piece) {
    if (!out.empty() && out.back().opens && out.back().end == piece.begin) {
      Piece& joined = out.back();
      joined.end = piece.end;
      joined.width += piece.width;
      joined.hyphen = piece.hyphen;
      joined.opens = piece.opens;
    } else {
      out.push_back(piece);
    }
  };
  std::size_t i = begin;
  while (i < end) {
    while (i < end && (text[i] == ' ' || text[i] == kTab || text[i] == kCellSeparator)) {
      if (!out.empty()) {
        out.back().spaceAfter = true;
        out.back().hyphen = false;
      }
      ++i;
    }
    if (i >= end) break;
    Piece piece{i, i, 0, false};
    while (i < end) {
      // A run of ASCII is as wide as it is long.
      const std::size_t run = i;
      while (i < end && kPlainAscii[static_cast<unsigned char>(text[i])]) ++i;
      piece.width += static_cast<int>(i - run);
      if (i >= end || static_cast<unsigned char>(text[i]) < 0x80) break;  // a blank
      if (IsSoftHyphen(text, i, end)) {
        // A line may end here, with a hyphen; otherwise the soft hyphen does not show.
        if (i > piece.begin) {
          piece.end = i;
          piece.hyphen = true;
          push(piece);
        }
        i += 2;
        piece = Piece{i, i, 0, false};
        continue;
      }
      std::size_t next = i;
      const char32_t cp = NextCodePoint(text, next);
      if (next > end) next = end;
      if (BreaksAnywhere(cp)) {
        // A wide character stands alone: a line may end before and after it, but not before
        // the punctuation that closes a phrase, whether it follows a wide character or a word,
        // nor after the punctuation that opens one.
        if (i > piece.begin) {
          piece.end = i;
          push(piece);
        }
        if (ClosesPhrase(cp) && !out.empty() && out.back().end == i) {
          out.back().end = next;
          out.back().width += CodePointWidth(cp);
          out.back().hyphen = false;
          out.back().opens = false;
        } else {
          Piece wide{i, next, CodePointWidth(cp), false};
          wide.opens = OpensPhrase(cp);
          push(wide);
        }
        i = next;
        piece = Piece{i, i, 0, false};
        continue;
      }
      piece.width += CodePointWidth(cp);
      i = next;
    }
    piece.end = i;
    if (piece.end > piece.begin) push(piece);
  }
}

// A word that may break after the marks that join its parts: a long address (a location with
// a scheme or on the web, or a path of several steps), or any word of more than kLongWord
// bytes (a list of alternatives, a name in code). It breaks after /, ?, &, |, "," and ";", and
// where that is not enough, anywhere.
constexpr std::size_t kLongWord = 20;
bool IsAddress(const std::string& text, std::size_t begin, std::size_t end) {
  const std::string_view word(text.data() + begin, end - begin);
  return word.size() > kLongWord || word.find("://") != std::string_view::npos ||
         word.substr(0, 4) == "www." || std::count(word.begin(), word.end(), '/') >= 2;
}
bool BreaksAfter(char c) {
  return c == '/' || c == '?' || c == '&' || c == '|' || c == ',' || c == ';';
}

// Where a piece too wide for its line is cut: anywhere, after the marks of an address, or (a
// line of pre-formatted text) at a blank.
enum class CutRule { Anywhere, AfterMarks, AtBlanks };

// The widest part of text[begin, end) when it is cut wherever the rule allows.
int WidestPart(const std::string& text, std::size_t begin, std::size_t end, CutRule rule) {
  int widest = 0, part = 0;
  for (std::size_t i = begin; i < end;) {
    const char c = text[i];
    if (rule == CutRule::AtBlanks && c == ' ') {
      part = 0;
      ++i;
      continue;
    }
    std::size_t next = i;
    part += CodePointWidth(NextCodePoint(text, next));
    i = std::min(next, end);
    widest = std::max(widest, part);
    if (rule == CutRule::AfterMarks && BreaksAfter(c) && (i == end || !BreaksAfter(text[i])))
      part = 0;
  }
  return widest;
}

// The width of the word text[begin, end), `width` columns wide, where lines are squeezed: an
// address is cut after its marks, into parts of at most kLongWord.
int SqueezedWord(const std::string& text, std::size_t begin, std::size_t end, int width) {
  return IsAddress(text, begin, end)
             ? std::min(WidestPart(text, begin, end, CutRule::AfterMarks),
                        static_cast<int>(kLongWord))
             : width;
}

// Fills lines: the first of at most firstRoom columns, the others of room.
class LineFiller {
 public:
  // plain: the text given to Append shows as it is stored (ShowsAsStored); reserve: the bytes
  // a line is expected to take.
  LineFiller(int firstRoom, int room, std::vector<std::string>& lines, bool plain = false,
             std::size_t reserve = 0)
      : firstRoom_(firstRoom), room_(room), lines_(lines), plain_(plain), reserve_(reserve) {
    Reserve();
  }
  int Room() const { return lines_.empty() ? firstRoom_ : room_; }
  int Width() const { return width_; }
  void Append(const std::string& text, std::size_t begin, std::size_t end, int width) {
    if (width_ == 0 && line_.empty() && held_ == nullptr) start_ = begin;
    if (!plain_) {
      AppendShown(line_, text, begin, end);
    } else if (held_ == &text && begin == heldEnd_) {
      heldEnd_ = end;  // the text goes on from what is held
    } else {
      Release();
      held_ = &text;
      heldBegin_ = begin;
      heldEnd_ = end;
    }
    width_ += width;
  }
  void Space() {
    // The space that follows the held text in the text is held with it.
    if (held_ != nullptr && heldEnd_ < held_->size() && (*held_)[heldEnd_] == ' ') {
      ++heldEnd_;
    } else {
      Release();
      line_ += ' ';
    }
    ++width_;
  }
  // Ends the line; hyphen: it ends at a soft hyphen, which shows.
  void EndLine(bool hyphen = false) {
    Release();
    if (hyphen) line_ += '-';
    lines_.push_back(std::move(line_));
    line_.clear();
    Reserve();
    width_ = 0;
  }
  // A piece wider than the room: cut at the room, or before it where the rule allows, each part
  // at least one character.
  void Cut(const std::string& text, std::size_t begin, std::size_t end,
           CutRule rule = CutRule::Anywhere) {
    for (std::size_t k = begin; k < end;) {
      const int room = Room() - width_;
      // What fits from k, and the last place before it where the rule allows a cut.
      std::size_t fit = k, cut = std::string::npos;
      int w = 0, cutWidth = 0;
      while (fit < end) {
        std::size_t next = fit;
        const int cw = CodePointWidth(NextCodePoint(text, next));
        if (next > end) next = end;
        if (w + cw > room && (w > 0 || width_ > 0)) break;
        if (rule == CutRule::AtBlanks && text[fit] == ' ' && fit > k) {
          cut = fit;
          cutWidth = w;
        }
        w += cw;
        fit = next;
        if (rule == CutRule::AfterMarks && BreaksAfter(text[fit - 1]) &&
            (fit == end || !BreaksAfter(text[fit]))) {
          cut = fit;
          cutWidth = w;
        }
      }
      if (fit >= end) {
        Append(text, k, end, w);
        return;
      }
      if (cut == std::string::npos) {
        cut = fit;
        cutWidth = w;
      }
      if (cut > k) Append(text, k, cut, cutWidth);
      EndLine();
      k = cut;
      if (rule == CutRule::AtBlanks)
        while (k < end && text[k] == ' ') ++k;
    }
  }
  void Finish() {
    if (width_ > 0 || lines_.empty()) EndLine();
  }
  // The first byte of the line being filled.
  std::size_t Start() const { return start_; }

 private:
  // The held bytes are copied to the line: text of the line that stands in the text as it is
  // shown (pieces and the single spaces between them) is copied in one piece.
  void Release() {
    if (held_ == nullptr) return;
    line_.append(*held_, heldBegin_, heldEnd_ - heldBegin_);
    held_ = nullptr;
  }
  // A line long enough to need the heap gets its room at once, not in steps as it grows.
  void Reserve() {
    if (reserve_ > line_.capacity()) line_.reserve(reserve_);
  }
  int firstRoom_, room_;
  std::vector<std::string>& lines_;
  bool plain_;
  std::size_t reserve_;
  std::string line_;
  // Bytes heldBegin_ to heldEnd_ of *held_ follow line_, not yet copied (plain_ only).
  const std::string* held_ = nullptr;
  std::size_t heldBegin_ = 0, heldEnd_ = 0;
  int width_ = 0;
  std::size_t start_ = 0;
};

// Where the lines of a hard line of running text stop being settled: the first byte of the
// last line that more text could change, and how many lines come before it.
struct Settle {
  std::size_t at = 0;
  std::size_t lines = 0;
};

// True when text[begin, end) is all ASCII.
bool IsAscii(const std::string& text, std::size_t begin, std::size_t end) {
  const char* at = text.data() + begin;
  const char* const stop = text.data() + end;
  std::uint64_t high = 0;
  for (; stop - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    high |= word;
  }
  for (; at < stop; ++at) high |= static_cast<unsigned char>(*at);
  return (high & 0x8080808080808080u) == 0;
}

// WrapLine of a hard line that is all ASCII and has nothing to settle: its pieces are the runs
// of bytes between blanks, each as wide as it is long, with none of the joins and marks of
// other text, so they are taken as they are found.
void WrapAsciiLine(const std::string& text, std::size_t begin, std::size_t end, int firstRoom,
                   int room, std::vector<std::string>& lines, std::size_t reserve) {
  LineFiller fill(firstRoom, room, lines, true, reserve);
  auto plain = [&text](std::size_t i) { return kPlainAscii[static_cast<unsigned char>(text[i])]; };
  std::size_t i = begin;
  while (i < end && !plain(i)) ++i;
  bool spaceBefore = false;  // the previous piece on the line is followed by a space
  while (i < end) {
    const std::size_t pieceBegin = i;
    while (i < end && plain(i)) ++i;
    const std::size_t pieceEnd = i;
    const bool spaceAfter = i < end;
    while (i < end && !plain(i)) ++i;
    const int width = static_cast<int>(pieceEnd - pieceBegin);
    const int gap = fill.Width() > 0 && spaceBefore ? 1 : 0;
    if (fill.Width() + gap + width <= fill.Room()) {
      if (gap) fill.Space();
      fill.Append(text, pieceBegin, pieceEnd, width);
    } else {
      if (fill.Width() > 0) fill.EndLine();
      if (width <= fill.Room())
        fill.Append(text, pieceBegin, pieceEnd, width);
      else
        fill.Cut(text, pieceBegin, pieceEnd,
                 IsAddress(text, pieceBegin, pieceEnd) ? CutRule::AfterMarks : CutRule::Anywhere);
    }
    spaceBefore = spaceAfter;
  }
  fill.Finish();
}

// Wraps a hard line of running text; only a piece longer than a whole line is ever cut. With
// settle, the text may go on after end, and settle is set to the start of the line that the
// last piece begins on, or (the last piece is cut) to the piece's own start: where an address
// is cut depends on the whole address, and whether a piece joined by a soft hyphen needs room
// for the hyphen on what follows it.
void WrapLine(const std::string& text, std::size_t begin, std::size_t end, int firstRoom,
              int room, std::vector<std::string>& lines, Settle* settle = nullptr,
              std::size_t reserve = 0) {
  if (settle == nullptr && IsAscii(text, begin, end)) {
    WrapAsciiLine(text, begin, end, firstRoom, room, lines, reserve);
    return;
  }
  // The pieces of the line, in a buffer kept from line to line.
  thread_local std::vector<Piece> pieces;
  SplitPieces(text, begin, end, pieces);
  LineFiller fill(firstRoom, room, lines, ShowsAsStored(text, begin, end), reserve);
  const std::size_t first = lines.size();
  if (settle != nullptr) *settle = Settle{begin, 0};
  bool spaceBefore = false;   // the previous piece on the line is followed by a space
  bool hyphenBefore = false;  // the previous piece is joined to this one by a soft hyphen
  bool insideCut = false;     // the line being filled begins inside a piece that was cut
  for (const Piece& piece : pieces) {
    const bool last = settle != nullptr && &piece == &pieces.back();
    const int gap = fill.Width() > 0 && spaceBefore ? 1 : 0;
    // A piece that a soft hyphen joins to the next keeps room for the hyphen (the last piece
    // of a text that goes on may be followed by a blank instead).
    const int need = piece.width + (piece.hyphen && !last ? 1 : 0);
    if (fill.Width() + gap + need <= fill.Room()) {
      if (gap) fill.Space();
      fill.Append(text, piece.begin, piece.end, piece.width);
    } else {
      if (fill.Width() > 0) fill.EndLine(hyphenBefore);
      insideCut = false;
      if (piece.width <= fill.Room()) {
        fill.Append(text, piece.begin, piece.end, piece.width);
      } else {
        if (settle != nullptr) *settle = Settle{lines.size() > first ? piece.begin : begin,
                                                lines.size() - first};
        if (last && piece.end - piece.begin <= kLongestHeldWord) break;
        fill.Cut(text, piece.begin, piece.end,
                 IsAddress(text, piece.begin, piece.end) ? CutRule::AfterMarks
                                                         : CutRule::Anywhere);
        // The rest of the piece is laid out as the rest of the whole piece only here, unless
        // the piece is so long that it is cut wherever its lines end.
        insideCut = piece.end - piece.begin <= kLongestHeldWord;
      }
    }
    if (settle != nullptr && fill.Width() > 0 && !insideCut)
      *settle = Settle{lines.size() > first ? fill.Start() : begin, lines.size() - first};
    spaceBefore = piece.spaceAfter;
    hyphenBefore = piece.hyphen;
  }
  fill.Finish();
}

// A hard line of pre-formatted text with its tabs expanded to the next multiple of 8 columns.
std::string ExpandTabs(const std::string& text, std::size_t begin, std::size_t end, int* width) {
  // The ASCII bytes that stand for themselves in pre-formatted text: all but the tab and the
  // cell separator.
  static constexpr auto kKept = [] {
    std::array<bool, 256> kept{};
    for (int b = 0; b < 0x80; ++b) kept[static_cast<std::size_t>(b)] = true;
    kept[static_cast<unsigned char>(kTab)] = kept[static_cast<unsigned char>(kCellSeparator)] =
        false;
    return kept;
  }();
  std::string out;
  out.reserve(end - begin);
  int column = 0;
  bool ascii = true;  // out is all ASCII: as wide as it is long
  for (std::size_t i = begin; i < end;) {
    if (text[i] == kTab) {
      const int to = (column / kTabStop + 1) * kTabStop;
      out.append(static_cast<std::size_t>(to - column), ' ');
      column = to;
      ++i;
      continue;
    }
    if (text[i] == kCellSeparator) {
      out += ' ';
      ++column;
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      // A run of ASCII without tabs and separators, a column a byte.
      const std::size_t run = i;
      while (i < end && kKept[static_cast<unsigned char>(text[i])]) ++i;
      out.append(text, run, i - run);
      column += static_cast<int>(i - run);
      continue;
    }
    std::size_t next = i;
    column += CodePointWidth(NextCodePoint(text, next));
    if (next > end) next = end;
    AppendShown(out, text, i, next);
    ascii = false;
    i = next;
  }
  TrimRight(out);
  if (width != nullptr) *width = ascii ? static_cast<int>(out.size()) : DisplayWidth(out);
  return out;
}

// A line of pre-formatted running text wider than its room: cut at the last blank that lets a
// part fit (not among the blanks that indent it), each later part indented as the line is;
// what has no such blank stays whole, however wide.
void CutAtBlanks(const std::string& line, int firstRoom, int room,
                 std::vector<std::string>& out) {
  const std::size_t indentEnd = line.find_first_not_of(' ');
  if (indentEnd == std::string::npos) {
    out.push_back(line);
    return;
  }
  const std::string indent = line.substr(0, indentEnd);
  std::size_t k = 0;
  while (true) {
    const bool first = k == 0;
    const int fits = first ? firstRoom : room - static_cast<int>(indentEnd);
    int width = 0;
    std::size_t cut = std::string::npos;
    std::size_t i = k;
    while (i < line.size() && width <= fits) {
      if (line[i] == ' ' && i > k && i > indentEnd) cut = i;
      std::size_t next = i;
      width += CodePointWidth(NextCodePoint(line, next));
      i = next;
    }
    if (width <= fits || cut == std::string::npos) {
      out.push_back(first ? line : indent + line.substr(k));
      return;
    }
    std::string part = first ? line.substr(0, cut) : indent + line.substr(k, cut - k);
    TrimRight(part);
    out.push_back(std::move(part));
    k = line.find_first_not_of(' ', cut);
    if (k == std::string::npos) return;
  }
}

std::string RuleLine(const Paragraph& p, int width) {
  const int left = std::min(IndentColumns(p.format.left), width / 2);
  const int room = width - left;
  if (p.rulePlacement == 0x101)  // inside a table cell: across the cell
    return std::string(static_cast<std::size_t>(std::max(1, width)), '-');
  const int length = std::clamp(
      static_cast<int>((static_cast<std::int64_t>(p.ruleWidth) * width + kFullWidthTwips / 2) /
                       kFullWidthTwips),
      1, std::max(1, room));
  int pad = left;
  if (p.rulePlacement == 0x24)
    pad = left + room - length;  // right
  else if (p.rulePlacement == 0x80)
    pad = left + (room - length) / 2;  // centred
  return Spaces(pad) + std::string(static_cast<std::size_t>(length), '-');
}

}  // namespace

int IndentColumns(std::int64_t twips) {
  constexpr int kTwipsPerLevel = 540, kColumnsPerLevel = 4;
  if (twips <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(
      (twips * kColumnsPerLevel + kTwipsPerLevel / 2) / kTwipsPerLevel, 1000));
}

std::string Spaces(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : ""; }

void TrimRight(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == kTab)) --end;
  text.resize(end);
}

Extent Measure(const Paragraph& p) {
  Extent extent;
  if (p.kind == Paragraph::Rule) {
    extent.min = 1;
    extent.natural = 1;
    extent.squeezed = 1;
    return extent;
  }
  if (p.kind == Paragraph::Lines) {
    for (std::size_t begin = 0; begin < p.text.size();) {
      std::size_t end = p.text.find(kLineBreak, begin);
      if (end == std::string::npos) end = p.text.size();
      extent.natural = std::max(extent.natural, DisplayWidth(p.text.substr(begin, end - begin)));
      begin = end + 1;
    }
    extent.min = extent.natural;
    extent.squeezed = extent.natural;
    return extent;
  }
  // The widest indent of the lines (a list mark before the left indent, or longer).
  const int indent = std::max({IndentColumns(p.format.first), IndentColumns(p.format.left),
                               p.markColumns});
  int squeezed = 0;  // the widest part where addresses and pre-formatted lines are cut
  std::size_t begin = 0;
  while (begin <= p.text.size()) {
    std::size_t end = p.text.find(kLineBreak, begin);
    if (end == std::string::npos) end = p.text.size();
    if (p.format.pre) {
      int width = 0;
      const std::string line = ExpandTabs(p.text, begin, end, &width);
      extent.min = std::max(extent.min, width);
      extent.natural = std::max(extent.natural, width);
      squeezed = std::max(squeezed, WidestPart(line, 0, line.size(), CutRule::AtBlanks));
    } else if (IsAscii(p.text, begin, end)) {
      // The same of a line of ASCII, whose words are the runs between blanks, a column a byte.
      int line = 0;
      bool space = false;  // a blank after a word
      for (std::size_t i = begin; i < end;) {
        if (!kPlainAscii[static_cast<unsigned char>(p.text[i])]) {
          space = line > 0;
          ++i;
          continue;
        }
        const std::size_t wordBegin = i;
        while (i < end && kPlainAscii[static_cast<unsigned char>(p.text[i])]) ++i;
        const int word = static_cast<int>(i - wordBegin);
        line += (space ? 1 : 0) + word;
        space = false;
        extent.min = std::max(extent.min, word);
        squeezed = std::max(squeezed, SqueezedWord(p.text, wordBegin, i, word));
      }
      extent.natural = std::max(extent.natural, line);
    } else {
      // The longest word and the whole line, in one pass: a wide character stands alone.
      int word = 0, line = 0, pendingSpace = 0, lastAlone = 0;
      std::size_t wordBegin = begin;  // where the word being measured begins
      // Squeezed, a long word is cut: after its marks, and into parts of at most kLongWord.
      auto endWord = [&](std::size_t at) {
        if (word == 0) return;
        squeezed = std::max(squeezed, SqueezedWord(p.text, wordBegin, at, word));
      };
      for (std::size_t i = begin; i < end;) {
        const char c = p.text[i];
        const std::size_t at = i;
        if (c == ' ' || c == kTab || c == kCellSeparator) {
          if (line > 0) pendingSpace = 1;
          endWord(at);
          word = 0;
          lastAlone = 0;
          ++i;
          continue;
        }
        int w = 1;
        bool alone = false;
        if (static_cast<unsigned char>(c) < 0x80) {
          ++i;
        } else if (IsSoftHyphen(p.text, i, end)) {
          i += 2;  // shows only where a line ends at it
          continue;
        } else {
          const char32_t cp = NextCodePoint(p.text, i);
          w = CodePointWidth(cp);
          alone = BreaksAnywhere(cp);
          // Closing punctuation stays with what it follows.
          if (alone && ClosesPhrase(cp) && pendingSpace == 0) {
            word = (lastAlone > 0 ? lastAlone : word) + w;
            extent.min = std::max(extent.min, word);
            squeezed = std::max(squeezed, word);
            line += w;
            lastAlone = 0;
            word = 0;
            continue;
          }
        }
        line += pendingSpace + w;
        pendingSpace = 0;
        lastAlone = 0;
        if (alone) {
          endWord(at);
          extent.min = std::max(extent.min, w);
          squeezed = std::max(squeezed, w);
          lastAlone = w;
          word = 0;
        } else {
          if (word == 0) wordBegin = at;
          word += w;
          extent.min = std::max(extent.min, word);
        }
      }
      endWord(end);
      extent.natural = std::max(extent.natural, line);
    }
    begin = end + 1;
  }
  if (extent.natural > 0) {
    // The indents of a block (a quotation, a list) are kept beside its longest word: the layout
    // gives them up only where less than kLeastText columns would be left.
    const int right = IndentColumns(p.format.right);
    extent.squeezed = std::min(squeezed, extent.min) + indent + right;
    extent.natural += indent + right;
    extent.min += indent + right;
  }
  return extent;
}

namespace {

// A paragraph's indents in columns for a width: they give way to the text when the line is
// narrow.
struct Indents {
  int left, right, first;
  Indents(const Paragraph& p, int width) {
    const ParaFormat& f = p.format;
    const int most = std::max(0, width - kLeastText);
    right = std::min(IndentColumns(f.right), most / 2);
    left = std::min(IndentColumns(f.left), most - right);
    first = std::min(IndentColumns(f.first), most - right);
    if (p.markColumns > 0) {
      first = std::max(0, std::min(first, left - p.markColumns));
      left = std::max(left, std::min(first + p.markColumns, most - right));
    }
  }
};

}  // namespace

namespace {

// Lays out a paragraph of running or pre-formatted text. With settleFrom (the start of its last
// hard line with visible text), the layout stops where the text stops being settled, which it
// returns; only the lines before that are appended.
std::size_t LayoutText(const Paragraph& p, int width, std::uint32_t cellAlign, bool cut,
                       std::vector<std::string>& out,
                       std::size_t settleFrom = std::string::npos) {
  const ParaFormat& f = p.format;
  const Indents indents(p, width);
  const int left = indents.left, right = indents.right;
  const int first = p.continued ? left : indents.first;
  std::uint32_t align = f.align;
  if ((align == 1 || align == 4) && (cellAlign == 2 || cellAlign == 3)) align = cellAlign;

  // The lines of one hard line, in a buffer kept from paragraph to paragraph.
  thread_local std::vector<std::string> lines;
  bool firstLine = true;
  std::size_t begin = 0;
  while (begin <= p.text.size()) {
    std::size_t end = p.text.find(kLineBreak, begin);
    if (end == std::string::npos) end = p.text.size();
    const bool settling = begin == settleFrom;
    if (settling && f.pre) return begin;
    lines.clear();
    const int firstRoom = std::max(1, width - (firstLine ? first : left) - right);
    const int room = std::max(1, width - left - right);
    Settle settle;
    if (f.pre) {
      int lineWidth = 0;
      std::string line = ExpandTabs(p.text, begin, end, &lineWidth);
      if (cut && lineWidth > firstRoom) {
        LineFiller fill(firstRoom, room, lines);
        fill.Cut(line, 0, line.size(), CutRule::AtBlanks);
        fill.Finish();
      } else if (lineWidth > firstRoom) {
        CutAtBlanks(line, firstRoom, room, lines);
      } else {
        lines.push_back(std::move(line));
      }
    } else {
      // A line's bytes: its columns when it is ASCII, with room for the indent put before it.
      const std::size_t reserve = static_cast<std::size_t>(std::max(0, width)) + 1;
      WrapLine(p.text, begin, end, firstRoom, room, lines, settling ? &settle : nullptr,
               reserve > 16 ? reserve : 0);
    }
    const std::size_t count = settling ? settle.lines : lines.size();
    for (std::size_t n = 0; n < count; ++n) {
      std::string& line = lines[n];
      TrimRight(line);
      if (line.empty()) {
        out.emplace_back();
        firstLine = false;
        continue;
      }
      const int indent = firstLine ? first : left;
      int pad = 0;
      if (align == 2 || align == 3) {
        const int room = width - indent - right - DisplayWidth(line);
        if (room > 0) pad = align == 2 ? room : room / 2;
      }
      if (indent + pad > 0) line.insert(0, static_cast<std::size_t>(indent + pad), ' ');
      out.push_back(std::move(line));
      firstLine = false;
    }
    if (settling) return settle.at;
    begin = end + 1;
  }
  return p.text.size();
}

}  // namespace

void Layout(const Paragraph& p, int width, std::uint32_t cellAlign, bool cut,
            std::vector<std::string>& out) {
  width = std::max(1, width);
  if (p.kind == Paragraph::Rule) {
    out.push_back(RuleLine(p, width));
    return;
  }
  if (p.kind == Paragraph::Lines || p.laidOut) {
    for (std::size_t begin = 0; begin < p.text.size();) {
      std::size_t end = p.text.find(kLineBreak, begin);
      if (end == std::string::npos) end = p.text.size();
      out.push_back(p.text.substr(begin, end - begin));
      begin = end + 1;
    }
    return;
  }
  if (p.text.empty()) {
    out.emplace_back();
    return;
  }
  LayoutText(p, width, cellAlign, cut, out);
}

std::size_t LayoutSettled(const Paragraph& p, int width, std::vector<std::string>& out) {
  if (p.kind != Paragraph::Text || p.laidOut || p.IsNestedRow() || p.markOnly) return 0;
  // The last hard line with visible text.
  for (std::size_t at = p.text.size(); at > 0;) {
    const std::size_t lineBegin = p.text.rfind(kLineBreak, at - 1);
    const std::size_t begin = lineBegin == std::string::npos ? 0 : lineBegin + 1;
    if (p.text.find_first_not_of(" \t", begin) < at)
      return LayoutText(p, std::max(1, width), 0, false, out, begin);
    if (lineBegin == std::string::npos) break;
    at = lineBegin;
  }
  return 0;
}

}  // namespace vshost::text
