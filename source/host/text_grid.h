// SPDX-License-Identifier: MIT
// The text form's tables: rows of cells with the formats the filter sent, laid out as a grid
// whose columns fit their words and share the rest of the width as the filter measured them;
// a table nested in a cell is laid out inside it the same way.
#ifndef VSHOST_TEXT_GRID_H
#define VSHOST_TEXT_GRID_H

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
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
  bool operator==(const CellFormat&) const = default;
};

// Paragraphs, of a cell or of running text.
using Block = std::vector<Paragraph>;

struct Cell {
  Block block;
};

// A row as it is received: its cells, and the formats the filter sent at its end.
struct Row {
  std::vector<Cell> cells;
  std::vector<CellFormat> formats;
  std::int32_t indent = 0;     // twips, from the row format
  std::uint32_t position = 1;  // the table's alignment: 1 left, 2 right, 3 centred
};

// Receives the lines of a layout one at a time.
using LineSink = std::function<void(std::string& line)>;

// The rows of a table, held in a compact form: the text of all cells in large blocks, a small
// record a paragraph, a cell and a row, and the formats of paragraphs and rows kept once each
// (rows of a table mostly share them).
class Grid {
 public:
  // Keeps a copy of a cell of the row being received; the block is as before when it returns
  // (each paragraph's text is set aside while its format is looked up).
  void AddCell(Block& block);
  // Ends the row being received: its cells are those added since the last row, its formats
  // those of row (whose cells are not looked at).
  void EndRow(const Row& row);
  // AddCell for each cell of the row, then EndRow.
  void AddRow(Row& row);
  bool Empty() const { return rows_.empty(); }

  // The grid as lines of at most width columns (more only when even its narrowest columns
  // cannot fit), given to sink one by one.
  void Layout(int width, Borders borders, const LineSink& sink) const;
  std::vector<std::string> Layout(int width, Borders borders) const;
  Extent Measure() const;

  // A cell's format word record (the 32 words of a cell format) read into a CellFormat.
  static CellFormat ReadCellFormat(const std::vector<std::uint32_t>& words);

 private:
  struct Plan;
  struct StoredParagraph {
    std::uint32_t offsetLow, offsetHigh;  // where its text begins in the text of all cells
    std::uint32_t head;                   // its paragraph without text, in heads_
  };
  struct RowHead {
    std::uint32_t formatBegin, formatCount;  // its cell formats in formats_
    std::int32_t indent;
    std::uint32_t position;
    bool operator==(const RowHead&) const = default;
  };
  struct StoredRow {
    std::uint32_t firstCell, head;
  };

  void MakePlan(Plan& plan, int width, Borders borders) const;
  std::size_t CellCount(std::size_t r) const {
    const std::size_t end = r + 1 < rows_.size() ? rows_[r + 1].firstCell : rowCellsEnd_;
    return end - rows_[r].firstCell;
  }
  const CellFormat& Format(std::size_t r, std::size_t c) const {
    static const CellFormat kPlain;
    const RowHead& head = Head(r);
    return c < head.formatCount ? formats_[head.formatBegin + c] : kPlain;
  }
  const RowHead& Head(std::size_t r) const { return rowHeads_[rows_[r].head]; }
  // The paragraphs of the cells first..last of row r, appended to out.
  void CellBlock(std::size_t r, std::size_t first, std::size_t last, Block& out) const;
  void Groups(std::size_t r, std::size_t cols,
              std::vector<std::pair<std::size_t, std::size_t>>& out) const;
  bool MergedRight(std::size_t r, std::size_t c, std::size_t cols) const;
  bool MergedDown(std::size_t r, std::size_t c) const;
  bool Side(std::size_t r, std::size_t c, int side, Borders borders) const;
  bool Vertical(std::size_t r, std::size_t b, std::size_t cols, Borders borders) const;
  bool Horizontal(std::size_t h, std::size_t c, std::size_t cols, Borders borders) const;
  std::uint32_t HeadOf(Paragraph& p);
  std::uint64_t Offset(std::size_t paragraph) const;
  std::string_view Text(std::size_t paragraph) const;

  // The text of the cells: blocks of about kChunk bytes, a paragraph's text never split; the
  // offset at which each block begins.
  std::deque<std::string> chunks_;
  std::vector<std::uint64_t> chunkBegin_;
  std::uint64_t textSize_ = 0;
  std::deque<StoredParagraph> paragraphs_;
  std::deque<std::uint32_t> cells_;  // the first paragraph of each cell
  std::deque<StoredRow> rows_;
  std::uint32_t rowCellsEnd_ = 0;    // the cells of the rows ended so far
  std::vector<Paragraph> heads_;     // without text
  std::vector<std::uint32_t> recentHeads_;
  std::vector<CellFormat> formats_;
  std::vector<RowHead> rowHeads_;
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
  // Lays out a table; after each of its lines is added to out, flush is called (it may take
  // the lines away).
  void AddGrid(const Grid& grid, const std::function<void()>& flush);

 private:
  // Adds the lines to out (they are moved there).
  void Emit(std::vector<std::string>& lines, bool pre, bool table);
  void Begin(bool pre, bool table);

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
