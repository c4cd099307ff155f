// The POSIX glyph rasteriser opened on a font file directly, for the tools that turn font files
// into the system's bitmap fonts.
#pragma once

#include <cstdint>

#include "guib/graphics/glyph_raster.h"

// Opens the first face of the font file at the nominal size of `pixels` per em (1 to 99); null
// when the file is not a font FreeType can scale to that size.
GUIB_GlyphRaster* GUIB_iRasterOpenFile(const char* path, int32_t pixels, int32_t* lineHeight,
                                       int32_t* ascent);
