// SPDX-License-Identifier: MIT
// --charset: the names of the sets the formats read, and the choice applied to a document.
#include "charset_choice.h"

#include <cctype>
#include <string>
#include <vector>

#include "charset_probe.h"
#include "host.h"

namespace vshost {
namespace {

constexpr std::uint16_t kUtf8 = 0;  // not a format: the presented byte-order mark

// How much of a document the automatic choice reads to decide whether it is UTF-8.
constexpr std::uint64_t kProbeBytes = std::uint64_t{8} << 20;
// A document this large cannot be converted (positions are 32-bit): nothing of it is read.
constexpr std::uint64_t kAddressable = 0x100000000ull;

struct Names {
  std::uint16_t format;  // kUtf8 for UTF-8
  const char* shown;     // the name messages give
  std::vector<const char*> labels;
};

// The Encoding Standard's labels of each set, by the format that reads it. ISO-2022-JP is
// read by the ordinary format: its escape sequences switch the sets as the text goes.
const std::vector<Names>& Table() {
  static const std::vector<Names> table = {
      {kUtf8,
       "utf-8",
       {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {1101,
       "windows-1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
        "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
        "us-ascii", "windows-1252", "x-cp1252"}},
      {1101, "iso-2022-jp", {"csiso2022jp", "iso-2022-jp"}},
      {1109, "windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {1116, "windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {1117, "koi8-r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {1110,
       "shift_jis",
       {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
        "x-sjis"}},
      {1111, "euc-jp", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {1112, "big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {1114,
       "gbk",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
        "iso-ir-58", "x-gbk", "gb18030"}},
      {1115,
       "euc-kr",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
        "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
  };
  return table;
}

// Reads up to n bytes from the file's current position into out; false on a read error.
bool ReadSome(BlockFile* file, std::size_t n, std::string* out) {
  char buffer[32768];
  while (out->size() < n) {
    std::size_t want = n - out->size();
    if (want > sizeof buffer) want = sizeof buffer;
    VS_U32 got = 0;
    if (file->read(file, buffer, static_cast<VS_U16>(want), &got) != 0) return false;
    if (got == 0) break;
    out->append(buffer, got);
  }
  return true;
}

// The document's bytes after its head, up to kProbeBytes in all, are UTF-8 as well (the head
// is checked already). Past the limit the document is taken to go on as it began: a sequence
// cut off at the limit counts as whole.
bool RestIsUtf8(BlockFile* file, std::uint64_t checked, VsUtf8Check* check) {
  unsigned char buffer[32768];
  while (checked < kProbeBytes) {
    std::uint64_t want = kProbeBytes - checked;
    if (want > sizeof buffer) want = sizeof buffer;
    VS_U32 got = 0;
    if (file->read(file, buffer, static_cast<VS_U16>(want), &got) != 0) return false;
    if (got == 0) return VsUtf8CheckPassed(check);
    VsUtf8CheckBytes(check, buffer, got);
    if (check->invalid) return false;
    checked += got;
  }
  return !check->invalid && check->multiByte;
}

}  // namespace

bool ParseCharsetChoice(const std::string& name, CharsetChoice* choice) {
  std::string folded;
  for (char c : name) folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (folded == "auto") {
    *choice = CharsetChoice{};
    return true;
  }
  for (const Names& names : Table()) {
    for (const char* label : names.labels) {
      if (folded != label) continue;
      choice->kind =
          names.format == kUtf8 ? CharsetChoice::Kind::Utf8 : CharsetChoice::Kind::Format;
      choice->formatId = names.format;
      return true;
    }
  }
  return false;
}

std::string CharsetChoiceNames() {
  std::string out = "auto";
  for (const Names& names : Table()) out += std::string(", ") + names.shown;
  return out;
}

void ApplyCharsetChoice(BlockFile* file, const CharsetChoice& choice, bool formatGiven,
                        std::uint16_t* formatId) {
  if (file == nullptr) return;
  if (choice.kind == CharsetChoice::Kind::Auto && formatGiven) return;
  if (BlockSize(file) >= kAddressable) return;  // refused by the conversion, unread
  file->seek(file, BLOCK_SEEK_SET, 0);
  std::string head;
  const bool read = ReadSome(file, VS_PROBE_HEAD_BYTES, &head);
  const auto* bytes = reinterpret_cast<const unsigned char*>(head.data());
  bool utf8 = false;
  if (read && !VsDeclaresCharset(bytes, head.size())) {
    if (choice.kind == CharsetChoice::Kind::Format) {
      *formatId = choice.formatId;
    } else if (choice.kind == CharsetChoice::Kind::Utf8) {
      utf8 = true;
    } else {
      VsUtf8Check check;
      VsUtf8CheckStart(&check);
      VsUtf8CheckBytes(&check, bytes, head.size());
      utf8 = !check.invalid && RestIsUtf8(file, head.size(), &check);
    }
  }
  file->seek(file, BLOCK_SEEK_SET, 0);
  if (utf8) PresentUtf8Mark(file);
}

std::uint16_t ChooseFormat(BlockFile* file, const CharsetChoice& choice, bool formatGiven,
                           std::uint16_t formatId) {
  if (file == nullptr) return formatId;
  if (!formatGiven) {
    char buffer[2] = {};
    VS_U32 got = 0;
    if (file->read(file, buffer, sizeof buffer, &got) != 0) got = 0;
    file->seek(file, BLOCK_SEEK_SET, 0);
    formatId = GuessFormat(std::string(buffer, got));
  }
  ApplyCharsetChoice(file, choice, formatGiven, &formatId);
  return formatId;
}

}  // namespace vshost
