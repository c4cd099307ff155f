// The glyph rasteriser, one of the GUI library's two edges to the operating system: a system font
// opened from a font description, and single characters drawn black on white into a 100 x 100
// area, read back as alpha coverage. win32/glyph_raster.cpp does it with GDI, posix/ with
// FreeType and fontconfig.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_font.h"

// The rasterising bitmap is GUIB_RASTER_SIZE square; characters are drawn into its top-left
// GUIB_RASTER_AREA square (the frame's edge takes the last column and row) and cut off there.
inline constexpr int32_t GUIB_RASTER_SIZE = 100;
inline constexpr int32_t GUIB_RASTER_AREA = GUIB_RASTER_SIZE - 1;

struct GUIB_RasterGlyph {
  int32_t width;     // advance of the pen
  int32_t height;    // the measured bottom edge
  int32_t overhang;  // how far the next character moves back over this one
  // 255 minus the red of every pixel of the area, rows of GUIB_RASTER_SIZE: 0 where the area
  // stayed white and outside the drawable area.
  uint8_t coverage[GUIB_RASTER_SIZE * GUIB_RASTER_SIZE];
};

// Opens the described font with its line height and ascent; null when the system cannot.
GUIB_GlyphRaster* GUIB_iRasterOpen(const GUIB_LogFont& logFont, int32_t* lineHeight,
                                   int32_t* ascent);
// The open font's line height and ascent.
void GUIB_iRasterMetrics(const GUIB_GlyphRaster* raster, int32_t* lineHeight, int32_t* ascent);
// Draws the code. 0 when the character has no extent (no glyph is made).
int GUIB_iRasterGlyph(GUIB_GlyphRaster* raster, uint32_t code, const GUIB_FontOptions& options,
                      GUIB_RasterGlyph* out);
void GUIB_iRasterClose(GUIB_GlyphRaster* raster);
