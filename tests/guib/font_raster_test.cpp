// Fonts rasterised from the system: GDI on Windows, FreeType through fontconfig elsewhere. The
// checks hold for any reasonable 11-pixel sans-serif face.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "guib/graphics/guib_font.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

GUIB_LogFont Face(const char* name, int32_t height) {
  GUIB_LogFont lf{};
  lf.height = height;
  lf.weight = 400;
  lf.outPrecision = 3;
  lf.clipPrecision = 2;
  lf.quality = 1;
  lf.pitchAndFamily = 0x22;
  std::strncpy(lf.faceName, name, GUIB_FACE_SIZE - 1);
  return lf;
}

// Pixels of the glyph bitmap: how many carry ink, and whether every inked one has the colour.
struct Ink {
  int inked = 0;
  int solid = 0;  // alpha 255
  bool allOfColour = true;
};

Ink InkOf(const c_GUIB_Bitmap& b, uint32_t rgb) {
  Ink ink;
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      const uint32_t p = b.ReadPixel(x, y);
      if ((p >> 24) == 0) continue;
      ++ink.inked;
      if ((p >> 24) == 255) ++ink.solid;
      if ((p & 0xFFFFFF) != rgb) ink.allOfColour = false;
    }
  return ink;
}

// The glyph's alpha as rows of digits (alpha / 26), shown when a check fails.
std::string Art(const c_GUIB_Bitmap& b) {
  std::string out = "\n";
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      const uint32_t a = b.ReadPixel(x, y) >> 24;
      out += a == 0 ? '.' : char('0' + a / 26);
    }
    out += '\n';
  }
  return out;
}

}  // namespace

TEST(FontRaster, RangeOfCharacters) {
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  const GUIB_LogFont lf = Face("Tahoma", -11);
  const GUIB_FontOptions narrow{0, 1, 0};
  EXPECT_EQ(font->CreateFontFromWindows(&lf, 32, 0, &narrow), GUIB_ERR_FONT_NO_CHARS);
  ASSERT_EQ(font->CreateFontFromWindows(&lf, 32, 96, &narrow), W_OK);
  EXPECT_NE(font->GetFlags() & GUIB_FF_RECOLOUR, 0u);
  EXPECT_GE(font->GetGlyphCount(), 90u);
  int32_t line = 0, ascent = 0;
  font->GetMetrics(&line, &ascent);
  EXPECT_GE(line, 10);
  EXPECT_LE(line, 20);
  EXPECT_GT(ascent, 5);
  EXPECT_LT(ascent, line);

  GUIB_Glyph* glyph = nullptr;
  ASSERT_EQ(font->GetGlyph('M', &glyph), 1);
  EXPECT_GE(glyph->width, 6);
  EXPECT_LE(glyph->width, 14);
  EXPECT_LE(glyph->height, line);
  const Ink m = InkOf(*glyph->bitmap, 0);
  EXPECT_GT(m.inked, 12) << Art(*glyph->bitmap);
  EXPECT_GT(m.solid, 1) << Art(*glyph->bitmap);  // the stems are fully covered somewhere
  EXPECT_TRUE(m.allOfColour);
  font->ReleaseGlyph('M');

  ASSERT_EQ(font->GetGlyph(' ', &glyph), 1);
  EXPECT_GT(glyph->width, 0);
  EXPECT_EQ(InkOf(*glyph->bitmap, 0).inked, 0);
  font->ReleaseGlyph(' ');
  EXPECT_EQ(font->GetGlyph(200, nullptr), 0);  // outside the range, not dynamic
}

TEST(FontRaster, RecolouringRedThenBlue) {
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  const GUIB_LogFont lf = Face("Tahoma", -11);
  ASSERT_EQ(font->CreateFontFromWindows(&lf, 'A', 26, nullptr), W_OK);
  for (const uint32_t colour : {0xFFFF0000u, 0xFF0000FFu}) {
    Ref<c_GUIB_Bitmap> target(new c_GUIB_Bitmap(60, 20));
    target->SetColour(0);
    target->FillRect(0, 0, 60, 20);
    font->OutTextA(target.get(), colour, 1, 1, "HELLO");
    const Ink ink = InkOf(*target, colour & 0xFFFFFF);
    EXPECT_GT(ink.inked, 20);
    EXPECT_TRUE(ink.allOfColour) << std::hex << colour;
  }
}

TEST(FontRaster, DynamicFontRasterisesOnDemand) {
  const GUIB_LogFont lf = Face("Tahoma", -11);
  const GUIB_FontDefinition definition{sizeof(GUIB_LogFont), &lf, GUIB_FontOptions{0, 0, 0}};
  Ref<c_GUIB_Font> font(new c_GUIB_Font(&definition));
  EXPECT_EQ(font->GetFlags(), GUIB_FF_RECOLOUR | GUIB_FF_DYNAMIC);
  EXPECT_EQ(font->GetGlyphCount(), 0u);
  GUIB_Rect r{0, 0, 0, 0};
  font->GetTextRectW(u"W\u00e9", &r, 0);
  EXPECT_EQ(font->GetGlyphCount(), 2u);
  EXPECT_GT(r.right, 8);
  int32_t line = 0;
  font->GetMetrics(&line, nullptr);
  EXPECT_EQ(r.bottom, line);
  // Asking again finds the glyphs without rasterising them a second time.
  font->GetTextRectW(u"WW", &r, 0);
  EXPECT_EQ(font->GetGlyphCount(), 2u);
  // A null definition gives an empty, static font.
  Ref<c_GUIB_Font> empty(new c_GUIB_Font(static_cast<const GUIB_FontDefinition*>(nullptr)));
  EXPECT_EQ(empty->GetFlags(), 0u);
  EXPECT_EQ(empty->GetGlyph('A', nullptr), 0);
}
