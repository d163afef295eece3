// SPDX-License-Identifier: MIT
// Character-set names and the host codes of the filter's codes.
#include "input/charset_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "charsets.h"
#include "data/html_tables.h"

namespace {

// Checks the lookup from character-set names to 16-bit codes, and the step from those codes to
// 32-bit host codes. Tables of names with their expected codes are walked row by row through
// QueryCharsetTable; the table of labels also goes through CharsetLabelCode, which takes a length
// and must cope with blanks at both ends. An unknown name tells the two functions apart: the first
// answers CS_UNICODE, the second CS_NONE. The tests share only constant data, so they can run in
// any order.
struct Named {
  const char* name;
  // A row with a hex literal pins the number itself, while a row with a CS_ constant follows that
  // constant if it is renumbered.
  u16 code;
};

// Every name the filter knows, with the code it yields.
constexpr Named kNames[] = {
    {"UNICODE-1-1-UTF-8", 0x1000},
    {"euc-jp", 0x2004},
    {"x-euc-jp", 0x2004},
    {"csshiftjis", 0x2005},
    {"shift_jis", 0x2005},
    {"sjis", 0x2005},
    {"x-sjis", 0x2005},
    {"big5", 0x2006},
    {"cn-big5", 0x2006},
    {"csbig5", 0x2006},
    {"x-x-big5", 0x2006},
    {"csgb2312", 0x2008},
    {"csiso58gb231280", 0x2008},
    {"gb2312", 0x2008},
    {"gb_2312-80", 0x2008},
    {"x-gb2312-11", 0x2008},
    {"cseuckr", 0x2009},
    {"euc-kr", 0x2009},
    {"ks_c_5601-1987", 0x2009},
    {"csiso2022kr", 0x201D},
    {"iso-2022-kr", 0x201D},
    {"kr2022", 0x201D},
    {"UTF-8", 0x3026},
    {"csiso2022jp", 0x401C},
    {"csiso2022jp2", 0x401C},
    {"iso-2022-jp", 0x401C},
    {"iso-2022-jp-2", 0x401C},
    {"jis0208", 0x401C},
    {"jis_x0208-1983", 0x401C},
    {"jis_x0212-1990", 0x401C},
    {"x-jisx0208-11", 0x401C},
    {"x0208", 0x401C},
    {"x0212", 0x401C},
    {"cp1250", 0x8001},
    {"windows-1250", 0x8001},
    {"x-cp1250", 0x8001},
    {"cp1251", 0x800A},
    {"cyrillic", 0x8010},  // labels of ISO-8859-5 and x-mac-cyrillic before the filter's names
    {"windows-1251", 0x800A},
    {"x-cp1251", 0x800A},
    {"x-mac-cyrillic", 0x9048},
    {"cskoi8r", 0x800B},
    {"koi8", 0x800B},
    {"koi8-r", 0x800B},
    {"8859_1", 0x800C},
    {"iso-8859-1", 0x9000},  // read as code page 1252, as browsers read it
    {"8859_2", 0x800D},
    {"iso-8859-2", 0x800D},
    {"8859_3", 0x800E},
    {"iso-8859-3", 0x800E},
    {"8859_4", 0x800F},
    {"iso-8859-4", 0x800F},
    {"8859_5", 0x8010},
    {"iso-8859-5", 0x8010},
    {"8859_6", 0x8011},
    {"iso-8859-6", 0x8011},
    {"8859_7", 0x8012},
    {"iso-8859-7", 0x8012},
    {"8859_8", 0x8013},
    {"iso-8859-8", 0x8013},
    {"8859_9", 0x8014},
    {"iso-8859-9", 0x8016},  // read as windows-1254, as browsers read it
    {"cp1253", 0x8015},
    {"windows-1253", 0x8015},
    {"x-cp1253", 0x8015},
    {"cp1254", 0x8016},
    {"windows-1254", 0x8016},
    {"cp1255", 0x8017},
    {"windows-1255", 0x8017},
    {"cp1256", 0x8018},
    {"windows-1256", 0x8018},
    {"cp1257", 0x8019},
    {"windows-1257", 0x8019},
    {"x-mac-roman", 0x801E},
    {"x-mac-turkish", 0x801F},
    {"x-mac-greek", 0x8021},
    {"x-mac-ce", 0x8022},
    {"8859_11", 0x8027},
    {"DOS-874", 0x8027},
    {"iso-8859-11", 0x8027},
    {"TIS-620", 0x8027},
    {"windows-874", 0x8027},
    {"cp1252", 0x9000},
    {"us-ascii", 0x9000},
    {"jis_x0201", 0x9002},
    {"x0201", 0x9002},
};

TEST(CharsetNames, EveryNameIsFoundInAnyLetterCase) {
  // Ties the number of rows to CHARSET_COUNT, so changing either alone stops the build. Only the
  // counts are compared: a row listed twice would hide one left out.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == CHARSET_COUNT);
  for (const Named& n : kNames) {
    std::string upper = n.name, lower = n.name;
    // toupper and tolower are undefined for negative values other than EOF, hence the step through
    // unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Both conversions matter because the rows mix cases: "sjis" changes only in its upper-case
    // form, "DOS-874" only in its lower-case one.
    EXPECT_EQ(QueryCharsetTable(n.name), n.code) << n.name;
    EXPECT_EQ(QueryCharsetTable(upper.c_str()), n.code) << upper;
    EXPECT_EQ(QueryCharsetTable(lower.c_str()), n.code) << lower;
  }
}

TEST(CharsetNames, UnknownAndPartialNamesGiveUnicode) {
  // "cp125" and "cp12500" are one character shorter and longer than the known "cp1250", so a match
  // on a prefix in either direction fails here. "\xE9tf-8" starts with a byte that is negative
  // where char is signed, and "utf 8" has a blank inside, where it is not skipped.
  for (const char* name : {"", "cp125", "cp12500", "x-mac", "\xE9tf-8", "utf-7",
                           "utf 8", "x-user-defined-1", "iso-8859-17"})
    EXPECT_EQ(QueryCharsetTable(name), CS_UNICODE) << name;
  EXPECT_EQ(QueryCharsetTable("sHiFt_JiS"), CS_SHIFT_JIS);
  // The length 11 covers the whole name, so CS_NONE here means the name is unknown and not that it
  // was cut short.
  EXPECT_EQ(CharsetLabelCode("iso-8859-17", 11), CS_NONE) << "unknown is told apart";
}

// The labels of the Encoding Standard for the sets the filter decodes, in any letter case and
// with blanks around them.
TEST(CharsetNames, TheEncodingStandardsLabels) {
  // Different labels may share a code, as "gbk" and "gb18030" do with 0x2008. The rows for
  // "cyrillic", "iso-8859-9" and "x-mac-cyrillic" repeat names of kNames with constants, so the
  // two tables agree only while CS_ISO8859_5 is 0x8010, CS_CP1254 is 0x8016 and CS_MAC_CYRILLIC is
  // 0x9048.
  const Named labels[] = {
      {"utf8", 0x3026},
      {"unicode20utf8", 0x3026},
      {"latin1", 0x9000},
      {"ISO8859-1", 0x9000},
      {"ascii", 0x9000},
      {"windows-1252", 0x9000},
      {"iso_8859-1:1987", 0x9000},
      {"latin2", 0x800D},
      {"iso8859-2", 0x800D},
      {"l4", 0x800F},
      {"greek", 0x8012},
      {"iso-8859-8-i", 0x8013},
      {"latin5", 0x8016},
      {"koi8_r", 0x800B},
      {"macintosh", 0x801E},
      {"windows-874", 0x8027},
      {"x-cp1255", 0x8017},
      {"gbk", 0x2008},
      {"gb18030", 0x2008},
      {"big5-hkscs", 0x2006},
      {"ms932", 0x2005},
      {"Shift-JIS", 0x2005},
      {"windows-31j", 0x2005},
      {"korean", 0x2009},
      {"windows-949", 0x2009},
      {"csiso2022jp", 0x401C},
      {"utf-16", 0x1000},
      {"UTF-16LE", 0x1000},
      {"unicodefffe", 0x1000},
      {"unicode-1-1-utf-8", 0x1000},
      // labels that name another set than the filter's own name of the same spelling
      {"cyrillic", CS_ISO8859_5},
      {"iso-8859-9", CS_CP1254},
      {"x-mac-cyrillic", CS_MAC_CYRILLIC},
      // the single-byte sets the filter decodes to Unicode itself
      {"ibm866", CS_IBM866},
      {"866", CS_IBM866},
      {"latin6", CS_ISO8859_10},
      {"iso8859-13", CS_ISO8859_13},
      {"iso885914", CS_ISO8859_14},
      {"l9", CS_ISO8859_15},
      {"ISO-8859-15", CS_ISO8859_15},
      {"iso-8859-16", CS_ISO8859_16},
      {"koi8-ru", CS_KOI8_U},
      {"koi8-u", CS_KOI8_U},
      {"windows-1258", CS_CP1258},
      {"x-mac-ukrainian", CS_MAC_CYRILLIC},
      {"x-user-defined", CS_CP1252},  // as a page's declaration: code page 1252
  };
  for (const Named& n : labels) {
    EXPECT_EQ(QueryCharsetTable(n.name), n.code) << n.name;
    // Two blanks go before the label and two after it, so "l4" is passed as six characters and the
    // length counts the blanks as well.
    const std::string padded = std::string(" \t") + n.name + "\n ";
    EXPECT_EQ(CharsetLabelCode(padded.c_str(), static_cast<u32>(padded.size())), n.code) << n.name;
  }
  // The string has seven characters, and length 5 stops right after the "8"; reading on to the
  // terminating null would take in ";x" and miss the name.
  EXPECT_EQ(CharsetLabelCode("utf-8;x", 5), CS_UTF8) << "the length bounds the name";
}

TEST(CharsetNames, MapToHostCodes) {
  struct Case {
    u16 code;
    u32 host;
  };
  // Codes may share a host code: 0x2004, 0x2005 and 0x4003 all give 0x13A40000, so the mapping
  // cannot be reversed. 0x0000, 0x801A and 0xFFFF give 0x14B00000, the same as 0x1000. Some runs
  // are regular, as from 0x8015 to 0x8019, where four codes further adds 4 to the upper half
  // (0x14E5 to 0x14E9); others are not, as 0x801E, 0x801F and 0x8020 give 0x8000, 0x8003 and
  // 0x8005 there.
  for (Case c : {Case{0x1000, 0x14B00000}, Case{0x3026, 0x14B00000}, Case{0x9000, 0x14B00000},
                 Case{0x9002, 0x14B00000}, Case{0x2004, 0x13A40000}, Case{0x2005, 0x13A40000},
                 Case{0x4003, 0x13A40000}, Case{0x2006, 0x13B60000}, Case{0x2007, 0x14B00000},
                 Case{0x2008, 0x13A80000}, Case{0x2009, 0x13B50000}, Case{0x201D, 0x15510000},
                 Case{0x401A, 0x15510000}, Case{0x401C, 0x0F0C0000}, Case{0x8001, 0x14E20100},
                 Case{0x800A, 0x14E30100}, Case{0x800B, 0x000A0101}, Case{0x800C, 0x00080101},
                 Case{0x8012, 0x00080107}, Case{0x8014, 0x00080109}, Case{0x8015, 0x14E50100},
                 Case{0x8019, 0x14E90100}, Case{0x801E, 0x80000100}, Case{0x801F, 0x80030100},
                 Case{0x8020, 0x80050100}, Case{0x8021, 0x80060100}, Case{0x8025, 0x800A0100},
                 Case{0x8026, 0x14B00000}, Case{0x8027, 0x136A0100}, Case{0x0000, 0x14B00000},
                 Case{0x801A, 0x14B00000}, Case{0xFFFF, 0x14B00000}})
    EXPECT_EQ(MapCSToSO(c.code), c.host) << std::hex << c.code;
}

}  // namespace
