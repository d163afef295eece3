// SPDX-License-Identifier: MIT
// Document records and their JSON lines.
#include "document_record.h"

#include <cctype>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <new>

#include "charset_choice.h"
#include "charset_probe.h"
#include "charset_registry.h"
#include "charsets.h"
#include "so_routines.h"

namespace vshost {
namespace {

// The name of a host character-set code that is not Unicode, as --charset and the Encoding
// Standard name the set; empty for a code of no set.
std::string HostSetName(std::uint32_t code, std::uint16_t formatId) {
  switch (code) {
    case SO_CS_SHIFT_JIS:  // EUC-JP text arrives as Shift-JIS codes
      return formatId == FI_HTML_EUC_JP ? "euc-jp" : "shift_jis";
    case SO_CS_BIG5:
      return "big5";
    case SO_CS_GB2312:
      return "gbk";
    case SO_CS_KSC5601:
      return "euc-kr";
    case SO_CS_ISO2022_KR:
      return "iso-2022-kr";
    case SO_CS_ISO2022_JP:
      return "iso-2022-jp";
    case SO_CS_KOI8_R:
      return "koi8-r";
    case SO_CS_MAC_ROMAN:
      return "macintosh";
    case SO_CS_MAC_TURKISH:
      return "x-mac-turkish";
    case SO_CS_MAC_BASE + 0x10000u:
      return "x-mac-greek";
    case SO_CS_MAC_BASE + 0x20000u:
      return "x-mac-ce";
    case SO_CS_THAI:
      return "windows-874";
    default:
      break;
  }
  if (code >= SO_CS_ISO8859_BASE + 1u && code <= SO_CS_ISO8859_BASE + 9u)
    return "iso-8859-" + std::to_string(code - SO_CS_ISO8859_BASE);
  if (code >= SO_CS_CP1250 && (code - SO_CS_CP1250) % 0x10000u == 0 &&
      (code - SO_CS_CP1250) / 0x10000u < 8u)
    return "windows-" + std::to_string(1250 + (code - SO_CS_CP1250) / 0x10000u);
  return std::string();
}

// The label a head declares its set with (the value after "charset=" or "encoding="), folded
// to lower case; empty when it declares none.
std::string DeclaredLabel(const std::string& head) {
  std::string folded;
  for (char c : head) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t body = folded.find("<body");
  if (body != std::string::npos) folded.resize(body);
  for (const char* word : {"charset", "encoding"}) {
    for (std::size_t at = folded.find(word); at != std::string::npos;
         at = folded.find(word, at + 1)) {
      std::size_t i = at + std::char_traits<char>::length(word);
      while (i < folded.size() && VsProbeBlank(static_cast<unsigned char>(folded[i]))) ++i;
      if (i >= folded.size() || folded[i] != '=') continue;
      ++i;
      while (i < folded.size() && (VsProbeBlank(static_cast<unsigned char>(folded[i])) ||
                                   folded[i] == '"' || folded[i] == '\''))
        ++i;
      std::size_t end = i;
      while (end < folded.size() && (std::isalnum(static_cast<unsigned char>(folded[end])) ||
                                     (folded[end] != 0 && std::strchr("-_.:", folded[end]) != nullptr)))
        ++end;
      if (end > i) return folded.substr(i, end - i);
    }
  }
  return std::string();
}

// The name of the set a declared label names, when the filter read text in it (characters
// came under the set's host code: the ISO-2022 sets share theirs with others); empty
// otherwise. The labels of code page 1252 (iso-8859-1,
// latin1, ...) give its name, those of UTF-8 (and of UTF-16, UTF-8 in a document of bytes)
// "utf-8"; the others are given as declared.
template <typename CharsUnder>
std::string DeclaredSetName(const std::string& label, const CharsUnder& charsUnder) {
  std::string out;
  // A declaration's name is one of the labels, or else one of the filter's own names.
#define VSHOST_DECLARED(code, host, format, bytes, decoder, names, labels)                  \
  for (const char* known : {"", VS_CHARSET_LIST labels "", VS_CHARSET_LIST names ""})       \
    if (out.empty() && *known != 0 && ::strcasecmp(label.c_str(), known) == 0 &&           \
        charsUnder(host) > 0)                                                               \
      out = (code) == CS_CP1252                         ? std::string("windows-1252")       \
            : (code) == CS_UTF8 || (code) == CS_UNICODE ? std::string("utf-8")              \
                                                        : label;
  if (!label.empty()) VS_CHARSET_REGISTRY(VSHOST_DECLARED)
#undef VSHOST_DECLARED
  return out;
}

// The set the document is read in: a byte-order mark (its own, or the one the host presents)
// says it; else the head's declaration, when the filter read text in the set it declares; else
// the set the filter announced for most of the text (under the Unicode code, which the filter
// announces for code page 1252 too, that one).
template <typename CharsUnder>
std::string ReadCharsetName(BlockFile* file, std::uint16_t formatId, std::uint32_t hostCode,
                            const CharsUnder& charsUnder) {
  std::string head(VS_PROBE_HEAD_BYTES, '\0');
  std::size_t size = 0;
  file->seek(file, BLOCK_SEEK_SET, 0);
  while (size < head.size()) {
    VS_U32 got = 0;
    const std::size_t want = std::min<std::size_t>(head.size() - size, 32768);
    if (file->read(file, head.data() + size, static_cast<VS_U16>(want), &got) != 0 || got == 0)
      break;
    size += got;
  }
  head.resize(size);
  file->seek(file, BLOCK_SEEK_SET, 0);
  if (head.rfind("\xEF\xBB\xBF", 0) == 0) return "utf-8";
  if (formatId == FI_HTML_UTF16 && head.rfind("\xFF\xFE", 0) == 0) return "utf-16le";
  if (formatId == FI_HTML_UTF16 && head.rfind("\xFE\xFF", 0) == 0) return "utf-16be";
  const std::string declared = DeclaredSetName(DeclaredLabel(head), charsUnder);
  if (!declared.empty()) return declared;
  if (hostCode != SO_CS_UNICODE) {
    std::string name = HostSetName(hostCode, formatId);
    if (!name.empty()) return name;
  }
  return "windows-1252";
}

// Passes every call on to the text writer, and counts the characters sent under each set the
// filter announces: the document's set is the one most of its text came in (a reference's
// character comes under the Unicode code, whatever the document's set).
class RecordConsumer final : public CallConsumer {
 public:
  explicit RecordConsumer(TextWriter& writer) : writer_(writer) {}
  void Take(const HostCall& call) override {
    if (call.routine == SO_SETCHARSET && !call.args.empty()) {
      current_ = call.args[0].value;
    } else if (call.routine == SO_PUTCHAR) {
      auto it = std::find_if(counts_.begin(), counts_.end(),
                             [this](const auto& c) { return c.first == current_; });
      if (it == counts_.end()) it = counts_.insert(counts_.end(), {current_, 0});
      ++it->second;
    }
    writer_.Take(call);
  }
  bool Stopped() const override { return writer_.Stopped(); }
  std::uint64_t CharsUnder(std::uint32_t code) const {
    for (const auto& [set, count] : counts_)
      if (set == code) return count;
    return 0;
  }
  std::uint32_t HostCode() const {
    std::uint32_t code = SO_CS_UNICODE;
    std::uint64_t most = 0;
    for (const auto& [set, count] : counts_)
      if (count > most) {
        most = count;
        code = set;
      }
    return code;
  }

 private:
  TextWriter& writer_;
  std::uint32_t current_ = SO_CS_UNICODE;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> counts_;
};

void AppendJsonString(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = bytes[i];
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    // A whole, valid UTF-8 sequence is copied; any other byte becomes its surrogate escape.
    VsUtf8Check check;
    VsUtf8CheckStart(&check);
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (i + length <= n) VsUtf8CheckBytes(&check, bytes + i, length);
    if (i + length <= n && VsUtf8CheckPassed(&check)) {
      out.append(s, i, length);
      i += length;
    } else {
      out += "\\udc";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
    }
  }
  out += '"';
}

}  // namespace

DocumentRecord ConvertToRecord(BlockFile* file, const std::string& path,
                               const ConvertOptions& convert, const TextOptions& text) {
  DocumentRecord record;
  record.path = path;
  if (file == nullptr) {
    record.error = "no document";
    return record;
  }
  TextOptions options = text;
  options.properties = false;
  try {
    StringOutput out;
    TextFacts facts;
    TextWriter writer(out, options);
    writer.CollectFacts(&facts);
    RecordConsumer consumer(writer);
    const ConvertStatus status = Convert(file, convert, consumer);
    writer.Finish();
    record.charset = ReadCharsetName(file, convert.formatId, consumer.HostCode(),
                                     [&consumer](std::uint32_t code) { return consumer.CharsUnder(code); });
    if (!status.ok) {
      record.error = status.error;
      return record;
    }
    record.text = std::move(out.text);
    record.hasTitle = facts.hasTitle;
    record.title = std::move(facts.title);
    record.links = std::move(facts.links);
  } catch (const std::bad_alloc&) {
    record = DocumentRecord();
    record.path = path;
    record.error = "out of memory";
  }
  return record;
}

std::string JsonLine(const DocumentRecord& record) {
  std::string out = "{\"path\": ";
  AppendJsonString(out, record.path);
  out += ", \"charset\": ";
  AppendJsonString(out, record.charset);
  out += ", \"title\": ";
  if (record.hasTitle)
    AppendJsonString(out, record.title);
  else
    out += "null";
  out += ", \"text\": ";
  AppendJsonString(out, record.text);
  out += ", \"links\": [";
  for (std::size_t i = 0; i < record.links.size(); ++i) {
    if (i > 0) out += ", ";
    AppendJsonString(out, record.links[i]);
  }
  out += "], \"error\": ";
  if (record.error.empty())
    out += "null";
  else
    AppendJsonString(out, record.error);
  out += "}\n";
  return out;
}

}  // namespace vshost
