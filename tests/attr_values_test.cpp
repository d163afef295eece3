// SPDX-License-Identifier: MIT
// Lengths, units and colours from attribute values.
#include "lexing/attr_values.h"

#include <gtest/gtest.h>

#include "data/html_tables.h"
#include "vw_entry.h"

namespace {

// Each row pairs an attribute text with the number that StrToLong, IDUnits or IDColor must give
// for it. The lengths share one HtmlProc, because em is worked out from its saved base font size,
// while colours are looked up with a null second argument and expected as 0x00BBGGRR. Every
// expectation prints its text, so a failing row names itself.
struct NumberCase {
  const char* text;
  u16 unit;
  i32 value;
};

TEST(StrToLong, Cases) {
  HtmlProc* proc = VwAllocProc();
  proc->save.baseFontSize = 24;
  // A known suffix overrides the unit argument, so 10px gives 10 * 15 = 150 even with unit 0,
  // whereas 10pt falls back on the given unit 8. Without a unit, fractions count in hundredths and
  // further digits are dropped: 1.555 gives 155.
  const NumberCase cases[] = {
      {"100", 8, 1500},     {"100", 0, 100},
      {"2in", 8, 2880},     {"1cm", 0, 566},
      {"10mm", 0, 566},     {"50%", 8, -50},
      {"1.5", 0, 150},      {"1,5", 0, 150},
      {"1.55", 0, 155},     {"1.555", 0, 155},
      {"3*", 0, 300},       {"1.5*", 0, 150},
      {"\"12\"", 0, 12},    {"abc", 0, 2748},
      {"fixed", 0, 15},     {"#ff", 8, 255},
      {"-5", 0, 0},         {"", 8, 0},
      {"x1", 0, 0},         {"2em", 0, 14400},
      {"10px", 0, 150},     {"10PX", 0, 150},
      {"10pixels", 0, 150}, {"10 px", 0, 10},
      {"10pt", 8, 150},     {"2pi", 0, 240},
      {"5en", 8, 5},        {"5relative", 8, 5},
      {"7", 1, 7},          {"7", 12, 7},
      {"4294967297", 0, 1}, {"3000000in", 0, static_cast<i32>(3000000u * 1440u)},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(StrToLong(c.text, c.unit, proc), c.value) << c.text;
  // The em row above gave 2 * 24 * 300 = 14400; 20 * 300 = 6000 proves that the saved size is
  // used.
  proc->save.baseFontSize = 20;
  EXPECT_EQ(StrToLong("1em", 0, proc), 6000);
  VwFreeProc(proc);
}

TEST(IDUnits, WholeNamesInAnyCase) {
  const struct {
    const char* name;
    u16 code;
  } cases[] = {{"cm", 4},  {"em", 6},     {"en", 7}, {"in", 3}, {"mm", 5},
               {"pi", 2},  {"pixels", 8}, {"px", 8}, {"PX", 8}, {"relative", 9},
               {"px;", 0}, {"p", 0},      {"", 0},   {"pt", 0}};
  for (const auto& c : cases) EXPECT_EQ(IDUnits(c.name), c.code) << c.name;
}

// Three digits fill only the high half of each byte: #f80 gives red F0, green 80, blue 00.
TEST(IDColor, NamesAndHexadecimal) {
  const struct {
    const char* text;
    u32 value;
  } cases[] = {
      {"Red", 0x000000FF},       {"#FF0000", 0x000000FF},
      {"#f00", 0x000000F0},      {"#f80", 0x000080F0},
      {"000000", 0x00000000},    {"0", 0x000000FF},
      {"dark blue", 0x007F0000}, {"DARK BLUE", 0x007F0000},
      {"blah", 0x000B0000},      {"zzz", 0x000000FF},
      {"ff8000", 0x000080FF},    {"#123456", 0x00563412},
      {"aqua", 0x0093DB70},      {"yellow", 0x0000FFFF},
      {"silver", 0x00FAE8E6},    {"", 0x000000FF},
      {"#", 0x00000000},         {"#1234567890abcdef1234567890abcdef12", 0x00CDAB90},
  };
  for (const auto& c : cases) EXPECT_EQ(IDColor(c.text, nullptr), c.value) << c.text;
}

TEST(IDColor, EveryNamedColour) {
  for (const ColorRec& row : HtmlInit.colors)
    EXPECT_EQ(IDColor(row.name, nullptr), row.value) << row.name;
}

}  // namespace
