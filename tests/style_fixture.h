// SPDX-License-Identifier: MIT
// A fixture for the style engine's tests: an instance opened over a memory document by the
// filter's own stream open and section start (arrays created, the default typefaces added, the
// base style stored and pushed as entry 0) and closed by its stream close, with output routines
// that record every call in the form of the trace ("SOSetAttribute(8, 2, 1, 0)").
#ifndef VSHTML_STYLE_FIXTURE_H
#define VSHTML_STYLE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/containers.h"
#include "host.h"
#include "support.h"
#include "html_proc.h"
#include "data/html_tables.h"
#include "so_routines.h"
#include "styles/styles.h"
#include "styles/tag_stack.h"
#include "lexing/tokenizer.h"
#include "styles/typefaces.h"
#include "vw_entry.h"

namespace stylefix {

// The recorder of the fixture that is running (tests run one at a time).
inline std::vector<std::string>* g_calls = nullptr;
inline u16 g_breakResult = 0;

inline std::string Num(u32 v) {
  char b[16];
  if (v < 65536)
    std::snprintf(b, sizeof b, "%u", static_cast<unsigned>(v));
  else
    std::snprintf(b, sizeof b, "0x%08X", static_cast<unsigned>(v));
  return b;
}

inline void Rec(const std::string& name, std::initializer_list<u32> args) {
  std::string s = name + "(";
  bool firstArg = true;
  for (u32 a : args) {
    if (!firstArg) s += ", ";
    s += Num(a);
    firstArg = false;
  }
  s += ")";
  if (g_calls) g_calls->push_back(s);
}

extern "C" {
inline u16 RecPutChar(u16 ch, u32, u32) {
  Rec("SOPutChar", {ch});
  return 0;
}
inline u16 RecPutSpecialChar(u16 k, u32, u32) {
  Rec("SOPutSpecialChar", {k});
  return 0;
}
inline u16 RecSetFontSize(u16 s, u32, u32) {
  Rec("SOSetFontSize", {s});
  return 0;
}
inline u16 RecPutBreak(u16 t, u32 z, u32, u32) {
  Rec("SOPutBreak", {t, z});
  return t == 1 ? g_breakResult : 0;
}
inline u16 RecSelectFontById(u32 n, u32, u32) {
  Rec("SOSelectFontById", {n});
  return 0;
}
inline u16 RecSelectFontByName(u32 one, const char* face, u32, u32) {
  if (g_calls) g_calls->push_back("SOSelectFontByName(" + Num(one) + ", \"" + face + "\")");
  return 0;
}
inline u16 RecSetTextColor(u32 m, u32 c, u32, u32) {
  Rec("SOSetTextColor", {m, c});
  return 0;
}
inline u16 RecSetCharSet(u32 c, u32, u32) {
  Rec("SOSetCharSet", {c});
  return 0;
}
inline u16 RecEndTaggedRange(u32 k, u32 n, u32, u32) {
  Rec("SOEndTaggedRange", {k, n});
  return 0;
}
inline u16 RecSetAttribute(u32 k, u32 a, u32 b, u32 c, u32, u32) {
  Rec("SOSetAttribute", {k, a, b, c});
  return 0;
}
}

class StyleFixture : public ::testing::Test {
 protected:
  // Opens a document (its tags can be read with ReadToken) for a format, as stream open and
  // section start do. Called by SetUp with an empty document; tests may call it again.
  void Open(const std::string& document = "", u16 formatId = 1101) {
    Close();
    proc_ = VwAllocProc();
    ASSERT_NE(proc_, nullptr);
    file_ = vshost::OpenMemoryBlock(document.data(), document.size());
    ASSERT_NE(file_, nullptr);
    VwLocalUp(file_, &stream_, proc_);
    VwSetSoRtn(SO_PUTCHAR, reinterpret_cast<SORoutine>(&RecPutChar), proc_);
    VwSetSoRtn(SO_PUTSPECIALCHAR, reinterpret_cast<SORoutine>(&RecPutSpecialChar), proc_);
    VwSetSoRtn(SO_SETFONTSIZE, reinterpret_cast<SORoutine>(&RecSetFontSize), proc_);
    VwSetSoRtn(SO_PUTBREAK, reinterpret_cast<SORoutine>(&RecPutBreak), proc_);
    VwSetSoRtn(SO_SELECTFONTBYID, reinterpret_cast<SORoutine>(&RecSelectFontById), proc_);
    VwSetSoRtn(SO_SELECTFONTBYNAME, reinterpret_cast<SORoutine>(&RecSelectFontByName), proc_);
    VwSetSoRtn(SO_SETTEXTCOLOR, reinterpret_cast<SORoutine>(&RecSetTextColor), proc_);
    VwSetSoRtn(SO_SETCHARSET, reinterpret_cast<SORoutine>(&RecSetCharSet), proc_);
    VwSetSoRtn(SO_ENDTAGGEDRANGE, reinterpret_cast<SORoutine>(&RecEndTaggedRange), proc_);
    VwSetSoRtn(SO_SETATTRIBUTE, reinterpret_cast<SORoutine>(&RecSetAttribute), proc_);

    // The filter's own stream open and section start: the arrays, the default typefaces, the
    // base style stored as style 0 and pushed as entry 0.
    VwStreamOpen(stream_, formatId, 0, nullptr, proc_);
    VwStreamSection(stream_, proc_);
    ASSERT_EQ(proc_->save.tagStackTop, 0);
    ASSERT_EQ(proc_->save.tagStack[0].StyleId, 0);
    HTMLUnlockAll(proc_);
    calls_.clear();
  }

  void SetUp() override {
    g_calls = &calls_;
    g_breakResult = 0;
    Open();
  }

  void Close() {
    if (proc_ == nullptr) return;
    VwStreamClose(stream_, proc_);  // the style store, the table index and the arrays
    BlockFile* file = nullptr;
    VwLocalDown(stream_, &file, proc_);
    VwFreeProc(proc_);
    vshost::CloseBlock(file_);
    proc_ = nullptr;
    file_ = nullptr;
    stream_ = nullptr;
  }

  void TearDown() override {
    Close();
    g_calls = nullptr;
  }

  // The next tag token of the document, with its attributes recorded for the handlers.
  Token ReadToken() {
    Token t{0, 0, STYLE_NONE, 0, 0};
    char text[1024];
    consumeNextToken(&t, text, 1022, proc_);
    return t;
  }

  // A token as the tokenizer would give it, for stack tests that need no attributes.
  static Token Begin(u8 tag) { return Token{tag, TOKEN_BEGINTAG, STYLE_NONE, 0, 0}; }
  static Token End(u8 tag) { return Token{tag, TOKEN_ENDTAG, STYLE_NONE, 0, 0}; }

  // A begin tag whose style is its table row, pushed as the read loop does.
  i16 PushTag(u8 tag) {
    Token t = Begin(tag);
    t.StyleIndex = HtmlInit.tags[tag].style;
    SelectStyle(&t, proc_);
    return TagStackPush(&t, proc_);
  }

  // The tags on the stack above the base entry, bottom first.
  std::vector<int> StackTags() const {
    std::vector<int> tags;
    for (int i = 1; i <= proc_->save.tagStackTop && i < TAG_STACK_SIZE; ++i)
      tags.push_back(proc_->save.tagStack[i].TagId);
    return tags;
  }

  const StyleRec& Top() {
    const StyleRec* s = TagStackGetCurStyle(proc_);
    EXPECT_NE(s, nullptr);
    static const StyleRec none{};
    return s ? *s : none;
  }

  HtmlProc* proc_ = nullptr;
  BlockFile* file_ = nullptr;
  CharStream* stream_ = nullptr;
  std::vector<std::string> calls_;
};

using Calls = std::vector<std::string>;

using vstest::Between;

}  // namespace stylefix

#endif
