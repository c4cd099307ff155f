// c_GUIB_Bitmap: the surface itself, fills, copies between surfaces, resizing, and the
// conversions from decoded pictures and record stores. Lines and outlines are in bitmap_draw.cpp.
#include <algorithm>
#include <cstring>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_store.h"

namespace {

// The size fields of a bitmap record: 0, 0, width, height.
constexpr uint32_t kSizeRecord = 1;
// This record holds the colours row by row, four little-endian bytes each, with no padding between
// rows.
constexpr uint32_t kPixelRecord = 2;
// Four fields of four bytes. The first two are written as zero and not looked at when loading.
constexpr uint32_t kSizeRecordBytes = 16;

// The byte count of a width x height surface, or 0 when it does not fit in 32 bits.
uint64_t iPixelBytes(int64_t width, int64_t height) {
  // The product cannot wrap in 64 bits while both sides lie between 0 and INT32_MAX, which
  // iFitsSurface checks first. A 32768 x 32768 surface needs 4294967296 bytes, one more than
  // UINT32_MAX, and gives 0; 32768 x 32767 still fits.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  return bytes > UINT32_MAX ? 0 : bytes;
}

// A surface with a zero side fits, since it needs no pixels. That case is tested apart because
// iPixelBytes returns 0 for it too, which would otherwise read as too large.
bool iFitsSurface(int64_t width, int64_t height) {
  return width >= 0 && height >= 0 && width <= INT32_MAX && height <= INT32_MAX &&
         (width == 0 || height == 0 || iPixelBytes(width, height) != 0);
}

uint32_t iGet32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

// Gives null for a side of zero or less as well as for too large a size, so Allocate handles the
// empty bitmap before calling. The block belongs to the caller, who frees it with W_Free.
uint32_t* GUIB_iAllocPixels(int32_t width, int32_t height, const char* name) {
  if (width <= 0 || height <= 0 || !iFitsSurface(width, height)) return nullptr;
  return static_cast<uint32_t*>(
      W_AllocNamed(size_t(iPixelBytes(width, height)), name, W_TAG_GUIB_OBJECTS));
}

c_GUIB_Bitmap::c_GUIB_Bitmap(int32_t width, int32_t height) { Allocate(width, height); }

c_GUIB_Bitmap::c_GUIB_Bitmap(const c_GUIB_Bitmap* other) {
  if (!other || !other->m_Pixels || !Allocate(other->m_Width, other->m_Height)) return;
  std::memcpy(m_Pixels, other->m_Pixels, size_t(m_Width) * size_t(m_Height) * 4);
}

c_GUIB_Bitmap::c_GUIB_Bitmap(c_GUIB_RecordStore* store, uint32_t id) { LoadFromStore(store, id); }

c_GUIB_Bitmap::~c_GUIB_Bitmap() { W_Free(m_Pixels); }

// Takes ownership of the new block and frees the old one, which must no longer be needed as a
// source by then. A null block forces both sides to 0, so that the bounds checks and loops
// elsewhere never reach for a missing buffer.
void c_GUIB_Bitmap::iReplacePixels(uint32_t* pixels, int32_t width, int32_t height) {
  W_Free(m_Pixels);
  m_Pixels = pixels;
  m_Width = pixels ? width : 0;
  m_Height = pixels ? height : 0;
}

int c_GUIB_Bitmap::Allocate(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The old picture goes before the new block is requested, so a failure leaves the bitmap empty,
  // not unchanged. Negative sides have become 0 by now and give the empty bitmap, which counts as
  // success.
  iReplacePixels(nullptr, 0, 0);
  if (width == 0 || height == 0) return 1;  // the empty bitmap
  uint32_t* pixels = GUIB_iAllocPixels(width, height, "Bitmap data");
  iReplacePixels(pixels, width, height);
  return pixels != nullptr;
}

void c_GUIB_Bitmap::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = m_Width;
  if (height) *height = m_Height;
}

void c_GUIB_Bitmap::WritePixel(int32_t x, int32_t y, GUIB_Colour colour) {
  // Rows follow each other without gaps: in a bitmap 64 wide, (3, 2) is pixel 2 * 64 + 3 = 131.
  // The check also covers the empty bitmap, where no x is below the width.
  if (x >= 0 && y >= 0 && x < m_Width && y < m_Height) m_Pixels[size_t(y) * m_Width + x] = colour;
}

GUIB_Colour c_GUIB_Bitmap::ReadPixel(int32_t x, int32_t y) const {
  if (x >= 0 && y >= 0 && x < m_Width && y < m_Height) return m_Pixels[size_t(y) * m_Width + x];
  return GUIB_COLOUR_DEFAULT;
}

// ---- Fills ----------------------------------------------------------------------------------

void c_GUIB_Bitmap::Fill(const GUIB_Rect& rect) {
  GUIB_Rect r = rect;
  const GUIB_Rect all{0, 0, m_Width, m_Height};
  if (r.left >= r.right || r.top >= r.bottom || !GUIB_IntersectRect(&r, &all)) return;
  const size_t count = size_t(r.right - r.left);
  // After clipping, a rectangle as wide as the bitmap must start at column 0, so its rows are
  // contiguous in memory.
  if (int32_t(count) == m_Width) {
    // Whole rows: one run.
    std::fill_n(m_Pixels + size_t(r.top) * m_Width, count * size_t(r.bottom - r.top), m_Colour);
    return;
  }
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::fill_n(m_Pixels + size_t(y) * m_Width + r.left, count, m_Colour);
}

void c_GUIB_Bitmap::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Fill(GUIB_Rect{left, top, right, bottom});
}

void c_GUIB_Bitmap::Tint(int32_t left, int32_t top, int32_t right, int32_t bottom,
                         GUIB_Colour colour) {
  GUIB_Rect r{left, top, right, bottom};
  const GUIB_Rect all{0, 0, m_Width, m_Height};
  if (!GUIB_IntersectRect(&r, &all)) return;
  const uint32_t rgb = colour & 0x00FFFFFF;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = m_Pixels + size_t(y) * m_Width;
    // Each pixel keeps its own alpha and takes the other three bytes: 0x80112233 tinted with
    // 0xFF445566 becomes 0x80445566.
    for (int32_t x = r.left; x < r.right; ++x) row[x] = (row[x] & 0xFF000000) | rgb;
  }
}

// ---- Copies between surfaces -----------------------------------------------------------------

void c_GUIB_Bitmap::BlitTo(c_GUIB_Bitmap* target, int32_t x, int32_t y, int32_t sx, int32_t sy,
                           int32_t w, int32_t h) const {
  if (!target) return;
  GUIB_CopyPixels(target->m_Pixels, target->m_Width, target->m_Height, x, y, m_Pixels, m_Width,
                  m_Height, sx, sy, w, h);
}

void c_GUIB_Bitmap::BlendTo(c_GUIB_Bitmap* target, int32_t x, int32_t y, int32_t sx, int32_t sy,
                            int32_t w, int32_t h) const {
  if (!target || !m_Pixels) return;
  GUIB_BlendPixels(target->m_Pixels, target->m_Width, target->m_Height, x, y, m_Pixels, m_Width,
                   m_Height, sx, sy, w, h);
}

void c_GUIB_Bitmap::CopyFromPixels(int32_t x, int32_t y, const uint32_t* src, int32_t srcW,
                                   int32_t srcH, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  GUIB_CopyPixels(m_Pixels, m_Width, m_Height, x, y, src, srcW, srcH, sx, sy, w, h);
}

void c_GUIB_Bitmap::BlendFromPixels(int32_t x, int32_t y, const uint32_t* src, int32_t srcW,
                                    int32_t srcH, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  GUIB_BlendPixels(m_Pixels, m_Width, m_Height, x, y, src, srcW, srcH, sx, sy, w, h);
}

void c_GUIB_Bitmap::CopyToPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y,
                                 int32_t sx, int32_t sy, int32_t w, int32_t h) const {
  GUIB_CopyPixels(dst, dstW, dstH, x, y, m_Pixels, m_Width, m_Height, sx, sy, w, h);
}

// ---- Resizing -------------------------------------------------------------------------------

void c_GUIB_Bitmap::Resize(int32_t width, int32_t height) {
  if (!m_Pixels || width <= 0 || height <= 0 || (width == m_Width && height == m_Height)) return;
  // The current pixels are the source and stay in place until the new picture is complete, so a
  // failed allocation leaves the bitmap as it was. Nothing is returned; a caller learns the
  // outcome from GetSize.
  uint32_t* pixels = GUIB_iAllocPixels(width, height, "Bitmap data");
  if (!pixels) return;
  if (width > m_Width && height < m_Height) {
    // Grows one axis and shrinks the other: one pass of each through a temporary picture.
    uint32_t* tmp = GUIB_iAllocPixels(width, m_Height, "Stretch: tmp bitmap");
    if (!tmp) return W_Free(pixels);
    // From 100 x 50 to 200 x 25, tmp is 200 x 50: the width grows first, then the height shrinks.
    GUIB_GrowPixels(tmp, width, m_Height, m_Pixels, m_Width, m_Height);
    GUIB_ShrinkPixels(pixels, width, height, tmp, width, m_Height);
    W_Free(tmp);
  } else if (width > m_Width) {
    GUIB_GrowPixels(pixels, width, height, m_Pixels, m_Width, m_Height);
  } else if (height > m_Height) {
    // The width is equal or smaller here, so the height grows first: 100 x 50 to 50 x 100 goes
    // through a 100 x 100 picture.
    uint32_t* tmp = GUIB_iAllocPixels(m_Width, height, "Stretch: tmp bitmap");
    if (!tmp) return W_Free(pixels);
    GUIB_GrowPixels(tmp, m_Width, height, m_Pixels, m_Width, m_Height);
    GUIB_ShrinkPixels(pixels, width, height, tmp, m_Width, height);
    W_Free(tmp);
  } else {
    GUIB_ShrinkPixels(pixels, width, height, m_Pixels, m_Width, m_Height);
  }
  iReplacePixels(pixels, width, height);
}

// ---- Pictures and stores --------------------------------------------------------------------

int c_GUIB_Bitmap::LoadFromImageData(const GUIB_ImageData& image) {
  const uint32_t bpp = image.bytesPerPixel;
  if (bpp != 3 && bpp != 4) return 0;
  if (image.width < 0 || image.height > uint32_t(INT32_MAX) || !iFitsSurface(image.width, image.height))
    return 0;
  const uint64_t count = uint64_t(image.width) * image.height;
  // The stated size must match the dimensions exactly, because the loop below reads count * bpp
  // bytes without looking at it again.
  if (uint64_t(image.size) != count * bpp || (count && !image.pixels)) return 0;
  // Allocate drops the current picture, so it comes after the checks: a refused image changes
  // nothing, while a failed allocation empties the bitmap. The pixels are converted into a buffer
  // of our own, and image.pixels stays the caller's to free.
  if (!Allocate(image.width, int32_t(image.height))) return 0;
  // Without the alpha flag the fourth byte is ignored and the pixel becomes opaque, as with
  // three-byte pixels.
  const bool realAlpha = bpp == 4 && (image.flags & GUIB_IMAGE_ALPHA);
  const uint8_t* in = image.pixels;
  for (uint64_t i = 0; i < count; ++i, in += bpp) {
    const uint32_t alpha = realAlpha ? in[3] : 255;
    // Input bytes run red, green, blue: 0x10, 0x20, 0x30 without alpha become 0xFF102030.
    m_Pixels[i] = alpha << 24 | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
  return 1;
}

int c_GUIB_Bitmap::LoadFromStore(c_GUIB_RecordStore* store, uint32_t id) {
  if (!store || store->OpenRecord(GUIB_RECORD_BITMAP, id) != W_OK) return 0;
  const uint8_t* sizes = nullptr;
  const uint8_t* data = nullptr;
  uint32_t sizesBytes = 0, dataBytes = 0;
  int ok = 0;
  // The record's length is checked before its fields are read, since the height ends at byte 15.
  // Once the record is open there is no early return, so that CloseRecord below is reached on
  // failure too.
  if (store->FindData(kSizeRecord, &sizes, &sizesBytes) == W_OK && sizesBytes == kSizeRecordBytes &&
      store->FindData(kPixelRecord, &data, &dataBytes) == W_OK) {
    const int32_t width = int32_t(iGet32(sizes + 8)), height = int32_t(iGet32(sizes + 12));
    // A pixel record that does not hold exactly the header's size is refused, not trusted.
    if (iFitsSurface(width, height) && uint64_t(dataBytes) == uint64_t(width) * uint64_t(height) * 4 &&
        Allocate(width, height)) {
      const size_t count = size_t(m_Width) * size_t(m_Height);
      for (size_t i = 0; i < count; ++i) m_Pixels[i] = iGet32(data + i * 4);
      ok = 1;
    }
  }
  store->CloseRecord();
  return ok;
}

W_Result c_GUIB_Bitmap::SaveToStore(c_GUIB_RecordStore* store, uint32_t id) const {
  if (!store) return W_ERR_PARAM;
  if (const W_Result r = store->BeginRecord(GUIB_RECORD_BITMAP, id, nullptr); r != W_OK) return r;
  uint8_t sizes[kSizeRecordBytes] = {};
  // Width goes to bytes 8 to 11 and height to bytes 12 to 15, lowest byte first, as LoadFromStore
  // reads them. A width of 300 is stored as 0x2C, 0x01, 0, 0.
  for (int i = 0; i < 4; ++i) {
    sizes[8 + i] = uint8_t(uint32_t(m_Width) >> (8 * i));
    sizes[12 + i] = uint8_t(uint32_t(m_Height) >> (8 * i));
  }
  W_Result r = store->WriteDataRecord(kSizeRecord, sizes, sizeof sizes);
  if (r == W_OK) r = store->BeginData(kPixelRecord);
  if (r == W_OK) {
    // Little-endian colours, a slice at a time.
    uint8_t slice[4096];
    const size_t count = size_t(m_Width) * size_t(m_Height);
    for (size_t i = 0; i < count && r == W_OK;) {
      // A slice takes 1024 pixels; the last one takes what is left, so 2500 pixels go out as 1024,
      // 1024 and 452.
      const size_t n = std::min(count - i, sizeof slice / 4);
      for (size_t k = 0; k < n; ++k)
        for (int b = 0; b < 4; ++b) slice[k * 4 + b] = uint8_t(m_Pixels[i + k] >> (8 * b));
      r = store->WriteData(slice, uint32_t(n * 4));
      i += n;
    }
    // Data that was begun is ended even after a failed write, and the earlier error is the one
    // kept.
    const W_Result end = store->EndData();
    if (r == W_OK) r = end;
  }
  // The record is closed whatever happened inside it, to balance BeginRecord; a failure to close
  // is reported only when nothing failed before.
  const W_Result close = store->CloseRecord();
  return r == W_OK ? close : r;
}
