// SPDX-License-Identifier: MIT
// The text form's tables: column widths, grid lines and the layout of cells and of blocks of
// paragraphs (whose nested tables are grids of their own).
#include "text_grid.h"

#include <algorithm>
#include <iterator>
#include <numeric>

#include "text_decode.h"

namespace vshost::text {
namespace {

// The space between two columns without a line between them.
constexpr int kGap = 2;

enum Side { kLeft, kRight, kTop, kBottom };

// Shares `extra` columns out in proportion to weights; the rounding goes to the largest
// remainders so that the parts add up exactly.
std::vector<int> Share(int extra, const std::vector<std::int64_t>& weights) {
  std::vector<int> parts(weights.size(), 0);
  const std::int64_t total = std::accumulate(weights.begin(), weights.end(), std::int64_t{0});
  if (extra <= 0 || weights.empty()) return parts;
  if (total <= 0) {
    for (std::size_t i = 0; i < parts.size(); ++i)
      parts[i] = extra / static_cast<int>(parts.size()) +
                 (static_cast<int>(i) < extra % static_cast<int>(parts.size()) ? 1 : 0);
    return parts;
  }
  int given = 0;
  std::vector<std::pair<std::int64_t, std::size_t>> remainders;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::int64_t scaled = weights[i] * extra;
    parts[i] = static_cast<int>(scaled / total);
    given += parts[i];
    remainders.push_back({scaled % total, i});
  }
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; given < extra && k < remainders.size(); ++k, ++given)
    ++parts[remainders[k].second];
  return parts;
}

// The text of a table is kept in blocks of about this many bytes.
constexpr std::size_t kChunk = 1 << 18;
// A paragraph's format is looked for among this many formats met last before a new one is kept.
constexpr std::size_t kRecentHeads = 8;

// The paragraph without its text (what the layout needs beside the text) is head.
bool SameHead(const Paragraph& head, Paragraph& p) {
  std::string text;
  text.swap(p.text);
  const bool same = head == p;
  text.swap(p.text);
  return same;
}

std::uint32_t Index(std::size_t n) { return static_cast<std::uint32_t>(n); }

}  // namespace

std::uint32_t Grid::HeadOf(Paragraph& p) {
  for (std::uint32_t h : recentHeads_)
    if (SameHead(heads_[h], p)) return h;
  std::string text;
  text.swap(p.text);
  heads_.push_back(p);
  text.swap(p.text);
  const std::uint32_t h = Index(heads_.size() - 1);
  if (recentHeads_.size() == kRecentHeads) recentHeads_.erase(recentHeads_.begin());
  recentHeads_.push_back(h);
  return h;
}

namespace {

// Room for one more item, grown as push_back grows it: an append after it cannot fail.
template <typename T>
void RoomForOne(std::vector<T>& items) {
  if (items.size() == items.capacity()) items.reserve(std::max<std::size_t>(16, items.size() * 2));
}

}  // namespace

void Grid::AddCell(Block& block) {
  cells_.push_back(Index(paragraphs_.size()));
  for (Paragraph& p : block) {
    // Whatever may run out of memory comes before the text is added, so that the blocks, their
    // starts and the paragraphs stay in step when it does (the table is still laid out then).
    const std::uint32_t head = HeadOf(p);
    if (chunks_.empty() || chunks_.back().size() + p.text.size() > kChunk) {
      std::string chunk;
      chunk.reserve(std::max(kChunk, p.text.size()));
      RoomForOne(chunkBegin_);
      chunks_.push_back(std::move(chunk));  // a deque: all or nothing
      chunkBegin_.push_back(textSize_);
    }
    paragraphs_.push_back({static_cast<std::uint32_t>(textSize_),
                           static_cast<std::uint32_t>(textSize_ >> 32), head});
    chunks_.back() += p.text;  // within the block's reserved size
    textSize_ += p.text.size();
  }
}

void Grid::EndRow(const Row& row) {
  // The row's formats, kept once for the rows that share them.
  RowHead head{Index(formats_.size()), Index(row.formats.size()), row.indent, row.position};
  bool same = !rowHeads_.empty();
  if (same) {
    const RowHead& last = rowHeads_.back();
    same = last.formatCount == head.formatCount && last.indent == head.indent &&
           last.position == head.position &&
           std::equal(row.formats.begin(), row.formats.end(),
                      formats_.begin() + static_cast<std::ptrdiff_t>(last.formatBegin));
  }
  if (!same) {
    formats_.insert(formats_.end(), row.formats.begin(), row.formats.end());
    rowHeads_.push_back(head);
  }
  rows_.push_back({rowCellsEnd_, Index(rowHeads_.size() - 1)});
  rowCellsEnd_ = Index(cells_.size());
}

void Grid::AddRow(Row& row) {
  for (Cell& cell : row.cells) AddCell(cell.block);
  EndRow(row);
}

std::uint64_t Grid::Offset(std::size_t paragraph) const {
  if (paragraph >= paragraphs_.size()) return textSize_;
  const StoredParagraph& p = paragraphs_[paragraph];
  return (static_cast<std::uint64_t>(p.offsetHigh) << 32) | p.offsetLow;
}

std::string_view Grid::Text(std::size_t paragraph) const {
  const std::uint64_t begin = Offset(paragraph);
  const std::uint64_t end = Offset(paragraph + 1);
  if (end == begin) return {};
  // The block that holds it: the last one beginning at or before it.
  const std::size_t chunk = static_cast<std::size_t>(
      std::upper_bound(chunkBegin_.begin(), chunkBegin_.end(), begin) - chunkBegin_.begin() - 1);
  return std::string_view(chunks_[chunk]).substr(
      static_cast<std::size_t>(begin - chunkBegin_[chunk]), static_cast<std::size_t>(end - begin));
}


void Grid::CellBlock(std::size_t r, std::size_t first, std::size_t last, Block& out) const {
  const std::size_t cells = CellCount(r);
  for (std::size_t k = first; k <= last && k < cells; ++k) {
    const std::size_t cell = rows_[r].firstCell + k;
    const std::size_t end = cell + 1 < cells_.size() ? cells_[cell + 1] : paragraphs_.size();
    for (std::size_t p = cells_[cell]; p < end; ++p) {
      out.push_back(heads_[paragraphs_[p].head]);
      const std::string_view text = Text(p);
      out.back().text.assign(text.data(), text.size());
    }
  }
}

CellFormat Grid::ReadCellFormat(const std::vector<std::uint32_t>& words) {
  CellFormat format;
  if (words.size() < 32) return format;
  format.width = words[4];
  format.merge = words[5];
  format.align = words[11];
  // Four border sides of five words from word 12: line width, colour, 1 for no line.
  for (int side = 0; side < 4; ++side) {
    const std::size_t at = 12 + 5 * static_cast<std::size_t>(side);
    format.line[side] = words[at] != 0 && words[at + 2] == 0;
  }
  return format;
}

bool Grid::MergedRight(std::size_t r, std::size_t c, std::size_t cols) const {
  return c + 1 < cols && ((Format(r, c).merge & 2) != 0 || (Format(r, c + 1).merge & 1) != 0);
}

bool Grid::MergedDown(std::size_t r, std::size_t c) const {
  return r + 1 < rows_.size() &&
         ((Format(r, c).merge & 8) != 0 || (Format(r + 1, c).merge & 4) != 0);
}

bool Grid::Side(std::size_t r, std::size_t c, int side, Borders borders) const {
  if (borders == Borders::Always) return true;
  if (borders == Borders::Never) return false;
  return Format(r, c).line[side];
}

// Per row, the groups of columns joined by column spans: first and last column.
void Grid::Groups(std::size_t r, std::size_t cols,
                  std::vector<std::pair<std::size_t, std::size_t>>& out) const {
  out.clear();
  for (std::size_t c = 0; c < cols;) {
    std::size_t last = c;
    while (MergedRight(r, last, cols)) ++last;
    out.push_back({c, last});
    c = last + 1;
  }
}

// A line at boundary b (0..cols) of row r.
bool Grid::Vertical(std::size_t r, std::size_t b, std::size_t cols, Borders borders) const {
  if (b == 0) return Side(r, 0, kLeft, borders);
  if (b == cols) return Side(r, cols - 1, kRight, borders);
  return !MergedRight(r, b - 1, cols) &&
         (Side(r, b - 1, kRight, borders) || Side(r, b, kLeft, borders));
}

// A line above row h (h == rows: below the last) over column c.
bool Grid::Horizontal(std::size_t h, std::size_t c, std::size_t, Borders borders) const {
  const std::size_t nrows = rows_.size();
  if (h == 0) return Side(0, c, kTop, borders);
  if (h == nrows) return Side(nrows - 1, c, kBottom, borders);
  return !MergedDown(h - 1, c) && (Side(h - 1, c, kBottom, borders) || Side(h, c, kTop, borders));
}

// Everything the layout of a grid needs: columns, their widths and the room between them.
struct Grid::Plan {
  std::size_t cols = 0;
  std::vector<int> widths;        // content columns of each column
  std::vector<bool> verticalUsed; // [boundary]: a line in some row
  std::vector<int> separator;     // [boundary]: its width
  int indent = 0;
};

void Grid::MakePlan(Plan& plan, int width, Borders borders) const {
  const std::size_t nrows = rows_.size();
  std::size_t cols = 0;
  for (std::size_t r = 0; r < nrows; ++r)
    cols = std::max({cols, static_cast<std::size_t>(Head(r).formatCount), CellCount(r)});
  plan.cols = cols;

  // A boundary that every row spans over needs no room; one without a line is a gap.
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  std::vector<bool> split(cols + 1, false);
  split[0] = split[cols] = true;
  plan.verticalUsed.assign(cols + 1, false);

  // Column widths: at least the longest word of every column (a cell spanning columns widens
  // them when theirs are not enough), the rest of the width shared as the filter measured.
  std::vector<int> least(cols, 1), natural(cols, 0), squeezed(cols, 1);
  std::vector<std::int64_t> twips(cols, 0);
  struct Span {
    std::size_t first, last;
    Extent extent;
  };
  std::vector<Span> spans;
  Block block;
  for (std::size_t r = 0; r < nrows; ++r) {
    Groups(r, cols, groups);
    for (const auto& [first, last] : groups) {
      split[first] = true;
      block.clear();
      CellBlock(r, first, last, block);
      const Extent e = MeasureBlock(block);
      if (first == last) {
        least[first] = std::max(least[first], e.min);
        natural[first] = std::max(natural[first], e.natural);
        squeezed[first] = std::max(squeezed[first], e.squeezed);
      } else {
        spans.push_back({first, last, e});
      }
    }
    for (std::size_t b = 0; b <= cols; ++b)
      if (!plan.verticalUsed[b] && Vertical(r, b, cols, borders)) plan.verticalUsed[b] = true;
    for (std::size_t c = 0; c < cols; ++c)
      twips[c] = std::max<std::int64_t>(twips[c], Format(r, c).width);
  }
  plan.separator.assign(cols + 1, 0);
  for (std::size_t b = 0; b <= cols; ++b) {
    if (b == 0 || b == cols)
      plan.separator[b] = plan.verticalUsed[b] ? 2 : 0;
    else if (plan.verticalUsed[b])
      plan.separator[b] = 3;
    else
      plan.separator[b] = split[b] ? kGap : 0;
  }
  for (const Span& span : spans) {
    int inner = 0;
    for (std::size_t b = span.first + 1; b <= span.last; ++b) inner += plan.separator[b];
    auto widen = [&](std::vector<int>& w, int want) {
      int have = inner;
      for (std::size_t c = span.first; c <= span.last; ++c) have += w[c];
      if (have >= want) return;
      const std::vector<int> more = Share(
          want - have, std::vector<std::int64_t>(span.last - span.first + 1, std::int64_t{1}));
      for (std::size_t c = span.first; c <= span.last; ++c) w[c] += more[c - span.first];
    };
    widen(least, span.extent.min);
    widen(natural, span.extent.natural);
    widen(squeezed, span.extent.squeezed);
  }

  plan.indent = nrows == 0 ? 0 : std::min(IndentColumns(Head(0).indent), width / 2);
  int overhead = plan.indent;
  for (int s : plan.separator) overhead += s;
  if (overhead + std::accumulate(least.begin(), least.end(), 0) > width) {
    // Too wide even at its words: the gaps between columns narrow to one space.
    for (std::size_t b = 1; b < cols; ++b)
      if (plan.separator[b] == kGap) {
        plan.separator[b] = 1;
        --overhead;
      }
  }
  const int room = std::max(static_cast<int>(cols), width - overhead);
  // Where the words do not fit, long addresses and pre-formatted lines are cut and indents give
  // way; where even that is too wide, the table runs past the width and no word is cut.
  if (std::accumulate(least.begin(), least.end(), 0) > room) least = squeezed;

  // What each column would like: its longest line, or more when the filter measured more (a
  // table given a width).
  const bool measured = std::any_of(twips.begin(), twips.end(), [](auto t) { return t > 0; });
  std::vector<int> want(cols);
  std::vector<std::int64_t> weight(cols);
  for (std::size_t c = 0; c < cols; ++c) {
    const int scaled =
        static_cast<int>((twips[c] * room + kFullWidthTwips / 2) / kFullWidthTwips);
    want[c] = std::max({least[c], natural[c], measured ? scaled : 0});
    weight[c] = measured ? std::max<std::int64_t>(twips[c], 1) : std::max(natural[c], 1);
  }
  const int leastTotal = std::accumulate(least.begin(), least.end(), 0);
  const int wantTotal = std::accumulate(want.begin(), want.end(), 0);
  if (wantTotal <= room) {
    plan.widths = want;
  } else if (leastTotal <= room) {
    // Every column has its longest word; the rest of the room is shared in proportion to the
    // widths the filter measured, no column getting more than it would like.
    plan.widths = least;
    int extra = room - leastTotal;
    std::vector<bool> full(cols, false);
    while (extra > 0) {
      std::vector<std::int64_t> weights(cols, 0);
      bool any = false;
      for (std::size_t c = 0; c < cols; ++c)
        if (!full[c] && plan.widths[c] < want[c]) {
          weights[c] = weight[c];
          any = true;
        }
      if (!any) break;
      const std::vector<int> more = Share(extra, weights);
      bool capped = false;
      for (std::size_t c = 0; c < cols; ++c) {
        int add = more[c];
        if (plan.widths[c] + add >= want[c]) {
          add = want[c] - plan.widths[c];
          full[c] = true;
          capped = true;
        }
        plan.widths[c] += add;
        extra -= add;
      }
      if (!capped) break;
    }
  } else {
    plan.widths = least;  // wider than the width
  }

  // A centred or right-aligned table moves into the room it leaves.
  int total = overhead;
  for (int w : plan.widths) total += w;
  const std::uint32_t position = nrows == 0 ? 1 : Head(0).position;
  if (total < width && (position == 2 || position == 3))
    plan.indent += position == 2 ? width - total : (width - total) / 2;
}

std::vector<std::string> Grid::Layout(int width, Borders borders) const {
  std::vector<std::string> out;
  Layout(width, borders, [&out](std::string& line) { out.push_back(std::move(line)); });
  return out;
}

void Grid::Layout(int width, Borders borders, const LineSink& sink) const {
  if (rows_.empty()) return;
  Plan plan;
  MakePlan(plan, width, borders);
  const std::size_t cols = plan.cols;
  if (cols == 0) return;
  const std::size_t nrows = rows_.size();

  // Where each column's content starts, and where each boundary's line is drawn (-1 without
  // one).
  std::vector<int> start(cols), linePos(cols + 1, -1);
  int x = plan.indent;
  for (std::size_t c = 0; c <= cols; ++c) {
    if (plan.verticalUsed[c]) linePos[c] = c == 0 ? x : x + 1;
    x += plan.separator[c];
    if (c < cols) {
      start[c] = x;
      x += plan.widths[c];
    }
  }
  const int total = x;

  // The lines of the row above and of the row below a horizontal line, and the line's own.
  std::vector<bool> verticalAbove(cols + 1, false), verticalBelow(cols + 1, false);
  std::vector<bool> horizontal(cols, false);
  auto verticals = [&](std::size_t r, std::vector<bool>& v) {
    for (std::size_t b = 0; b <= cols; ++b) v[b] = r < nrows && Vertical(r, b, cols, borders);
  };
  auto horizontalLine = [&](std::string& line) {
    line.assign(static_cast<std::size_t>(total), ' ');
    for (std::size_t c = 0; c < cols; ++c) {
      if (!horizontal[c]) continue;
      // From the line on the left (or across the gap before the column) to the line on the
      // right (or the column's end).
      const int from = linePos[c] >= 0 ? linePos[c] + 1 : start[c] - plan.separator[c];
      const int to = linePos[c + 1] >= 0 ? linePos[c + 1] : start[c] + plan.widths[c];
      for (int i = std::max(0, from); i < to && i < total; ++i)
        line[static_cast<std::size_t>(i)] = '-';
    }
    for (std::size_t b = 0; b <= cols; ++b) {
      if (linePos[b] < 0) continue;
      const bool above = verticalAbove[b];
      const bool below = verticalBelow[b];
      const bool left = b > 0 && horizontal[b - 1];
      const bool right = b < cols && horizontal[b];
      const char mark = (above || below) && (left || right) ? '+'
                        : (above || below)                  ? '|'
                        : (left || right)                   ? '-'
                                                            : ' ';
      line[static_cast<std::size_t>(linePos[b])] = mark;
    }
    TrimRight(line);
  };

  struct Content {
    std::size_t first, last;
    int width;
    std::vector<std::string> lines;
  };
  std::vector<Content> contents;
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  Block block;
  std::string line;
  for (std::size_t r = 0; r <= nrows; ++r) {
    verticalAbove.swap(verticalBelow);
    verticals(r, verticalBelow);
    bool anyHorizontal = false;
    for (std::size_t c = 0; c < cols; ++c) {
      horizontal[c] = Horizontal(r, c, cols, borders);
      anyHorizontal = anyHorizontal || horizontal[c];
    }
    if (anyHorizontal) {
      horizontalLine(line);
      sink(line);
    }
    if (r == nrows) break;
    Groups(r, cols, groups);
    contents.resize(groups.size());
    std::size_t height = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
      const auto [first, last] = groups[g];
      Content& content = contents[g];
      content.first = first;
      content.last = last;
      content.width = start[last] + plan.widths[last] - start[first];
      content.lines.clear();
      block.clear();
      CellBlock(r, first, last, block);
      LayoutBlock(block, content.width, Format(r, first).align, true, borders, content.lines);
      height = std::max(height, content.lines.size());
    }
    bool anyVertical = false;
    for (std::size_t b = 0; b <= cols; ++b) anyVertical = anyVertical || verticalBelow[b];
    if (height == 0 && anyVertical) height = 1;
    for (std::size_t i = 0; i < height; ++i) {
      line.clear();
      int at = 0;  // display column reached
      auto pad = [&](int to) {
        if (to > at) {
          line.append(static_cast<std::size_t>(to - at), ' ');
          at = to;
        }
      };
      auto frame = [&](std::size_t b) {
        if (linePos[b] < 0) return;
        pad(linePos[b]);
        if (at == linePos[b]) {
          line += verticalBelow[b] ? '|' : ' ';
          ++at;
        }
      };
      for (const Content& content : contents) {
        frame(content.first);
        pad(start[content.first]);
        if (i < content.lines.size()) {
          line += content.lines[i];
          at += DisplayWidth(content.lines[i]);
        }
      }
      frame(cols);
      TrimRight(line);
      sink(line);
    }
  }
}

Extent Grid::Measure() const {
  Plan plan;
  MakePlan(plan, 1000, Borders::Auto);
  Extent extent;
  int overhead = plan.indent;
  for (int s : plan.separator) overhead += s;
  // The narrowest: every column at its longest word; the natural: every column as wide as its
  // longest line.
  std::vector<int> least(plan.cols, 1), natural(plan.cols, 0);
  std::vector<std::pair<std::size_t, std::size_t>> groups;
  Block block;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    Groups(r, plan.cols, groups);
    for (const auto& [first, last] : groups) {
      if (first != last || first >= CellCount(r)) continue;
      block.clear();
      CellBlock(r, first, first, block);
      const Extent e = MeasureBlock(block);
      least[first] = std::max(least[first], e.min);
      natural[first] = std::max(natural[first], e.natural);
    }
  }
  extent.min = overhead + std::accumulate(least.begin(), least.end(), 0);
  extent.natural = overhead + std::accumulate(natural.begin(), natural.end(), 0);
  extent.natural = std::max(extent.natural, extent.min);
  extent.squeezed = extent.min;
  return extent;
}

Grid NestedGrid(const Block& block, std::size_t& at) {
  Grid grid;
  Row row;
  while (at < block.size() && block[at].IsNestedRow()) {
    const Paragraph& p = block[at++];
    row.cells.clear();
    std::size_t begin = 1;  // after the separator that begins the row
    while (begin <= p.text.size()) {
      std::size_t end = p.text.find(kCellSeparator, begin);
      if (end == std::string::npos) end = p.text.size();
      Paragraph piece;
      piece.format = p.format;
      piece.formatTaken = true;
      piece.text = p.text.substr(begin, end - begin);
      Cell cell;
      cell.block.push_back(std::move(piece));
      row.cells.push_back(std::move(cell));
      begin = end + 1;
    }
    grid.AddRow(row);
  }
  return grid;
}

void BlockLayout::Add(const Block& block, std::size_t& at) {
  if (block[at].IsNestedRow()) {
    Grid grid = NestedGrid(block, at);
    std::vector<std::string> lines = grid.Layout(width_, borders_);
    Emit(lines, false, true);
    return;
  }
  const Paragraph& p = block[at++];
  if (p.Empty()) {
    if (p.format.pre)
      ++preBlanks_;
    else
      wrapBlank_ = true;
    return;
  }
  lines_.clear();
  Layout(p, width_, cellAlign_, cut_, lines_);
  Emit(lines_, p.kind == Paragraph::Text && p.format.pre, p.kind == Paragraph::Lines);
}

void BlockLayout::Begin(bool pre, bool table) {
  std::size_t blanks = std::max<std::size_t>(preBlanks_, wrapBlank_ ? 1 : 0);
  // Two tables one after the other are set apart, as a block of pre-formatted text is.
  if (started_ && blanks == 0 && (pre != lastPre_ || (table && lastTable_))) blanks = 1;
  if (started_) out_.insert(out_.end(), blanks, std::string());
  started_ = true;
  lastPre_ = pre;
  lastTable_ = table;
  preBlanks_ = 0;
  wrapBlank_ = false;
}

void BlockLayout::Emit(std::vector<std::string>& lines, bool pre, bool table) {
  if (lines.empty()) return;
  Begin(pre, table);
  out_.insert(out_.end(), std::make_move_iterator(lines.begin()),
              std::make_move_iterator(lines.end()));
}

void BlockLayout::AddGrid(const Grid& grid, const std::function<void()>& flush) {
  bool begun = false;
  grid.Layout(width_, borders_, [&](std::string& line) {
    if (!begun) Begin(false, true);
    begun = true;
    out_.push_back(std::move(line));
    flush();
  });
}

void LayoutBlock(const Block& block, int width, std::uint32_t cellAlign, bool cut, Borders borders,
                 std::vector<std::string>& out) {
  BlockLayout layout(width, cellAlign, cut, borders, out);
  for (std::size_t at = 0; at < block.size();) layout.Add(block, at);
}

Extent MeasureBlock(const Block& block) {
  Extent extent;
  for (std::size_t at = 0; at < block.size();) {
    Extent e;
    if (block[at].IsNestedRow()) {
      e = NestedGrid(block, at).Measure();
    } else {
      e = text::Measure(block[at]);
      ++at;
    }
    extent.min = std::max(extent.min, e.min);
    extent.natural = std::max(extent.natural, e.natural);
    extent.squeezed = std::max(extent.squeezed, e.squeezed);
  }
  return extent;
}

}  // namespace vshost::text
