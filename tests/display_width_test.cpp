// SPDX-License-Identifier: MIT
// Display widths of the text form, from the generated table: marks take no column, wide and
// full-width characters (emoji shown as pictures among them) take two.
#include <gtest/gtest.h>

#include <string>

#include "text_decode.h"

namespace {

using vshost::text::CodePointWidth;
using vshost::text::DisplayWidth;

TEST(DisplayWidth, CodePointsTakeTheColumnsATerminalGivesThem) {
  struct Case {
    char32_t cp;
    int width;
  } cases[] = {
      {'a', 1},      {0x00E9, 1},   {0x00AD, 1},  // a soft hyphen shows where it is kept
      {0x0301, 0},   {0x0E49, 0},   {0x0E31, 0},  // combining accent, Thai tone and vowel marks
      {0x0E33, 1},   {0x200B, 0},   {0xFEFF, 0},   {0xFE0F, 0},  // zero-width and selectors
      {0x1160, 0},   {0xAC00, 2},   {0x1100, 2},  // Hangul: a joining vowel, a syllable
      {0x4E00, 2},   {0x3042, 2},   {0xFF21, 2},   {0xFF61, 1},  // half-width katakana: one
      {0x1F680, 2},  {0x2705, 2},   {0x1F600, 2},  // emoji shown as pictures
      {0x2764, 1},   {0x263A, 1},   // emoji shown as text by default
      {0x2FFF0, 2},  {0x10FFFD, 1}, {0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CodePointWidth(c.cp), c.width) << std::hex << static_cast<unsigned>(c.cp);
  EXPECT_EQ(DisplayWidth("\xF0\x9F\x9A\x80 launch"), 9);
  EXPECT_EQ(DisplayWidth("\xE0\xB8\x99\xE0\xB9\x89\xE0\xB8\xB3"), 2);  // Thai: base, mark, vowel
}

}  // namespace
