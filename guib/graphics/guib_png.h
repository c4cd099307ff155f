// PNG output of pictures and bitmaps, for the tools and the tests: the way people look at what
// the program decodes and shows. Native builds only (it needs libpng; the setup program never
// writes pictures).
#pragma once

#include <cstdio>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_image.h"

// Writes a decoded picture of 3 or 4 bytes per pixel; the fourth byte is written as alpha only
// with GUIB_IMAGE_ALPHA. 1 on success.
int GUIB_WritePng(FILE* file, const GUIB_ImageData& image);
// The same into a new file at path; a file that could not be written completely is removed.
int GUIB_WritePngFile(const char* path, const GUIB_ImageData& image);
// The bitmap as a PNG file: without alpha, as a window shows it, or with its alpha channel.
int GUIB_WriteBitmapPng(const char* path, const c_GUIB_Bitmap* bitmap, int withAlpha);
