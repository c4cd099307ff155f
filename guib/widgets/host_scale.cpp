// The window's pixel scale: the factor from the screen's DPI, positions mapped back onto the
// surface, and the replicated pixels the window shows.
#include "guib/widgets/guib_host_scale.h"

#include <algorithm>
#include <cstring>

namespace {

// Picks a whole-number zoom factor and converts between window pixels and surface pixels with it.
// GUIB_ChooseScale takes the caller's wish or derives a factor from the DPI and the screen size.
// GUIB_ScaleDown and GUIB_ScaleRectDown divide by that factor, and GUIB_ReplicatePixels multiplies
// by it. Nothing is stored here, so the caller passes the same scale to each conversion.
constexpr int32_t kBaseDpi = 96;

}  // namespace

int32_t GUIB_ScaleForDpi(int32_t dpi) {
  if (dpi <= 0) return 1;
  // Rounded to the nearest factor, 144 DPI (150 %) up to 2.
  const int32_t factor = (2 * dpi + kBaseDpi) / (2 * kBaseDpi);
  return std::clamp(factor, int32_t(1), GUIB_SCALE_MAX);
}

// The products are 64-bit so that a large size cannot overflow. 1000 x 700 on a 1920 x 1080 screen
// drops from 2 to 1, as 2000 exceeds 1920. 1 is returned even when that does not fit.
int32_t GUIB_ScaleThatFits(int32_t scale, int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight) {
  while (scale > 1 && (int64_t(width) * scale > screenWidth || int64_t(height) * scale > screenHeight)) --scale;
  return scale < 1 ? 1 : scale;
}

int32_t GUIB_ChooseScale(int32_t wanted, int32_t dpi, int32_t width, int32_t height, int32_t screenWidth,
                         int32_t screenHeight) {
  // An explicit wish is capped but not tested against the screen size.
  if (wanted > 0) return std::min(wanted, GUIB_SCALE_MAX);
  return GUIB_ScaleThatFits(GUIB_ScaleForDpi(dpi), width, height, screenWidth, screenHeight);
}

int32_t GUIB_ScaleDown(int32_t windowCoordinate, int32_t scale) {
  if (scale <= 1) return windowCoordinate;
  const int32_t q = windowCoordinate / scale;
  // Division truncates towards zero, so negative remainders step down: at scale 2, -1 gives -1,
  // not 0.
  return (windowCoordinate % scale != 0 && windowCoordinate < 0) ? q - 1 : q;
}

GUIB_Rect GUIB_ScaleRectDown(const GUIB_Rect& r, int32_t scale) {
  if (scale <= 1) return r;
  // Right and bottom round up to take in partly covered pixels: at scale 2, 3..5 becomes 1..3.
  return GUIB_Rect{GUIB_ScaleDown(r.left, scale), GUIB_ScaleDown(r.top, scale),
                   GUIB_ScaleDown(r.right + scale - 1, scale), GUIB_ScaleDown(r.bottom + scale - 1, scale)};
}

std::vector<uint32_t> GUIB_ReplicatePixels(const c_GUIB_Bitmap* surface, const GUIB_Rect& rect, int32_t scale) {
  const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || scale < 1 || !surface || !surface->GetPixels()) return {};
  const size_t outWidth = size_t(width) * size_t(scale);
  std::vector<uint32_t> out(outWidth * size_t(height) * size_t(scale));
  const uint32_t* pixels = surface->GetPixels();
  for (int32_t row = 0; row < height; ++row) {
    const uint32_t* src = pixels + size_t(rect.top + row) * size_t(surface->GetWidth()) + size_t(rect.left);
    uint32_t* first = out.data() + size_t(row) * size_t(scale) * outWidth;
    for (int32_t col = 0; col < width; ++col) std::fill_n(first + size_t(col) * size_t(scale), scale, src[col]);
    // The row's other copies are the first one again.
    for (int32_t copy = 1; copy < scale; ++copy) std::memcpy(first + size_t(copy) * outWidth, first, outWidth * 4);
  }
  return out;
}
