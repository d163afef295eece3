// SPDX-License-Identifier: MIT
// The read calls of a test host after the section start: read until the host has seen the
// document end, taking a checkpoint after every call that stopped short of it and resuming from
// that checkpoint, as a host that stops at breaks does (or from another it kept).
#ifndef VSHTML_TEST_READ_CALLS_H
#define VSHTML_TEST_READ_CALLS_H

#include <cstdint>

#include "vw_entry.h"

namespace vstest {

// Host has `ended` (the document end arrived) and `output` (a routine was called), which each
// read call sets. False when a read call gave the host nothing: the filter stalled. After each
// call that stopped short of the end, resume(call, checkpoint) sees the checkpoint just taken
// (call 1 the first) before the host resumes from it, and may put another there: one taken
// earlier, for a host that goes back.
template <typename Host, typename Resume>
inline bool ReadResuming(CharStream* stream, HtmlProc* proc, Host& host, Resume&& resume,
                         std::uint32_t* reads = nullptr) {
  std::uint8_t checkpoint[VW_SAVE_SIZE];
  std::uint32_t call = 0;
  while (!host.ended) {
    host.output = false;
    VwStreamRead(stream, proc);
    ++call;
    if (reads != nullptr) ++*reads;
    if (host.ended) break;
    if (!host.output) return false;
    VwStreamTell(stream, proc);
    VwGetData(checkpoint, proc);
    resume(call, checkpoint);
    VwSetData(checkpoint, proc);
    VwStreamSeek(stream, proc);
  }
  return true;
}

// The same, each call resumed from its own checkpoint. *reads (when given) counts the read calls.
template <typename Host>
inline bool ReadWithCheckpoints(CharStream* stream, HtmlProc* proc, Host& host,
                                std::uint32_t* reads = nullptr) {
  return ReadResuming(
      stream, proc, host, [](std::uint32_t, std::uint8_t*) {}, reads);
}

}  // namespace vstest

#endif
