// The text form: the document as a person reads it, rebuilt from the filter's output calls.
//
// Four parts, in the order the data flows:
//   decoding    character codes in the announced host character set -> UTF-8 (iconv)
//   layout      lines of running text, their indents and alignment; table cells
//   tables      rows of cells drawn as a grid from the cell formats
//   renderer    walks the calls, routes text to the body, properties, hidden content and
//               table cells, and assembles the result
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "charsets.h"
#include "host.h"
#include "so_routines.h"
#include "text_decode.h"

namespace vshost {
namespace text {
namespace {

// ============================================================================================
// Layout
// ============================================================================================

// The line width of the text form: 9360 twips (6.5 inches, the filter's full width) are 72
// columns, so one column is 130 twips.
constexpr int kLineColumns = 72;
constexpr int kTwipsPerColumn = 130;
// Table columns are a little narrower, 115 twips, so that a column holds the text the filter
// measured for it: its estimate is about 133 twips for a Latin character and 232 for a wide
// one (two columns). A table wider than 79 columns is narrowed to fit.
constexpr int kTableTwipsPerColumn = 115;
constexpr int kMaxTableColumns = 79;
// A line inside a cell that stands for a rule; drawn across the cell's width.
constexpr char kRuleMark[] = "\x01rule";

// Columns for a length in twips, rounded; at most a thousand.
int TwipsToColumns(std::int64_t twips, int perColumn = kTwipsPerColumn) {
  if (twips <= 0) return 0;
  return static_cast<int>(std::min<std::int64_t>((twips + perColumn / 2) / perColumn, 1000));
}

std::string Spaces(int n) { return n > 0 ? std::string(static_cast<std::size_t>(n), ' ') : ""; }

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Paragraph formatting in force on the host (keys 12 and 13 of SOSetAttribute).
struct ParaFormat {
  std::uint32_t align = 1;                      // 1 left, 2 right, 3 centre, 4 justify
  std::int32_t left = 0, right = 0, first = 0;  // indents in twips
};

// Lines of text being written: finished lines and the one being filled. A line takes the
// paragraph format in force when its first text arrives.
struct TextLines {
  std::vector<std::string> lines;
  std::vector<std::uint32_t> aligns;  // the alignment of each finished line
  std::string line;
  ParaFormat lineFormat;
  bool lineIsFirst = true;  // the current line is the first of its paragraph
  bool afterRule = false;   // a rule was the last thing in the current paragraph

  bool Empty() const { return lines.empty() && line.empty(); }
  void Add(const std::string& text, const ParaFormat& format) {
    if (line.empty()) lineFormat = format;
    line += text;
  }
  void Push(std::string text, std::uint32_t align) {
    lines.push_back(std::move(text));
    aligns.push_back(align);
  }
};

// Finishes the current line of running text with its indent and alignment.
void EndTextLine(TextLines& text, bool paragraphEnd) {
  if (text.line.empty() && text.afterRule) {
    // The break that ends a rule's paragraph adds no empty line.
  } else {
    const ParaFormat& format = text.lineFormat;
    const int indent =
        std::min(TwipsToColumns(text.lineIsFirst ? format.first : format.left), kLineColumns);
    const std::string body = TrimRight(text.line);
    int pad = 0;
    if (!body.empty() && (format.align == 2 || format.align == 3)) {
      const int room = kLineColumns - TwipsToColumns(format.left) - TwipsToColumns(format.right) -
                       DisplayWidth(body);
      if (room > 0) pad = format.align == 2 ? room : room / 2;
    }
    text.Push(body.empty() ? std::string() : Spaces(indent + pad) + body, format.align);
  }
  text.line.clear();
  text.afterRule = false;
  text.lineIsFirst = paragraphEnd;
}

// A rule as a line of '-': its width in twips, its placement code from the rule record.
std::string RuleLine(std::uint32_t widthTwips, std::uint32_t placement, const ParaFormat& format) {
  const int width = std::clamp(TwipsToColumns(widthTwips), 1, kLineColumns);
  const int left = std::min(TwipsToColumns(format.left), kLineColumns);
  int pad = left;
  if (placement == 0x24)
    pad = std::max(left, kLineColumns - width);  // right
  else if (placement == 0x80)
    pad = left + std::max(0, kLineColumns - left - width) / 2;
  return Spaces(pad) + std::string(static_cast<std::size_t>(width), '-');
}

// Wraps text into lines of at most width display columns, at spaces where possible.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> out;
  std::string line;
  int lineWidth = 0;
  auto flush = [&]() {
    out.push_back(TrimRight(line));
    line.clear();
    lineWidth = 0;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    std::size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(i, end - i);
    i = end;
    const int wordWidth = DisplayWidth(word);
    if (lineWidth > 0 && lineWidth + 1 + wordWidth <= width) {
      line += ' ';
      line += word;
      lineWidth += 1 + wordWidth;
      continue;
    }
    if (lineWidth > 0) flush();
    if (wordWidth <= width) {
      line = word;
      lineWidth = wordWidth;
      continue;
    }
    // A word wider than the column is cut; every piece holds at least one character.
    for (std::size_t k = 0; k < word.size();) {
      std::size_t next = k;
      const int w = CodePointWidth(NextCodePoint(word, next));
      if (lineWidth > 0 && lineWidth + w > width) flush();
      line.append(word, k, next - k);
      lineWidth += w;
      k = next;
    }
  }
  if (lineWidth > 0 || out.empty()) flush();
  return out;
}

// ============================================================================================
// Tables
// ============================================================================================

struct CellFormat {
  std::uint32_t width = 0;  // twips
  std::uint32_t merge = 0;  // 1 left, 2 right, 4 above, 8 below
  std::uint32_t align = 1;  // 1 left, 2 right, 3 centre
};

struct Row {
  std::vector<TextLines> cells;
  std::vector<CellFormat> formats;
  std::int32_t indent = 0;  // twips, from the row format
};

class Table {
 public:
  TextLines& Cell() { return cell_; }
  void EndCell() {
    row_.cells.push_back(std::move(cell_));
    cell_ = TextLines();
  }
  void RowFormat(const std::vector<std::uint32_t>& words) {
    if (words.size() > 1) row_.indent = static_cast<std::int32_t>(words[1]);
  }
  void PutCellFormat(const std::vector<std::uint32_t>& words) {
    CellFormat format;
    if (words.size() > 11) {
      format.width = words[4];
      format.merge = words[5];
      format.align = words[11];
    }
    row_.formats.push_back(format);
  }
  void EndRow() {
    if (!cell_.Empty()) EndCell();
    rows_.push_back(std::move(row_));
    row_ = Row();
  }
  // The grid, one string per line.
  std::vector<std::string> Draw();

 private:
  bool MergedRight(std::size_t r, std::size_t c) const;
  bool MergedDown(std::size_t r, std::size_t c) const;
  std::uint32_t Merge(std::size_t r, std::size_t c) const {
    return c < rows_[r].formats.size() ? rows_[r].formats[c].merge : 0;
  }
  std::string Separator(std::size_t above, std::size_t below, const std::vector<int>& widths) const;

  std::vector<Row> rows_;
  Row row_;
  TextLines cell_;
};

bool Table::MergedRight(std::size_t r, std::size_t c) const {
  return (Merge(r, c) & 2) != 0 || (Merge(r, c + 1) & 1) != 0;
}

bool Table::MergedDown(std::size_t r, std::size_t c) const {
  return r + 1 < rows_.size() && ((Merge(r, c) & 8) != 0 || (Merge(r + 1, c) & 4) != 0);
}

// A horizontal grid line between row `above` and row `below` (either may be rows_.size() for
// the outer edge). A column's segment is left out where a row span continues; a junction
// shows '+' where lines meet, '|' where only the vertical line passes, '-' where only the
// horizontal one does.
std::string Table::Separator(std::size_t above, std::size_t below,
                             const std::vector<int>& widths) const {
  const std::size_t none = rows_.size();
  const std::size_t cols = widths.size();
  auto segment = [&](std::size_t c) {
    return !(above != none && below != none && MergedDown(above, c));
  };
  auto vertical = [&](std::size_t r, std::size_t c) {  // line right of column c in row r
    return r != none && (c + 1 >= cols || !MergedRight(r, c));
  };
  auto junction = [](bool horizontal, bool upright) {
    return horizontal && upright ? '+' : upright ? '|' : horizontal ? '-' : ' ';
  };
  std::string line(1, junction(segment(0), true));
  for (std::size_t c = 0; c < cols; ++c) {
    line += std::string(static_cast<std::size_t>(widths[c] + 2), segment(c) ? '-' : ' ');
    const bool horizontal = segment(c) || (c + 1 < cols && segment(c + 1));
    line += junction(horizontal, vertical(above, c) || vertical(below, c));
  }
  return line;
}

std::vector<std::string> Table::Draw() {
  if (!cell_.Empty() || !row_.cells.empty()) EndRow();
  std::vector<std::string> out;
  if (rows_.empty()) return out;

  // Cells' lines: trailing empty lines and spaces dropped.
  for (Row& row : rows_)
    for (TextLines& cell : row.cells) {
      if (!cell.line.empty()) cell.Push(cell.line, cell.lineFormat.align);
      cell.line.clear();
      for (std::string& line : cell.lines) {
        std::replace(line.begin(), line.end(), '\t', ' ');
        line = TrimRight(line);
      }
      while (!cell.lines.empty() && cell.lines.back().empty()) {
        cell.lines.pop_back();
        cell.aligns.pop_back();
      }
    }

  // Column widths: the widest cell format of each column in twips, scaled; a column without
  // a width takes the width of its content (at most 30 columns).
  std::size_t cols = 0;
  for (const Row& row : rows_) cols = std::max({cols, row.formats.size(), row.cells.size()});
  if (cols == 0) return out;
  std::vector<int> widths(cols, 0);
  for (std::size_t c = 0; c < cols; ++c) {
    std::uint32_t twips = 0;
    int natural = 1;
    for (const Row& row : rows_) {
      if (c < row.formats.size()) twips = std::max(twips, row.formats[c].width);
      if (c < row.cells.size())
        for (const std::string& line : row.cells[c].lines)
          if (line != kRuleMark) natural = std::max(natural, DisplayWidth(line));
    }
    widths[c] = twips > 0 ? std::max(1, TwipsToColumns(twips, kTableTwipsPerColumn))
                          : std::min(natural, 30);
  }
  const int indent = std::clamp(TwipsToColumns(rows_[0].indent), 0, kLineColumns / 2);
  int total = 0;
  for (int w : widths) total += w;
  const int room = kMaxTableColumns - indent - 1 - 3 * static_cast<int>(cols);
  if (total > room) {
    for (int& w : widths) w = std::max(1, room > 0 ? w * room / total : 1);
  }

  out.push_back(Spaces(indent) + Separator(rows_.size(), 0, widths));
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const Row& row = rows_[r];
    // Groups of columns joined by column spans, each with its wrapped content.
    struct Line {
      std::string text;
      std::uint32_t align;
    };
    struct Group {
      int width;
      std::uint32_t align;  // the cell format's
      std::vector<Line> lines;
    };
    std::vector<Group> groups;
    for (std::size_t c = 0; c < cols;) {
      Group group{widths[c], c < row.formats.size() ? row.formats[c].align : 1, {}};
      std::size_t last = c;
      while (last + 1 < cols && MergedRight(r, last)) {
        ++last;
        group.width += widths[last] + 3;
      }
      // A line centred or aligned right as a paragraph keeps that; others follow the cell.
      for (std::size_t k = c; k <= last && k < row.cells.size(); ++k) {
        const TextLines& cell = row.cells[k];
        for (std::size_t n = 0; n < cell.lines.size(); ++n) {
          const std::uint32_t para = cell.aligns[n];
          const std::uint32_t align = para == 2 || para == 3 ? para : group.align;
          if (cell.lines[n] == kRuleMark) {
            group.lines.push_back({std::string(static_cast<std::size_t>(group.width), '-'), 1});
            continue;
          }
          for (std::string& piece : Wrap(cell.lines[n], group.width))
            group.lines.push_back({std::move(piece), align});
        }
      }
      groups.push_back(std::move(group));
      c = last + 1;
    }
    std::size_t height = 1;
    for (const Group& group : groups) height = std::max(height, group.lines.size());
    for (std::size_t i = 0; i < height; ++i) {
      std::string line = Spaces(indent) + "|";
      for (const Group& group : groups) {
        const Line cellLine = i < group.lines.size() ? group.lines[i] : Line{std::string(), 1};
        const std::string& text = cellLine.text;
        const int room = std::max(0, group.width - DisplayWidth(text));
        const int before = cellLine.align == 2 ? room : cellLine.align == 3 ? room / 2 : 0;
        line += ' ';
        line += Spaces(before);
        line += text;
        line += Spaces(room - before);
        line += " |";
      }
      out.push_back(line);
    }
    out.push_back(Spaces(indent) +
                  Separator(r, r + 1 < rows_.size() ? r + 1 : rows_.size(), widths));
  }
  return out;
}

// ============================================================================================
// Renderer
// ============================================================================================

std::uint32_t Value(const HostCall& call, std::size_t index) {
  return index < call.args.size() ? call.args[index].value : 0;
}

const std::vector<std::uint32_t>& Words(const HostCall& call, std::size_t index) {
  static const std::vector<std::uint32_t> kEmpty;
  return index < call.args.size() && call.args[index].kind == CallArg::Record
             ? call.args[index].words
             : kEmpty;
}

std::uint32_t Word(const std::vector<std::uint32_t>& words, std::size_t index) {
  return index < words.size() ? words[index] : 0;
}

constexpr std::uint32_t kNoRef = 0xFFFFFFFFu;

std::string PropertyName(std::uint32_t kind) {
  switch (kind) {
    case 1:
      return "Description";
    case 2:
      return "Keywords";
    case 4:
      return "Author";
    case 5:
      return "Subject";
    case 6:
      return "Title";
    case 29:
      return "Generator";
    case 57:
      return "Version";
    case 59:
      return "Base";
    default:
      return "Property " + std::to_string(kind);
  }
}

// Where text goes: the body, a property's value or name, a block of hidden content, or the
// mark of a note reference. Each has its own lines and its own open table.
struct Flow {
  enum Kind { Body, Property, PropertyName, Hidden, NoteMark } kind = Body;
  std::uint32_t number = 0;
  std::uint32_t propertyKind = 0;
  std::uint32_t note = kNoRef;  // hidden content: the note whose text it is
  TextLines text;
  std::unique_ptr<Table> table;
  std::unique_ptr<Flow> name;
};

}  // namespace

class Renderer {
 public:
  Renderer(Output& out, const TextOptions& options) : out_(out), options_(options) {
    body_.kind = Flow::Body;
    open_.push_back(&body_);
  }

  void Take(const HostCall& call) {
    if (finished_) return;
    if (call.routine == SO_PUTCHAR) {
      if (pendingCharSet_ != charSet_) Flush();
      pendingCharSet_ = charSet_;
      pending_ += static_cast<char16_t>(Value(call, 0) & 0xFFFF);
      return;
    }
    if (call.routine == 0) return;  // markers
    Flush();
    Handle(call);
    StreamBody();
  }

  // Writes what is still held; later calls are ignored.
  void Finish();
  bool Stopped() const { return out_.Failed(); }

 private:
  struct StoredString {
    std::u16string units;
    std::uint32_t charSet;
  };
  struct TagDef {
    std::uint32_t kind = 0;
    std::uint32_t ref = kNoRef;
  };

  Flow& Current() { return *open_.back(); }

  // The lines that text goes to now: the open cell of the current flow's table, or its
  // running text.
  TextLines& Target() {
    Flow& flow = Current();
    return flow.table ? flow.table->Cell() : flow.text;
  }
  bool InCell() { return Current().table != nullptr; }

  void Write(const std::string& text) { Target().Add(text, format_); }

  void Flush() {
    if (pending_.empty()) return;
    Write(decoder_.Decode(pending_, pendingCharSet_));
    pending_.clear();
  }

  void EndLine(bool paragraphEnd) {
    if (InCell()) {
      TextLines& cell = Target();
      cell.Push(cell.line, cell.line.empty() ? format_.align : cell.lineFormat.align);
      cell.line.clear();
    } else {
      EndTextLine(Current().text, paragraphEnd);
    }
  }

  std::string StringText(std::uint32_t ref) {
    auto found = strings_.find(ref);
    if (ref == kNoRef || found == strings_.end()) return std::string();
    return decoder_.Decode(found->second.units, found->second.charSet);
  }

  std::string TagDefTarget(std::uint32_t tagDef) {
    auto found = tagDefs_.find(tagDef);
    if (found == tagDefs_.end() || found->second.kind != SO_TAGDEF_LINK_TARGET)
      return std::string();
    return StringText(found->second.ref);
  }

  void Handle(const HostCall& call);
  void PutBreak(std::uint32_t type);
  void PutSpecial(std::uint32_t kind);
  void BeginRange(std::uint32_t cls, std::uint32_t number, const std::vector<std::uint32_t>& rec);
  void EndRange(std::uint32_t cls);
  void PutGraphic(const std::vector<std::uint32_t>& rec);
  void PutRule(std::uint32_t width, std::uint32_t placement);
  void EndFlows(std::size_t keep);
  void CloseFlow(Flow& flow);
  static std::vector<std::string> FlowLines(Flow& flow);
  static std::string FlowString(Flow& flow);

  void EmitBodyLine(const std::string& line);
  void StreamBody();
  void Section(const std::vector<std::string>& lines);
  template <typename Map>
  static void Bound(Map& map) {
    // Stored strings and tag definitions are looked up soon after they are made (a link's
    // target at its range, an image's text at its graphic); old ones are let go.
    while (map.size() > kKeptReferences) map.erase(map.begin());
  }
  static constexpr std::size_t kKeptReferences = 4096;

  Output& out_;
  const TextOptions options_;
  bool finished_ = false;
  bool bodyStarted_ = false;  // a line of the body has been written
  bool wroteAny_ = false;     // anything has been written
  std::size_t blankLines_ = 0;  // empty body lines held until a line with text follows
  Decoder decoder_;
  std::uint32_t charSet_ = SO_CS_UNICODE;
  std::uint32_t pendingCharSet_ = SO_CS_UNICODE;
  std::u16string pending_;
  ParaFormat format_;

  Flow body_;
  std::vector<Flow*> open_;  // flows text may go to, innermost last
  std::vector<std::unique_ptr<Flow>> properties_;
  std::vector<std::unique_ptr<Flow>> hidden_;
  std::vector<std::unique_ptr<Flow>> marks_;  // note-reference marks while open
  std::map<std::uint32_t, std::string> noteMarks_;
  std::uint32_t lastNote_ = kNoRef;

  std::map<std::uint32_t, StoredString> strings_;
  std::map<std::uint32_t, TagDef> tagDefs_;
  std::uint32_t lastTagDef_ = kNoRef;

  struct OpenLink {
    std::string target;
  };
  std::vector<OpenLink> links_;           // open hyperlink ranges
  std::vector<std::string> linkTargets_;  // numbered references, in order
};

void Renderer::Handle(const HostCall& call) {
  switch (call.routine) {
    case SO_SETCHARSET:
      charSet_ = Value(call, 0);
      break;
    case SO_PUTSPECIALCHAR:
      PutSpecial(Value(call, 0));
      break;
    case SO_PUTBREAK:
      PutBreak(Value(call, 0));
      break;
    case SO_ENDOFSTREAM:
      PutBreak(SO_BREAK_DOCUMENT);
      break;
    case SO_STORESTRING: {
      if (call.args.empty() || !call.hasResult) break;
      std::u16string units = call.args[0].text16;
      const std::uint32_t length = Value(call, 2);
      if (length < units.size()) units.resize(length);
      strings_[call.result] = StoredString{std::move(units), charSet_};
      Bound(strings_);
      break;
    }
    case SO_BEGINTAGDEF:
      lastTagDef_ = call.hasResult ? call.result : kNoRef;
      if (call.hasResult) tagDefs_[call.result] = TagDef();
      Bound(tagDefs_);
      break;
    case SO_SETATTRIBUTE: {
      const std::uint32_t key = Value(call, 0);
      if (key == SO_KEY_TAGDEF_NAME && lastTagDef_ != kNoRef) {
        tagDefs_[lastTagDef_] = TagDef{Value(call, 1), Value(call, 2)};
      } else if (key == SO_KEY_ALIGN) {
        format_.align = Value(call, 1);
      } else if (key == SO_KEY_INDENTS) {
        format_.left = static_cast<std::int32_t>(Value(call, 1));
        format_.right = static_cast<std::int32_t>(Value(call, 2));
        format_.first = static_cast<std::int32_t>(Value(call, 3));
      }
      break;
    }
    case SO_BEGINTABLE: {
      Flow& flow = Current();
      if (flow.table) break;  // the filter lays out only outermost tables
      if (!flow.text.line.empty()) EndTextLine(flow.text, true);
      flow.table = std::make_unique<Table>();
      break;
    }
    case SO_ENDTABLE:
      for (std::size_t i = open_.size(); i-- > 0;)
        if (open_[i]->table) {
          CloseFlow(*open_[i]);
          break;
        }
      break;
    case SO_PUTROWFORMAT:
      if (Current().table) Current().table->RowFormat(Words(call, 0));
      break;
    case SO_PUTCELLFORMAT:
      if (Current().table) Current().table->PutCellFormat(Words(call, 0));
      break;
    case SO_BEGINTAGGEDRANGE:
      BeginRange(Value(call, 0), Value(call, 1), Words(call, 2));
      break;
    case SO_ENDTAGGEDRANGE:
      EndRange(Value(call, 0));
      break;
    case SO_BEGINNOTE:
      lastNote_ = Value(call, 1);
      break;
    case SO_PUTGRAPHICOBJECT:
      PutGraphic(Words(call, 0));
      break;
    case SO_PUTRULEBORDER:
      PutRule(Value(call, 3), Word(Words(call, 0), 1));
      break;
    default:
      break;  // character formatting, fonts, colours and spacing do not show in text
  }
}

void Renderer::PutBreak(std::uint32_t type) {
  switch (type) {
    case SO_BREAK_PARAGRAPH:
      EndLine(true);
      break;
    case SO_BREAK_CELL:
      if (Current().table) Current().table->EndCell();
      break;
    case SO_BREAK_ROW:
      if (Current().table)
        Current().table->EndRow();
      else
        EndLine(true);
      break;
    case SO_BREAK_DOCUMENT:
      // Whatever is still open ends with the document.
      EndFlows(1);
      CloseFlow(body_);
      if (!body_.text.line.empty()) EndTextLine(body_.text, true);
      break;
    default:
      break;
  }
}

void Renderer::PutSpecial(std::uint32_t kind) {
  switch (kind) {
    case SO_SPECIAL_TAB:
      Write(InCell() ? " " : "\t");
      break;
    case SO_SPECIAL_LINEBREAK:
      EndLine(false);
      break;
    case SO_SPECIAL_CELLSEPARATOR:
      Write(" | ");
      break;
    default:
      break;
  }
}

void Renderer::BeginRange(std::uint32_t cls, std::uint32_t number,
                          const std::vector<std::uint32_t>& rec) {
  switch (cls) {
    case SO_RANGE_PROPERTY: {
      auto flow = std::make_unique<Flow>();
      flow->kind = Flow::Property;
      flow->number = number;
      flow->propertyKind = Word(rec, 0);
      open_.push_back(flow.get());
      properties_.push_back(std::move(flow));
      break;
    }
    case SO_RANGE_PROPERTY_NAME: {
      Flow& owner = Current();
      if (owner.kind != Flow::Property || owner.name) break;
      owner.name = std::make_unique<Flow>();
      owner.name->kind = Flow::PropertyName;
      open_.push_back(owner.name.get());
      break;
    }
    case SO_RANGE_HIDDEN: {
      auto flow = std::make_unique<Flow>();
      flow->kind = Flow::Hidden;
      flow->number = number;
      if (number == lastNote_) flow->note = number;
      open_.push_back(flow.get());
      hidden_.push_back(std::move(flow));
      break;
    }
    case SO_RANGE_NOTE_REFERENCE: {
      auto flow = std::make_unique<Flow>();
      flow->kind = Flow::NoteMark;
      flow->number = number;
      open_.push_back(flow.get());
      marks_.push_back(std::move(flow));
      break;
    }
    case SO_RANGE_HYPERLINK:
      links_.push_back(OpenLink{TagDefTarget(Word(rec, 1))});
      break;
    default:
      break;  // bookmarks and other ranges carry no text of their own
  }
}

void Renderer::EndRange(std::uint32_t cls) {
  if (cls == SO_RANGE_HYPERLINK) {
    if (links_.empty()) return;
    const std::string target = std::move(links_.back().target);
    links_.pop_back();
    if (options_.links && !target.empty()) {
      linkTargets_.push_back(target);
      std::string reference = "[";
      reference += std::to_string(linkTargets_.size());
      reference += ']';
      // A link whose text ended its own paragraph is numbered at the end of that line.
      TextLines& text = Target();
      if (text.line.empty() && !text.lines.empty() && !text.lines.back().empty() &&
          text.lines.back() != kRuleMark)
        text.lines.back() += reference;
      else
        Write(reference);
    }
    return;
  }
  Flow::Kind kind;
  switch (cls) {
    case SO_RANGE_PROPERTY:
      kind = Flow::Property;
      break;
    case SO_RANGE_PROPERTY_NAME:
      kind = Flow::PropertyName;
      break;
    case SO_RANGE_HIDDEN:
      kind = Flow::Hidden;
      break;
    case SO_RANGE_NOTE_REFERENCE:
      kind = Flow::NoteMark;
      break;
    default:
      return;
  }
  // The innermost open flow of that kind ends, with any flows opened inside it. Hidden ranges
  // are ended without their number, so numbers are not matched.
  std::size_t at = open_.size();
  while (at > 1 && open_[at - 1]->kind != kind) --at;
  if (at > 1) EndFlows(at - 1);
}

// Ends the open flows above the first `keep`, innermost first.
void Renderer::EndFlows(std::size_t keep) {
  while (open_.size() > keep) {
    Flow* flow = open_.back();
    open_.pop_back();
    CloseFlow(*flow);
    if (flow->kind == Flow::NoteMark) {
      // The mark shows in brackets where the note is referred to.
      const std::string mark = FlowString(*flow);
      noteMarks_[flow->number] = mark;
      Write("[" + mark + "]");
      marks_.pop_back();
    }
  }
}

void Renderer::PutGraphic(const std::vector<std::uint32_t>& rec) {
  std::string label = Word(rec, 1) == 4 ? StringText(Word(rec, 35)) : std::string();
  if (label.empty()) label = TagDefTarget(Word(rec, 33));
  Write(label.empty() ? "[image]" : "[image: " + label + "]");
}

void Renderer::PutRule(std::uint32_t width, std::uint32_t placement) {
  if (InCell()) {
    TextLines& cell = Target();
    if (!cell.line.empty()) {
      cell.Push(cell.line, cell.lineFormat.align);
      cell.line.clear();
    }
    cell.Push(kRuleMark, 1);
    return;
  }
  TextLines& text = Current().text;
  if (!text.line.empty()) EndTextLine(text, false);
  text.Push(RuleLine(width, placement, format_), 1);
  text.afterRule = true;
}

// Ends what is still open in a flow: its table is drawn into its lines.
void Renderer::CloseFlow(Flow& flow) {
  if (!flow.table) return;
  for (std::string& line : flow.table->Draw()) flow.text.Push(TrimRight(line), 1);
  flow.table.reset();
  flow.text.lineIsFirst = true;
}

std::vector<std::string> Renderer::FlowLines(Flow& flow) {
  std::vector<std::string> lines = flow.text.lines;
  if (!flow.text.line.empty()) lines.push_back(TrimRight(flow.text.line));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
  return lines;
}

// A flow as one line: its lines joined by single spaces, runs of white space folded.
std::string Renderer::FlowString(Flow& flow) {
  std::string joined;
  for (const std::string& line : FlowLines(flow)) joined += line + " ";
  std::string out;
  for (char c : joined) {
    const bool space = c == ' ' || c == '\t';
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  return TrimRight(out);
}

void Renderer::EmitBodyLine(const std::string& line) {
  if (line.empty()) {
    if (bodyStarted_) ++blankLines_;
    return;
  }
  for (; blankLines_ > 0; --blankLines_) out_.Write("\n", 1);
  out_.Write(line);
  out_.Write("\n", 1);
  bodyStarted_ = true;
  wroteAny_ = true;
}

// Writes the body's finished lines but the last (a link's number may still be added to it),
// unless a table is open or the properties are to come first.
void Renderer::StreamBody() {
  if (options_.properties || body_.table) return;
  std::vector<std::string>& lines = body_.text.lines;
  if (lines.size() <= 1) return;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EmitBodyLine(lines[i]);
  lines.erase(lines.begin(), lines.end() - 1);
  body_.text.aligns.erase(body_.text.aligns.begin(), body_.text.aligns.end() - 1);
}

// A block of lines after what was written before, set off by an empty line.
void Renderer::Section(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (wroteAny_) out_.Write("\n", 1);
  for (const std::string& line : lines) {
    out_.Write(line);
    out_.Write("\n", 1);
  }
  wroteAny_ = true;
}

void Renderer::Finish() {
  if (finished_) return;
  Flush();
  // Flows left open by a document that ends early.
  EndFlows(1);
  CloseFlow(body_);
  finished_ = true;

  if (options_.properties) {
    std::vector<std::string> lines;
    for (auto& property : properties_) {
      const std::string value = FlowString(*property);
      if (value.empty()) continue;
      std::string name = property->name ? FlowString(*property->name) : std::string();
      if (name.empty()) name = PropertyName(property->propertyKind);
      lines.push_back(name + ": " + value);
    }
    Section(lines);
  }
  if (bodyStarted_) {
    // The rest of a body already begun.
    std::vector<std::string> lines = body_.text.lines;
    if (!body_.text.line.empty()) lines.push_back(TrimRight(body_.text.line));
    for (const std::string& line : lines) EmitBodyLine(line);
  } else {
    Section(FlowLines(body_));
  }
  for (auto& flow : hidden_) {
    std::vector<std::string> lines = FlowLines(*flow);
    // A footnote's text begins with its mark; it is shown as "[mark] text".
    auto mark = noteMarks_.find(flow->note);
    if (!lines.empty() && mark != noteMarks_.end() && !mark->second.empty() &&
        lines[0].rfind(mark->second, 0) == 0) {
      std::string rest = lines[0].substr(mark->second.size());
      rest.erase(0, rest.find_first_not_of(" \t") == std::string::npos
                        ? rest.size()
                        : rest.find_first_not_of(" \t"));
      lines[0] = TrimRight("[" + mark->second + "] " + rest);
    }
    Section(lines);
  }
  if (options_.links && !linkTargets_.empty()) {
    std::vector<std::string> lines{"Links:"};
    for (std::size_t i = 0; i < linkTargets_.size(); ++i) {
      std::string line = "[";
      line += std::to_string(i + 1);
      line += "] ";
      line += linkTargets_[i];
      lines.push_back(std::move(line));
    }
    Section(lines);
  }
}

}  // namespace text

TextWriter::TextWriter(Output& out, const TextOptions& options)
    : renderer_(std::make_unique<text::Renderer>(out, options)) {}

TextWriter::~TextWriter() = default;

void TextWriter::Take(const HostCall& call) { renderer_->Take(call); }

bool TextWriter::Stopped() const { return renderer_->Stopped(); }

void TextWriter::Finish() { renderer_->Finish(); }

std::string RenderText(const std::vector<HostCall>& calls, const TextOptions& options) {
  StringOutput out;
  TextWriter writer(out, options);
  for (const HostCall& call : calls) writer.Take(call);
  writer.Finish();
  return out.text;
}

}  // namespace vshost
