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
// The helpers below take and return such vectors. They are internal to this file, so how a
// target without SIMD registers passes them concerns no other code.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint32_t u32x4 __attribute__((vector_size(16)));

constexpr int32_t kGroup = 4;
constexpr uint32_t kAlpha = 0xFF000000;

u32x4 iLoad(const uint32_t* p) {
  u32x4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One bit per pixel whose lane of `mask` (all ones or all zeros) is set.
unsigned iLanes(u32x4 mask) {
#ifdef __SSE2__
  return unsigned(__builtin_ia32_movmskps(reinterpret_cast<__attribute__((vector_size(16))) float>(mask)));
#else
  return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}

// The colours of the four source pixels s mixed over the destination pixels d, alpha bits clear.
// The source's weight is its alpha plus one, so alpha 0 gives d's colour and 255 gives s's.
u32x4 iMixColours(u32x4 s, u32x4 d) {
  const u16x8 s16 = reinterpret_cast<u16x8>(s), d16 = reinterpret_cast<u16x8>(d);
  // Green and alpha shifted down in their lanes; the alpha, in each pixel's upper lane, is the
  // source's weight in both.
  const u16x8 sGA = s16 >> 8;
  const u16x8 ws = __builtin_shufflevector(sGA, sGA, 1, 1, 3, 3, 5, 5, 7, 7) + 1;
  const u16x8 wd = 257 - ws;
  const u16x8 rb = ((s16 & 0x00FF) * ws + (d16 & 0x00FF) * wd) >> 8;
  // Only green's high byte is kept.
  const u16x8 g = sGA * ws + (d16 >> 8) * wd;
  return reinterpret_cast<u32x4>(rb) | (reinterpret_cast<u32x4>(g) & 0x0000FF00);
}

// The blend of the four source pixels s over the destination pixels d.
u32x4 iBlendGroup(u32x4 s, u32x4 d) {
  const u32x4 dA = d & kAlpha, sA = s & kAlpha;
  const u32x4 take = (sA == kAlpha) | ((dA == 0) & ~(sA == 0));
  return (take & s) | (~take & (iMixColours(s, d) | dA));
}

void iStore(uint32_t* p, u32x4 v) { std::memcpy(p, &v, sizeof v); }

// Blends two groups, s0 and s1, into dst. Over an opaque destination (a window's composite) the
// mix is all there is: the alpha stays 255.
void iBlendPair(uint32_t* dst, u32x4 s0, u32x4 s1) {
  const u32x4 d0 = iLoad(dst), d1 = iLoad(dst + kGroup);
  if (iLanes((d0 & d1 & kAlpha) == kAlpha) == 0xF) {
    iStore(dst, iMixColours(s0, d0) | kAlpha);
    iStore(dst + kGroup, iMixColours(s1, d1) | kAlpha);
  } else {
    iStore(dst, iBlendGroup(s0, d0));
    iStore(dst + kGroup, iBlendGroup(s1, d1));
  }
}

// Whether the alphas of `count` pixels (a multiple of four) from p are all 255 (opaque) or all 0.
template <bool kOpaque>
bool iAllAlphas(const uint32_t* p, int32_t count) {
  u32x4 folded = iLoad(p);
  for (int32_t i = kGroup; i < count; i += kGroup) {
    const u32x4 next = iLoad(p + i);
    folded = kOpaque ? folded & next : folded | next;
  }
  return iLanes((folded & kAlpha) == (kOpaque ? kAlpha : 0)) == 0xF;
}

// Where a run of fully opaque (or fully transparent) source pixels that starts at `at` ends, in
// whole groups of four: sixteen pixels are looked at per step while the run lasts, then four.
template <bool kOpaque>
int32_t iRunEnd(const uint32_t* src, int32_t at, int32_t count) {
  while (at + 16 <= count && iAllAlphas<kOpaque>(src + at, 16)) at += 16;
  while (at + kGroup <= count && iAllAlphas<kOpaque>(src + at, kGroup)) at += kGroup;
  return at;
}

void iBlendRow(uint32_t* dst, const uint32_t* src, int32_t count) {
  // Two groups per step: the tests of the source's alphas are shared by eight pixels.
  constexpr int32_t kPair = 2 * kGroup;
  int32_t i = 0;
  while (i + kPair <= count) {
    // Pictures have long runs of fully transparent or fully opaque pixels: such runs are skipped
    // or copied whole, without blending.
    if (iAllAlphas<false>(src + i, kPair)) {
      i = iRunEnd<false>(src, i + kPair, count);
    } else if (iAllAlphas<true>(src + i, kPair)) {
      const int32_t end = iRunEnd<true>(src, i + kPair, count);
      std::memmove(dst + i, src + i, size_t(end - i) * 4);  // a bitmap may blend into itself
      i = end;
    } else {
      iBlendPair(dst + i, iLoad(src + i), iLoad(src + i + kGroup));
      i += kPair;
    }
  }
  if (i + kGroup <= count) {
    iStore(dst + i, iBlendGroup(iLoad(src + i), iLoad(dst + i)));
    i += kGroup;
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
