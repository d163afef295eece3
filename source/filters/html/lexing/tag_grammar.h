// SPDX-License-Identifier: MIT
// The characters of the tag grammar: what a name, a blank, the end of an attribute name and the
// end of an unquoted value are. The tokenizer's general steps (tokenizer.cpp) and its fast path
// over the reader's buffer (tokenizer_runs.cpp) both read markup by these definitions and no
// others: the sets below as strings (the general steps read up to a delimiter of a set) and as
// one class table made from them (both paths test a character's class).
#ifndef VS_TAG_GRAMMAR_H
#define VS_TAG_GRAMMAR_H

#include <array>

#include "html_proc.h"

namespace tag_grammar {

// Blanks between the parts of a tag.
inline constexpr char kBlanks[] = " \t\n\r\b";
// Besides ASCII letters and digits, the characters of a tag, attribute or entity name.
inline constexpr char kNameExtras[] = ":-_";
// The characters that end an attribute name.
inline constexpr char kAttributeNameEnds[] = " \"=\n\r\t>\b";
// The characters that end an unquoted attribute value ("&" begins a reference inside it).
inline constexpr char kUnquotedValueEnds[] = "\n\r\t\b &>";

constexpr bool InSet(i32 c, const char* set) {
  if (c <= 0 || c > 0x7F) return false;
  for (; *set != 0; ++set)
    if (*set == c) return true;
  return false;
}

constexpr bool IsAsciiLetter(i32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(i32 c) { return c >= '0' && c <= '9'; }
constexpr bool IsQuote(i32 c) { return c == '"' || c == '\''; }

// Class bits of the bytes 0 to 255.
enum : u8 {
  C_NAME = 0x01,       // a name goes on
  C_BLANK = 0x02,      // a blank
  C_ATTR_END = 0x04,   // ends an attribute name
  C_VALUE_END = 0x08,  // ends an unquoted value, but for "&" (which begins a reference)
  C_LETTER = 0x10,     // an ASCII letter: may begin a tag name
};
// The bits a user of the table may add for its own purposes.
inline constexpr u8 C_FREE_BITS = 0xE0;

inline constexpr std::array<u8, 256> kClass = [] {
  std::array<u8, 256> t{};
  for (int c = 0; c < 256; ++c) {
    u8 k = 0;
    if (IsAsciiLetter(c) || IsDigit(c) || InSet(c, kNameExtras)) k |= C_NAME;
    if (IsAsciiLetter(c)) k |= C_LETTER;
    if (InSet(c, kBlanks)) k |= C_BLANK;
    if (InSet(c, kAttributeNameEnds)) k |= C_ATTR_END;
    if (InSet(c, kUnquotedValueEnds) && c != '&') k |= C_VALUE_END;
    t[static_cast<unsigned>(c)] = k;
  }
  return t;
}();

constexpr bool Has(i32 c, u8 bits) {
  return c >= 0 && c < 256 && (kClass[static_cast<unsigned>(c)] & bits) != 0;
}
constexpr bool IsBlank(i32 c) { return Has(c, C_BLANK); }
constexpr bool IsNameChar(i32 c) { return Has(c, C_NAME); }

static_assert(IsNameChar('9') && IsNameChar('p') && IsNameChar('-') && !IsNameChar('.'),
              "names hold letters, digits and the extras");
static_assert(!IsNameChar(0xE9), "names are ASCII");

}  // namespace tag_grammar

#endif
