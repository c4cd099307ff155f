// GUI library: 32-bit bitmaps and drawing. Everything on screen is composed in these surfaces
// and only copied to the window at the end. Also the raw pixel routines (clipped copy, alpha
// blend, area-weighted scaling) and the rectangle helpers that the widgets share.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_image.h"
#include "guib/graphics/guib_object.h"
#include "platform/w_base.h"

class c_GUIB_RecordStore;

// Colours are 0xAARRGGBB; in memory a pixel's bytes are blue, green, red, alpha.
// Alpha 255 is opaque, 0 fully transparent.
using GUIB_Colour = uint32_t;
inline constexpr GUIB_Colour GUIB_COLOUR_DEFAULT = 0xFF000000;

// Right and bottom are exclusive. Empty when left >= right or top >= bottom.
struct GUIB_Rect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// 1 when left <= x < right and top <= y < bottom.
int GUIB_PointInRect(const GUIB_Rect* rect, int32_t x, int32_t y);
// 0 (a unchanged) when the two do not overlap (touching is not overlapping); otherwise a becomes
// the intersection and the result is 1.
int GUIB_IntersectRect(GUIB_Rect* a, const GUIB_Rect* b);

// ---- Raw pixel routines: arrays of width * height colours, rows packed top-down -------------

// Opaque copy of the area (sx, sy, w, h) of src to (dx, dy) of dst, clipped to both arrays.
// A negative destination position moves the source area's top-left corner by the same amount.
void GUIB_CopyPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy,
                     const uint32_t* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                     int32_t w, int32_t h);
// Alpha blend with the same clipping: alpha 0 leaves the destination, alpha 255 or a
// transparent destination takes the source pixel, anything else mixes blue, green and red
// with the weights (A + 1) and (256 - A) and keeps the destination's alpha.
void GUIB_BlendPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy,
                      const uint32_t* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                      int32_t w, int32_t h);
// Area-weighted resampling of src (srcW x srcH) into dst (dstW x dstH): every destination
// pixel is the truncated average of the source pixels it overlaps, weighted by the overlap.
// Grow is for sizes where no axis shrinks, Shrink where no axis grows; other combinations and
// non-positive sizes do nothing (Resize splits a mixed change into one of each).
void GUIB_GrowPixels(uint32_t* dst, int32_t dstW, int32_t dstH, const uint32_t* src, int32_t srcW,
                     int32_t srcH);
void GUIB_ShrinkPixels(uint32_t* dst, int32_t dstW, int32_t dstH, const uint32_t* src,
                       int32_t srcW, int32_t srcH);

// Opaque device context of the window output (the Win32 HDC).
using GUIB_DeviceContext = void*;

// The record type of a bitmap in a record store: data record 1 holds (0, 0, width, height),
// data record 2 the pixels.
inline constexpr uint32_t GUIB_RECORD_BITMAP = 0x1001;

class c_GUIB_Bitmap : public c_GUIB_BasicObject {
 public:
  // Empty (0 x 0) bitmap, colour GUIB_COLOUR_DEFAULT.
  c_GUIB_Bitmap() = default;
  // Sized; negative sizes become 0, pixel contents are undefined.
  c_GUIB_Bitmap(int32_t width, int32_t height);
  // Same size and pixels as `other` (empty when other is null).
  explicit c_GUIB_Bitmap(const c_GUIB_Bitmap* other);
  // Loaded from a bitmap record of the store; empty when that fails.
  c_GUIB_Bitmap(c_GUIB_RecordStore* store, uint32_t id);
  // Loaded from a picture file (LoadImage); empty when that fails.
  explicit c_GUIB_Bitmap(const char* imageName);

  // Frees the pixels and allocates width x height new ones with undefined contents. Negative
  // sizes become 0. A size whose byte count does not fit in 32 bits, or a failed allocation,
  // leaves an empty bitmap and returns 0; otherwise 1.
  int Allocate(int32_t width, int32_t height);
  void GetSize(int32_t* width, int32_t* height) const;
  int32_t GetWidth() const { return m_Width; }
  int32_t GetHeight() const { return m_Height; }
  uint32_t* GetPixels() { return m_Pixels; }
  const uint32_t* GetPixels() const { return m_Pixels; }

  // The current colour used by the line, rectangle and fill operations.
  void SetColour(GUIB_Colour colour) { m_Colour = colour; }
  GUIB_Colour GetColour() const { return m_Colour; }

  void WritePixel(int32_t x, int32_t y, GUIB_Colour colour);
  // GUIB_COLOUR_DEFAULT outside the bitmap.
  GUIB_Colour ReadPixel(int32_t x, int32_t y) const;

  // Everything below clips silently to the bitmap.
  void Fill(const GUIB_Rect& rect);
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // Both end points included.
  void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void DrawRect(const GUIB_Rect& rect);
  // The outline in the current colour, the inside (if any is left) filled with `fill`.
  void DrawFilledRect(const GUIB_Rect& rect, GUIB_Colour fill);
  // Replaces red, green and blue inside the rectangle by those of the colour; alpha stays.
  void Tint(int32_t left, int32_t top, int32_t right, int32_t bottom, GUIB_Colour colour);

  void BlitTo(c_GUIB_Bitmap* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
              int32_t h) const;
  void BlendTo(c_GUIB_Bitmap* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
               int32_t h) const;
  void CopyFromPixels(int32_t x, int32_t y, const uint32_t* src, int32_t srcW, int32_t srcH,
                      int32_t sx, int32_t sy, int32_t w, int32_t h);
  void BlendFromPixels(int32_t x, int32_t y, const uint32_t* src, int32_t srcW, int32_t srcH,
                       int32_t sx, int32_t sy, int32_t w, int32_t h);
  void CopyToPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t x, int32_t y, int32_t sx,
                    int32_t sy, int32_t w, int32_t h) const;

  // Rescales the picture to the new size by area-weighted resampling. Nothing happens for an
  // empty bitmap, a non-positive size or the same size.
  void Resize(int32_t width, int32_t height);

  // Copies the part inside `rect` (clipped to the bitmap) to the device context with its
  // top-left corner at (x, y). Window output exists in the Win32 GUI backend only.
  void DrawToDC(GUIB_DeviceContext dc, int32_t x, int32_t y, const GUIB_Rect& rect) const;

  // Converts a decoded picture: each pixel becomes alpha (the fourth byte when there are four
  // and the picture has real alpha, else 255), red, green, blue. 1 on success; 0 with the
  // bitmap unchanged for a picture whose byte count or size does not add up. The picture's
  // pixels stay with the caller.
  int LoadFromImageData(const GUIB_ImageData& image);
  // Loads a BMP, TGA or JPEG file through BigFile (GUIB_LoadImage) and converts it as above.
  // 1 on success; 0 with the bitmap unchanged. The constructor from a file name and this are
  // part of builds that have the archive library. (Win32's headers define LoadImage as a macro:
  // files that include them must not use this name.)
  int LoadImage(const char* name);

  // Reads the bitmap record with the id from the store's current scope. 1 on success; 0 with
  // the bitmap unchanged when the record is missing or its sizes do not match.
  int LoadFromStore(c_GUIB_RecordStore* store, uint32_t id);
  // Writes the bitmap record. 0 or the store's result code.
  W_Result SaveToStore(c_GUIB_RecordStore* store, uint32_t id) const;

 protected:
  ~c_GUIB_Bitmap() override;

 private:
  // Takes over a new pixel array (from iAllocPixels) in place of the current one.
  void iReplacePixels(uint32_t* pixels, int32_t width, int32_t height);

  uint32_t* m_Pixels = nullptr;
  GUIB_Colour m_Colour = GUIB_COLOUR_DEFAULT;
  int32_t m_Width = 0;
  int32_t m_Height = 0;
};

// Pixel arrays for bitmaps: null when the byte count does not fit in 32 bits or memory runs out.
// The name only labels the block. Freed with W_Free.
uint32_t* GUIB_iAllocPixels(int32_t width, int32_t height, const char* name);
