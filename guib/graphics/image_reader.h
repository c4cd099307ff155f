// Helpers shared by the picture readers (not part of the library's interface).
#pragma once

#include <cstdint>

#include "guib/graphics/guib_image.h"

// Reads until `length` bytes arrived or the source has no more; the count read.
uint32_t GUIB_iReadFully(c_GUIB_ImageSource& source, void* buffer, uint32_t length);

// A zero-filled pixel array (C heap) for width x height pixels of bytesPerPixel bytes, or null
// when a side is 0 or above GUIB_IMAGE_MAX_SIDE, the array would pass GUIB_IMAGE_MAX_BYTES, or
// memory runs out. *size gets the byte count.
uint8_t* GUIB_iAllocImage(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t* size);

// Little-endian fields of file headers.
inline uint32_t GUIB_iGet16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
inline uint32_t GUIB_iGet32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
