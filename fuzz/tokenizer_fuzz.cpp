// SPDX-License-Identifier: MIT
// Arbitrary bytes through the tokenizer under every character set: no crash, no leak, no
// undefined behaviour, and every run ends.
//
// The first byte picks the character set (and for UTF-16 the byte order) and whether a
// literal-text mode is on; the rest is the document. Every begin and end tag's recorded
// attributes are read back with GetAttributeString, into a full-size and a small buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "input/char_stream.h"
#include "charsets.h"
#include "input/decoder.h"
#include "html_proc.h"
#include "../tests/support/memory_file.h"
#include "lexing/tokenizer.h"
#include "lexing/attributes.h"
#include "lexing/vocabulary.h"
#include "vw_entry.h"

namespace {

struct SetChoice {
  u16 set;
  u16 byteOrder;
};

constexpr SetChoice kSets[] = {
    {CS_CP1252, 0},      {CS_UTF8, 0},      {CS_UNICODE, 0xFE}, {CS_UNICODE, 0xFF},
    {CS_SHIFT_JIS, 0},   {CS_EUC_JP, 0},    {CS_BIG5, 0},       {CS_GB2312, 0},
    {CS_KSC5601, 0},     {CS_JIS_X0208, 0}, {CS_ISO2022_JP, 0}, {CS_ISO2022_KR, 0},
    {CS_CHINESE_EUC, 0}, {CS_CP1251, 0},    {CS_JIS_X0201, 0},  {0, 0},
};

constexpr u16 kAttributesToAsk[] = {ATTR_ALIGN, ATTR_HREF,    ATTR_SRC,   ATTR_WIDTH, ATTR_ID,
                                    ATTR_NAME,  ATTR_CONTENT, ATTR_COLOR, ATTR_ALT,   ATTR_NOWRAP};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0x100000) return 0;
  const std::uint8_t choice = data[0];
  const SetChoice& set = kSets[choice % (sizeof kSets / sizeof kSets[0])];

  MemoryFile file(data + 1, static_cast<std::uint32_t>(size - 1));

  CharStream* stream = nullptr;
  HtmlProc* proc = OpenInstance(&file, &stream);
  if (proc == nullptr) return 0;
  proc->documentCharSet = set.set;
  proc->save.currentCharSet = set.set;
  proc->utf16ByteOrder = set.byteOrder;
  proc->save.baseFontSize = 24;
  if (choice & 0x10) proc->save.runFlags = 0x04;  // xmp: comments are not swallowed
  if (choice & 0x20) proc->readState = RS_STOP;   // a stop request changes no read

  char text[1024];
  text[0] = 0;
  char value[1024];
  char small[8];
  Token token{};
  // Every call consumes at least one byte, so the loop ends; the bound only guards that.
  const std::size_t maxTokens = 4 * size + 16;
  std::size_t tokens = 0;
  for (; tokens < maxTokens; ++tokens) {
    i32 v = consumeNextToken(&token, text, 1022, proc);
    if (v == HTML_EOF) break;
    if (std::strlen(text) > 1022) __builtin_trap();
    if (token.TokenKind & (TOKEN_BEGINTAG | TOKEN_ENDTAG)) {
      const u32 before = HTMLGetFilePos(proc);
      for (u16 attr : kAttributesToAsk) {
        GetAttributeString(attr, value, 1022, proc);
        GetAttributeString(attr, small, sizeof small, proc);
        if (std::strlen(value) > 1021 || std::strlen(small) > 7) __builtin_trap();
        FindAttribute(attr, proc);
      }
      if (HTMLGetFilePos(proc) != before) __builtin_trap();  // asking never moves the reader
    }
  }
  if (tokens == maxTokens) __builtin_trap();  // a run that does not end

  BlockFile* back = nullptr;
  VwLocalDown(stream, &back, proc);
  VwFreeProc(proc);
  return 0;
}
