// Rectangle helpers and the raw copy and blend routines. These run over whole windows every
// frame, so each works row by row on contiguous pixels with loops the compiler can vectorise.
#include <algorithm>
#include <cstring>

#include "guib/graphics/guib_bitmap.h"

int GUIB_PointInRect(const GUIB_Rect* rect, int32_t x, int32_t y) {
  return rect->left <= x && x < rect->right && rect->top <= y && y < rect->bottom;
}

int GUIB_IntersectRect(GUIB_Rect* a, const GUIB_Rect* b) {
  const GUIB_Rect r{std::max(a->left, b->left), std::max(a->top, b->top),
                    std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return 0;
  *a = r;
  return 1;
}

namespace {

// The block that a clipped copy moves: from (sx, sy) of the source to (dx, dy) of the
// destination, w x h pixels. Computed in 64 bits so that no position plus size can overflow.
struct Block {
  int32_t dx, dy, sx, sy, w, h;
};

bool iClip(Block* out, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy, int32_t srcW,
           int32_t srcH, int32_t sx, int32_t sy, int32_t w, int32_t h) {
  // Source area: its top-left corner moves by however far the destination lies off the
  // top-left edges, its bottom-right corner stays.
  const int64_t sl = std::max<int64_t>(sx + std::max<int64_t>(0, -int64_t(dx)), 0);
  const int64_t st = std::max<int64_t>(sy + std::max<int64_t>(0, -int64_t(dy)), 0);
  const int64_t sr = std::min<int64_t>(int64_t(sx) + w, srcW);
  const int64_t sb = std::min<int64_t>(int64_t(sy) + h, srcH);
  const int64_t dl = std::max<int64_t>(dx, 0), dt = std::max<int64_t>(dy, 0);
  const int64_t dr = std::min<int64_t>(int64_t(dx) + w, dstW);
  const int64_t db = std::min<int64_t>(int64_t(dy) + h, dstH);
  if (sl >= sr || st >= sb || dl >= dr || dt >= db) return false;
  *out = {int32_t(dl), int32_t(dt), int32_t(sl), int32_t(st), int32_t(std::min(sr - sl, dr - dl)),
          int32_t(std::min(sb - st, db - dt))};
  return true;
}

// The blend of one pixel, as the rules say it.
inline uint32_t iBlendPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255 || (d >> 24) == 0) return s;
  const uint32_t ws = a + 1, wd = 256 - a;
  // Red and blue share one multiply: each lane's sum stays below 2^16.
  const uint32_t rb = (((s & 0x00FF00FF) * ws + (d & 0x00FF00FF) * wd) >> 8) & 0x00FF00FF;
  const uint32_t g = (((s & 0x0000FF00) * ws + (d & 0x0000FF00) * wd) >> 8) & 0x0000FF00;
  return rb | g | (d & 0xFF000000);
}

// Four pixels at a time with the compiler's generic vectors (SIMD instructions where the target
// has them). Each pixel's blue and red, then its green and alpha, sit in two 16-bit lanes, where
// (A + 1) x s + (256 - A) x d (at most 255 x 257) fits. Alpha 0 needs no case of its own: the
// mix then gives the destination exactly. Alpha 255 gives the source's colour, and takes the
// source's alpha with it; so does a transparent destination.
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));

constexpr int32_t kGroup = 4;
constexpr uint32_t kAlpha = 0xFF000000;

// Blends the kGroup pixels of src into those of dst.
void iBlendGroup(uint32_t* dst, const uint32_t* src) {
  u32x4 s, d;
  std::memcpy(&s, src, sizeof s);
  std::memcpy(&d, dst, sizeof d);
  const u32x4 a = s >> 24;
  const u16x8 ws = reinterpret_cast<u16x8>((a | a << 16) + 0x00010001);
  const u16x8 wd = 256 - ws + 1;
  const u16x8 rb = (reinterpret_cast<u16x8>(s & 0x00FF00FF) * ws +
                     reinterpret_cast<u16x8>(d & 0x00FF00FF) * wd) >> 8;
  // Green and alpha shifted down in their lanes; only green's high byte is kept.
  const u16x8 g = (reinterpret_cast<u16x8>(s) >> 8) * ws + (reinterpret_cast<u16x8>(d) >> 8) * wd;
  const u32x4 mixed = reinterpret_cast<u32x4>(rb) | (reinterpret_cast<u32x4>(g) & 0x0000FF00) | (d & kAlpha);
  const u32x4 dA = d >> 24;
  const u32x4 take = (a == 255) | ((dA == 0) & (a != 0));
  const u32x4 out = (take & s) | (~take & mixed);
  std::memcpy(dst, &out, sizeof out);
}

// Whether the alphas of `count` pixels (a multiple of four) from p are all 255 (opaque) or all 0.
template <bool kOpaque>
bool iAllAlphas(const uint32_t* p, int32_t count) {
  u32x4 folded;
  std::memcpy(&folded, p, sizeof folded);
  for (int32_t i = 4; i < count; i += 4) {
    u32x4 next;
    std::memcpy(&next, p + i, sizeof next);
    folded = kOpaque ? folded & next : folded | next;
  }
  uint64_t half[2];
  std::memcpy(half, &folded, sizeof half);
  const uint64_t alphas = uint64_t(kAlpha) << 32 | kAlpha;
  const uint64_t both = kOpaque ? half[0] & half[1] : half[0] | half[1];
  return (both & alphas) == (kOpaque ? alphas : 0);
}

// Where a run of fully opaque (or fully transparent) source pixels that starts at `at` ends, in
// whole groups of four: sixteen pixels are looked at per step while the run lasts, then four.
template <bool kOpaque>
int32_t iRunEnd(const uint32_t* src, int32_t at, int32_t count) {
  while (at + 16 <= count && iAllAlphas<kOpaque>(src + at, 16)) at += 16;
  while (at + 4 <= count && iAllAlphas<kOpaque>(src + at, 4)) at += 4;
  return at;
}

void iBlendRow(uint32_t* dst, const uint32_t* src, int32_t count) {
  int32_t i = 0;
  while (i + kGroup <= count) {
    // Pictures have long runs of fully transparent or fully opaque pixels: such runs are skipped
    // or copied whole, without blending.
    if (iAllAlphas<false>(src + i, kGroup)) {
      i = iRunEnd<false>(src, i + kGroup, count);
    } else if (iAllAlphas<true>(src + i, kGroup)) {
      const int32_t end = iRunEnd<true>(src, i + kGroup, count);
      std::memmove(dst + i, src + i, size_t(end - i) * 4);  // a bitmap may blend into itself
      i = end;
    } else {
      iBlendGroup(dst + i, src + i);
      i += kGroup;
    }
  }
  for (; i < count; ++i) dst[i] = iBlendPixel(src[i], dst[i]);
}

}  // namespace

void GUIB_CopyPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy,
                     const uint32_t* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                     int32_t w, int32_t h) {
  Block b;
  if (!dst || !src || !iClip(&b, dstW, dstH, dx, dy, srcW, srcH, sx, sy, w, h)) return;
  const size_t rowBytes = size_t(b.w) * 4;
  if (b.w == dstW && b.w == srcW) {
    // Whole rows of both arrays: one block.
    std::memmove(dst + size_t(b.dy) * dstW, src + size_t(b.sy) * srcW, rowBytes * size_t(b.h));
    return;
  }
  // A copy inside one array (scrolling) must not read rows it has already written.
  const bool upward = dst == src && b.dy > b.sy;
  for (int32_t k = 0; k < b.h; ++k) {
    const int32_t row = upward ? b.h - 1 - k : k;
    std::memmove(dst + size_t(b.dy + row) * dstW + b.dx, src + size_t(b.sy + row) * srcW + b.sx,
                 rowBytes);
  }
}

void GUIB_BlendPixels(uint32_t* dst, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy,
                      const uint32_t* src, int32_t srcW, int32_t srcH, int32_t sx, int32_t sy,
                      int32_t w, int32_t h) {
  if (dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return;
  Block b;
  if (!dst || !src || !iClip(&b, dstW, dstH, dx, dy, srcW, srcH, sx, sy, w, h)) return;
  for (int32_t row = 0; row < b.h; ++row)
    iBlendRow(dst + size_t(b.dy + row) * dstW + b.dx, src + size_t(b.sy + row) * srcW + b.sx, b.w);
}
