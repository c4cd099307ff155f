// Glyph rasteriser (POSIX GUI backend): FreeType draws the characters, fontconfig maps the font
// description (face, height, weight, italic) to an installed font, DejaVu Sans when nothing
// better is found. The glyph records come out as the Win32 backend makes them: the advance and
// overhang from the character's A, B and C widths, the height of the font's cell, and the ink
// placed on the cell's baseline as alpha coverage.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "guib/graphics/glyph_raster.h"
#include "guib/graphics/posix/glyph_raster_file.h"

struct GUIB_GlyphRaster {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  int32_t ascent = 0;
  int32_t lineHeight = 0;
};

namespace {

constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The size a description without a height gets.
constexpr int32_t kDefaultPixels = 12;
constexpr int32_t kArea = GUIB_RASTER_AREA;

// The installed font file that fits the description best.
bool iMatch(const GUIB_LogFont& logFont, int32_t pixels, std::string* file, int* index) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  char face[GUIB_FACE_SIZE + 1] = {};
  std::memcpy(face, logFont.faceName, GUIB_FACE_SIZE);
  if (face[0]) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
  // Win32 weights are OpenType weights; 0 asks for the normal one.
  const int weight = std::clamp(logFont.weight > 0 ? logFont.weight : 400, 1, 1000);
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, logFont.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddDouble(pattern, FC_PIXEL_SIZE, double(pixels));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  int faceIndex = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    *file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
    *index = faceIndex;
  }
  FcPatternDestroy(match);
  return found;
}

// Sizes the face: a negative height is the em in pixels (the character height), a positive one
// the whole cell (ascent plus descent).
bool iSize(FT_Face face, int32_t height) {
  if (height > 0) {
    FT_Size_RequestRec request{};
    request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
    request.height = FT_Long(height) << 6;
    return FT_Request_Size(face, &request) == 0;
  }
  const int32_t pixels = height < 0 ? int32_t(std::min<int64_t>(-int64_t(height), 4096)) : kDefaultPixels;
  return FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) == 0;
}

GUIB_GlyphRaster* iOpen(const char* file, int index, int32_t height, int32_t* lineHeight,
                        int32_t* ascent) {
  auto* raster = new GUIB_GlyphRaster();
  if (FT_Init_FreeType(&raster->library) != 0) {
    raster->library = nullptr;
    GUIB_iRasterClose(raster);
    return nullptr;
  }
  // The classic TrueType hinting snaps stems to whole pixels in both directions, which keeps
  // text of 8 to 12 pixels crisp, as the bitmap fonts of the GUI need.
  FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
  FT_Property_Set(raster->library, "truetype", "interpreter-version", &interpreter);
  if (FT_New_Face(raster->library, file, index, &raster->face) != 0) {
    raster->face = nullptr;
    GUIB_iRasterClose(raster);
    return nullptr;
  }
  if (!FT_IS_SCALABLE(raster->face) || !iSize(raster->face, height)) {
    GUIB_iRasterClose(raster);
    return nullptr;
  }
  const FT_Size_Metrics& metrics = raster->face->size->metrics;
  raster->ascent = int32_t((metrics.ascender + 63) >> 6);
  raster->lineHeight = raster->ascent + int32_t((-metrics.descender + 63) >> 6);
  if (lineHeight) *lineHeight = raster->lineHeight;
  if (ascent) *ascent = raster->ascent;
  return raster;
}

}  // namespace

GUIB_GlyphRaster* GUIB_iRasterOpen(const GUIB_LogFont& logFont, int32_t* lineHeight,
                                   int32_t* ascent) {
  const int32_t pixels = logFont.height == 0 ? kDefaultPixels
                                             : int32_t(std::min<int64_t>(std::abs(int64_t(logFont.height)), 4096));
  std::string file;
  int index = 0;
  if (iMatch(logFont, pixels, &file, &index))
    if (GUIB_GlyphRaster* raster = iOpen(file.c_str(), index, logFont.height, lineHeight, ascent))
      return raster;
  return iOpen(kFallbackFile, 0, logFont.height, lineHeight, ascent);
}

GUIB_GlyphRaster* GUIB_iRasterOpenFile(const char* path, int32_t pixels, int32_t* lineHeight,
                                       int32_t* ascent) {
  if (!path || pixels < 1 || pixels > kArea) return nullptr;
  return iOpen(path, 0, -pixels, lineHeight, ascent);
}

void GUIB_iRasterMetrics(const GUIB_GlyphRaster* raster, int32_t* lineHeight, int32_t* ascent) {
  if (lineHeight) *lineHeight = raster ? raster->lineHeight : 0;
  if (ascent) *ascent = raster ? raster->ascent : 0;
}

void GUIB_iRasterClose(GUIB_GlyphRaster* raster) {
  if (!raster) return;
  if (raster->face) FT_Done_Face(raster->face);
  if (raster->library) FT_Done_FreeType(raster->library);
  delete raster;
}

int GUIB_iRasterGlyph(GUIB_GlyphRaster* raster, uint32_t code, const GUIB_FontOptions& options,
                      GUIB_RasterGlyph* out) {
  if (!raster || !out) return 0;
  // A narrow code is one byte, which widens to the code point of the same value; OEM codes have
  // no code page here and are drawn as the characters they stand for.
  const FT_ULong character = options.narrow ? (code & 0xFF) : (code & 0xFFFF);
  const FT_UInt index = FT_Get_Char_Index(raster->face, character);
  // A character the font does not have gets no glyph rather than the font's missing-glyph box.
  if (index == 0 || FT_Load_Glyph(raster->face, index, FT_LOAD_RENDER) != 0) return 0;
  const FT_GlyphSlot slot = raster->face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;

  const int32_t a = slot->bitmap_left;
  const int32_t b = int32_t(bitmap.width);
  const int32_t advance = int32_t((slot->advance.x + 32) >> 6);
  const int32_t c = advance - a - b;
  out->width = b + std::max(a, 0) + std::max(c, 0);
  out->overhang = std::max(-a, 0) + std::max(-c, 0);
  out->height = raster->lineHeight;
  // The measured extent of a single character is its advance by the cell's height.
  if (out->width <= 0 || out->height <= 0 || advance <= 0) return 0;

  std::memset(out->coverage, 0, sizeof out->coverage);
  // Ink starts at the character's A width (at the cell's edge when A is negative; that part is
  // the overhang); rows sit on the baseline, moved down by the vertical offset.
  const int32_t left = std::max(a, 0);
  const int32_t top = raster->ascent - slot->bitmap_top + options.verticalOffset;
  for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
    const int32_t y = top + row;
    if (y < 0 || y >= kArea) continue;
    const uint8_t* src = bitmap.buffer + int64_t(row) * bitmap.pitch;
    for (int32_t col = 0; col < b; ++col) {
      const int32_t x = left + col;
      if (x < 0 || x >= kArea) continue;
      uint8_t value = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
        value = uint8_t(uint32_t(src[col]) * 255 / std::max(1u, uint32_t(bitmap.num_grays) - 1));
      else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        value = (src[col >> 3] >> (7 - (col & 7))) & 1 ? 255 : 0;
      out->coverage[y * GUIB_RASTER_SIZE + x] = value;
    }
  }
  return 1;
}

// fontconfig keeps what it allocates while parsing its configuration for the life of the
// process, out of the leak checker's sight; that is not a leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
