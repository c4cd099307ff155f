// Font files laid out byte by byte from the format's tables (independent of the font's writer),
// and a small font with glyphs of known widths whose drawings can be read back from a bitmap.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"
#include "tests/guib/guib_test_util.h"

namespace guibtest {

// Little-endian words and whole records: a container is "./\." type id 25+name content 1 name
// NUL, a data record "./\." 0 number 24 content 2.
struct FontBytes {
  std::vector<uint8_t> v;
  FontBytes& u32(uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    return *this;
  }
  FontBytes& append(const FontBytes& other) {
    v.insert(v.end(), other.v.begin(), other.v.end());
    return *this;
  }
  FontBytes& container(uint32_t type, uint32_t id, const FontBytes& content) {
    v.insert(v.end(), {'.', '/', '\\', '.'});
    u32(type).u32(id).u32(25).u32(uint32_t(content.v.size())).u32(1);
    v.push_back(0);
    return append(content);
  }
  FontBytes& data(uint32_t number, const FontBytes& content) {
    v.insert(v.end(), {'.', '/', '\\', '.'});
    u32(0).u32(number).u32(24).u32(uint32_t(content.v.size())).u32(2);
    return append(content);
  }
};

struct TestGlyph {
  int32_t width;
  int32_t overhang;
  uint32_t pixel;  // every pixel of its width x line-height bitmap
};

// The font container (id) of a font file: header, character list, one glyph container each.
inline FontBytes FontRecord(uint32_t id, uint32_t version, int32_t lineHeight,
                            const std::map<uint32_t, TestGlyph>& glyphs, uint32_t fileFlags = 0) {
  FontBytes content;
  content.data(1, FontBytes().u32(version).u32(fileFlags).u32(0xFF000000).u32(uint32_t(lineHeight)).u32(8));
  FontBytes codes;
  for (const auto& [code, g] : glyphs) codes.u32(code);
  content.data(2, codes);
  for (const auto& [code, g] : glyphs) {
    FontBytes pixels;
    for (int32_t i = 0; i < g.width * lineHeight; ++i) pixels.u32(g.pixel);
    FontBytes bitmap;
    bitmap.data(1, FontBytes().u32(0).u32(0).u32(uint32_t(g.width)).u32(uint32_t(lineHeight)))
        .data(2, pixels);
    FontBytes glyph;
    glyph.data(1, FontBytes()
                      .u32(uint32_t(g.width))
                      .u32(uint32_t(lineHeight))
                      .u32(uint32_t(g.overhang))
                      .u32(0xFF000000)
                      .u32(0))
        .container(GUIB_RECORD_BITMAP, 0, bitmap);
    content.container(GUIB_RECORD_GLYPH, code, glyph);
  }
  return FontBytes().container(GUIB_RECORD_FONT, id, content);
}

// The layout font: line height 10; a-z and 'A' 4 wide, 'v' 4 wide with an overhang of 1,
// '.' 2 wide, the space 2 wide and transparent. Each visible glyph is solid in the colour
// 0xFF000000 | code, so a drawing tells which character lies where.
inline constexpr int32_t kLine = 10;
inline std::map<uint32_t, TestGlyph> LayoutGlyphs() {
  std::map<uint32_t, TestGlyph> glyphs;
  for (uint32_t c = 'a'; c <= 'z'; ++c) glyphs[c] = {4, 0, 0xFF000000 | c};
  glyphs['A'] = {4, 0, 0xFF000000 | 'A'};
  glyphs['v'] = {4, 1, 0xFF000000 | 'v'};
  glyphs['.'] = {2, 0, 0xFF000000 | '.'};
  glyphs[' '] = {2, 0, 0x00000000};
  return glyphs;
}

inline Ref<c_GUIB_Font> LoadFont(const std::vector<uint8_t>& bytes, uint32_t id = 0) {
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  EXPECT_EQ(font->LoadFromStore(store.get(), id), W_OK);
  return font;
}

inline Ref<c_GUIB_Font> LayoutFont() { return LoadFont(FontRecord(0, 80, kLine, LayoutGlyphs()).v); }

// Reads the lines a layout-font drawing left in the target (background 0), each line's text
// starting at x0: a glyph's colour names it, gaps of the space's width are spaces.
inline std::vector<std::string> ReadLines(const c_GUIB_Bitmap& target, int32_t x0, int32_t y0) {
  std::vector<std::string> lines;
  const auto glyphs = LayoutGlyphs();
  for (int32_t y = y0; y < target.GetHeight(); y += kLine) {
    std::string line;
    int32_t x = x0;
    int32_t gap = 0;
    bool any = false;
    while (x < target.GetWidth()) {
      const uint32_t pixel = target.ReadPixel(x, y);
      if (pixel == 0) {
        ++gap;
        ++x;
        continue;
      }
      const char c = char(pixel & 0xFF);
      line.append(size_t(gap / 2), ' ');
      if (gap % 2) line += '?';
      gap = 0;
      line += c;
      any = true;
      const auto it = glyphs.find(uint32_t(uint8_t(c)));
      x += it == glyphs.end() ? 1 : it->second.width;
    }
    if (!any) break;
    lines.push_back(line);
  }
  return lines;
}

}  // namespace guibtest
