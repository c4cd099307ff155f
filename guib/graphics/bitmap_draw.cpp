// Lines and rectangle outlines: segments are clipped to the bitmap first (Cohen-Sutherland),
// so that drawing touches only pixels inside.
#include <cmath>
#include <utility>

#include "guib/graphics/guib_bitmap.h"

namespace {

enum : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

int iOutCode(int64_t x, int64_t y, int64_t width, int64_t height) {
  int code = 0;
  if (x < 0) code |= kLeft;
  else if (x >= width) code |= kRight;
  if (y < 0) code |= kTop;
  else if (y >= height) code |= kBottom;
  return code;
}

// The other coordinate where the line through (a, b) and (c, d) reaches position e. The
// product is rounded to single precision and truncated, which decides the pixel at the edge.
int64_t iCrossing(int64_t a, int64_t b, int64_t c, int64_t d, int64_t e) {
  const double slope = double(d - b) / double(c - a);
  const float product = float(slope * double(e - a));
  return b + int64_t(std::trunc(product));
}

// Clips the segment to [0, width) x [0, height). False when nothing of it is inside.
bool iClipLine(int64_t* x0, int64_t* y0, int64_t* x1, int64_t* y1, int64_t width, int64_t height) {
  int code0 = iOutCode(*x0, *y0, width, height);
  int code1 = iOutCode(*x1, *y1, width, height);
  // Every move puts one end point on an edge; a few rounds always settle it.
  for (int round = 0; round < 16; ++round) {
    if (!(code0 | code1)) return true;
    if (code0 & code1) return false;
    const int code = code0 ? code0 : code1;
    int64_t x, y;
    if (code & kLeft) {
      x = 0;
      y = iCrossing(*x0, *y0, *x1, *y1, 0);
    } else if (code & kTop) {
      y = 0;
      x = iCrossing(*y0, *x0, *y1, *x1, 0);
    } else if (code & kRight) {
      y = iCrossing(*x0, *y0, *x1, *y1, width);
      x = width - 1;
    } else {
      x = iCrossing(*y0, *x0, *y1, *x1, height);
      y = height - 1;
    }
    if (code == code0) {
      *x0 = x;
      *y0 = y;
      code0 = iOutCode(x, y, width, height);
    } else {
      *x1 = x;
      *y1 = y;
      code1 = iOutCode(x, y, width, height);
    }
  }
  return false;
}

int32_t iMinusOne(int32_t v) { return v == INT32_MIN ? v : v - 1; }

}  // namespace

void c_GUIB_Bitmap::DrawLine(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  int64_t x0 = ax, y0 = ay, x1 = bx, y1 = by;
  if (!m_Pixels || !iClipLine(&x0, &y0, &x1, &y1, m_Width, m_Height)) return;
  const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1;
  const int64_t dy = y1 > y0 ? y1 - y0 : y0 - y1;
  if (dy < dx) {
    // Along x from the end with the smaller x; y follows the error term.
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int64_t step = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    int64_t error = 0, y = y0;
    for (int64_t x = x0; x <= x1; ++x) {
      WritePixel(int32_t(x), int32_t(y), m_Colour);
      error += dy;
      if (error >= dx) {
        y += step;
        error -= dx;
      }
    }
  } else {
    if (y1 < y0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const int64_t step = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    int64_t error = 0, x = x0;
    for (int64_t y = y0; y <= y1; ++y) {
      WritePixel(int32_t(x), int32_t(y), m_Colour);
      error += dx;
      if (error >= dy) {
        x += step;
        error -= dy;
      }
    }
  }
}

void c_GUIB_Bitmap::DrawRect(const GUIB_Rect& rect) {
  const int32_t l = rect.left, t = rect.top;
  const int32_t r = iMinusOne(rect.right), b = iMinusOne(rect.bottom);
  DrawLine(l, t, r, t);
  DrawLine(r, t, r, b);
  DrawLine(r, b, l, b);
  DrawLine(l, b, l, t);
}

void c_GUIB_Bitmap::DrawFilledRect(const GUIB_Rect& rect, GUIB_Colour fill) {
  DrawRect(rect);
  if (int64_t(rect.right) - 1 >= int64_t(rect.left) + 2 &&
      int64_t(rect.bottom) - 1 >= int64_t(rect.top) + 2) {
    const GUIB_Colour outline = m_Colour;
    m_Colour = fill;
    FillRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    m_Colour = outline;
  }
}
