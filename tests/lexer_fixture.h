// SPDX-License-Identifier: MIT
// A filter instance over a memory document for the decoder, tokenizer and text-output tests:
// VwAllocProc, VwLocalUp and the filter's own stream open, the character set under test, and a
// host that records the character-set, character and break calls.
#ifndef VSHTML_TESTS_LEXER_FIXTURE_H
#define VSHTML_TESTS_LEXER_FIXTURE_H

#include <cstdio>
#include <string>
#include <vector>

#include "charsets.h"
#include "input/decoder.h"
#include "host.h"
#include "html_proc.h"
#include "lexing/tokenizer.h"
#include "vw_entry.h"

namespace lexertest {

// What the host saw, one line per call: "charset 14B00000", "char 0041", "break 1".
struct HostLog {
  std::vector<std::string> calls;
  VS_U16 breakResult = 0;
};
inline HostLog* gLog = nullptr;

inline std::string Hex(unsigned value, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*X", width, value);
  return b;
}

inline VS_U16 LogCharSet(VS_U32 code, VS_U32, VS_U32) {
  gLog->calls.push_back("charset " + Hex(code, 8));
  return 0;
}
inline VS_U16 LogChar(VS_U16 ch, VS_U32, VS_U32) {
  gLog->calls.push_back("char " + Hex(ch, 4));
  return 0;
}
inline VS_U16 LogBreak(VS_U16 type, VS_U32, VS_U32, VS_U32) {
  gLog->calls.push_back("break " + std::to_string(type));
  return gLog->breakResult;
}

class Instance {
 public:
  // bytes in the document set charSet; utf16ByteOrder 0xFE or 0xFF reads UTF-16.
  explicit Instance(const std::string& bytes, VS_U16 charSet = CS_CP1252,
                    VS_U16 utf16ByteOrder = 0) {
    gLog = &log;
    file_ = vshost::OpenMemoryBlock(bytes.data(), bytes.size());
    proc = VwAllocProc();
    CharStream* stream = nullptr;
    VwLocalUp(file_, &stream, proc);
    VwSetSoRtn(SO_SETCHARSET, reinterpret_cast<SORoutine>(&LogCharSet), proc);
    VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&LogChar), proc);
    VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&LogBreak), proc);
    // The filter's own stream open, then the character set under test.
    VwStreamOpen(stream, 1101, 0, nullptr, proc);
    proc->documentCharSet = charSet;
    proc->save.currentCharSet = charSet;
    proc->utf16ByteOrder = utf16ByteOrder;
  }
  ~Instance() {
    CharStream* stream = proc->charStream;
    VwStreamClose(stream, proc);
    BlockFile* file = nullptr;
    VwLocalDown(stream, &file, proc);
    VwFreeProc(proc);
    vshost::CloseBlock(file_);
    gLog = nullptr;
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Every HTMLGetChar result up to and including the end (at most 64).
  std::vector<i32> Chars() {
    std::vector<i32> out;
    for (int i = 0; i < 64; ++i) {
      i32 c = HTMLGetChar(proc);
      out.push_back(c);
      if (c == HTML_EOF) break;
    }
    return out;
  }

  // One token in a short form:
  //   c:X   a character (X printable ASCII, else 4 hex digits)
  //   e:XXXX/text   an entity (kind 0x02), &/text for kind 0x03
  //   <N:text  a begin tag with id N; >N:text an end tag; !N:text other markup (TagId N)
  std::string Token() {
    ::Token t{0xEE, 0xEE, 0xEEEE, 0xEE, 0xEE};
    i32 v = consumeNextToken(&t, text, 1022, proc);
    if (v == HTML_EOF) return "EOF";
    std::string body = text;
    switch (t.TokenKind) {
      case TOKEN_CHAR:
        if (v >= 0x20 && v < 0x7F) return std::string("c:") + static_cast<char>(v);
        return "c:" + Hex(static_cast<unsigned>(v), 4);
      case TOKEN_ENTITY:
        return "e:" + Hex(static_cast<unsigned>(v), 4) + "/" + body;
      case TOKEN_ENTITY | TOKEN_CHAR:
        return v == 0x26 ? "&/" + body : "bad&" + Hex(static_cast<unsigned>(v), 4);
      case TOKEN_BEGINTAG:
        return "<" + std::to_string(t.TagId) + ":" + body;
      case TOKEN_ENDTAG:
        return ">" + std::to_string(t.TagId) + ":" + body;
      case 0:
        return "!" + std::to_string(t.TagId) + ":" + body;
      default:
        return "kind" + std::to_string(t.TokenKind);
    }
  }

  // Every token up to the end (at most 200).
  std::vector<std::string> Tokens() {
    std::vector<std::string> out;
    for (int i = 0; i < 200; ++i) {
      std::string t = Token();
      if (t == "EOF") break;
      out.push_back(t);
    }
    return out;
  }

  HtmlProc* proc = nullptr;
  HostLog log;
  char text[1024] = {};

 private:
  BlockFile* file_ = nullptr;
};

}  // namespace lexertest

#endif
