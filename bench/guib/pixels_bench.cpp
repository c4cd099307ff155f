// Whole-window pixel work: copies, fills and blends of 640 x 284 surfaces (the installer's
// window) and resizing a picture of that size to half and double size, each against memcpy of
// as many bytes as it touches (the argument: the larger of the bytes read and written).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "guib/graphics/guib_bitmap.h"

namespace {

constexpr int32_t kW = 640, kH = 284;
constexpr int64_t kWindowBytes = int64_t(kW) * kH * 4;

// A picture as the GUI blends them: a transparent background with opaque shapes whose edges
// are anti-aliased, and a translucent fading band.
std::vector<uint32_t> Overlay() {
  std::mt19937 rng(2);
  std::vector<uint32_t> pixels(size_t(kW) * kH, 0x00FFFFFF);
  for (int disc = 0; disc < 12; ++disc) {
    const float cx = float(rng() % kW), cy = float(rng() % kH), r = float(20 + rng() % 50);
    const uint32_t rgb = uint32_t(rng()) & 0x00FFFFFF;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const float dx = float(x) - cx, dy = float(y) - cy;
        const float coverage = (r - std::sqrt(dx * dx + dy * dy)) * 128.0f;
        if (coverage <= 0) continue;
        const uint32_t alpha = coverage >= 255 ? 255 : uint32_t(coverage);
        uint32_t& p = pixels[size_t(y) * kW + x];
        if (alpha > p >> 24) p = alpha << 24 | rgb;
      }
  }
  for (int32_t y = 200; y < 230; ++y)
    for (int32_t x = 0; x < kW; ++x) pixels[size_t(y) * kW + x] = uint32_t(x * 255 / kW) << 24 | 0x202020;
  return pixels;
}

std::vector<uint32_t> Picture(bool mixedAlpha) {
  std::mt19937 rng(1);
  std::vector<uint32_t> pixels(size_t(kW) * kH);
  for (auto& p : pixels) {
    p = uint32_t(rng()) | 0xFF000000;
    // A third each transparent, opaque and in between, as in pictures with soft edges.
    if (mixedAlpha) {
      const uint32_t kind = rng() % 3;
      if (kind == 0) p &= 0x00FFFFFF;
      else if (kind == 2) p = (p & 0x00FFFFFF) | (1 + rng() % 254) << 24;
    }
  }
  return pixels;
}

void BM_Anchor_memcpy(benchmark::State& state) {
  const size_t bytes = size_t(state.range(0));
  std::vector<uint8_t> a(bytes, 1), b(bytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Anchor_memcpy)->Arg(kWindowBytes)->Arg(kWindowBytes * 4);

void BM_CopyPixels(benchmark::State& state) {
  const auto src = Picture(false);
  std::vector<uint32_t> dst(src.size());
  for (auto _ : state) {
    GUIB_CopyPixels(dst.data(), kW, kH, 0, 0, src.data(), kW, kH, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyPixels)->Arg(kWindowBytes);

void BM_Fill(benchmark::State& state) {
  c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(kW, kH);
  bitmap->SetColour(0xFF336699);
  for (auto _ : state) {
    bitmap->FillRect(0, 0, kW, kH);
    benchmark::DoNotOptimize(bitmap->GetPixels());
    benchmark::ClobberMemory();
  }
  bitmap->Release();
}
BENCHMARK(BM_Fill)->Arg(kWindowBytes);

// Blends a whole window of src over an opaque picture, again and again.
void RunBlend(benchmark::State& state, const std::vector<uint32_t>& src) {
  std::vector<uint32_t> dst = Picture(false);
  for (auto _ : state) {
    GUIB_BlendPixels(dst.data(), kW, kH, 0, 0, src.data(), kW, kH, 0, 0, kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_BlendOverlay(benchmark::State& state) { RunBlend(state, Overlay()); }
BENCHMARK(BM_BlendOverlay)->Arg(kWindowBytes);

// The worst case: transparent, opaque and partial alpha mixed pixel by pixel.
void BM_BlendNoise(benchmark::State& state) { RunBlend(state, Picture(true)); }
BENCHMARK(BM_BlendNoise)->Arg(kWindowBytes);

void BM_ShrinkToHalf(benchmark::State& state) {
  const auto src = Picture(true);
  std::vector<uint32_t> dst(size_t(kW / 2) * (kH / 2));
  for (auto _ : state) {
    GUIB_ShrinkPixels(dst.data(), kW / 2, kH / 2, src.data(), kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ShrinkToHalf)->Arg(kWindowBytes);

void BM_GrowToDouble(benchmark::State& state) {
  const auto src = Picture(true);
  std::vector<uint32_t> dst(size_t(kW * 2) * (kH * 2));
  for (auto _ : state) {
    GUIB_GrowPixels(dst.data(), kW * 2, kH * 2, src.data(), kW, kH);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GrowToDouble)->Arg(kWindowBytes * 4);

}  // namespace

BENCHMARK_MAIN();
