// SPDX-License-Identifier: MIT
// Arbitrary bytes through the whole filter with one of its allocations made to fail, and every
// later one (base/allocation.h). Whichever fails, the conversion ends cleanly: exactly one
// document end, told as a failure (SOEndOfStream(0) before it) when an allocation failed, no
// read call that does nothing; or no stream at all when the reader could not be made. No crash,
// no leak, no report of the sanitizers.
//
// The first byte picks the format id and whether the host stops at every break (and resumes from
// a checkpoint); the next two pick which allocation fails, counted over the allocations the
// document makes when none fails; the rest is the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "../tests/support/transcript_host.h"

namespace {

constexpr std::uint16_t kFormats[] = {1101, 1109, 1110, 1111, 1153, 1112, 1113, 1114,
                                      1115, 1116, 1117, 1147, 1182, 1181, 1181, 1101};

[[noreturn]] void Fail(const char* what, std::uint32_t k, std::uint32_t of) {
  std::fprintf(stderr, "allocation_fuzz: %s (allocation %u of %u failed)\n", what, k, of);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 || size > 0x40000) return 0;
  transcript::Options o;
  o.formatId = kFormats[data[0] & 0x0F];
  o.stopAtBreaks = (data[0] & 0x10) != 0;
  const std::uint32_t pick = data[1] | (static_cast<std::uint32_t>(data[2]) << 8);
  const std::uint8_t* doc = data + 3;
  const std::size_t docSize = size - 3;

  const transcript::Transcript normal = transcript::Convert(doc, docSize, o);
  if (normal.noStream || normal.emptyAtOpen || normal.allocations == 0) return 0;
  // One past the last allocation: nothing fails, the end is the normal one.
  const std::uint32_t k = 1 + pick % (normal.allocations + 1);
  o.failAllocationFrom = k;
  const transcript::Transcript t = transcript::Convert(doc, docSize, o);
  if (t.noStream) {
    if (k != 1)
      Fail("no stream though the reader's allocation did not fail", k, normal.allocations);
    return 0;
  }
  if (t.stalled) Fail("a read call did nothing", k, normal.allocations);
  if (t.documentEnds != 1) Fail("not exactly one document end", k, normal.allocations);
  const bool failed = k <= t.allocations;
  if (t.endOfStreams != (failed ? 1u : 0u))
    Fail(failed ? "a failed allocation was not told to the host"
                : "SOEndOfStream without a failed allocation",
         k, normal.allocations);
  return 0;
}
