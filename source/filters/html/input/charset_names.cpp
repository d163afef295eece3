// SPDX-License-Identifier: MIT
// Character-set names (meta declarations) and the host's codes for the filter's codes.
#include "input/charset_names.h"

#include <charsets.h>

#include "data/html_tables.h"
#include "base/name_lookup.h"

namespace {

// One accepted spelling of a character-set name and the filter code it stands for; several
// spellings may share a code.
struct LabelRec {
  const char* name;
  u16 code;
};
constexpr LabelRec kLabels[] = {
#include "data/charset_labels.inc"
};
constexpr int kLabelCount = sizeof kLabels / sizeof kLabels[0];

constexpr int Folded(const char* a, const char* b) { return CompareFolded(a, b); }
// The lookup relies on this order, so an entry put in the wrong place in the list stops the build
// instead of becoming unfindable.
static_assert(NamesSorted(
                  kLabelCount, [](int i) { return kLabels[i].name; }, Folded),
              "the labels are in the order of their lookup");

// The longest label or name, with room to spare: a longer name is unknown.
constexpr u32 kLongestName = 40;

inline bool IsAsciiBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

// Works on a counted name that needs no terminator: blanks are trimmed at both ends, then the rest
// is copied and terminated for the lookup. Null, blank, overlong and unknown names give CS_NONE.
u16 CharsetLabelCode(const char* name, u32 length) {
  if (name == nullptr) return CS_NONE;
  while (length > 0 && IsAsciiBlank(*name)) {
    ++name;
    --length;
  }
  while (length > 0 && IsAsciiBlank(name[length - 1])) --length;
  // At most 39 characters pass, which leaves the last byte of label for the terminator.
  if (length == 0 || length >= kLongestName) return CS_NONE;
  char label[kLongestName];
  for (u32 i = 0; i < length; ++i) label[i] = name[i];
  label[length] = 0;
  // The labels are searched first, so their code wins over the charsets table for a name found in
  // both.
  int i = FindSortedName(label, kLabelCount, [](int k) { return kLabels[k].name; }, Folded);
  if (i >= 0) return kLabels[i].code;
  i = FindSortedName(
      label, CHARSET_COUNT, [](int k) { return HtmlInit.charsets[k].name; }, Folded);
  return i < 0 ? static_cast<u16>(CS_NONE) : HtmlInit.charsets[i].code;
}

// Unlike CharsetLabelCode, a null or unknown name gives CS_UNICODE here, so the caller cannot tell
// it from a real match.
u16 QueryCharsetTable(const char* name) {
  u32 length = 0;
  if (name != nullptr)
    while (name[length] != 0 && length < kLongestName) ++length;
  u16 code = CharsetLabelCode(name, length);
  return code == CS_NONE ? static_cast<u16>(CS_UNICODE) : code;
}

// Codes with bit 0x1000 set never reach the switch.
u32 MapCSToSO(u16 code) {
  if (code & 0x1000) return SO_CS_UNICODE;
  switch (code) {
    case CS_EUC_JP:
    case CS_SHIFT_JIS:
    case CS_JIS_X0208:
      return SO_CS_SHIFT_JIS;
    case CS_BIG5:
      return SO_CS_BIG5;
    case CS_GB2312:
      return SO_CS_GB2312;
    case CS_KSC5601:
      return SO_CS_KSC5601;
    case CS_ISO2022_KR:
    case CS_ISO2022_KR_ALT:
      return SO_CS_ISO2022_KR;
    case CS_ISO2022_JP:
      return SO_CS_ISO2022_JP;
    case CS_CP1250:
      return SO_CS_CP1250;
    case CS_CP1251:
      return SO_CS_CP1251;
    case CS_KOI8_R:
      return SO_CS_KOI8_R;
    case CS_MAC_ROMAN:
      return SO_CS_MAC_ROMAN;
    case CS_MAC_TURKISH:
      return SO_CS_MAC_TURKISH;
    case CS_THAI:
      return SO_CS_THAI;
    default:
      break;
  }
  // Counts from one: CS_ISO8859_1 gives SO_CS_ISO8859_BASE + 1.
  if (code >= CS_ISO8859_1 && code <= CS_ISO8859_9)
    return SO_CS_ISO8859_BASE + (code - (CS_ISO8859_1 - 1));
  if (code >= CS_CP1253 && code <= CS_CP1257)
    return SO_CS_CP1253 + 0x10000u * static_cast<u32>(code - CS_CP1253);
  // The host's codes step in the upper 16 bits: 0x8022 gives SO_CS_MAC_BASE + 0x20000.
  if (code >= 0x8020 && code <= 0x8025)
    return SO_CS_MAC_BASE + 0x10000u * static_cast<u32>(code - 0x8020);
  return SO_CS_UNICODE;
}
