// GUI library: picture file loaders (BMP, TGA, JPEG). A loader turns a file into a plain
// top-down array of 8-bit RGB or RGBA pixels, which the bitmap class converts into its surface.
#pragma once

#include <cstdint>

// bit 0 of GUIB_ImageData::flags: the fourth byte of each pixel is a real alpha value.
inline constexpr uint32_t GUIB_IMAGE_ALPHA = 0x1;

struct GUIB_ImageData {
  int32_t width;           // pixels per row
  uint32_t height;         // rows
  uint32_t flags;          // GUIB_IMAGE_ALPHA
  uint32_t size;           // byte size of pixels = width * height * bytesPerPixel
  uint32_t bytesPerPixel;  // 3 (R, G, B) or 4 (R, G, B, A); 0 until a loader succeeds
  // Row 0 at the top, rows packed without padding. Allocated with malloc by the loader; the
  // caller frees it with free after converting it.
  uint8_t* pixels;
};
