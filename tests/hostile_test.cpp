// SPDX-License-Identifier: MIT
// Hostile documents by family, at two sizes, whole and with a stop at every break: each converts
// to its end with exactly one document end and no failure. (What each costs is measured by
// bench/hostile_bench.cpp; no test here is timed.)
#include <gtest/gtest.h>

#include "hostile_families.h"
#include "lean_host.h"

namespace {

class HostileFamily : public ::testing::TestWithParam<hostile::Family> {};

TEST_P(HostileFamily, ConvertsToItsEndAtBothSizes) {
  const hostile::Family& f = GetParam();
  for (std::size_t n : {f.n, 4 * f.n}) {
    const std::string doc = f.Make(n);
    for (bool stops : {false, true}) {
      leanhost::Counts c = leanhost::Convert(doc, 1101, stops);
      SCOPED_TRACE(f.name + " n=" + std::to_string(n) + (stops ? " with stops" : " whole"));
      EXPECT_EQ(c.documentEnds, 1u);
      EXPECT_EQ(c.endOfStreams, 0u);
      EXPECT_TRUE(c.readToEnd);
      EXPECT_FALSE(c.stalled);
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
