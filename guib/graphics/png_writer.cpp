// PNG output through libpng.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "guib/graphics/guib_png.h"

// libpng reports errors by longjmp: nothing in here needs a destructor.
int GUIB_WritePng(FILE* file, const GUIB_ImageData& image) {
  if (!file || !image.pixels || image.width <= 0 || image.height == 0 ||
      (image.bytesPerPixel != 3 && image.bytesPerPixel != 4))
    return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Covers both failed creations, as destroying accepts a null png.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return 0;
  }
  // An error in any libpng call below resumes here. The file stays open, possibly half written,
  // for the caller to close.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return 0;
  }
  const bool alpha = image.bytesPerPixel == 4 && (image.flags & GUIB_IMAGE_ALPHA);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.width), image.height, 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The header goes out before the filler is set: the file is declared RGB, and the filler only
  // describes the four-byte rows handed in.
  png_write_info(png, info);
  // Four bytes without real alpha: the fourth byte of each pixel is dropped.
  if (image.bytesPerPixel == 4 && !alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Counts bytes in memory, not in the file: 100 pixels of four bytes advance 400 even when only
  // 300 are stored.
  const size_t rowBytes = size_t(image.width) * image.bytesPerPixel;
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, image.pixels + y * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return 1;
}

int GUIB_WritePngFile(const char* path, const GUIB_ImageData& image) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return 0;
  int ok = GUIB_WritePng(file, image);
  // Closing flushes buffered data, so a full disk may show up only here; the incomplete file is
  // then removed.
  if (std::fclose(file) != 0) ok = 0;
  if (!ok) std::remove(path);
  return ok;
}

int GUIB_WriteBitmapPng(const char* path, const c_GUIB_Bitmap* bitmap, int withAlpha) {
  if (!bitmap || !bitmap->GetPixels()) return 0;
  const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
  std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
  const uint32_t* pixels = bitmap->GetPixels();
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    const uint32_t p = pixels[i];
    // Bitmap pixels hold alpha in the top byte, then red, green and blue: 0x80FF4020 becomes FF 40
    // 20 80.
    rgba[i * 4 + 0] = uint8_t(p >> 16);
    rgba[i * 4 + 1] = uint8_t(p >> 8);
    rgba[i * 4 + 2] = uint8_t(p);
    rgba[i * 4 + 3] = uint8_t(p >> 24);
  }
  GUIB_ImageData image{};
  image.width = w;
  image.height = uint32_t(h);
  // Alpha is copied either way; without this flag GUIB_WritePng drops it.
  image.flags = withAlpha ? GUIB_IMAGE_ALPHA : 0;
  image.size = uint32_t(rgba.size());
  image.bytesPerPixel = 4;
  // Borrowed from rgba, which must outlive the write.
  image.pixels = rgba.data();
  return GUIB_WritePngFile(path, image);
}
