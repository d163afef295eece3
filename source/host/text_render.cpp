// SPDX-License-Identifier: MIT
// The text form: the document as a person reads it, rebuilt from the filter's output calls as
// they arrive. The renderer routes text to the body, properties, hidden content and table
// cells; the body is laid out and written a paragraph at a time, an outermost table when it
// ends. Decoding is in text_decode, paragraphs and their lines in text_lines, tables in
// text_grid.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charsets.h"
#include "host.h"
#include "so_routines.h"
#include "text_decode.h"
#include "text_grid.h"
#include "text_lines.h"
#include "url.h"

namespace vshost {
namespace text {
namespace {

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
constexpr std::uint32_t kBaseProperty = 59;  // the document's base address (<base href>)
// Character attributes shown by marks: a superscript after "^", a subscript after "_",
// deleted text between "[-" and "-]".
constexpr std::uint32_t kSubscript = 10, kSuperscript = 11, kDeleted = 20;
// Codes held before they are decoded and added to the paragraph.
constexpr std::size_t kHeldCodes = 4096;
constexpr std::uint32_t kTitleProperty = 6;  // the kind of the document's title
constexpr std::uint32_t kPreformatted = 1170;  // the wrap-mode value of pre-formatted text
// A list mark is at most this wide: a bullet, or a number and its full stop.
constexpr int kMarkColumns = 8;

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
    case kTitleProperty:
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

// True for the text of a list mark before its tab: one sign (a bullet), a number or letter
// with its full stop, or an image.
bool IsListMark(const std::string& text) {
  if (text.empty() || text.find_first_of(" \n") != std::string::npos) return false;
  if (DisplayWidth(text) > kMarkColumns) return false;
  std::size_t i = 0;
  const char32_t first = NextCodePoint(text, i);
  if (i == text.size()) return first >= 0x80 || !std::isalnum(static_cast<int>(first));
  return text.back() == '.' || text == "[image]";
}

// An outermost table being received: the rows so far, the row and cell being filled.
// Each cell goes into the grid as it ends; the row's formats come at its end.
struct TableBuilder {
  Grid grid;
  Row row;  // the formats of the row being received
  Cell cell;
  Paragraph para;
  bool afterRule = false;
  std::size_t cellsInRow = 0;

  void EndCell() {
    // Only the space after a pre-formatted block ends the cell: no paragraph of its own.
    const bool blank = !para.format.pre && !para.text.empty() &&
                       para.text.find_first_not_of(' ') == std::string::npos;
    if (!blank && (!para.Empty() || para.formatTaken)) cell.block.push_back(std::move(para));
    para = Paragraph();
    grid.AddCell(cell.block);
    cell.block.clear();  // its room is kept for the next cell
    ++cellsInRow;
  }
  void EndRow() {
    if (!para.Empty() || !cell.block.empty()) EndCell();
    grid.EndRow(row);
    std::vector<CellFormat> formats = std::move(row.formats);
    formats.clear();  // its room is kept for the next row
    row = Row();
    row.formats = std::move(formats);
    cellsInRow = 0;
  }
};

// Where text goes: the body, a property's value or name, a block of hidden content, or the
// mark of a note reference. Each has its paragraphs and its own open table.
struct Flow {
  enum Kind { Body, Property, PropertyName, Hidden, NoteMark } kind = Body;
  std::uint32_t number = 0;
  std::uint32_t propertyKind = 0;
  std::uint32_t note = kNoRef;  // hidden content: the note whose text it is
  Block block;                  // finished paragraphs (of the body: those not yet written)
  Paragraph para;               // the paragraph being filled
  bool afterRule = false;       // a rule was the last thing (its paragraph's break adds nothing)
  std::unique_ptr<TableBuilder> table;
  std::unique_ptr<Flow> name;
};

// Lines kept for the end of the document (the list of link targets): in memory while they are
// few, then in a temporary file, so that memory stays flat however many there are.
class Spool {
 public:
  Spool() = default;
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() {
    if (file_ != nullptr) std::fclose(file_);
  }
  void Add(const std::string& line) {
    memory_ += line;
    memory_ += '\n';
    if (memory_.size() >= kInMemory && !noFile_) Spill();
  }
  // Writes the lines in order, and forgets them.
  void CopyTo(Output& out) {
    if (file_ != nullptr) {
      std::rewind(file_);
      char buffer[1 << 16];
      for (std::uint64_t left = spilled_; left > 0;) {
        const std::size_t want =
            left < sizeof buffer ? static_cast<std::size_t>(left) : sizeof buffer;
        const std::size_t got = std::fread(buffer, 1, want, file_);
        if (got == 0) break;
        out.Write(buffer, got);
        left -= got;
      }
      std::fclose(file_);
      file_ = nullptr;
      spilled_ = 0;
    }
    out.Write(memory_);
    memory_.clear();
  }

 private:
  static constexpr std::size_t kInMemory = 1 << 20;
  // Moves the lines held in memory to the file. Without a temporary file, or when writing it
  // fails, the lines stay in memory from then on (the file keeps those written before).
  void Spill() {
    if (file_ == nullptr) file_ = std::tmpfile();
    if (file_ == nullptr ||
        std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size() ||
        std::fflush(file_) != 0) {
      noFile_ = true;
      return;
    }
    spilled_ += memory_.size();
    memory_.clear();
  }
  std::FILE* file_ = nullptr;
  std::uint64_t spilled_ = 0;  // bytes of whole lines in the file
  bool noFile_ = false;
  std::string memory_;
};

}  // namespace

class Renderer {
 public:
  Renderer(Output& out, const TextOptions& options)
      : out_(out),
        options_(options),
        bodyLayout_(std::max(1, options.width), 0, false, options.borders, bodyLines_) {
    body_.kind = Flow::Body;
    open_.push_back(&body_);
  }

  void CollectFacts(TextFacts* facts) { facts_ = facts; }

  void Take(const HostCall& call) {
    if (finished_) return;
    if (call.routine == SO_PUTCHAR) {
      TakeChar(static_cast<char16_t>(call.args[0].value & 0xFFFF));
      return;
    }
    if (call.routine == 0) return;  // markers
    if (room_.at != ascii_ || !pending_.empty()) Flush();
    Handle(call);
    // Only a call that ends a paragraph of the body leaves finished paragraphs to write.
    if (body_.block.size() > 1) StreamBody(false);
    OpenRoom();
  }

  CharRoom* Room() { return &room_; }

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

  int Width() const { return std::max(1, options_.width); }
  Flow& Current() { return *open_.back(); }

  // The paragraph that text goes to now: of the open cell of the current flow's table, or of
  // its running text.
  Paragraph& Target() {
    Flow& flow = Current();
    return flow.table ? flow.table->para : flow.para;
  }
  bool& AfterRule() {
    Flow& flow = Current();
    return flow.table ? flow.table->afterRule : flow.afterRule;
  }
  Block& TargetBlock() {
    Flow& flow = Current();
    return flow.table ? flow.table->cell.block : flow.block;
  }

  void TakeFormat(Paragraph& p) {
    if (!p.formatTaken || p.markOnly) {
      p.format = format_;
      p.formatTaken = true;
      p.markOnly = false;
    }
  }

  void Write(std::string_view text) {
    if (text.empty()) return;
    Paragraph& p = Target();
    TakeFormat(p);
    p.text += text;
    AfterRule() = false;
    if (p.text.size() >= settleAt_ && &p == &body_.para) SettleBody();
  }

  // The body's paragraph has grown long: the lines that the text so far settles are written,
  // the rest is kept.
  void SettleBody() {
    Paragraph& p = body_.para;
    settled_.clear();
    const std::size_t cut = LayoutSettled(p, Width(), settled_);
    // Text that settles nothing yet (one long line) is looked at again when it has doubled.
    if (cut == 0) {
      settleAt_ = std::max(HoldBytes(), 2 * p.text.size());
      return;
    }
    Paragraph lines;
    lines.format = p.format;
    lines.formatTaken = true;
    lines.laidOut = true;
    for (const std::string& line : settled_) {
      lines.text += line;
      lines.text += kLineBreak;
    }
    p.text.erase(0, cut);
    p.continued = true;
    if (!lines.text.empty()) {
      body_.block.push_back(std::move(lines));
      StreamBody(true);
    }
    settleAt_ = std::max(HoldBytes(), 2 * p.text.size());
  }
  std::size_t HoldBytes() const { return std::max<std::size_t>(1, options_.holdBytes); }

  void Flush() {
    if (room_.at != ascii_) {
      const std::string_view held(ascii_, static_cast<std::size_t>(room_.at - ascii_));
      room_.at = ascii_;
      Write(held);
      OpenRoom();
    }
    if (pending_.empty()) return;
    decoded_.clear();
    decoder_.Decode(pending_, pendingCharSet_, decoded_);
    pending_.clear();
    Write(decoded_);
    OpenRoom();
  }
  // The room takes characters while printable ASCII needs nothing but storing: Unicode text,
  // no other codes held before it, the document not finished.
  void OpenRoom() {
    room_.end = charSet_ == SO_CS_UNICODE && pending_.empty() && !finished_
                    ? ascii_ + kHeldCodes
                    : room_.at;
  }
  void CloseRoom() { room_.end = room_.at; }

  // Ends the paragraph being filled.
  void EndParagraph() {
    settleAt_ = HoldBytes();
    Paragraph& p = Target();
    bool& afterRule = AfterRule();
    if (p.Empty() && afterRule) {
      // The break that ends a rule's paragraph adds no empty line.
      afterRule = false;
      return;
    }
    if (!p.formatTaken) p.format = format_;
    if (!p.format.pre && !p.text.empty() && p.text.find_first_not_of(' ') == std::string::npos) {
      // Only the space after a pre-formatted block: no paragraph of its own.
      p = Paragraph();
      return;
    }
    p.markOnly = false;
    TargetBlock().push_back(std::move(p));
    p = Paragraph();
  }

  void Tab() {
    Paragraph& p = Target();
    const bool pre = p.formatTaken ? p.format.pre : format_.pre;
    if (pre) {
      Write(std::string(1, kTab));
      return;
    }
    // In running text a tab is a space; after a list mark it also lets the paragraph take the
    // format that the filter sends right after the mark.
    if (p.text.empty()) return;
    // The mark of an item that begins a cell of a nested table follows the separator.
    const std::size_t cell = p.text.rfind(kCellSeparator);
    // (A paragraph whose first lines are written already begins with no mark.)
    const bool mark = !p.continued &&
                      IsListMark(cell == std::string::npos ? p.text : p.text.substr(cell + 1));
    if (p.text.back() != ' ') p.text += ' ';
    if (mark) {
      p.markOnly = true;
      // The mark ends where the item's text begins, so that numbers of any length end in line.
      if (cell == std::string::npos) p.markColumns = DisplayWidth(p.text);
    }
  }

  std::string StringText(std::uint32_t ref) {
    const StoredString* found = strings_.Find(ref);
    if (found == nullptr) return std::string();
    return decoder_.DecodeStored(found->units, found->charSet);
  }

  std::string TagDefTarget(std::uint32_t tagDef) {
    const TagDef* found = tagDefs_.Find(tagDef);
    if (found == nullptr || found->kind != SO_TAGDEF_LINK_TARGET) return std::string();
    return StringText(found->ref);
  }

  // Stored strings and tag definitions are looked up soon after they are made (a link's
  // target at its range, an image's text at its graphic), so only the latest are kept: a ring
  // of slots by reference.
  static constexpr std::size_t kKeptReferences = 4096;
  template <typename T>
  struct Recent {
    struct Slot {
      std::uint32_t ref = kNoRef;
      T value;
    };
    std::vector<Slot> slots = std::vector<Slot>(kKeptReferences);
    T* Find(std::uint32_t ref) {
      Slot& slot = slots[ref % kKeptReferences];
      return ref != kNoRef && slot.ref == ref ? &slot.value : nullptr;
    }
    T& Put(std::uint32_t ref) {
      Slot& slot = slots[ref % kKeptReferences];
      slot.ref = ref;
      return slot.value;
    }
  };

  void TakeChar(char16_t ch);
  void Handle(const HostCall& call);
  void PutBreak(std::uint32_t type);
  void PutSpecial(std::uint32_t kind);
  void BeginRange(std::uint32_t cls, std::uint32_t number, const std::vector<std::uint32_t>& rec);
  void EndRange(std::uint32_t cls);
  void PutGraphic(const std::vector<std::uint32_t>& rec);
  void PutRule(std::uint32_t width, std::uint32_t placement);
  void EndFlows(std::size_t keep);
  void CloseFlow(Flow& flow);
  std::vector<std::string> FlowLines(Flow& flow);
  std::string FlowString(Flow& flow);

  void StreamBody(bool all);
  void WriteBody();
  // The body's lines are written when this many are laid out.
  static constexpr std::size_t kLinesHeld = 256;
  void WriteLines(const std::vector<std::string>& lines);
  void Section(const std::vector<std::string>& lines);
  void PropertiesSection();

  Output& out_;
  const TextOptions options_;
  bool finished_ = false;
  bool wroteAny_ = false;           // anything has been written
  bool bodyBegun_ = false;          // a line of the body has been written
  std::vector<std::string> bodyLines_;
  BlockLayout bodyLayout_;

  Decoder decoder_;
  std::uint32_t charSet_ = SO_CS_UNICODE;
  std::uint32_t pendingCharSet_ = SO_CS_UNICODE;
  std::u16string pending_;  // codes still to decode, in pendingCharSet_
  // Printable ASCII of Unicode text still to write: ascii_ up to room_.at.
  char ascii_[kHeldCodes];
  CharRoom room_{ascii_, ascii_ + kHeldCodes};
  std::string decoded_;
  ParaFormat format_;

  Flow body_;
  std::vector<Flow*> open_;  // flows text may go to, innermost last
  std::vector<std::unique_ptr<Flow>> properties_;
  std::size_t propertiesShown_ = 0;  // properties written already
  std::vector<std::unique_ptr<Flow>> hidden_;
  std::vector<std::unique_ptr<Flow>> marks_;  // note-reference marks while open
  std::map<std::uint32_t, std::string> noteMarks_;
  std::uint32_t lastNote_ = kNoRef;

  Recent<StoredString> strings_;
  Recent<TagDef> tagDefs_;
  std::uint32_t lastTagDef_ = kNoRef;

  struct OpenLink {
    std::string target;
  };
  std::vector<OpenLink> links_;  // open hyperlink ranges
  std::size_t linkCount_ = 0;    // numbered references so far
  Spool linkList_;               // their lines, "[n] target"
  std::string base_;             // the address relative targets are resolved against

  std::vector<std::string> settled_;
  // The body's paragraph is settled when it is this long.
  std::size_t settleAt_ = std::max<std::size_t>(1, options_.holdBytes);
  std::uint32_t shownAttributes_ = 0;  // bits 1 << code of the marked attributes in force
  // Pre-formatted text keeps the left indent in force before it (a pre in a list item), which
  // the filter sets to 0 for the block.
  std::int32_t sentIndents_[3] = {};
  std::int32_t blockIndent_ = 0;
  void SetIndents() {
    const std::int32_t keep = format_.pre ? blockIndent_ : 0;
    format_.left = std::max(sentIndents_[0], keep);
    format_.right = sentIndents_[1];
    format_.first = std::max(sentIndents_[2], keep);
  }
  void CharAttribute(std::uint32_t code, bool on);
  TextFacts* facts_ = nullptr;  // collects the title and every link target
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
      StoredString& stored = strings_.Put(call.result);
      stored.units.assign(call.args[0].text16, 0, Value(call, 2));
      stored.charSet = charSet_;
      break;
    }
    case SO_BEGINTAGDEF:
      lastTagDef_ = call.hasResult ? call.result : kNoRef;
      if (call.hasResult) tagDefs_.Put(call.result) = TagDef();
      break;
    case SO_SETATTRIBUTE: {
      const std::uint32_t key = Value(call, 0);
      if (key == SO_KEY_TAGDEF_NAME && lastTagDef_ != kNoRef) {
        tagDefs_.Put(lastTagDef_) = TagDef{Value(call, 1), Value(call, 2)};
      } else if (key == SO_KEY_ALIGN) {
        format_.align = Value(call, 1);
      } else if (key == SO_KEY_INDENTS) {
        for (int i = 0; i < 3; ++i) sentIndents_[i] = static_cast<std::int32_t>(Value(call, 1 + i));
        SetIndents();
      } else if (key == SO_KEY_WRAP) {
        // Pre-formatted text is a block of its own: a change of the wrap mode after text ends
        // the paragraph (the filter sends no break between two pre elements, nor after one).
        const bool pre = Value(call, 1) == kPreformatted;
        if (pre != format_.pre && !Target().text.empty()) EndParagraph();
        if (pre && !format_.pre) blockIndent_ = sentIndents_[0];
        format_.pre = pre;
        SetIndents();
      } else if (key == SO_KEY_CHAR_ATTRIBUTE) {
        CharAttribute(Value(call, 1), Value(call, 2) != 0);
      }
      break;
    }
    case SO_BEGINTABLE: {
      Flow& flow = Current();
      if (flow.table) break;  // the filter lays out only outermost tables
      if (!flow.para.Empty()) EndParagraph();
      flow.table = std::make_unique<TableBuilder>();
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
      if (Current().table) {
        const std::vector<std::uint32_t>& words = Words(call, 0);
        Row& row = Current().table->row;
        row.indent = static_cast<std::int32_t>(Word(words, 1));
        row.position = Word(words, 5);
      }
      break;
    case SO_PUTCELLFORMAT:
      if (Current().table)
        Current().table->row.formats.push_back(Grid::ReadCellFormat(Words(call, 0)));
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

// A character that the room did not take.
void Renderer::TakeChar(char16_t ch) {
  // Printable ASCII of Unicode text, most of every document, needs no decoding (the recorder
  // stores it in the room while the room is open); the other codes are decoded a run at a time.
  if (ch >= 0x20 && ch < 0x7F && charSet_ == SO_CS_UNICODE) {
    if (!pending_.empty() || room_.at == ascii_ + kHeldCodes) Flush();
    *room_.at++ = static_cast<char>(ch);
    return;
  }
  if (ch == '\n' || ch == '\r' || ch == '\f') {
    // A line end or a form feed in the text (a character reference): a blank in running text;
    // in pre-formatted text a line feed or a form feed ends the line.
    Flush();
    Paragraph& p = Target();
    if (!(p.formatTaken ? p.format.pre : format_.pre))
      Write(" ");
    else if (ch != '\r')
      PutSpecial(SO_SPECIAL_LINEBREAK);
    return;
  }
  if (room_.at != ascii_ || pendingCharSet_ != charSet_) Flush();
  pendingCharSet_ = charSet_;
  pending_ += ch;
  if (pending_.size() >= kHeldCodes) Flush();
  CloseRoom();
}

void Renderer::CharAttribute(std::uint32_t code, bool on) {
  if (code != kSubscript && code != kSuperscript && code != kDeleted) return;
  const std::uint32_t bit = 1u << code;
  if (on == ((shownAttributes_ & bit) != 0)) return;
  shownAttributes_ ^= bit;
  if (code == kDeleted)
    Write(on ? "[-" : "-]");
  else if (on)
    Write(code == kSuperscript ? "^" : "_");
}

void Renderer::PutBreak(std::uint32_t type) {
  switch (type) {
    case SO_BREAK_PARAGRAPH:
      EndParagraph();
      break;
    case SO_BREAK_CELL:
      if (Current().table) Current().table->EndCell();
      break;
    case SO_BREAK_ROW:
      if (Current().table)
        Current().table->EndRow();
      else
        EndParagraph();
      break;
    case SO_BREAK_DOCUMENT:
      // Whatever is still open ends with the document.
      EndFlows(1);
      CloseFlow(body_);
      if (!body_.para.Empty()) EndParagraph();
      break;
    default:
      break;
  }
}

void Renderer::PutSpecial(std::uint32_t kind) {
  switch (kind) {
    case SO_SPECIAL_TAB:
      Tab();
      break;
    case SO_SPECIAL_LINEBREAK: {
      Paragraph& p = Target();
      TakeFormat(p);
      p.text += kLineBreak;
      AfterRule() = false;
      if (p.text.size() >= settleAt_ && &p == &body_.para) SettleBody();
      break;
    }
    case SO_SPECIAL_CELLSEPARATOR:
      // The paragraph takes its format at the text of the cell, not at the separator.
      Target().text += kCellSeparator;
      break;
    default:
      break;
  }
}

void Renderer::BeginRange(std::uint32_t cls, std::uint32_t number,
                          const std::vector<std::uint32_t>& rec) {
  switch (cls) {
    // Each flow is owned before it is opened: an open flow whose owner could not take it would
    // be freed while open.
    case SO_RANGE_PROPERTY: {
      auto flow = std::make_unique<Flow>();
      flow->kind = Flow::Property;
      flow->number = number;
      flow->propertyKind = Word(rec, 0);
      properties_.push_back(std::move(flow));
      open_.push_back(properties_.back().get());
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
      hidden_.push_back(std::move(flow));
      open_.push_back(hidden_.back().get());
      break;
    }
    case SO_RANGE_NOTE_REFERENCE: {
      auto flow = std::make_unique<Flow>();
      flow->kind = Flow::NoteMark;
      flow->number = number;
      marks_.push_back(std::move(flow));
      open_.push_back(marks_.back().get());
      break;
    }
    case SO_RANGE_HYPERLINK:
      links_.push_back(OpenLink{options_.links || facts_ != nullptr ? TagDefTarget(Word(rec, 1))
                                                                    : std::string()});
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
    if (facts_ != nullptr && !target.empty()) facts_->links.push_back(target);
    if (options_.links && !target.empty()) {
      const std::string number = std::to_string(++linkCount_);
      const std::string& base = base_.empty() ? options_.base : base_;
      linkList_.Add("[" + number + "] " + (base.empty() ? target : ResolveUrl(base, target)));
      const std::string reference = "[" + number + "]";
      // A link whose text ended its own paragraph is numbered at the end of that paragraph.
      Block& block = TargetBlock();
      if (Target().Empty() && !block.empty() && block.back().kind == Paragraph::Text &&
          !block.back().Empty())
        block.back().text += reference;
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
    if (flow->kind == Flow::Property && flow->propertyKind == kBaseProperty && base_.empty()) {
      // The document's own base, itself resolved against the one the host was given.
      base_ = FlowString(*flow);
      if (!options_.base.empty() && !base_.empty()) base_ = ResolveUrl(options_.base, base_);
    }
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
  // An image shows its alternative text; one whose alternative text is empty (word 36, at
  // offset 144) shows nothing.
  if (Word(rec, 36) == 1) return;
  if (Word(rec, 1) == 4) {
    const std::uint32_t ref = Word(rec, 35);
    if (ref != kNoRef && strings_.Find(ref) != nullptr) {
      std::string alt = StringText(ref);
      for (char& c : alt)
        if (c == kTab || c == kLineBreak || c == kCellSeparator) c = ' ';
      Write(alt);
      return;
    }
  }
  Write("[image]");
}

void Renderer::PutRule(std::uint32_t width, std::uint32_t placement) {
  if (!Target().Empty()) EndParagraph();
  Paragraph rule;
  rule.kind = Paragraph::Rule;
  rule.format = format_;
  rule.formatTaken = true;
  rule.ruleWidth = width;
  rule.rulePlacement = placement;
  TargetBlock().push_back(std::move(rule));
  AfterRule() = true;
}

// Ends what is still open in a flow: its table is laid out, the body's written as its lines
// come, another flow's into its paragraphs.
void Renderer::CloseFlow(Flow& flow) {
  if (!flow.table) return;
  const std::unique_ptr<TableBuilder> table = std::move(flow.table);
  if (!table->para.Empty() || !table->cell.block.empty() || table->cellsInRow > 0)
    table->EndRow();
  if (&flow == &body_) {
    StreamBody(true);
    bodyLayout_.AddGrid(table->grid, [this] {
      if (bodyLines_.size() >= kLinesHeld) WriteBody();
    });
    WriteBody();
    return;
  }
  const std::vector<std::string> lines = table->grid.Layout(Width(), options_.borders);
  if (lines.empty()) return;
  Paragraph laid;
  laid.kind = Paragraph::Lines;
  laid.formatTaken = true;
  for (const std::string& line : lines) {
    laid.text += line;
    laid.text += kLineBreak;
  }
  laid.text.pop_back();
  flow.block.push_back(std::move(laid));
}

std::vector<std::string> Renderer::FlowLines(Flow& flow) {
  if (!flow.para.Empty()) flow.block.push_back(std::move(flow.para));
  flow.para = Paragraph();
  std::vector<std::string> lines;
  LayoutBlock(flow.block, Width(), 0, false, options_.borders, lines);
  return lines;
}

// A flow as one line: its text joined by single spaces, runs of white space folded.
std::string Renderer::FlowString(Flow& flow) {
  std::string joined;
  for (const Paragraph& p : flow.block) joined += p.text + " ";
  joined += flow.para.text;
  std::string shown;
  AppendShown(shown, joined, 0, joined.size());
  std::string out;
  for (char c : shown) {
    const bool space = c == ' ' || c == kTab || c == kLineBreak || c == kCellSeparator;
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  TrimRight(out);
  return out;
}

void Renderer::WriteLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    out_.Write(line);
    out_.Write("\n", 1);
  }
  if (!lines.empty()) wroteAny_ = true;
}

// Lays out and writes the body's finished paragraphs but the last (a link's number may still
// be added to it), or all of them; not while a table is open, nor (when the properties come
// first) before the body has begun.
void Renderer::StreamBody(bool all) {
  if (body_.table) return;
  Block& block = body_.block;
  const std::size_t keep = all ? 0 : 1;
  if (block.size() <= keep) return;
  const std::size_t end = block.size() - keep;
  for (std::size_t at = 0; at < end;) bodyLayout_.Add(block, at);
  block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(end));
  WriteBody();
}

// Writes the body's lines laid out so far (the properties first, when they come first).
void Renderer::WriteBody() {
  if (bodyLines_.empty()) return;
  if (!wroteAny_) PropertiesSection();
  if (wroteAny_ && !bodyBegun_) out_.Write("\n", 1);
  bodyBegun_ = true;
  WriteLines(bodyLines_);
  bodyLines_.clear();
}

// A block of lines after what was written before, set off by an empty line.
void Renderer::Section(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (wroteAny_) out_.Write("\n", 1);
  WriteLines(lines);
}

// The properties not yet shown, as "Name: value" lines.
void Renderer::PropertiesSection() {
  if (!options_.properties) return;
  std::vector<std::string> lines;
  for (; propertiesShown_ < properties_.size(); ++propertiesShown_) {
    Flow& property = *properties_[propertiesShown_];
    const std::string value = FlowString(property);
    if (value.empty()) continue;
    std::string name = property.name ? FlowString(*property.name) : std::string();
    if (name.empty()) name = PropertyName(property.propertyKind);
    lines.push_back(name + ": " + value);
  }
  Section(lines);
}

void Renderer::Finish() {
  if (finished_) return;
  Flush();
  CloseRoom();
  // Flows left open by a document that ends early.
  EndFlows(1);
  CloseFlow(body_);
  if (!body_.para.Empty()) EndParagraph();
  StreamBody(true);
  finished_ = true;
  CloseRoom();

  // Properties that came after the body began follow it.
  PropertiesSection();
  for (auto& flow : hidden_) {
    std::vector<std::string> lines = FlowLines(*flow);
    // A footnote's text begins with its mark; it is shown as "[mark] text".
    auto mark = noteMarks_.find(flow->note);
    if (!lines.empty() && mark != noteMarks_.end() && !mark->second.empty() &&
        lines[0].rfind(mark->second, 0) == 0) {
      std::string rest = lines[0].substr(mark->second.size());
      const std::size_t text = rest.find_first_not_of(" \t");
      rest.erase(0, text == std::string::npos ? rest.size() : text);
      lines[0] = "[" + mark->second + "] " + rest;
      TrimRight(lines[0]);
    }
    Section(lines);
  }
  if (facts_ != nullptr) {
    for (const auto& property : properties_) {
      if (property->propertyKind != kTitleProperty) continue;
      facts_->hasTitle = true;
      facts_->title = FlowString(*property);
      break;
    }
  }
  if (options_.links && linkCount_ > 0 && facts_ == nullptr) {
    Section({"Links:"});
    linkList_.CopyTo(out_);
  }
}

}  // namespace text

TextWriter::TextWriter(Output& out, const TextOptions& options)
    : renderer_(std::make_unique<text::Renderer>(out, options)) {}

TextWriter::~TextWriter() = default;

void TextWriter::Take(const HostCall& call) { renderer_->Take(call); }

CharRoom* TextWriter::Room() { return renderer_->Room(); }

bool TextWriter::Wants(int routine) const {
  switch (routine) {
    case SO_SETFONTSIZE:
    case SO_SELECTFONTBYID:
    case SO_SELECTFONTBYNAME:
    case SO_SETPARASPACING:
    case SO_BEGINFONTTABLE:
    case SO_PUTFONTTABLEENTRY:
    case SO_ENDFONTTABLE:
    case SO_SETTEXTCOLOR:
    case SO_STARTSECTION:
      return false;  // Renderer::Handle passes them over
    default:
      return true;
  }
}

bool TextWriter::Stopped() const { return renderer_->Stopped(); }

void TextWriter::Finish() { renderer_->Finish(); }

void TextWriter::CollectFacts(TextFacts* facts) { renderer_->CollectFacts(facts); }

std::string RenderText(const std::vector<HostCall>& calls, const TextOptions& options) {
  StringOutput out;
  TextWriter writer(out, options);
  for (const HostCall& call : calls) writer.Take(call);
  writer.Finish();
  return out.text;
}

bool ParseBorders(const std::string& name, TextOptions::Borders* borders) {
  using Borders = TextOptions::Borders;
  if (name == "auto")
    *borders = Borders::Auto;
  else if (name == "always")
    *borders = Borders::Always;
  else if (name == "never")
    *borders = Borders::Never;
  else
    return false;
  return true;
}

}  // namespace vshost
