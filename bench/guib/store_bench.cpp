// Font files against their glyph count: loading a font (LoadFromStore) and walking its whole
// record tree as `kvtool store dump` does (listing, entering every container), on fonts of 8192,
// 16384 and 32768 glyphs. Anchor: building the store from the bytes and listing the font's
// records once, at the same size. Costs that grow linearly keep the ratios and ns_per_glyph
// flat across the sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A font of `glyphs` one-pixel glyphs, written with the store's writer.
const std::vector<uint8_t>& FontBytes(int glyphs) {
  static std::vector<std::vector<uint8_t>> made(65537);
  std::vector<uint8_t>& bytes = made[size_t(glyphs)];
  if (!bytes.empty()) return bytes;
  auto* store = new c_GUIB_RecordStore();
  auto* pixel = new c_GUIB_Bitmap(1, 1);
  store->BeginRecord(GUIB_RECORD_FONT, 0, nullptr);
  uint8_t header[20] = {};
  Put32(header, GUIB_FONT_VERSION);
  Put32(header + 12, 1);
  store->WriteDataRecord(1, header, sizeof header);
  store->BeginData(2);
  for (int code = 0; code < glyphs; ++code) {
    uint8_t word[4];
    Put32(word, uint32_t(code));
    store->WriteData(word, 4);
  }
  store->EndData();
  for (int code = 0; code < glyphs; ++code) {
    store->BeginRecord(GUIB_RECORD_GLYPH, uint32_t(code), nullptr);
    uint8_t glyph[20] = {};
    Put32(glyph, 1);
    Put32(glyph + 4, 1);
    store->WriteDataRecord(1, glyph, sizeof glyph);
    pixel->SaveToStore(store, 0);
    store->CloseRecord();
  }
  store->CloseRecord();
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  store->GetBlock(&block, &size);
  bytes.assign(block, block + size);
  pixel->Release();
  store->Release();
  return bytes;
}

// Runs `use` on a fresh store of the font's bytes in every iteration.
template <typename Use>
void OnEachStore(benchmark::State& state, Use use) {
  const std::vector<uint8_t>& bytes = FontBytes(int(state.range(0)));
  for (auto _ : state) {
    auto* store = new c_GUIB_RecordStore(bytes.data(), bytes.size());
    use(store);
    store->Release();
  }
  state.counters["ns_per_glyph"] = benchmark::Counter(
      double(state.range(0)) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Anchor_ListRecords(benchmark::State& state) {
  OnEachStore(state, [](c_GUIB_RecordStore* store) {
    store->OpenRecord(GUIB_RECORD_FONT, 0);
    uint32_t cursor = 0, records = 0;
    GUIB_RecordInfo info;
    while (store->NextRecord(&cursor, &info) == W_OK) ++records;
    benchmark::DoNotOptimize(records);
  });
}

void BM_LoadFont(benchmark::State& state) {
  OnEachStore(state, [&state](c_GUIB_RecordStore* store) {
    auto* font = new c_GUIB_Font();
    font->LoadFromStore(store, 0);
    if (font->GetGlyphCount() != uint32_t(state.range(0))) state.SkipWithError("glyphs missing");
    font->Release();
  });
}

// The walk of `kvtool store dump`: depth first, every container entered from its listing.
void BM_DumpStore(benchmark::State& state) {
  OnEachStore(state, [](c_GUIB_RecordStore* store) {
    std::vector<uint32_t> cursors{0};
    uint32_t records = 0;
    while (!cursors.empty()) {
      GUIB_RecordInfo info;
      if (store->NextRecord(&cursors.back(), &info) != W_OK) {
        cursors.pop_back();
        if (!cursors.empty()) store->CloseRecord();
        continue;
      }
      ++records;
      if ((info.flags & GUIB_RF_CONTAINER) && store->OpenRecordAt(info) == W_OK) cursors.push_back(0);
    }
    benchmark::DoNotOptimize(records);
  });
}

BENCHMARK(BM_Anchor_ListRecords)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFont)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpStore)->Arg(8192)->Arg(16384)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
