// The trace form: one line per recorded call.
#include <cstdio>

#include "host.h"

namespace vshost {
namespace {

// Below 65536 in decimal, otherwise 0x and eight upper-case hexadecimal digits.
void AppendNumber(std::string& out, std::uint32_t value) {
  char text[16];
  if (value < 65536)
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  else
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  out += text;
}

void AppendString8(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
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
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
      out += hex;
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

std::string FormatTraceLine(const HostCall& call) {
  if (call.routine == 0) return "== " + call.name;
  std::string line = call.name;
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
  return line;
}

std::vector<std::string> TraceLines(const ConvertResult& result) {
  std::vector<std::string> lines;
  lines.reserve(result.calls.size());
  for (const HostCall& call : result.calls) lines.push_back(FormatTraceLine(call));
  return lines;
}

}  // namespace vshost
