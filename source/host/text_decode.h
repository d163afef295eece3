// SPDX-License-Identifier: MIT
// The text form's decoding: character codes in the host character set the filter announced,
// turned into UTF-8 (through iconv for the byte sets), and the display width of UTF-8 text.
#ifndef VSHOST_TEXT_DECODE_H
#define VSHOST_TEXT_DECODE_H

#include <iconv.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vshost::text {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp);
// Reads one code point of well-formed UTF-8 at text[i] and advances i; a malformed byte is
// taken as U+FFFD.
char32_t NextCodePoint(const std::string& text, std::size_t& i);
// True when bytes form strict UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsStrictUtf8(const std::string& bytes);
// Display columns a code point takes on a terminal, from the table that
// tools/make_display_widths.py generates: 0 for marks and format characters, 2 for East Asian
// wide and full-width characters (the emoji shown as pictures among them), else 1.
int CodePointWidth(char32_t cp);
int DisplayWidth(const std::string& text);
// True for a character after or before which a line may be broken without a space: the wide
// characters of the scripts written without spaces.
bool BreaksAnywhere(char32_t cp);

// Converters from iconv, opened on first use and closed with the decoder.
class Decoder {
 public:
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder();

  // Character codes written under a host character set, appended as UTF-8. Control characters
  // other than the tab are dropped.
  void Decode(const std::u16string& units, std::uint32_t hostCode, std::string& out);
  std::string Decode(const std::u16string& units, std::uint32_t hostCode) {
    std::string out;
    Decode(units, hostCode, out);
    return out;
  }
  // The characters of a stored string. The filter stores an attribute value of a UTF-8 or
  // UTF-16 document as its UTF-8 bytes, each a unit, under the Unicode code: a run of units
  // 0x80 to 0xFF that forms UTF-8 is read as UTF-8 there; otherwise as Decode reads them. A
  // string with a unit above 0xFF is UTF-16 code units as a whole (one the document's set could
  // not hold).
  std::string DecodeStored(const std::u16string& units, std::uint32_t hostCode);

 private:
  iconv_t Open(const char* name);
  void DecodeUnicode(const std::u16string& units, bool utf8Runs, std::string& out);
  void Convert(const std::vector<const char*>& names, const std::string& bytes, std::size_t step,
               std::string& out);

  std::map<std::string, iconv_t> converters_;
};

}  // namespace vshost::text

#endif
