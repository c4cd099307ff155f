// Byte sources of the picture readers, the choice of reader by file type, and the helpers the
// readers share.
#include <cstdlib>
#include <cstring>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/image_reader.h"
#include "platform/w_file.h"
#include "platform/w_string.h"

// ---- Sources ---------------------------------------------------------------------------------

uint32_t c_GUIB_MemoryImageSource::Read(void* buffer, uint32_t length) {
  if (!buffer || m_Position >= m_Size) return 0;
  // The test above has ruled out a position at or past the end, so this subtraction cannot wrap.
  // With 10 bytes left, a request for 54 copies 10 and the next call returns 0.
  const size_t count = length < m_Size - m_Position ? length : m_Size - m_Position;
  std::memcpy(buffer, m_Data + m_Position, count);
  m_Position += count;
  return uint32_t(count);
}

int c_GUIB_MemoryImageSource::Skip(int64_t offset) {
  // Adding one before negating keeps the most negative offset representable. From position 5, an
  // offset of -5 compares 4 with 5 and lands on 0, while -6 compares 5 with 5 and is refused. A
  // forward skip may pass the end of the data; Read then returns 0.
  if (offset < 0 ? uint64_t(-(offset + 1)) >= m_Position : uint64_t(offset) > SIZE_MAX - m_Position)
    return 0;
  m_Position = size_t(int64_t(m_Position) + offset);
  return 1;
}

c_GUIB_FileImageSource::c_GUIB_FileImageSource(const char* name)
    : m_File(name ? W_FileOpen(name, W_ACCESS_READ, W_OPEN_SEQUENTIAL) : 0) {}

c_GUIB_FileImageSource::~c_GUIB_FileImageSource() {
  if (m_File) W_FileClose(m_File);
}

uint32_t c_GUIB_FileImageSource::Read(void* buffer, uint32_t length) {
  uint32_t read = 0;
  // A failed read looks the same to the caller as the end of the file: both give 0.
  if (!m_File || !buffer || W_FileRead(m_File, buffer, length, &read) != W_OK) return 0;
  return read;
}

int c_GUIB_FileImageSource::Skip(int64_t offset) {
  return m_File && W_FileSeek(m_File, offset, W_SEEK_CURRENT) != W_INVALID_SIZE;
}

// ---- Shared helpers --------------------------------------------------------------------------

uint32_t GUIB_iReadFully(c_GUIB_ImageSource& source, void* buffer, uint32_t length) {
  uint32_t total = 0;
  while (total < length) {
    const uint32_t got = source.Read(static_cast<uint8_t*>(buffer) + total, length - total);
    // Short reads are asked again for the remainder, but a source claiming more than was asked for
    // is treated as ended, and its count is not added.
    if (got == 0 || got > length - total) break;
    total += got;
  }
  return total;
}

uint8_t* GUIB_iAllocImage(uint32_t width, uint32_t height, uint32_t bytesPerPixel, uint32_t* size) {
  if (width == 0 || height == 0 || width > GUIB_IMAGE_MAX_SIDE || height > GUIB_IMAGE_MAX_SIDE)
    return nullptr;
  // Widened before multiplying: in 32 bits, 40000 x 40000 x 3 would wrap to 505,032,704 and could
  // pass the limit below.
  const uint64_t bytes = uint64_t(width) * height * bytesPerPixel;
  if (bytes == 0 || bytes > GUIB_IMAGE_MAX_BYTES) return nullptr;
  // Zero-filled, so that what a short file does not reach is black rather than stale memory.
  auto* pixels = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
  // *size is written only on success, so callers must test the pointer first.
  if (pixels) *size = uint32_t(bytes);
  return pixels;
}

// ---- Types -----------------------------------------------------------------------------------

int GUIB_ImageTypeOf(const char* extension) {
  if (!extension) return GUIB_IMAGE_UNKNOWN;
  char lower[8];
  if (W_StrCopyN(lower, sizeof lower, extension) < 0) return GUIB_IMAGE_UNKNOWN;
  W_StrLower(lower);
  if (std::strcmp(lower, "bmp") == 0) return GUIB_IMAGE_BMP;
  if (std::strcmp(lower, "jpg") == 0 || std::strcmp(lower, "jepg") == 0) return GUIB_IMAGE_JPEG;
  if (std::strcmp(lower, "tga") == 0) return GUIB_IMAGE_TGA;
  return GUIB_IMAGE_UNKNOWN;
}

int GUIB_ImageTypeOfName(const char* name) {
  if (!name) return GUIB_IMAGE_UNKNOWN;
  const char* dot = std::strrchr(name, '.');
  const char* backslash = std::strrchr(name, '\\');
  // A dot before the last backslash belongs to a directory: "a.b\pic" has no extension, and
  // neither has "pic.".
  if (!dot || (backslash && dot < backslash) || dot[1] == '\0') return GUIB_IMAGE_UNKNOWN;
  return GUIB_ImageTypeOf(dot + 1);
}

int GUIB_LoadImageFrom(c_GUIB_ImageSource& source, int type, GUIB_ImageData* out) {
  if (!out) return 0;
  *out = GUIB_ImageData{};
  // The readers fill *out only after decoding, so a failure leaves it cleared. On success the
  // pixel array passes to the caller.
  switch (type) {
    case GUIB_IMAGE_BMP: return GUIB_LoadBMP(source, out);
    case GUIB_IMAGE_TGA: return GUIB_LoadTGA(source, out);
    case GUIB_IMAGE_JPEG: return GUIB_LoadJPEG(source, out);
    default: return 0;
  }
}
