// vshtml: converts an HTML document with the filter and shows what it said, as a trace of the
// output calls or as plain text; `vshtml info` shows the filter's identification.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host.h"
#include "vs_html_version.h"
#include "vw_entry.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // the document could not be read or converted
constexpr int kExitUsage = 2;   // bad command line

const char kUsage[] =
    "usage: vshtml trace|text [options] FILE|-\n"
    "       vshtml info\n"
    "       vshtml --help | --version\n"
    "\n"
    "Converts an HTML document with the vs_html filter and shows what the filter said.\n"
    "\n"
    "commands:\n"
    "  trace              one line per output call of the filter, in call order, with a\n"
    "                     \"== Name\" line before the output of each stream entry point\n"
    "  text               the document as plain UTF-8 text, made from the output calls\n"
    "  info               the filter's answers to its information queries and its format table\n"
    "\n"
    "options:\n"
    "  --format ID        the format id to open the document with (see `vshtml info`);\n"
    "                     default 1181 after a UTF-16 byte-order mark, else 1101\n"
    "  --stop-at-breaks   ask the filter to stop after every paragraph and row break, and\n"
    "                     resume it from a checkpoint each time\n"
    "  --properties       text: print the document properties first, as \"Name: value\"\n"
    "  --links            text: number the links and list their targets at the end\n"
    "  -o FILE            write the output to FILE instead of standard output\n"
    "  -h, --help         show this help\n"
    "  --version          show the version of vshtml and the filter\n"
    "\n"
    "FILE is the document to read; - reads standard input.\n";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "vshtml: %s (see vshtml --help)\n", message.c_str());
  return kExitUsage;
}

int Failure(const std::string& message) {
  std::fprintf(stderr, "vshtml: %s\n", message.c_str());
  return kExitFailed;
}

bool ParseFormat(const std::string& text, std::uint16_t* id) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  for (const HtmlOverlayRec& row : HtmlOverlayId) {
    if (row.formatId == value) {
      *id = static_cast<std::uint16_t>(value);
      return true;
    }
  }
  return false;
}

std::string Hex32(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string InfoText() {
  std::string out;
  for (std::uint16_t query = VW_INFO_FIRST; query <= VW_INFO_LAST; ++query) {
    unsigned char buffer[64] = {};
    if (VwGetInfo(buffer, query, nullptr) == 0) continue;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::memcpy(&u16, buffer, sizeof u16);
    std::memcpy(&u32, buffer, sizeof u32);
    std::string answer;
    switch (query) {
      case VW_INFO_FORMATIDS:
        for (int i = 0; i < HTML_OVERLAY_COUNT; ++i) {
          std::uint16_t id = 0;
          std::memcpy(&id, buffer + 2 * i, sizeof id);
          if (i > 0) answer += ' ';
          answer += std::to_string(id);
        }
        break;
      case VW_INFO_BUILDDATE:
      case VW_INFO_BUILDTIME:
        answer = reinterpret_cast<const char*>(buffer);
        break;
      case VW_INFO_BYTEORDER:
      case VW_INFO_13:
        answer = Hex32(u32);
        break;
      default:
        answer = std::to_string(u16);
        break;
    }
    out += "query " + std::to_string(query) + ": " + answer + "\n";
  }
  out += "formats:\n";
  for (const HtmlOverlayRec& row : HtmlOverlayId)
    out += "  " + std::to_string(row.formatId) + "  " + row.name + "\n";
  return out;
}

bool ReadStandardInput(std::string* bytes, std::string* error) {
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string("cannot read standard input: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) return true;
    bytes->append(chunk, static_cast<std::size_t>(n));
    if (bytes->size() >= 0x100000000ull) return true;  // the driver refuses it
  }
}

// The first two bytes of a block file, which is put back at its start.
std::string FirstBytes(BlockFile* file) {
  char buffer[2] = {};
  VS_U32 got = 0;
  if (file->read(file, buffer, sizeof buffer, &got) != 0) got = 0;
  file->seek(file, BLOCK_SEEK_SET, 0);
  return std::string(buffer, got);
}

bool WriteAll(const std::string& text, const std::string& path, std::string* error) {
  FILE* out = stdout;
  if (!path.empty()) {
    out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      *error = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  ok = (out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0) && ok;
  if (!ok) *error = "cannot write " + (path.empty() ? std::string("standard output") : path);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (a == "--version") {
      std::fputs("vshtml (vs_html) " VS_HTML_VERSION_STRING "\n", stdout);
      return kExitOk;
    }
  }
  if (args.empty()) return UsageError("missing command: trace, text or info");
  const std::string command = args[0];
  if (command == "info") {
    if (args.size() > 1) return UsageError("info takes no arguments");
    std::string error;
    return WriteAll(InfoText(), "", &error) ? kExitOk : Failure(error);
  }
  if (command != "trace" && command != "text")
    return UsageError("unknown command '" + command + "'");

  vshost::ConvertOptions options;
  vshost::TextOptions textOptions;
  bool formatGiven = false;
  std::string outputPath;
  std::string input;
  bool haveInput = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--format" || a == "-o") {
      if (i + 1 >= args.size()) return UsageError("option " + a + " needs an argument");
      const std::string& value = args[++i];
      if (a == "-o") {
        outputPath = value;
      } else {
        if (!ParseFormat(value, &options.formatId))
          return UsageError("bad format id '" + value + "': not one of the ids of vshtml info");
        formatGiven = true;
      }
    } else if (a == "--stop-at-breaks") {
      options.stopAtBreaks = true;
    } else if (a == "--properties") {
      textOptions.properties = true;
    } else if (a == "--links") {
      textOptions.links = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option '" + a + "'");
    } else if (haveInput) {
      return UsageError("more than one input file ('" + input + "' and '" + a + "')");
    } else {
      input = a;
      haveInput = true;
    }
  }
  if (!haveInput) return UsageError("missing input file (a path, or - for standard input)");

  std::string error;
  BlockFile* file = nullptr;
  if (input == "-") {
    std::string bytes;
    if (!ReadStandardInput(&bytes, &error)) return Failure(error);
    file = vshost::OpenMemoryBlock(bytes.data(), bytes.size());
  } else {
    file = vshost::OpenFileBlock(input, &error);
    if (file == nullptr) return Failure(error);
  }
  if (!formatGiven) options.formatId = vshost::GuessFormat(FirstBytes(file));
  vshost::ConvertResult result = vshost::ConvertBlock(file, options);
  vshost::CloseBlock(file);

  std::string out;
  if (command == "trace") {
    for (const std::string& line : vshost::TraceLines(result)) {
      out += line;
      out += '\n';
    }
  } else {
    out = vshost::RenderText(result.calls, textOptions);
  }
  if (!WriteAll(out, outputPath, &error)) return Failure(error);
  if (!result.ok)
    return Failure((input == "-" ? std::string("standard input") : input) + ": " + result.error);
  return kExitOk;
}
