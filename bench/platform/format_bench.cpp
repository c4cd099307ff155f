// Path formatting happens for every file the installer touches: W_Format against the C library's
// snprintf (the anchor) on the same format and arguments.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/w_string.h"

namespace {

void BM_Anchor_snprintf(benchmark::State& state) {
  char out[W_MAX_PATH];
  for (auto _ : state) {
    std::snprintf(out, sizeof out, "%s\\%s.%s", "Languages", "ENG", "txt");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Anchor_snprintf);

void BM_W_Format(benchmark::State& state) {
  char out[W_MAX_PATH];
  for (auto _ : state) {
    W_Format(out, sizeof out, "%s\\%s.%s", "Languages", "ENG", "txt");
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_W_Format);

}  // namespace

BENCHMARK_MAIN();
