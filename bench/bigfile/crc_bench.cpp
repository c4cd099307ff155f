// The checksum of archived files, computed by the installer over every byte it copies: against
// zlib's crc32 over the same data (the anchor), whole and in the copy engine's 64 KB pieces.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "bench/bigfile/mixed_data.h"
#include "bigfile/bf_crc.h"

namespace {

constexpr size_t kDataSize = 8 << 20;
constexpr size_t kPiece = 0x10000;

// Built on the first call and then shared. Each benchmark calls it before its loop, so making the
// data is not timed. Whole 24 KB segments are made, so the size is 341 * 24576 = 8380416 bytes, a
// little under kDataSize; rates use data.size() for that reason.
const std::vector<uint8_t>& Data() {
  static const std::vector<uint8_t> data = MakeMixedData(kDataSize);
  return data;
}

void BM_Anchor_zlib_crc32(benchmark::State& state) {
  const std::vector<uint8_t>& data = Data();
  for (auto _ : state) {
    uLong crc = crc32(0, data.data(), static_cast<uInt>(data.size()));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Anchor_zlib_crc32);

void BM_Crc32_Whole(benchmark::State& state) {
  const std::vector<uint8_t>& data = Data();
  uint32_t crc = 0;
  for (auto _ : state) {
    crc = BF_Crc32(0, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  // Checked once after the loop, on the last pass's value, so zlib's own run adds nothing to the
  // measured time.
  if (crc != crc32(0, data.data(), static_cast<uInt>(data.size()))) state.SkipWithError("values differ from zlib's");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32_Whole);

void BM_Crc32_Pieces64K(benchmark::State& state) {
  const std::vector<uint8_t>& data = Data();
  for (auto _ : state) {
    uint32_t crc = 0;
    // Each piece carries on from the checksum of those before it, starting at 0. The 8380416 bytes
    // make 127 full pieces and a last one of 57344, which std::min cuts to fit.
    for (size_t at = 0; at < data.size(); at += kPiece)
      crc = BF_Crc32(crc, data.data() + at, std::min(kPiece, data.size() - at));
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_Crc32_Pieces64K);

}  // namespace

BENCHMARK_MAIN();
