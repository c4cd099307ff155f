// The BMP reader: uncompressed Windows bitmaps with a 40-byte information header, 24 bits per
// pixel or 8 bits with a full palette of 256 entries, stored bottom row first. Top-down files
// (negative height), shorter palettes and pixel data away from the headers are not read.
#include <cstdlib>
#include <memory>
#include <new>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/image_reader.h"

namespace {

constexpr uint32_t kHeaderBytes = 14 + 40;  // file header + information header
constexpr uint32_t kPaletteEntries = 256;

}  // namespace

int GUIB_LoadBMP(c_GUIB_ImageSource& source, GUIB_ImageData* out) {
  if (!out) return 0;
  uint8_t header[kHeaderBytes];
  if (GUIB_iReadFully(source, header, kHeaderBytes) != kHeaderBytes) return 0;
  if (header[0] != 'B' || header[1] != 'M') return 0;
  // Width and height are signed in the file: a negative one ends up far past the size limit.
  const uint32_t width = GUIB_iGet32(header + 18), height = GUIB_iGet32(header + 22);
  const uint32_t bitCount = GUIB_iGet16(header + 28), compression = GUIB_iGet32(header + 30);
  if (compression != 0 || (bitCount != 24 && bitCount != 8)) return 0;

  uint32_t size = 0;
  uint8_t* pixels = GUIB_iAllocImage(width, height, 3, &size);
  if (!pixels) return 0;

  // The palette's fourth byte of each entry is unused; entries the file does not hold stay 0.
  uint8_t palette[kPaletteEntries * 4] = {};
  if (bitCount == 8) GUIB_iReadFully(source, palette, sizeof palette);

  // Rows are padded to a multiple of 4 bytes.
  const uint32_t bytesPerPixel = bitCount / 8;
  const uint32_t stride = (width * bytesPerPixel + 3) & ~3u;
  const std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[stride]);
  if (!row) {
    std::free(pixels);
    return 0;
  }
  for (uint32_t k = 0; k < height; ++k) {
    const uint32_t got = GUIB_iReadFully(source, row.get(), stride);
    const uint32_t count = got / bytesPerPixel < width ? got / bytesPerPixel : width;
    uint8_t* dst = pixels + size_t(height - 1 - k) * width * 3;
    const uint8_t* src = row.get();
    for (uint32_t x = 0; x < count; ++x, dst += 3, src += bytesPerPixel) {
      const uint8_t* bgr = bitCount == 24 ? src : palette + size_t(*src) * 4;
      dst[0] = bgr[2];
      dst[1] = bgr[1];
      dst[2] = bgr[0];
    }
    if (got < stride) break;  // the file ends here
  }

  out->width = int32_t(width);
  out->height = height;
  out->flags = 0;
  out->size = size;
  out->bytesPerPixel = 3;
  out->pixels = pixels;
  return 1;
}
