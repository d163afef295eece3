// SPDX-License-Identifier: MIT
// --charset: the names of the sets the formats read, and the choice applied to a document.
#include "charset_choice.h"

#include <cctype>
#include <string>
#include <vector>

#include "charset_probe.h"
#include "charset_registry.h"
#include "host.h"

namespace vshost {
namespace {

// How much of a document the automatic choice reads to decide whether it is UTF-8.
constexpr std::uint64_t kProbeBytes = std::uint64_t{8} << 20;
// A document this large cannot be converted (positions are 32-bit): nothing of it is read.
constexpr std::uint64_t kAddressable = 0x100000000ull;

// A label of the registry with its set's code and the format that reads it (0 none).
struct LabelledSet {
  std::uint16_t code;
  std::uint16_t format;
  const char* label;
};

const std::vector<LabelledSet>& Labels() {
  static const std::vector<LabelledSet> labels = [] {
    std::vector<LabelledSet> out;
#define VSHOST_LABELS(code, host, format, bytes, decoder, names, labelList) \
  for (const char* label : {"", VS_CHARSET_LIST labelList})                \
    if (*label != 0) out.push_back({code, format, label});
    VS_CHARSET_REGISTRY(VSHOST_LABELS)
#undef VSHOST_LABELS
    return out;
  }();
  return labels;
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
  for (const LabelledSet& set : Labels()) {
    if (folded != set.label) continue;
    if (set.code == CS_UNICODE) return false;
    *choice = CharsetChoice{};
    if (set.code == CS_UTF8) {
      choice->kind = CharsetChoice::Kind::Utf8;
    } else if (set.format != 0) {
      choice->kind = CharsetChoice::Kind::Format;
      choice->formatId = set.format;
    } else {
      choice->kind = CharsetChoice::Kind::Declared;
      choice->label = set.label;
    }
    return true;
  }
  return false;
}

std::vector<std::string> CharsetLabels() {
  std::vector<std::string> out;
  for (const LabelledSet& set : Labels()) out.push_back(set.label);
  return out;
}

std::string CharsetChoiceNames() {
  return "auto, utf-8, windows-1252, iso-8859-15, koi8-r, shift_jis, big5 or another "
         "character-set label that vshtml info lists";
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
  std::string declaration;
  if (read && !VsDeclaresCharset(bytes, head.size())) {
    if (choice.kind == CharsetChoice::Kind::Format) {
      *formatId = choice.formatId;
    } else if (choice.kind == CharsetChoice::Kind::Declared) {
      declaration = "<?xml version=\"1.0\" encoding=\"" + choice.label + "\"?>";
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
  if (!declaration.empty()) PresentBytes(file, declaration);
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
