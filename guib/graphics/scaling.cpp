// Area-weighted scaling. Positions are measured in units in which a source pixel is as many
// units wide as the destination has pixels, and a destination pixel as many as the source has,
// so both images span the same integer extent and every overlap is an integer area. Each
// destination pixel is the sum of overlap area x source value over the pixels it covers, divided
// by its own area (source width x source height units).
//
// Area weights factor into a horizontal and a vertical weight, so the sum is taken in two
// stages: the source rows a destination row covers are added up with their vertical weights,
// then the columns of that sum with their horizontal weights. Integer sums do not depend on the
// order of the terms, so this gives exactly the per-pixel area average, with one division each.
#include <cstring>
#include <memory>
#include <new>

#include "guib/graphics/guib_bitmap.h"

namespace {

// The source cells one destination cell covers along one axis: first to last, the two ends
// weighted by their overlap and the cells between by their full size.
struct Span {
  uint32_t first, last;
  uint32_t firstWeight, lastWeight;
};

std::unique_ptr<Span[]> iBuildAxis(uint32_t srcN, uint32_t dstN) {
  std::unique_ptr<Span[]> spans(new (std::nothrow) Span[dstN]);
  if (!spans) return spans;
  for (uint32_t X = 0; X < dstN; ++X) {
    // Destination cell X covers [X * srcN, (X + 1) * srcN), source cell i [i * dstN, (i + 1) * dstN).
    const uint64_t lo = uint64_t(X) * srcN, hi = lo + srcN;
    const uint64_t first = lo / dstN, last = (hi - 1) / dstN;
    const uint64_t firstEnd = (first + 1) * dstN, lastStart = last * dstN;
    Span& span = spans[X];
    span.first = uint32_t(first);
    span.last = uint32_t(last);
    span.firstWeight = uint32_t((firstEnd < hi ? firstEnd : hi) - lo);
    span.lastWeight = uint32_t(hi - (lastStart > lo ? lastStart : lo));
  }
  return spans;
}

typedef uint32_t u32x4 __attribute__((vector_size(16)));
typedef int32_t i32x4 __attribute__((vector_size(16)));
typedef float f32x4 __attribute__((vector_size(16)));

// Horizontal stage for sums below 2^31: the four channels of a pixel as one vector (the
// compiler's generic vectors), and floor(sum / area) from a single-precision estimate, which
// is off by at most one, corrected exactly with integers.
void iFinishRow(uint8_t* out, uint32_t dstW, const Span* xs, const uint32_t* rowSum,
                uint32_t fullX, uint64_t area) {
  const f32x4 inverse = f32x4{} + float(1.0 / double(area));
  const i32x4 divisor = i32x4{} + int32_t(area);
  for (uint32_t X = 0; X < dstW; ++X) {
    const Span& span = xs[X];
    u32x4 p;
    std::memcpy(&p, rowSum + size_t(span.first) * 4, 16);
    u32x4 sum = p * span.firstWeight;
    for (uint32_t i = span.first + 1; i <= span.last; ++i) {
      std::memcpy(&p, rowSum + size_t(i) * 4, 16);
      sum += p * (i == span.last ? span.lastWeight : fullX);
    }
    const i32x4 n = reinterpret_cast<i32x4>(sum);
    i32x4 q = __builtin_convertvector(__builtin_convertvector(n, f32x4) * inverse, i32x4);
    const i32x4 rest = n - q * divisor;
    q = q - (rest >= divisor) + (rest < 0);  // comparisons give -1 where true
    const uint32_t pixel = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 |
                           uint32_t(q[3]) << 24;
    std::memcpy(out + X * 4, &pixel, 4);
  }
}

// The same for larger sums (pictures of many millions of pixels), one channel at a time.
void iFinishRow(uint8_t* out, uint32_t dstW, const Span* xs, const uint64_t* rowSum,
                uint64_t fullX, uint64_t area) {
  const double inverse = 1.0 / double(area);
  for (uint32_t X = 0; X < dstW; ++X) {
    const Span& span = xs[X];
    for (int c = 0; c < 4; ++c) {
      uint64_t sum = span.firstWeight * rowSum[size_t(span.first) * 4 + c];
      for (uint32_t i = span.first + 1; i <= span.last; ++i)
        sum += (i == span.last ? span.lastWeight : fullX) * rowSum[size_t(i) * 4 + c];
      uint64_t q = uint64_t(double(sum) * inverse);
      const int64_t rest = int64_t(sum) - int64_t(q * area);
      if (rest < 0) --q;
      else if (rest >= int64_t(area)) ++q;
      out[X * 4 + c] = uint8_t(q);
    }
  }
}

// Acc holds the sums: 32 bits when 255 x area stays below 2^31, else 64. `full` is the weight
// of a source cell that lies wholly inside a destination cell, per axis.
template <typename Acc>
void iResample(uint8_t* dst, uint32_t dstW, uint32_t dstH, const uint8_t* src, uint32_t srcW,
               const Span* xs, const Span* ys, Acc fullX, Acc fullY, Acc* rowSum, uint64_t area) {
  const size_t srcStride = size_t(srcW) * 4;
  for (uint32_t Y = 0; Y < dstH; ++Y) {
    // Vertical stage: the covered source rows, weighted, channel by channel.
    const Span& ySpan = ys[Y];
    {
      const uint8_t* row = src + ySpan.first * srcStride;
      const Acc weight = ySpan.firstWeight;
      for (size_t k = 0; k < srcStride; ++k) rowSum[k] = weight * row[k];
    }
    for (uint32_t j = ySpan.first + 1; j <= ySpan.last; ++j) {
      const uint8_t* row = src + j * srcStride;
      const Acc weight = j == ySpan.last ? Acc(ySpan.lastWeight) : fullY;
      for (size_t k = 0; k < srcStride; ++k) rowSum[k] += weight * row[k];
    }
    iFinishRow(dst + size_t(Y) * dstW * 4, dstW, xs, rowSum, fullX, area);
  }
}

void iScale(uint32_t* dst, int32_t dstW, int32_t dstH, const uint32_t* src, int32_t srcW,
            int32_t srcH) {
  if (!dst || !src || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return;
  const auto xs = iBuildAxis(uint32_t(srcW), uint32_t(dstW));
  const auto ys = iBuildAxis(uint32_t(srcH), uint32_t(dstH));
  if (!xs || !ys) return;
  const uint64_t area = uint64_t(srcW) * uint64_t(srcH);
  const size_t sums = size_t(srcW) * 4;
  auto* out = reinterpret_cast<uint8_t*>(dst);
  const auto* in = reinterpret_cast<const uint8_t*>(src);
  if (area * 255 <= uint64_t(INT32_MAX)) {
    std::unique_ptr<uint32_t[]> rowSum(new (std::nothrow) uint32_t[sums]);
    if (rowSum) iResample<uint32_t>(out, dstW, dstH, in, srcW, xs.get(), ys.get(), dstW, dstH, rowSum.get(), area);
  } else {
    std::unique_ptr<uint64_t[]> rowSum(new (std::nothrow) uint64_t[sums]);
    if (rowSum) iResample<uint64_t>(out, dstW, dstH, in, srcW, xs.get(), ys.get(), dstW, dstH, rowSum.get(), area);
  }
}

}  // namespace

void GUIB_GrowPixels(uint32_t* dst, int32_t dstW, int32_t dstH, const uint32_t* src, int32_t srcW,
                     int32_t srcH) {
  if (dstW < srcW || dstH < srcH) return;
  iScale(dst, dstW, dstH, src, srcW, srcH);
}

void GUIB_ShrinkPixels(uint32_t* dst, int32_t dstW, int32_t dstH, const uint32_t* src,
                       int32_t srcW, int32_t srcH) {
  if (dstW > srcW || dstH > srcH) return;
  iScale(dst, dstW, dstH, src, srcW, srcH);
}
