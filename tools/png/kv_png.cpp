/*
 * Moves pixels between memory and PNG files through libpng's simplified API, using the BGRA layout
 * both ways so neither function reorders channels itself.
 */
#include "tools/png/kv_png.h"

#include <png.h>

#include "guib/graphics/guib_bitmap.h"

namespace kvpng {

// A bitmap's pixels are 0xAARRGGBB words: in memory blue, green, red, alpha.
bool WriteBitmap(const std::string& path, const c_GUIB_Bitmap& bitmap) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(bitmap.GetWidth());
  image.height = png_uint_32(bitmap.GetHeight());
  image.format = PNG_FORMAT_BGRA;
  if (image.width == 0 || image.height == 0 || !bitmap.GetPixels()) return false;
  // The zero stride tells libpng the rows are packed without padding, width * 4 bytes each.
  return png_image_write_to_file(&image, path.c_str(), 0, bitmap.GetPixels(), 0, nullptr) != 0;
}

bool ReadPixels(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after the header is read, which fills in the file's own format; libpng then converts grey,
  // palette or RGB files to BGRA.
  image.format = PNG_FORMAT_BGRA;
  // Decoding into a local buffer leaves the caller's pixels alone if the data proves damaged
  // midway.
  std::vector<uint32_t> read(size_t(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, read.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *pixels = std::move(read);
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  return true;
}

}  // namespace kvpng
