// SPDX-License-Identifier: MIT
// The text form's tables: column widths, grid lines and the layout of cells and of blocks of
// paragraphs (whose nested tables are grids of their own).
#include "text_grid.h"

#include <algorithm>
#include <numeric>

#include "text_decode.h"

namespace vshost::text {
namespace {

// The paragraphs of the cells first..last of a row: the cell's own for a single column,
// else joined into `joined`.
const Block& GroupBlock(const Row& row, std::size_t first, std::size_t last, Block& joined) {
  static const Block kEmpty;
  if (first == last) return first < row.cells.size() ? row.cells[first].block : kEmpty;
  joined.clear();
  for (std::size_t k = first; k <= last && k < row.cells.size(); ++k)
    joined.insert(joined.end(), row.cells[k].block.begin(), row.cells[k].block.end());
  return joined;
}

// The space between two columns without a line between them.
constexpr int kGap = 2;

enum Side { kLeft, kRight, kTop, kBottom };

const CellFormat& FormatAt(const Row& row, std::size_t c) {
  static const CellFormat kPlain;
  return c < row.formats.size() ? row.formats[c] : kPlain;
}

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

}  // namespace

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

// Everything the layout of a grid needs: columns, their widths and the lines between them.
struct Grid::Plan {
  std::size_t cols = 0;
  std::vector<int> widths;  // content columns of each column
  // Per row, the groups of columns joined by column spans: first and last column.
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> groups;
  std::vector<std::vector<bool>> vertical;    // [row][boundary 0..cols]: a line there
  std::vector<std::vector<bool>> horizontal;  // [boundary 0..rows][column]: a line there
  std::vector<bool> verticalUsed;             // [boundary]: a line in some row
  std::vector<bool> horizontalUsed;           // [boundary]: a line in some column
  std::vector<int> separator;                 // [boundary]: its width
  int indent = 0;
};

void Grid::MakePlan(Plan& plan, int width, Borders borders) const {
  const std::size_t nrows = rows.size();
  std::size_t cols = 0;
  for (const Row& row : rows) cols = std::max({cols, row.formats.size(), row.cells.size()});
  plan.cols = cols;
  auto merge = [&](std::size_t r, std::size_t c) { return FormatAt(rows[r], c).merge; };
  auto mergedRight = [&](std::size_t r, std::size_t c) {
    return c + 1 < cols && ((merge(r, c) & 2) != 0 || (merge(r, c + 1) & 1) != 0);
  };
  auto mergedDown = [&](std::size_t r, std::size_t c) {
    return r + 1 < nrows && ((merge(r, c) & 8) != 0 || (merge(r + 1, c) & 4) != 0);
  };
  auto side = [&](std::size_t r, std::size_t c, Side s) {
    if (borders == Borders::Always) return true;
    if (borders == Borders::Never) return false;
    return FormatAt(rows[r], c).line[s];
  };

  plan.groups.assign(nrows, {});
  for (std::size_t r = 0; r < nrows; ++r)
    for (std::size_t c = 0; c < cols;) {
      std::size_t last = c;
      while (mergedRight(r, last)) ++last;
      plan.groups[r].push_back({c, last});
      c = last + 1;
    }

  plan.vertical.assign(nrows, std::vector<bool>(cols + 1, false));
  plan.verticalUsed.assign(cols + 1, false);
  for (std::size_t r = 0; r < nrows; ++r)
    for (std::size_t b = 0; b <= cols; ++b) {
      bool line;
      if (b == 0)
        line = side(r, 0, kLeft);
      else if (b == cols)
        line = side(r, cols - 1, kRight);
      else
        line = !mergedRight(r, b - 1) && (side(r, b - 1, kRight) || side(r, b, kLeft));
      plan.vertical[r][b] = line;
      if (line) plan.verticalUsed[b] = true;
    }
  plan.horizontal.assign(nrows + 1, std::vector<bool>(cols, false));
  plan.horizontalUsed.assign(nrows + 1, false);
  for (std::size_t h = 0; h <= nrows; ++h)
    for (std::size_t c = 0; c < cols; ++c) {
      bool line;
      if (h == 0)
        line = side(0, c, kTop);
      else if (h == nrows)
        line = side(nrows - 1, c, kBottom);
      else
        line = !mergedDown(h - 1, c) && (side(h - 1, c, kBottom) || side(h, c, kTop));
      plan.horizontal[h][c] = line;
      if (line) plan.horizontalUsed[h] = true;
    }
  // A boundary that every row spans over needs no room; one without a line is a gap.
  std::vector<bool> split(cols + 1, false);
  split[0] = split[cols] = true;
  for (std::size_t r = 0; r < nrows; ++r)
    for (const auto& group : plan.groups[r]) split[group.first] = true;
  plan.separator.assign(cols + 1, 0);
  for (std::size_t b = 0; b <= cols; ++b) {
    if (b == 0 || b == cols)
      plan.separator[b] = plan.verticalUsed[b] ? 2 : 0;
    else if (plan.verticalUsed[b])
      plan.separator[b] = 3;
    else
      plan.separator[b] = split[b] ? kGap : 0;
  }

  // Column widths: at least the longest word of every column (a cell spanning columns widens
  // them when theirs are not enough), the rest of the width shared as the filter measured.
  std::vector<int> least(cols, 1), natural(cols, 0), squeezed(cols, 1);
  std::vector<std::int64_t> twips(cols, 0);
  struct Span {
    std::size_t first, last;
    Extent extent;
  };
  std::vector<Span> spans;
  for (std::size_t r = 0; r < nrows; ++r) {
    for (const auto& [first, last] : plan.groups[r]) {
      Block joined;
      const Extent e = MeasureBlock(GroupBlock(rows[r], first, last, joined));
      if (first == last) {
        least[first] = std::max(least[first], e.min);
        natural[first] = std::max(natural[first], e.natural);
        squeezed[first] = std::max(squeezed[first], e.squeezed);
      } else {
        spans.push_back({first, last, e});
      }
    }
    for (std::size_t c = 0; c < cols; ++c)
      twips[c] = std::max<std::int64_t>(twips[c], FormatAt(rows[r], c).width);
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

  plan.indent = rows.empty() ? 0 : std::min(TwipsToColumns(rows[0].indent), width / 2);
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
  const std::uint32_t position = rows.empty() ? 1 : rows[0].position;
  if (total < width && (position == 2 || position == 3))
    plan.indent += position == 2 ? width - total : (width - total) / 2;
}

std::vector<std::string> Grid::Layout(int width, Borders borders) const {
  std::vector<std::string> out;
  if (rows.empty()) return out;
  Plan plan;
  MakePlan(plan, width, borders);
  const std::size_t cols = plan.cols;
  if (cols == 0) return out;
  const std::size_t nrows = rows.size();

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

  auto horizontalLine = [&](std::size_t h) {
    std::string line(static_cast<std::size_t>(total), ' ');
    for (std::size_t c = 0; c < cols; ++c) {
      if (!plan.horizontal[h][c]) continue;
      // From the line on the left (or across the gap before the column) to the line on the
      // right (or the column's end).
      const int from = linePos[c] >= 0 ? linePos[c] + 1 : start[c] - plan.separator[c];
      const int to = linePos[c + 1] >= 0 ? linePos[c + 1] : start[c] + plan.widths[c];
      for (int i = std::max(0, from); i < to && i < total; ++i)
        line[static_cast<std::size_t>(i)] = '-';
    }
    for (std::size_t b = 0; b <= cols; ++b) {
      if (linePos[b] < 0) continue;
      const bool above = h > 0 && plan.vertical[h - 1][b];
      const bool below = h < nrows && plan.vertical[h][b];
      const bool left = b > 0 && plan.horizontal[h][b - 1];
      const bool right = b < cols && plan.horizontal[h][b];
      const char mark = (above || below) && (left || right) ? '+'
                        : (above || below)                  ? '|'
                        : (left || right)                   ? '-'
                                                            : ' ';
      line[static_cast<std::size_t>(linePos[b])] = mark;
    }
    TrimRight(line);
    return line;
  };

  std::vector<std::string> lines;
  for (std::size_t r = 0; r <= nrows; ++r) {
    if (plan.horizontalUsed[r]) out.push_back(horizontalLine(r));
    if (r == nrows) break;
    const Row& row = rows[r];
    struct Content {
      std::size_t first, last;
      int width;
      std::vector<std::string> lines;
    };
    std::vector<Content> contents;
    std::size_t height = 0;
    for (const auto& [first, last] : plan.groups[r]) {
      Content content{first, last, 0, {}};
      content.width = start[last] + plan.widths[last] - start[first];
      Block joined;
      const std::uint32_t align = FormatAt(row, first).align;
      LayoutBlock(GroupBlock(row, first, last, joined), content.width, align, true, borders,
                  content.lines);
      height = std::max(height, content.lines.size());
      contents.push_back(std::move(content));
    }
    bool anyVertical = false;
    for (std::size_t b = 0; b <= cols; ++b) anyVertical = anyVertical || plan.vertical[r][b];
    if (height == 0 && anyVertical) height = 1;
    for (std::size_t i = 0; i < height; ++i) {
      std::string line;
      line.reserve(static_cast<std::size_t>(total) + 8);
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
          line += plan.vertical[r][b] ? '|' : ' ';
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
      out.push_back(std::move(line));
    }
  }
  return out;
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
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (const auto& [first, last] : plan.groups[r]) {
      if (first != last) continue;
      if (first < rows[r].cells.size()) {
        const Extent e = MeasureBlock(rows[r].cells[first].block);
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
  while (at < block.size() && block[at].IsNestedRow()) {
    const Paragraph& p = block[at++];
    Row row;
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
    grid.rows.push_back(std::move(row));
  }
  return grid;
}

void BlockLayout::Add(const Block& block, std::size_t& at) {
  if (block[at].IsNestedRow()) {
    Grid grid = NestedGrid(block, at);
    Emit(grid.Layout(width_, borders_), false, true);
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

void BlockLayout::Emit(const std::vector<std::string>& lines, bool pre, bool table) {
  if (lines.empty()) return;
  std::size_t blanks = std::max<std::size_t>(preBlanks_, wrapBlank_ ? 1 : 0);
  // Two tables one after the other are set apart, as a block of pre-formatted text is.
  if (started_ && blanks == 0 && (pre != lastPre_ || (table && lastTable_))) blanks = 1;
  if (started_) out_.insert(out_.end(), blanks, std::string());
  out_.insert(out_.end(), lines.begin(), lines.end());
  started_ = true;
  lastPre_ = pre;
  lastTable_ = table;
  preBlanks_ = 0;
  wrapBlank_ = false;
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
