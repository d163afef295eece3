// SPDX-License-Identifier: MIT
// Character-set names (meta declarations) and the host's codes for the filter's codes.
#include "input/charset_names.h"

#include <charsets.h>

#include "base/name_lookup.h"
#include "data/html_tables.h"
#include "input/charset_rows.h"

namespace {

// The labels of the registry in the order of their lookup; the filter's own names are the
// exported table HtmlInit.charsets, made from the registry in the same way.
constexpr std::array<CharsetRec, CHARSET_LABELS> kLabels = SortedCharsetNames<CHARSET_LABELS>(true);
constexpr int kLabelCount = CHARSET_LABELS;

constexpr int Folded(const char* a, const char* b) { return CompareFolded(a, b); }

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

// Every code with bit 0x1000 is announced as Unicode, whether the registry has it or not.
constexpr bool UnicodeBitAgrees() {
  for (const CharsetRow& row : charset_rows::kRows)
    if ((row.code & 0x1000) && row.host != SO_CS_UNICODE) return false;
  return true;
}
static_assert(UnicodeBitAgrees(), "the sets of bit 0x1000 are announced as Unicode");

u32 MapCSToSO(u16 code) {
  if (code & 0x1000) return SO_CS_UNICODE;
  const CharsetRow* row = CharsetRowOf(code);
  return row != nullptr ? row->host : SO_CS_UNICODE;
}
