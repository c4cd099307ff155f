// Text output of a paragraph (the license page's kind of text) with an 11-pixel font of 224
// glyphs: the word-wrapped layout against blending the same glyphs at positions worked out
// beforehand, and glyph look-ups through the font's sorted index against a binary search over
// a plain array of the codes. The argument is the paragraph's length in characters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guib/graphics/guib_font.h"

namespace {

const std::u16string& Paragraph() {
  static const std::u16string text = [] {
    const std::u16string sentence =
        u"The licensor grants you a non-exclusive right to install and use the game on one "
        u"computer; copies for backup are allowed.\t";
    std::u16string t;
    while (t.size() < 2000) t += sentence;
    return t.substr(0, 2000);
  }();
  return text;
}

c_GUIB_Font* Font() {
  static c_GUIB_Font* font = [] {
    GUIB_LogFont lf{};
    lf.height = -11;
    lf.weight = 400;
    std::strcpy(lf.faceName, "DejaVu Sans");
    auto* f = new c_GUIB_Font();
    f->CreateFontFromWindows(&lf, 32, 224, nullptr);
    return f;
  }();
  return font;
}

constexpr int32_t kW = 640, kH = 2000;

void BM_Anchor_BlendGlyphs(benchmark::State& state) {
  c_GUIB_Font* font = Font();
  const std::u16string& text = Paragraph();
  // Positions worked out once, as plain rows of advancing glyphs.
  struct Placed {
    c_GUIB_Bitmap* bitmap;
    int32_t x, y;
  };
  std::vector<Placed> placed;
  int32_t x = 0, y = 0;
  for (char16_t c : text) {
    GUIB_Glyph* glyph = nullptr;
    if (!font->GetGlyph(c, &glyph)) continue;
    if (x + glyph->width > 600) x = 0, y += 14;
    placed.push_back({glyph->bitmap, x, y});
    x += glyph->width;
    font->ReleaseGlyph(c);
  }
  c_GUIB_Bitmap* target = new c_GUIB_Bitmap(kW, kH);
  for (auto _ : state) {
    for (const Placed& p : placed)
      p.bitmap->BlendTo(target, p.x, p.y, 0, 0, p.bitmap->GetWidth(), p.bitmap->GetHeight());
    benchmark::ClobberMemory();
  }
  target->Release();
}
BENCHMARK(BM_Anchor_BlendGlyphs)->Arg(2000);

void BM_OutTextRect(benchmark::State& state) {
  c_GUIB_Font* font = Font();
  c_GUIB_Bitmap* target = new c_GUIB_Bitmap(kW, kH);
  for (auto _ : state) {
    font->OutTextRect(target, 0xFF000000, Paragraph().c_str(), GUIB_Rect{0, 0, 600, kH});
    benchmark::ClobberMemory();
  }
  target->Release();
}
BENCHMARK(BM_OutTextRect)->Arg(2000);

void BM_Anchor_BinarySearch(benchmark::State& state) {
  std::vector<uint32_t> codes;
  for (uint32_t c = 32; c < 256; ++c) codes.push_back(c);
  const std::u16string& text = Paragraph();
  for (auto _ : state) {
    size_t found = 0;
    for (char16_t c : text) found += std::binary_search(codes.begin(), codes.end(), uint32_t(c));
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_Anchor_BinarySearch)->Arg(2000);

void BM_GlyphLookup(benchmark::State& state) {
  c_GUIB_Font* font = Font();
  const std::u16string& text = Paragraph();
  for (auto _ : state) {
    size_t found = 0;
    for (char16_t c : text) {
      GUIB_Glyph* glyph = nullptr;
      if (font->GetGlyph(c, &glyph)) {
        ++found;
        font->ReleaseGlyph(c);
      }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_GlyphLookup)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
