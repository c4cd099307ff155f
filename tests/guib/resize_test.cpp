/*
 * Checks bitmap scaling against a slow reference that is computed straight from pixel overlaps.
 * The two raw scalers are compared with it on random pictures, and the bitmap's own Resize on
 * cases that grow along one axis and shrink along the other. Expected values are exact integers,
 * because averages are truncated per channel and not rounded.
 */
#include <gtest/gtest.h>

#include "guib/graphics/guib_bitmap.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

// Area averages straight from the definition: a source pixel is dstW x dstH units, a
// destination pixel srcW x srcH; every destination pixel sums overlap area x value over all
// source pixels and divides by its own area.
std::vector<uint32_t> ReferenceScale(const std::vector<uint32_t>& src, int64_t sw, int64_t sh,
                                     int64_t dw, int64_t dh) {
  std::vector<uint32_t> out(size_t(dw * dh));
  // Length shared by two half-open intervals, and 0 when they only touch or lie apart. Without
  // that floor, two negative lengths could multiply into a positive area below.
  auto overlap = [](int64_t lo0, int64_t hi0, int64_t lo1, int64_t hi1) {
    const int64_t lo = std::max(lo0, lo1), hi = std::min(hi0, hi1);
    return hi > lo ? hi - lo : 0;
  };
  for (int64_t Y = 0; Y < dh; ++Y)
    for (int64_t X = 0; X < dw; ++X) {
      uint64_t sum[4] = {};
      for (int64_t y = 0; y < sh; ++y)
        for (int64_t x = 0; x < sw; ++x) {
          // Both pictures lie on a common grid of sw * dw by sh * dh units, so the overlaps are
          // whole numbers. For 2 pixels to 1, X = 0 covers units 0 to 2 and each source pixel
          // covers one of them.
          const int64_t area = overlap(X * sw, (X + 1) * sw, x * dw, (x + 1) * dw) *
                               overlap(Y * sh, (Y + 1) * sh, y * dh, (y + 1) * dh);
          for (int c = 0; c < 4; ++c) sum[c] += uint64_t(area) * ((src[size_t(y * sw + x)] >> (8 * c)) & 0xFF);
        }
      uint32_t pixel = 0;
      // The overlaps of one destination pixel add up to sw * sh, its own area, so the quotient
      // stays within 0 to 255 and cannot spill into the next channel.
      for (int c = 0; c < 4; ++c) pixel |= uint32_t(sum[c] / uint64_t(sw * sh)) << (8 * c);
      out[size_t(Y * dw + X)] = pixel;
    }
  return out;
}

TEST(Resize, TwoPixelsToOneTruncatedAverage) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(2, 1));
  bitmap->WritePixel(0, 0, 0xFF000001);
  bitmap->WritePixel(1, 0, 0x80FF0002);
  bitmap->Resize(1, 1);
  EXPECT_EQ(bitmap->GetWidth(), 1);
  EXPECT_EQ(bitmap->GetHeight(), 1);
  // By channel from the top: (255 + 128) / 2 = 191 (BF), 255 / 2 = 127 (7F), 0, and (1 + 2) / 2 =
  // 1.
  EXPECT_EQ(bitmap->ReadPixel(0, 0), 0xBF7F0001u);
}

TEST(Resize, GrowAndShrinkMatchAreaAveragesOnRandomPictures) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int32_t sw = 1 + rng() % 9, sh = 1 + rng() % 9;
    const bool grow = round % 2 == 0;
    const int32_t dw = grow ? sw + int32_t(rng() % 9) : 1 + int32_t(rng() % sw);
    const int32_t dh = grow ? sh + int32_t(rng() % 9) : 1 + int32_t(rng() % sh);
    const auto src = guibtest::RandomPixels(rng, size_t(sw) * sh);
    // The filler makes a pixel that the scaler leaves unwritten show up as a difference.
    std::vector<uint32_t> dst(size_t(dw) * dh, 0xDEADBEEF);
    if (grow) GUIB_GrowPixels(dst.data(), dw, dh, src.data(), sw, sh);
    else GUIB_ShrinkPixels(dst.data(), dw, dh, src.data(), sw, sh);
    ASSERT_EQ(dst, ReferenceScale(src, sw, sh, dw, dh))
        << sw << "x" << sh << " -> " << dw << "x" << dh;
  }
}

TEST(Resize, ScalersRefuseTheWrongDirection) {
  const uint32_t src[4] = {1, 2, 3, 4};
  uint32_t dst[6] = {7, 7, 7, 7, 7, 7};
  GUIB_GrowPixels(dst, 3, 1, src, 2, 2);    // shrinks vertically
  GUIB_ShrinkPixels(dst, 3, 1, src, 2, 2);  // grows horizontally
  for (uint32_t p : dst) EXPECT_EQ(p, 7u);
}

TEST(Resize, MixedChangesGoThroughATruncatedIntermediate) {
  std::mt19937 rng(5);
  struct Case {
    int32_t sw, sh, dw, dh;
  };
  for (const Case c : {Case{3, 5, 7, 2}, Case{6, 2, 4, 7}, Case{1, 9, 5, 4}, Case{8, 1, 3, 6}}) {
    const auto src = guibtest::RandomPixels(rng, size_t(c.sw) * c.sh);
    Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(c.sw, c.sh));
    std::copy(src.begin(), src.end(), bitmap->GetPixels());
    bitmap->Resize(c.dw, c.dh);
    ASSERT_EQ(bitmap->GetWidth(), c.dw);
    ASSERT_EQ(bitmap->GetHeight(), c.dh);
    // Growing axis first, then the shrinking one, each pass truncated.
    const auto expected =
        c.dw > c.sw ? ReferenceScale(ReferenceScale(src, c.sw, c.sh, c.dw, c.sh), c.dw, c.sh, c.dw, c.dh)
                    : ReferenceScale(ReferenceScale(src, c.sw, c.sh, c.sw, c.dh), c.sw, c.dh, c.dw, c.dh);
    const std::vector<uint32_t> got(bitmap->GetPixels(), bitmap->GetPixels() + size_t(c.dw) * c.dh);
    EXPECT_EQ(got, expected) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
  }
}

TEST(Resize, LargeAreasSumWithoutOverflow) {
  // 255 x the area passes 32 bits here, so the sums need 64.
  const int32_t sw = 16843010;
  std::vector<uint32_t> src(size_t(sw), 0xFFFFFFFF);
  src[0] = 0;
  uint32_t dst[2] = {};
  GUIB_ShrinkPixels(dst, 2, 1, src.data(), sw, 1);
  EXPECT_EQ(dst[0], 0xFEFEFEFEu);  // one black pixel of 8421505 pulls it just below 255
  EXPECT_EQ(dst[1], 0xFFFFFFFFu);
}

TEST(Resize, NothingForTheSameSizeOrNonPositiveSizes) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(2, 2));
  uint32_t* before = bitmap->GetPixels();
  bitmap->Resize(2, 2);
  bitmap->Resize(0, 3);
  bitmap->Resize(3, -1);
  // An unchanged pointer shows that the pixel buffer was not replaced, which comparing sizes alone
  // would miss.
  EXPECT_EQ(bitmap->GetPixels(), before);
  EXPECT_EQ(bitmap->GetWidth(), 2);
}

}  // namespace
