// The window's pixel scale, shared by both backend windows: each surface pixel is shown as a
// square of scale x scale window pixels, and window positions are mapped back onto the surface.
// The composed surface keeps its size; only what the window shows and reports is scaled.
#pragma once

#include <cstdint>
#include <vector>

#include "guib/graphics/guib_bitmap.h"

inline constexpr int32_t GUIB_SCALE_MAX = 4;

// The factor a screen of this many dots per inch asks for: the nearest whole multiple of 96,
// one and a half rounding up, within 1 and GUIB_SCALE_MAX; an unknown DPI (0 or less) is 1.
int32_t GUIB_ScaleForDpi(int32_t dpi);
// The factor lowered until a client area of width x height, scaled, fits on a screen of
// screenWidth x screenHeight (never below 1). A forced factor is used as it is.
int32_t GUIB_ScaleThatFits(int32_t scale, int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight);

// The window's factor: a wanted one (1 or more, at most GUIB_SCALE_MAX) as it is, or for 0 the
// screen's (by its DPI) as far as the scaled client area fits on it.
int32_t GUIB_ChooseScale(int32_t wanted, int32_t dpi, int32_t width, int32_t height, int32_t screenWidth,
                         int32_t screenHeight);

// A window coordinate on the surface: floor division, so that a captured pointer left of or
// above the window stays outside it.
int32_t GUIB_ScaleDown(int32_t windowCoordinate, int32_t scale);
// The surface rectangle that covers a window rectangle (rounded outwards).
GUIB_Rect GUIB_ScaleRectDown(const GUIB_Rect& windowRect, int32_t scale);

// The part rect of the surface, each pixel replicated into scale x scale: rows top-down, width
// (rect width x scale) pixels each. Rect must lie inside the surface.
std::vector<uint32_t> GUIB_ReplicatePixels(const c_GUIB_Bitmap* surface, const GUIB_Rect& rect, int32_t scale);
