// SPDX-License-Identifier: MIT
// The text form's lines: paragraphs as they arrive from the filter's calls, and their layout
// into lines of a given width (wrapped at spaces and between wide characters, indented and
// aligned; pre-formatted text kept as it is, its tabs expanded).
#ifndef VSHOST_TEXT_LINES_H
#define VSHOST_TEXT_LINES_H

#include <cstdint>
#include <string>
#include <vector>

namespace vshost::text {

// Characters with a meaning of their own inside a paragraph's text.
constexpr char kLineBreak = '\n';
constexpr char kTab = '\t';
constexpr char kCellSeparator = '\x1F';  // between the cells of a table nested in a cell

// The widths the filter works with: 9360 twips (6.5 inches) is its full line.
constexpr int kFullWidthTwips = 9360;

// Columns for an indent: a list or quotation level (540 twips) is four columns at every depth,
// rounded; at most a thousand.
int IndentColumns(std::int64_t twips);

std::string Spaces(int n);
// Appends text[begin, end) as it shows: its no-break spaces as plain spaces (a line never breaks
// at them, and a terminal shows a space) and its soft hyphens left out.
void AppendShown(std::string& out, const std::string& text, std::size_t begin, std::size_t end);
void TrimRight(std::string& text);

// Paragraph formatting in force on the host (keys 12, 13 and 88 of SOSetAttribute).
struct ParaFormat {
  std::uint32_t align = 1;                      // 1 left, 2 right, 3 centre, 4 justify
  std::int32_t left = 0, right = 0, first = 0;  // indents in twips
  bool pre = false;                             // pre-formatted: kept as it is, not wrapped
  bool operator==(const ParaFormat&) const = default;
};

struct Paragraph {
  // Text: running or pre-formatted text; Rule: a horizontal rule; Lines: lines already laid
  // out (a table), one per line of text.
  enum Kind { Text, Rule, Lines } kind = Text;
  ParaFormat format;
  std::string text;             // UTF-8, with the characters above
  bool formatTaken = false;     // the format was taken, at the first text
  bool markOnly = false;        // the text so far is a list mark and the space after it
  int markColumns = 0;          // a list mark and the space after it begin the text: the mark
                                // stands in the columns before the left indent, where the text
                                // of every line begins
  bool continued = false;       // the lines before this text were written already: its first
                                // line is not the paragraph's first
  bool laidOut = false;         // the text is lines laid out already, each ended by a line break
  std::uint32_t ruleWidth = 0;  // Rule: width in twips and placement code
  std::uint32_t rulePlacement = 0;

  bool Empty() const { return kind == Text && text.empty(); }
  bool IsNestedRow() const { return kind == Text && !text.empty() && text[0] == kCellSeparator; }
  bool operator==(const Paragraph&) const = default;
};

// The widths a paragraph needs: its longest unbreakable piece (a word, or a line of
// pre-formatted text) and its longest line when nothing is wrapped, indents included; and the
// narrowest it can be squeezed to, where long words and addresses are cut (after /, ?, & and
// the like where they can), pre-formatted lines at their blanks.
struct Extent {
  int min = 0;
  int natural = 0;
  int squeezed = 0;
};
Extent Measure(const Paragraph& paragraph);

// Lays out a paragraph into lines of at most width columns, appended to out. A left-aligned
// paragraph takes cellAlign (2 right, 3 centre) when it is given. In a table cell (cut set)
// pre-formatted lines too are cut at the width; elsewhere they stay whole.
void Layout(const Paragraph& paragraph, int width, std::uint32_t cellAlign, bool cut,
            std::vector<std::string>& out);

// A paragraph of running or pre-formatted text still being received, laid out as far as its
// text settles it: the lines that no text to come can change are appended to out (as Layout
// would make them, the paragraph not in a cell), and the offset of the text from which the rest
// is laid out comes back (0 when nothing is settled yet; the rest then is a paragraph of the
// same format that is continued).
std::size_t LayoutSettled(const Paragraph& paragraph, int width, std::vector<std::string>& out);

}  // namespace vshost::text

#endif
