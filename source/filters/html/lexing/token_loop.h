// SPDX-License-Identifier: MIT
// The one loop over the document's tokens. Every reader of the document takes its tokens here:
// the read loop, a caption converted in place and a caption passed over, the head's look-ahead
// and the table measurement. Each is a context of the loop, which takes the tokens from the
// tokenizer, ends where the input ends or reading stops, and gives every token to the context:
//
//   bool Going()   false ends the loop before the next token (besides the readState bits of
//                  kStoppers, checked first)
//   bool Next()    before each token: true when the context took input itself (a run of the
//                  reader's buffer), so that the loop begins again without a token
//   bool Take(Token& t, i32 value, char* text)
//                  one token (which the context may change), with the tokenizer's value and the
//                  token's text; false ends the loop
//   void Ended()   the input has ended or reading has stopped (RS_READ_STOPPERS)
//   i32 Read(Token* t, char* text, u16 limit, HtmlProc* proc)
//                  the next token: consumeNextToken, or the token kept for it (lexing/
//                  token_record.h)
//
// and the readState bits kStoppers that end the loop before a token. The contexts are types of
// their own, so that the loop is made for each of them and costs no call of its own.
#ifndef VS_TOKEN_LOOP_H
#define VS_TOKEN_LOOP_H

#include "html_proc.h"
#include "lexing/tokenizer.h"

template <typename Context>
void ReadTokens(Context& context, char* text, u16 limit, HtmlProc* proc) {
  while ((proc->readState & Context::kStoppers) == 0 && context.Going()) {
    if (context.Next()) continue;
    Token t{};
    const i32 value = context.Read(&t, text, limit, proc);
    if (value == HTML_EOF || (proc->readState & RS_READ_STOPPERS)) {
      context.Ended();
      return;
    }
    if (!context.Take(t, value, text)) return;
  }
}

// The parts of a context that most contexts leave as they are.
struct TokenContext {
  static constexpr u16 kStoppers = 0;
  bool Going() const { return true; }
  bool Next() { return false; }
  void Ended() {}
  static i32 Read(Token* t, char* text, u16 limit, HtmlProc* proc) {
    return consumeNextToken(t, text, limit, proc);
  }
};

#endif
