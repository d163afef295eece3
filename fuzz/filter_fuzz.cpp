// SPDX-License-Identifier: MIT
// Arbitrary bytes through the whole filter, in the host's documented order, twice: once whole
// and once with a host that stops at every paragraph and row break and resumes from a
// checkpoint each time. Besides no crash, no leak, no undefined behaviour and an end to every
// run, the two conversions must give the host the same: the same content calls, each with the
// same formatting held by the host (tests/support/transcript_host.h), and exactly one document
// end each.
//
// The first byte picks the format id; the rest is the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../tests/support/transcript_host.h"

namespace {

constexpr std::uint16_t kFormats[] = {1101, 1109, 1110, 1111, 1153, 1112, 1113, 1114,
                                      1115, 1116, 1117, 1147, 1182, 1181, 1181, 1101};

[[noreturn]] void Fail(const char* what, const transcript::Transcript& whole,
                       const transcript::Transcript& stopped, long at) {
  std::fprintf(stderr, "filter_fuzz: %s (event %ld)\n", what, at);
  for (long i = at > 3 ? at - 3 : 0; i <= at; ++i) {
    if (i >= 0 && i < static_cast<long>(whole.lines.size()))
      std::fprintf(stderr, "  whole   %s\n", whole.lines[static_cast<std::size_t>(i)].c_str());
    if (i >= 0 && i < static_cast<long>(stopped.lines.size()))
      std::fprintf(stderr, "  stopped %s\n", stopped.lines[static_cast<std::size_t>(i)].c_str());
  }
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 0x40000) return 0;
  transcript::Options o;
  o.formatId = kFormats[data[0] & 0x0F];
  const transcript::Transcript whole = transcript::Convert(data + 1, size - 1, o);
  o.stopAtBreaks = true;
  const transcript::Transcript stopped = transcript::Convert(data + 1, size - 1, o);
  const long at = transcript::FirstDifference(whole, stopped);
  const bool ended = (whole.documentEnds == 1 && stopped.documentEnds == 1) ||
                     (whole.emptyAtOpen && stopped.emptyAtOpen);
  if (at < 0 && ended && !whole.stalled && !stopped.stalled) return 0;
  // Once more with the text of each event, for the message.
  o.keepLines = true;
  o.stopAtBreaks = false;
  const transcript::Transcript w = transcript::Convert(data + 1, size - 1, o);
  o.stopAtBreaks = true;
  const transcript::Transcript s = transcript::Convert(data + 1, size - 1, o);
  if (whole.stalled || stopped.stalled) Fail("a read call did nothing", w, s, at);
  if (!ended) Fail("not exactly one document end", w, s, at);
  Fail("a resume changed what the host sees", w, s, at);
}
