// SPDX-License-Identifier: MIT
// The traces of the generated benchmark set (bench/gen_bench_set.py: ordinary pages, table-heavy
// pages, national character sets), whole and with a stopping host, are those kept as hashes in
// tests/cases/bench/traces.sha256. VSHTML_UPDATE=1 rewrites the hashes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(BenchTraces, GeneratedSetTracesAreUnchanged) {
  if (std::system("python3 -c 'import hashlib' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not available";
  const std::string command = std::string("python3 '") + VSHTML_SOURCE_DIR +
                              "/bench/bench_traces.py' --vshtml '" + VSHTML_BINARY_DIR +
                              "/vshtml' --work '" + VSHTML_BINARY_DIR + "/bench_traces'";
  EXPECT_EQ(std::system(command.c_str()), 0)
      << "a trace of the generated set changed (see the lines above); if the change is meant, "
         "run with VSHTML_UPDATE=1 and read the diff";
}

}  // namespace
