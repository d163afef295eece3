// SPDX-License-Identifier: MIT
// The readable form of a trace: folding and unfolding (see trace_form.h).
#include "trace_form.h"

#include <string_view>

namespace vstest {
namespace {

// A protocol number with a name: the first argument of the routine.
struct NamedNumber {
  std::string_view routine;
  // Kept as text and compared character for character, so a hexadecimal entry matches only a trace
  // that writes it with the same digits and letter case.
  std::string_view number;
  std::string_view name;
};

// A number means something only together with its routine: "1" is "paragraph" under SOPutBreak but
// "tab" under SOPutSpecialChar. Both directions read this one table, so an entry added here folds
// and unfolds alike.
constexpr NamedNumber kNamedNumbers[] = {
    {"SOSetAttribute", "8", "char-attribute"},
    {"SOSetAttribute", "12", "align"},
    {"SOSetAttribute", "13", "indents"},
    {"SOSetAttribute", "20", "after-align"},
    {"SOSetAttribute", "27", "section"},
    {"SOSetAttribute", "88", "wrap"},
    {"SOSetAttribute", "117", "background"},
    {"SOSetAttribute", "193", "tagdef-name"},
    {"SOSetAttribute", "194", "tagdef-end"},
    {"SOPutBreak", "1", "paragraph"},
    {"SOPutBreak", "2", "document"},
    {"SOPutBreak", "19", "row"},
    {"SOPutBreak", "20", "cell"},
    {"SOPutSpecialChar", "1", "tab"},
    {"SOPutSpecialChar", "5", "line-break"},
    {"SOPutSpecialChar", "6", "cell-separator"},
    {"SOSetTextColor", "0", "given"},
    {"SOSetTextColor", "1", "default"},
    {"SOBeginTaggedRange", "0xA0010004", "property"},
    {"SOBeginTaggedRange", "0x201C0000", "property-name"},
    {"SOBeginTaggedRange", "0xA00A0000", "hidden"},
    {"SOBeginTaggedRange", "0x8003000C", "hyperlink"},
    {"SOBeginTaggedRange", "0x80020008", "bookmark"},
    {"SOBeginTaggedRange", "0x80050000", "note-reference"},
    {"SOEndTaggedRange", "0xA0010004", "property"},
    {"SOEndTaggedRange", "0x201C0000", "property-name"},
    {"SOEndTaggedRange", "0xA00A0000", "hidden"},
    {"SOEndTaggedRange", "0x8003000C", "hyperlink"},
    {"SOEndTaggedRange", "0x80020008", "bookmark"},
    {"SOEndTaggedRange", "0x80050000", "note-reference"},
};

// An argument list of SOSetAttribute written as words alone.
struct ShortForm {
  std::string_view full;
  std::string_view words;
};

// Looked up before kNamedNumbers, and only on a match of the whole list. An attribute call that is
// not here, such as "8, 5, 1, 0", falls through to the named numbers and becomes "8
// char-attribute, 5, 1, 0". The words must stay distinct from one another, because unfolding
// searches by them.
constexpr ShortForm kShortForms[] = {
    {"8, 2, 1, 0", "8 bold, on"},
    {"8, 2, 0, 0", "8 bold, off"},
    {"8, 3, 1, 0", "8 italic, on"},
    {"8, 3, 0, 0", "8 italic, off"},
    {"8, 4, 1, 0", "8 underline, on"},
    {"8, 4, 0, 0", "8 underline, off"},
    {"8, 12, 1, 0", "8 strike, on"},
    {"8, 12, 0, 0", "8 strike, off"},
    {"8, 11, 1, 0", "8 superscript, on"},
    {"8, 11, 0, 0", "8 superscript, off"},
    {"8, 10, 1, 0", "8 subscript, on"},
    {"8, 10, 0, 0", "8 subscript, off"},
    {"8, 19, 1, 0", "8 inserted, on"},
    {"8, 19, 0, 0", "8 inserted, off"},
    {"8, 20, 1, 0", "8 deleted, on"},
    {"8, 20, 0, 0", "8 deleted, off"},
    {"12, 1, 0, 0", "12 align, left"},
    {"12, 2, 0, 0", "12 align, right"},
    {"12, 3, 0, 0", "12 align, centre"},
    {"12, 4, 0, 0", "12 align, justify"},
    {"88, 540, 0, 0", "88 wrap, wrapping"},
    {"88, 1170, 0, 0", "88 wrap, preformatted"},
};

constexpr std::string_view kText = "SOPutChar \"";

// A call line cut into its routine, its argument list and what follows the list (" -> n").
struct CallLine {
  // Views into the line that was cut, valid only while its text lives.
  std::string_view routine, args, rest;
};

// Splits at the first "(" and the last ")", so parentheses inside the arguments stay with them.
// "SOPutBreak(2, 0) -> 0" gives "SOPutBreak", "2, 0" and " -> 0". On false, *call is left as it
// was and the callers pass the line through unchanged.
bool Cut(std::string_view line, CallLine* call) {
  const std::size_t open = line.find('(');
  const std::size_t close = line.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  call->routine = line.substr(0, open);
  call->args = line.substr(open + 1, close - open - 1);
  call->rest = line.substr(close + 1);
  return true;
}

// The first argument: up to the first ", " or the end of the list.
std::string_view FirstArg(std::string_view args) { return args.substr(0, args.find(", ")); }

std::string Joined(const CallLine& call, std::string_view args) {
  std::string line(call.routine);
  line += '(';
  line += args;
  line += ')';
  line += call.rest;
  return line;
}

// Adds the name behind the number instead of replacing it: "SOPutBreak(2, 0)" becomes
// "SOPutBreak(2 document, 0)". A line with no entry in either table comes back as it is.
std::string FoldLine(std::string_view line) {
  CallLine call;
  if (!Cut(line, &call)) return std::string(line);
  if (call.routine == "SOSetAttribute")
    for (const ShortForm& form : kShortForms)
      if (call.args == form.full) return Joined(call, form.words);
  const std::string_view first = FirstArg(call.args);
  for (const NamedNumber& named : kNamedNumbers) {
    if (named.routine != call.routine || named.number != first) continue;
    std::string args(first);
    args += ' ';
    args += named.name;
    // What remains starts at the ", " after the first argument, or is empty when there is only
    // one.
    args += call.args.substr(first.size());
    return Joined(call, args);
  }
  return std::string(line);
}

std::string UnfoldLine(std::string_view line) {
  CallLine call;
  if (!Cut(line, &call)) return std::string(line);
  if (call.routine == "SOSetAttribute")
    for (const ShortForm& form : kShortForms)
      if (call.args == form.words) return Joined(call, form.full);
  const std::string_view first = FirstArg(call.args);
  for (const NamedNumber& named : kNamedNumbers) {
    if (named.routine != call.routine) continue;
    // Number, one space, name: "2 document" is 1 + 1 + 8 = 10 characters. Checking the length
    // first also keeps the substr positions below within the argument.
    if (first.size() != named.number.size() + 1 + named.name.size()) continue;
    if (first.substr(0, named.number.size()) != named.number) continue;
    if (first.substr(named.number.size() + 1) != named.name) continue;
    std::string args(named.number);
    args += call.args.substr(first.size());
    return Joined(call, args);
  }
  return std::string(line);
}

// The code of a line "SOPutChar(n)" with n printable ASCII, or -1.
int PrintableChar(std::string_view line) {
  constexpr std::string_view head = "SOPutChar(";
  // The two extra characters are at least one digit and the ")", so the digits are never empty. A
  // line with a result after the ")" does not qualify and keeps its own line.
  if (line.size() < head.size() + 2 || line.substr(0, head.size()) != head || line.back() != ')')
    return -1;
  int v = 0;
  const std::string_view digits = line.substr(head.size(), line.size() - head.size() - 1);
  // Three digits are enough for 126, and the limit keeps the sum below from overflowing on a long
  // number.
  if (digits.size() > 3) return -1;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v >= 32 && v <= 126 ? v : -1;
}

// Calls `take` with every line of `text` (without its '\n'); a last line without one counts.
template <typename Take>
void Lines(const std::string& text, Take take) {
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    take(std::string_view(text).substr(from, end - from));
    // Steps over the '\n'. A text that ends in one therefore yields no extra empty line, while an
    // empty line in the middle is still passed on.
    from = end + 1;
  }
}

}  // namespace

std::string FoldTrace(const std::string& perCall) {
  std::string out;
  std::string run;  // printable characters not yet written
  // Counts characters, not bytes of `run`, which also holds the backslashes of escapes.
  std::size_t runLength = 0;
  auto endRun = [&]() {
    if (runLength == 0) return;
    out += kText;
    out += run;
    out += "\"\n";
    run.clear();
    runLength = 0;
  };
  Lines(perCall, [&](std::string_view line) {
    const int c = PrintableChar(line);
    if (c < 0) {
      // The pending text has to go out before this line, or the calls would change order.
      endRun();
      out += FoldLine(line);
      out += '\n';
      return;
    }
    // Tested before the character is added, so a full line is written only once another character
    // follows, and no empty text line arises.
    if (runLength == kTextLineLength) endRun();
    if (c == '\\' || c == '"') run += '\\';
    run += static_cast<char>(c);
    ++runLength;
  });
  endRun();
  return out;
}

// Reverses the folding line by line: a text line holding Hi becomes "SOPutChar(72)" and
// "SOPutChar(105)". How the text was split into lines does not matter, since each character gets
// its own call again.
std::string UnfoldTrace(const std::string& text) {
  std::string out;
  Lines(text, [&](std::string_view line) {
    // The line must be longer than kText, which itself ends in a quote; otherwise the opening
    // quote would pass for the closing one and the length below would wrap around.
    if (line.size() > kText.size() && line.substr(0, kText.size()) == kText &&
        line.back() == '"') {
      const std::string_view chars = line.substr(kText.size(), line.size() - kText.size() - 1);
      for (std::size_t i = 0; i < chars.size(); ++i) {
        // Skips the backslash and takes the next character literally, so an escaped quote gives
        // 34.
        if (chars[i] == '\\' && i + 1 < chars.size()) ++i;
        out += "SOPutChar(";
        // Without the cast, a byte above 127 would print as a negative number where char is
        // signed.
        out += std::to_string(static_cast<unsigned char>(chars[i]));
        out += ")\n";
      }
      return;
    }
    out += UnfoldLine(line);
    out += '\n';
  });
  return out;
}

}  // namespace vstest
