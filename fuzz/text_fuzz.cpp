// SPDX-License-Identifier: MIT
// Arbitrary bytes through the filter and the text form: the text written line by line as the
// lines of a paragraph settle (the renderer holding only a few bytes of running text) must be
// the text laid out from whole paragraphs, at any width, with and without the list of links;
// and no crash, no leak, no undefined behaviour on the way.
//
// The first byte picks the format id (its low bit: 1181, else 1101); the second the width (10
// to 79 columns), the links (its high bit) and the bytes held (its low three bits, plus one);
// the rest is the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 0x20000) return 0;
  const std::string document(reinterpret_cast<const char*>(data) + 2, size - 2);
  vshost::ConvertOptions convert;
  convert.formatId = (data[0] & 1) != 0 ? 1181 : 1101;
  const vshost::ConvertResult result = vshost::ConvertBytes(document, convert);
  vshost::TextOptions options;
  options.width = 10 + data[1] % 70;
  options.links = (data[1] & 0x80) != 0;
  options.holdBytes = std::size_t{1} << 30;
  const std::string whole = vshost::RenderText(result.calls, options);
  options.holdBytes = 1 + (data[1] & 7u);
  const std::string held = vshost::RenderText(result.calls, options);
  if (held != whole) {
    std::fprintf(stderr, "text_fuzz: the text written as lines settle differs\n");
    __builtin_trap();
  }
  return 0;
}
