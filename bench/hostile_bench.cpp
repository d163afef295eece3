// SPDX-License-Identifier: MIT
// What hostile documents cost, by family, at two sizes: n and 4n pieces (see
// tests/support/hostile_families.h). Linear cost shows as a time ratio near 4 between the two;
// bench/hostile.sh runs each family in a process of its own and prints the ratio and the peak
// memory.
//
//   hostile_bench [--family=NAME] [--list] [benchmark flags]
//
// The sizes here are the benchmark's own: 10^5 unclosed elements of each kind, 10^6 attributes
// in a tag and a 50 MB attribute value at 4n.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../tests/support/hostile_families.h"
#include "../tests/support/lean_host.h"

namespace {

// The benchmark's n for a family: the test's n scaled up to the sizes the issue names.
std::size_t BenchSize(const hostile::Family& f) {
  if (f.name == "attributes") return 250000;  // 10^6 attributes at 4n
  if (f.name == "quoted-value" || f.name == "unquoted-value" || f.name == "value-in-a-table")
    return 50u * 1000 * 1000 / 16 / 4;                                 // a 50 MB value at 4n
  if (f.name.rfind("unclosed-", 0) == 0 && f.n == 2000) return 25000;  // 10^5 elements at 4n
  return f.n * 8;
}

void Run(benchmark::State& state, std::shared_ptr<std::string> doc, std::uint16_t format) {
  for (auto _ : state) {
    leanhost::Counts c = leanhost::Convert(*doc, format);
    if (c.documentEnds != 1 || c.endOfStreams != 0) state.SkipWithError("no single document end");
    benchmark::DoNotOptimize(c.chars);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc->size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string only;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--family=", 9) == 0) only = argv[i] + 9;
    if (std::strcmp(argv[i], "--list") == 0) list = true;
  }
  for (const hostile::Family& f : hostile::AllFamilies()) {
    if (list) {
      std::printf("%s\n", f.name.c_str());
      continue;
    }
    if (!only.empty() && f.name != only) continue;
    const std::size_t n = BenchSize(f);
    for (std::size_t k : {n, 4 * n}) {
      auto doc = std::make_shared<std::string>(f.Make(k));
      benchmark::RegisterBenchmark((f.name + "/" + (k == n ? "n" : "4n")).c_str(), Run, doc, f.Format())
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2)
          ->Repetitions(3)
          ->ReportAggregatesOnly(true);
    }
  }
  if (list) return 0;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
