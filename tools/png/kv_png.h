// PNG files for the tools and the native picture tests: the system's 32-bit bitmaps written
// with their alpha, and PNG files read back as 0xAARRGGBB pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class c_GUIB_Bitmap;

namespace kvpng {

// false when the file cannot be written.
bool WriteBitmap(const std::string& path, const c_GUIB_Bitmap& bitmap);
// Rows top-down. false (outputs untouched) for a file that is missing or not a PNG.
bool ReadPixels(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

}  // namespace kvpng
