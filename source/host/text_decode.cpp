// SPDX-License-Identifier: MIT
// The text form's decoding: host character-set codes to UTF-8, and display widths.
#include "text_decode.h"

#include <algorithm>
#include <cerrno>

#include "charsets.h"
#include "so_charset_names.h"
#include "so_routines.h"

namespace vshost::text {
namespace {
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads one code point of well-formed UTF-8 at text[i] and advances i; a malformed byte is
// taken as U+FFFD.
char32_t NextCodePoint(const std::string& text, std::size_t& i) {
  const auto b = static_cast<unsigned char>(text[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return kReplacement;
  char32_t cp = b & (0x3F >> extra);
  while (extra-- > 0) {
    if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
      return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  }
  return cp;
}

// True when bytes form strict UTF-8 (shortest forms, no surrogates, at most U+10FFFF).
bool IsStrictUtf8(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    int extra;
    char32_t cp;
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xDF) {
      extra = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      extra = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      extra = 3;
      cp = b & 0x07;
    } else
      return false;
    if (i + static_cast<std::size_t>(extra) >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

namespace {

struct CodeRange {
  char32_t first, last;
};
#include "display_widths.inc"

template <std::size_t N>
bool InRanges(const CodeRange (&ranges)[N], char32_t cp) {
  const CodeRange* end = ranges + N;
  const CodeRange* at =
      std::upper_bound(ranges, end, cp, [](char32_t c, const CodeRange& r) { return c < r.first; });
  return at != ranges && cp <= (at - 1)->last;
}

}  // namespace

// Display columns a code point takes on a terminal, from the generated table: 0 for marks and
// format characters, 2 for East Asian wide and full-width characters (emoji among them), else 1.
int CodePointWidth(char32_t cp) {
  if (cp < 0x300) return cp == 0 ? 0 : 1;
  if (InRanges(kZeroWidth, cp)) return 0;
  return InRanges(kDoubleWidth, cp) ? 2 : 1;
}

int DisplayWidth(const std::string& text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++width;
      ++i;
      continue;
    }
    width += CodePointWidth(NextCodePoint(text, i));
  }
  return width;
}

bool BreaksAnywhere(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

namespace {

// The iconv names to try for a host character-set code, best first (the public helper of
// so_charset_names.h). Single-byte and double-byte sets only; Unicode is handled by the
// caller. An empty list: the code is read as Unicode (it is none the filter announces for a
// byte set).
std::vector<const char*> IconvNames(std::uint32_t hostCode) {
  std::vector<const char*> names;
  if (hostCode == SO_CS_UNICODE) return names;
  for (unsigned choice = 0; const char* name = SOCharSetName(hostCode, choice); ++choice)
    names.push_back(name);
  return names;
}

// Drops control characters other than the tab from the UTF-8 of out, starting at `from`: C0
// controls, DEL and the C1 controls U+0080 to U+009F (0xC2 0x80 to 0xC2 0x9F).
void DropControls(std::string& out, std::size_t from) {
  std::size_t to = from;
  for (std::size_t i = from; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if ((b < 0x20 && b != '\t') || b == 0x7F) continue;
    if (b == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
      ++i;
      continue;
    }
    out[to++] = out[i];
  }
  out.resize(to);
}

}  // namespace

Decoder::~Decoder() {
  for (auto& entry : converters_)
    if (entry.second != kNone) iconv_close(entry.second);
}

void Decoder::Decode(const std::u16string& units, std::uint32_t hostCode, std::string& out) {
  const std::size_t from = out.size();
  if (hostCode == SO_CS_UNICODE) {
    // Plain ASCII, by far the most common text, needs no converter.
    bool ascii = true;
    for (char16_t u : units)
      if (u >= 0x80) {
        ascii = false;
        break;
      }
    if (ascii) {
      for (char16_t u : units)
        if (u >= 0x20 ? u != 0x7F : u == '\t') out += static_cast<char>(u);
      return;
    }
  }
  const std::vector<const char*> names = IconvNames(hostCode);
  if (names.empty()) {
    DecodeUnicode(units, false, out);
  } else {
    // Double-byte codes are lead x 256 + trail; single bytes stand for themselves.
    std::string bytes;
    for (char16_t u : units) {
      if (u > 0xFF) bytes += static_cast<char>(u >> 8);
      bytes += static_cast<char>(u & 0xFF);
    }
    Convert(names, bytes, 1, out);
  }
  DropControls(out, from);
}

iconv_t Decoder::Open(const char* name) {
  auto found = converters_.find(name);
  if (found != converters_.end()) return found->second;
  // The entry first: were it made after the converter, running out of memory would lose it.
  iconv_t& cd = converters_.emplace(name, kNone).first->second;
  cd = iconv_open("UTF-8", name);
  return cd;
}

namespace {

// Code page 1252's characters for the bytes 0x80 to 0x9F; 0 for the five it leaves undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsByteUnit(char16_t u) { return u >= 0x80 && u <= 0xFF; }

}  // namespace

// Unicode code units, each a character: U+0080 to U+009F (C1 controls, which real text never
// holds) are read as code page 1252, the curly quotes, dashes and euro sign they nearly always
// stand for (one it leaves undefined is U+FFFD); U+00A0 to U+00FF are Latin-1 either way.
// Everything else is UTF-16, surrogate pairs joined, a surrogate not in a pair U+FFFD. Only
// with utf8Runs (a stored string) is a run of units 0x80 to 0xFF that forms UTF-8 read as
// UTF-8: in text it would turn "\u00C9\u00A0" (É and a no-break space) into one other letter.
void Decoder::DecodeUnicode(const std::u16string& units, bool utf8Runs, std::string& out) {
  const std::size_t n = units.size();
  std::size_t i = 0;
  while (i < n) {
    if (IsByteUnit(units[i])) {
      std::size_t j = i;
      while (j < n && IsByteUnit(units[j])) ++j;
      if (utf8Runs) {
        std::string bytes(units.begin() + static_cast<std::ptrdiff_t>(i),
                          units.begin() + static_cast<std::ptrdiff_t>(j));
        if (IsStrictUtf8(bytes)) {
          out += bytes;
          i = j;
          continue;
        }
      }
      for (; i < j; ++i) {
        const char16_t u = units[i];
        const char16_t c = u >= 0xA0 ? u : kCp1252High[u - 0x80];
        AppendUtf8(out, c == 0 ? kReplacement : c);
      }
      continue;
    }
    for (; i < n && !IsByteUnit(units[i]); ++i) {
      char32_t c = units[i];
      if (c >= 0xD800 && c <= 0xDFFF) {
        const char16_t next = i + 1 < n ? units[i + 1] : 0;
        if (c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
          ++i;
        } else {
          c = kReplacement;
        }
      }
      AppendUtf8(out, c);
    }
  }
}

std::string Decoder::DecodeStored(const std::u16string& units, std::uint32_t hostCode) {
  if (!IconvNames(hostCode).empty()) return Decode(units, hostCode);
  // A string with a unit above 0xFF is stored as UTF-16 code units, whole: no unit of it is a
  // byte.
  bool wide = false;
  for (char16_t u : units) wide = wide || u > 0xFF;
  std::string out;
  DecodeUnicode(units, !wide, out);
  DropControls(out, 0);
  return out;
}

// Converts bytes with the first converter of names that opens; an invalid or incomplete
// sequence becomes U+FFFD and decoding goes on after `step` bytes. Without any converter
// only ASCII is kept.
void Decoder::Convert(const std::vector<const char*>& names, const std::string& bytes,
                      std::size_t step,
             std::string& out) {
  iconv_t cd = kNone;
  for (const char* name : names)
    if ((cd = Open(name)) != kNone) break;
  if (cd == kNone) {
    for (char c : bytes)
      if (static_cast<unsigned char>(c) < 0x80)
        out += c;
      else
        AppendUtf8(out, kReplacement);
    return;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: one replacement character, then the following bytes.
    AppendUtf8(out, kReplacement);
    const std::size_t skip = std::min(step, inLeft);
    in += skip;
    inLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush a stateful converter (ISO-2022).
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
}


}  // namespace vshost::text
