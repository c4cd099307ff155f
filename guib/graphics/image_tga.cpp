// The TGA reader: image types 1 (colour-mapped), 2 (true colour), 3 (grey) and their RLE forms
// 9, 10 and 11. Pixel data is streamed through a small buffer, so a header that promises more
// than the file holds costs no more than the output array (which the size limits bound).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/image_reader.h"

namespace {

constexpr uint32_t kHeaderBytes = 18;
constexpr uint32_t kStreamBuffer = 65536;
constexpr uint8_t kDescriptorTopFirst = 0x20;
constexpr uint8_t kDescriptorAlphaBits = 0x0F;
constexpr uint8_t kRunPacket = 0x80;

enum class iKind { Mapped, True, Grey };

// The pixel data after the header, image ID and colour map: at most `limit` bytes (the size of
// the uncompressed data) are taken from the source, through a buffer.
class iPixelStream {
 public:
  iPixelStream(c_GUIB_ImageSource& source, uint8_t* buffer, uint64_t limit)
      : m_Source(source), m_Buffer(buffer), m_Limit(limit) {}

  // The next n bytes (n <= 4) into dst; false when the data ends before them.
  bool Take(uint8_t* dst, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      if (m_Pos == m_End && !iRefill()) return false;
      dst[i] = m_Buffer[m_Pos++];
    }
    return true;
  }

 private:
  bool iRefill() {
    if (m_Limit == 0) return false;
    const uint32_t want = uint32_t(std::min<uint64_t>(m_Limit, kStreamBuffer));
    const uint32_t got = GUIB_iReadFully(m_Source, m_Buffer, want);
    m_Limit = got < want ? 0 : m_Limit - got;
    m_Pos = 0;
    m_End = got;
    return got != 0;
  }

  c_GUIB_ImageSource& m_Source;
  uint8_t* m_Buffer;
  uint64_t m_Limit;
  uint32_t m_Pos = 0;
  uint32_t m_End = 0;
};

// How one stored pixel becomes output bytes.
struct iFormat {
  iKind kind;
  uint32_t sourceBytes;   // bytes of one stored pixel
  uint32_t outputBytes;   // 3 or 4
  const uint8_t* map;     // colour map (mapped images)
  uint32_t mapBytes;
  uint32_t entryBytes;
};

// 15/16-bit colours: five bits per channel, red highest; the top bit is ignored.
void iPut555(uint8_t* dst, uint32_t v) {
  dst[0] = uint8_t(((v >> 10) & 31) * 8);
  dst[1] = uint8_t(((v >> 5) & 31) * 8);
  dst[2] = uint8_t((v & 31) * 8);
}

void iConvert(const iFormat& f, const uint8_t* src, uint8_t* dst) {
  switch (f.kind) {
    case iKind::Mapped: {
      // An index past the colour map stays black.
      const uint64_t at = uint64_t(src[0]) * f.entryBytes;
      if (at + f.entryBytes > f.mapBytes) return;
      const uint8_t* entry = f.map + at;
      if (f.entryBytes == 2) return iPut555(dst, GUIB_iGet16(entry));
      dst[0] = entry[2];
      dst[1] = entry[1];
      dst[2] = entry[0];
      return;
    }
    case iKind::True:
      if (f.sourceBytes == 2) return iPut555(dst, GUIB_iGet16(src));
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
      // A 24-bit file that claims alpha bits has no alpha to give: opaque.
      if (f.outputBytes == 4) dst[3] = f.sourceBytes == 4 ? src[3] : 255;
      return;
    case iKind::Grey:
      dst[0] = dst[1] = dst[2] = src[0];
      return;
  }
}

// Decodes up to count pixels into dst, stopping where the data ends.
void iDecode(iPixelStream& stream, const iFormat& f, bool rle, uint8_t* dst, uint64_t count) {
  uint8_t value[4];
  uint64_t done = 0;
  while (done < count) {
    if (!rle) {
      if (!stream.Take(value, f.sourceBytes)) return;
      iConvert(f, value, dst + done++ * f.outputBytes);
      continue;
    }
    // Packets run on across row ends; a packet longer than what is left is cut short.
    uint8_t packet;
    if (!stream.Take(&packet, 1)) return;
    const uint64_t n = std::min<uint64_t>((packet & 0x7F) + 1u, count - done);
    if (packet & kRunPacket) {
      if (!stream.Take(value, f.sourceBytes)) return;
      for (uint64_t i = 0; i < n; ++i) iConvert(f, value, dst + done++ * f.outputBytes);
    } else {
      for (uint64_t i = 0; i < n; ++i) {
        if (!stream.Take(value, f.sourceBytes)) return;
        iConvert(f, value, dst + done++ * f.outputBytes);
      }
    }
  }
}

}  // namespace

int GUIB_LoadTGA(c_GUIB_ImageSource& source, GUIB_ImageData* out) {
  if (!out) return 0;
  uint8_t header[kHeaderBytes];
  if (GUIB_iReadFully(source, header, kHeaderBytes) != kHeaderBytes) return 0;
  const uint32_t idLength = header[0], imageType = header[2];
  const uint32_t mapLength = GUIB_iGet16(header + 5), mapEntryBits = header[7];
  const uint32_t width = GUIB_iGet16(header + 12), height = GUIB_iGet16(header + 14);
  const uint32_t depth = header[16];
  const uint8_t descriptor = header[17];

  const bool rle = imageType >= 9;
  iFormat f{};
  switch (imageType) {
    case 1: case 9: f.kind = iKind::Mapped; break;
    case 2: case 10: f.kind = iKind::True; break;
    case 3: case 11: f.kind = iKind::Grey; break;
    default: return 0;
  }
  // Stored pixels take whole bytes: a 15-bit pixel is two.
  f.sourceBytes = (depth + 7) / 8;
  if (f.kind == iKind::True) {
    const bool small = depth == 15 || depth == 16;
    if (!(depth == 24 || depth == 32 || (small && !rle))) return 0;
  } else if (f.sourceBytes == 0 || f.sourceBytes > 4) {
    return 0;  // mapped and grey pixels use the first byte of each stored pixel
  }
  f.entryBytes = (mapEntryBits + 7) / 8;
  f.mapBytes = mapLength * f.entryBytes;
  // A colour map's entries give B, G, R in their first three bytes, or five bits each in two.
  if (f.kind == iKind::Mapped && (f.mapBytes == 0 || mapEntryBits < 15)) return 0;
  const bool alpha = (descriptor & kDescriptorAlphaBits) != 0 && f.kind == iKind::True && depth >= 24;
  f.outputBytes = alpha ? 4 : 3;

  uint32_t size = 0;
  uint8_t* pixels = GUIB_iAllocImage(width, height, f.outputBytes, &size);
  if (!pixels) return 0;
  const std::unique_ptr<uint8_t[]> map(f.mapBytes ? new (std::nothrow) uint8_t[f.mapBytes]() : nullptr);
  const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kStreamBuffer]);
  if ((f.mapBytes && !map) || !buffer || (idLength && !source.Skip(idLength))) {
    std::free(pixels);
    return 0;
  }
  // A short colour map keeps zeros where the file ends.
  if (f.mapBytes) GUIB_iReadFully(source, map.get(), f.mapBytes);
  f.map = map.get();

  // At most the uncompressed size is taken, or for RLE the most any packet layout can take (one
  // header byte per pixel): incompressible RLE data is larger than its uncompressed form.
  const uint64_t count = uint64_t(width) * height;
  iPixelStream stream(source, buffer.get(), count * (f.sourceBytes + (rle ? 1 : 0)));
  iDecode(stream, f, rle, pixels, count);

  if (!(descriptor & kDescriptorTopFirst)) {
    const size_t rowBytes = size_t(width) * f.outputBytes;
    for (uint32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
  }

  out->width = int32_t(width);
  out->height = height;
  out->flags = alpha ? GUIB_IMAGE_ALPHA : 0;
  out->size = size;
  out->bytesPerPixel = f.outputBytes;
  out->pixels = pixels;
  return 1;
}
