// SPDX-License-Identifier: MIT
// The public helper that names the character set of each host code the filter announces: every
// code it can announce has a name iconv knows, and the bytes of a character code read back as
// the character.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <set>
#include <string>

#include "input/charset_names.h"
#include "data/html_tables.h"
#include "so_charset_names.h"

namespace {

// UTF-8 of the character codes units under hostCode, through the helper and iconv.
std::string ToUtf8(std::uint32_t hostCode, std::initializer_list<std::uint16_t> units) {
  std::string bytes;
  for (std::uint16_t u : units) {
    unsigned char b[2];
    std::size_t n = SOCharBytes(hostCode, u, b);
    bytes.append(reinterpret_cast<const char*>(b), n);
  }
  const char* name = SOCharSetName(hostCode, 0);
  if (name == nullptr) return "(no name)";
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string("(iconv lacks ") + name + ")";
  char out[64];
  char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  char* to = out;
  std::size_t outLeft = sizeof out;
  std::size_t rc = iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return "(iconv failed)";
  return std::string(out, static_cast<std::size_t>(to - out));
}

TEST(CharsetIconvNames, EveryAnnouncedCodeHasANameIconvOpens) {
  // The filter's sets: those of the format ids and escape sequences, and every set a name in a
  // declaration gives.
  std::set<std::uint32_t> announced;
  for (u16 code : {CS_NONE, CS_UNICODE, CS_EUC_JP, CS_SHIFT_JIS, CS_BIG5, CS_CHINESE_EUC,
                   CS_GB2312, CS_KSC5601, CS_UTF8, CS_JIS_X0208, CS_CP1250, CS_CP1251, CS_KOI8_R,
                   CS_CP1252, CS_JIS_X0201})
    announced.insert(MapCSToSO(code));
  for (const CharsetRec& row : HtmlInit.charsets) announced.insert(MapCSToSO(row.code));
  // The C library here (glibc) has no Mac Turkish and no Mac Greek; GNU libiconv has both.
  const std::set<std::string> missingHere = {"MACTURKISH", "MACGREEK"};
  for (std::uint32_t hostCode : announced) {
    const char* best = SOCharSetName(hostCode, 0);
    ASSERT_NE(best, nullptr) << std::hex << "host code 0x" << hostCode;
    bool opened = false;
    for (unsigned choice = 0; const char* name = SOCharSetName(hostCode, choice); ++choice) {
      iconv_t cd = iconv_open("UTF-8", name);
      if (cd != reinterpret_cast<iconv_t>(-1)) {
        iconv_close(cd);
        opened = true;
        break;
      }
    }
    EXPECT_TRUE(opened || missingHere.count(best) != 0)
        << std::hex << "host code 0x" << hostCode << ": " << best;
  }
  EXPECT_EQ(SOCharSetName(SO_CS_UNICODE, 1), nullptr);
  EXPECT_EQ(SOCharSetName(0x12345678u, 0), nullptr) << "a code the filter never announces";
}

TEST(CharsetIconvNames, CharacterCodesReadBackAsTheirCharacters) {
  struct Case {
    std::uint32_t hostCode;
    std::initializer_list<std::uint16_t> units;
    const char* utf8;
  };
  const Case cases[] = {
      {SO_CS_UNICODE, {0x0041, 0x20AC}, "A\xE2\x82\xAC"},
      {SO_CS_UNICODE, {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},  // a surrogate pair
      {SO_CS_SHIFT_JIS, {0x8ABF, 0x8E9A, 0x41}, "\xE6\xBC\xA2\xE5\xAD\x97" "A"},
      {SO_CS_BIG5, {0xA4A4}, "\xE4\xB8\xAD"},
      {SO_CS_GB2312, {0xD6D0}, "\xE4\xB8\xAD"},
      {SO_CS_KSC5601, {0xC7D1}, "\xED\x95\x9C"},
      {SO_CS_KOI8_R, {0xE1}, "\xD0\x90"},
      {SO_CS_CP1251, {0xC0}, "\xD0\x90"},
      {SO_CS_CP1250, {0xF8}, "\xC5\x99"},
      {SO_CS_ISO8859_BASE + 7, {0xE1}, "\xCE\xB1"},
      {SO_CS_CP1253 + 4 * 0x10000u, {0xC0}, "\xC4\x84"},  // code page 1257
      {SO_CS_MAC_ROMAN, {0x8A}, "\xC3\xA4"},
      {SO_CS_THAI, {0xA1}, "\xE0\xB8\x81"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToUtf8(c.hostCode, c.units), c.utf8) << std::hex << "host code 0x" << c.hostCode;
}

}  // namespace
