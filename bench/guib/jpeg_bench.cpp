// Progressive JPEG files of 990 scans without data (about 10 KB whatever the picture's size)
// against the picture's size: 4096 pixels wide, 1024, 2048 and 4096 rows. The reader refuses
// them once the scans pass over the picture too often, so the time grows with the picture,
// not with picture x scans. Anchor: the same picture with its one DC scan, which decodes.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "guib/graphics/guib_image.h"
#include "tests/guib/jpeg_scans.h"

namespace {

void Load(benchmark::State& state, int acScans, int expected) {
  const std::vector<uint8_t> file = imagetest::EmptyScansJpeg(4096, uint16_t(state.range(0)), acScans);
  for (auto _ : state) {
    c_GUIB_MemoryImageSource source(file.data(), file.size());
    GUIB_ImageData image{};
    if (GUIB_LoadImageFrom(source, GUIB_IMAGE_JPEG, &image) != expected) state.SkipWithError("unexpected result");
    std::free(image.pixels);
  }
  state.counters["ns_per_pixel"] = benchmark::Counter(
      4096.0 * double(state.range(0)) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Anchor_OneScan(benchmark::State& state) { Load(state, 0, 1); }
void BM_RefuseManyScans(benchmark::State& state) { Load(state, 990, 0); }

BENCHMARK(BM_Anchor_OneScan)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefuseManyScans)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
