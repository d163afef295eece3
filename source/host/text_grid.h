// SPDX-License-Identifier: MIT
// The text form's tables: rows of cells with the formats the filter sent, laid out as a grid
// whose columns fit their words and share the rest of the width as the filter measured them;
// a table nested in a cell is laid out inside it the same way.
#ifndef VSHOST_TEXT_GRID_H
#define VSHOST_TEXT_GRID_H

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"
#include "text_lines.h"

namespace vshost::text {

using Borders = TextOptions::Borders;

struct CellFormat {
  std::uint32_t width = 0;  // twips
  std::uint32_t merge = 0;  // 1 left, 2 right, 4 above, 8 below
  std::uint32_t align = 1;  // 1 left, 2 right, 3 centre
  bool line[4] = {};        // a line is drawn on the left, right, top, bottom side
};

// Paragraphs, of a cell or of running text.
using Block = std::vector<Paragraph>;

struct Cell {
  Block block;
};

struct Row {
  std::vector<Cell> cells;
  std::vector<CellFormat> formats;
  std::int32_t indent = 0;     // twips, from the row format
  std::uint32_t position = 1;  // the table's alignment: 1 left, 2 right, 3 centred
};

class Grid {
 public:
  std::vector<Row> rows;

  // The grid as lines of at most width columns (more only when even its narrowest columns
  // cannot fit).
  std::vector<std::string> Layout(int width, Borders borders) const;
  Extent Measure() const;

  // A cell's format word record (the 32 words of a cell format) read into a CellFormat.
  static CellFormat ReadCellFormat(const std::vector<std::uint32_t>& words);

 private:
  struct Plan;
  void MakePlan(Plan& plan, int width, Borders borders) const;
};

// Lays out paragraphs one after another into out, with the empty lines between them: empty
// paragraphs of running text come together into one empty line, in pre-formatted text each is
// kept; a pre-formatted block and the running text after or before it are set off by an empty
// line, and so are two tables one after the other. Empty lines before the first text are left
// out, and empty lines are only written before more text.
class BlockLayout {
 public:
  BlockLayout(int width, std::uint32_t cellAlign, bool cut, Borders borders,
              std::vector<std::string>& out)
      : width_(width), cellAlign_(cellAlign), cut_(cut), borders_(borders), out_(out) {}
  // Lays out block[at] (or the rows of a nested table that begin there) and moves at past it.
  void Add(const Block& block, std::size_t& at);

 private:
  void Emit(const std::vector<std::string>& lines, bool pre, bool table);

  int width_;
  std::uint32_t cellAlign_;
  bool cut_;
  Borders borders_;
  std::vector<std::string>& out_;
  std::vector<std::string> lines_;
  bool started_ = false;
  bool lastPre_ = false;
  bool lastTable_ = false;
  std::size_t preBlanks_ = 0;
  bool wrapBlank_ = false;
};

// Lays out paragraphs into lines of at most width columns: runs of paragraphs that are rows of
// a nested table as a grid, the others one by one. Empty paragraphs in running text come
// together into one empty line; in pre-formatted text each is kept. A pre-formatted block and
// the running text after or before it are set off by an empty line.
void LayoutBlock(const Block& block, int width, std::uint32_t cellAlign, bool cut, Borders borders,
                 std::vector<std::string>& out);
Extent MeasureBlock(const Block& block);

// The rows of a table nested in a cell: the paragraphs from `at` that begin with a cell
// separator, their cells split at the separators. at is moved past them.
Grid NestedGrid(const Block& block, std::size_t& at);

}  // namespace vshost::text

#endif
