// SPDX-License-Identifier: MIT
// Hostile documents by family, at two sizes, whole and with a stop at every break: each converts
// to its end with exactly one document end and no failure. (What each costs is measured by
// bench/hostile_bench.cpp; no test here is timed.)
#include <gtest/gtest.h>

#include <ostream>

#include "hostile_families.h"
#include "lean_host.h"

namespace hostile {
// A family shows as its name in messages.
inline void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }
}  // namespace hostile

namespace {

class HostileFamily : public ::testing::TestWithParam<hostile::Family> {};

// Each size converts to its end; and the bytes the filter reads (every look-ahead and every
// re-read counted) grow with the size, not with its square: 4n reads at most 6 times what n
// reads. (A count, not a time.)
TEST_P(HostileFamily, ConvertsToItsEndAtBothSizes) {
  const hostile::Family& f = GetParam();
  for (bool stops : {false, true}) {
    std::uint64_t read[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      const std::size_t n = i == 0 ? f.n : 4 * f.n;
      const std::string doc = f.Make(n);
      leanhost::Counts c = leanhost::Convert(doc, f.Format(), stops);
      SCOPED_TRACE(f.name + " n=" + std::to_string(n) + (stops ? " with stops" : " whole"));
      EXPECT_EQ(c.documentEnds, 1u);
      EXPECT_EQ(c.endOfStreams, 0u);
      EXPECT_TRUE(c.readToEnd);
      EXPECT_FALSE(c.stalled);
      read[i] = c.bytesRead;
    }
    EXPECT_LE(read[1], 6 * read[0]) << f.name << (stops ? " with stops" : " whole")
                                    << ": bytes read " << read[0] << " and " << read[1];
  }
}

// The sweep: every shape at a small n and 4n, whole and with stops, under the same bound.
TEST(HostileShapes, EveryShapeReadsInLinearTime) {
  for (const hostile::Family& f : hostile::ShapeSweep(1000)) {
    for (bool stops : {false, true}) {
      const leanhost::Counts small = leanhost::Convert(f.Make(f.n), f.Format(), stops);
      const leanhost::Counts large = leanhost::Convert(f.Make(4 * f.n), f.Format(), stops);
      SCOPED_TRACE(f.name + (stops ? " with stops" : " whole"));
      EXPECT_EQ(small.documentEnds + large.documentEnds, 2u);
      EXPECT_EQ(small.endOfStreams + large.endOfStreams, 0u);
      EXPECT_TRUE(small.readToEnd && large.readToEnd);
      EXPECT_LE(large.bytesRead, 6 * small.bytesRead)
          << "bytes read " << small.bytesRead << " and " << large.bytesRead;
    }
  }
}

std::string NameOf(const ::testing::TestParamInfo<hostile::Family>& info) {
  std::string s;
  for (char c : info.param.name) s += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return s;
}

INSTANTIATE_TEST_SUITE_P(Families, HostileFamily, ::testing::ValuesIn(hostile::AllFamilies()),
                         NameOf);

}  // namespace
