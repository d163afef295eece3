// SPDX-License-Identifier: MIT
// The trace form: one line per call, written as the call arrives.
#include "host.h"

namespace vshost {
namespace {

// Turns host calls into text, one line for each call. AppendTraceLine does the formatting for both
// uses: FormatTraceLine and TraceLines build strings from calls already gathered, while
// TraceWriter::Take writes each call to its output as it comes. The helpers append to the caller's
// string, so a line grows in place from name, arguments and result.
constexpr char kHex[] = "0123456789ABCDEF";

// Below 65536 in decimal, otherwise 0x and eight upper-case hexadecimal digits.
void AppendNumber(std::string& out, std::uint32_t value) {
  char text[10];
  if (value < 65536) {
    // Digits come out lowest first, so they are stored backwards from the end of the buffer. The
    // loop body runs before its test, so 0 gives "0".
    char* end = text + sizeof text;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    out.append(p, static_cast<std::size_t>(end - p));
    return;
  }
  text[0] = '0';
  text[1] = 'x';
  // The highest four bits go first, shifted by 28, then 24, down to 0: 65536 gives 0x00010000,
  // which fills text exactly with no terminating zero.
  for (int i = 0; i < 8; ++i) text[2 + i] = kHex[(value >> (28 - 4 * i)) & 0xF];
  out.append(text, sizeof text);
}

void AppendHexEscape(std::string& out, char kind, unsigned value, int digits) {
  out += '\\';
  out += kind;
  for (int i = digits - 1; i >= 0; --i) out += kHex[(value >> (4 * i)) & 0xF];
}

void AppendString8(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      AppendHexEscape(out, 'x', c, 2);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void AppendString16(std::string& out, const std::u16string& text) {
  out += '"';
  for (char16_t unit : text) {
    if (unit == u'\\' || unit == u'"') {
      out += '\\';
      out += static_cast<char>(unit);
    } else if (unit < 0x20 || unit > 0x7E) {
      AppendHexEscape(out, 'u', unit, 4);
    } else {
      out += static_cast<char>(unit);
    }
  }
  out += '"';
}

void AppendArg(std::string& out, const CallArg& arg) {
  switch (arg.kind) {
    case CallArg::Number:
      AppendNumber(out, arg.value);
      break;
    case CallArg::Record:
      out += '{';
      for (std::size_t i = 0; i < arg.words.size(); ++i) {
        if (i > 0) out += ", ";
        AppendNumber(out, arg.words[i]);
      }
      out += '}';
      break;
    case CallArg::NullRecord:
      out += "null";
      break;
    case CallArg::String8:
      AppendString8(out, arg.text8);
      break;
    case CallArg::String16:
      AppendString16(out, arg.text16);
      break;
  }
}

}  // namespace

void AppendTraceLine(std::string& line, const HostCall& call) {
  // Routine 0 marks a heading: the name alone, without parentheses, arguments or result.
  if (call.routine == 0) {
    line += "== ";
    line += call.name;
    return;
  }
  line += call.name;
  line += '(';
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (i > 0) line += ", ";
    AppendArg(line, call.args[i]);
  }
  line += ')';
  if (call.hasResult) {
    line += " -> ";
    AppendNumber(line, call.result);
  }
}

std::string FormatTraceLine(const HostCall& call) {
  std::string line;
  AppendTraceLine(line, call);
  return line;
}

std::vector<std::string> TraceLines(const ConvertResult& result) {
  std::vector<std::string> lines;
  lines.reserve(result.calls.size());
  for (const HostCall& call : result.calls) lines.push_back(FormatTraceLine(call));
  return lines;
}

void TraceWriter::Take(const HostCall& call) {
  if (out_.Failed()) return;
  // The buffer is a member and is cleared, not remade, so its storage can serve the next call.
  line_.clear();
  AppendTraceLine(line_, call);
  line_ += '\n';
  out_.Write(line_);
}

}  // namespace vshost
