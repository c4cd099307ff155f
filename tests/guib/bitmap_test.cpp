/*
 * Checks the pixel routines, the bitmap class built around them, and the rectangle helpers.
 * Blending is tested in two stages: a table of hand-worked pixels confirms both the library and a
 * slow reference, then the reference judges whole random pictures. Copying, filling and tinting
 * are compared with small expected pictures, mostly where areas hang over an edge or overlap
 * themselves. Pixels are 32-bit values with alpha in the top byte, then red, green and blue. The
 * remaining cases pin down what is left in a bitmap after a refused size or picture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "guib/graphics/guib_bitmap.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

// The blend rules written out one pixel at a time, as the reference for the row routine.
uint32_t ReferenceBlend(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  // This test has to come first: a transparent source over a transparent destination must leave
  // the destination, whereas the next line would return the source.
  if (a == 0) return d;
  if (a == 255 || (d >> 24) == 0) return s;
  uint32_t out = d & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    // The weights a + 1 and 256 - a add up to 257, so two full channels give 257 * 255 = 65535,
    // which shifts down to 255 and cannot spill into the next channel. For half red over blue, a
    // is 128: red is 129 * 255 >> 8 = 0x80 and blue is 128 * 255 >> 8 = 0x7F.
    out |= (((a + 1) * sc + (256 - a) * dc) >> 8) << shift;
  }
  return out;
}

TEST(Blend, SinglePixelRules) {
  struct Case {
    uint32_t src, dst, expected;
  };
  const Case cases[] = {
      {0x80FF0000, 0xFF0000FF, 0xFF80007F},  // half red over blue
      {0x00123456, 0xFF0000FF, 0xFF0000FF},  // transparent source is skipped
      {0x00123456, 0x00ABCDEF, 0x00ABCDEF},  // ... even over a transparent destination
      {0xFF123456, 0x80ABCDEF, 0xFF123456},  // opaque source replaces, alpha included
      {0x40FF0000, 0x000000FF, 0x40FF0000},  // transparent destination takes the source
      {0x01FFFFFF, 0x7F000000, 0x7F010101},  // destination alpha kept
  };
  for (const auto& c : cases) {
    uint32_t dst = c.dst;
    GUIB_BlendPixels(&dst, 1, 1, 0, 0, &c.src, 1, 1, 0, 0, 1, 1);
    EXPECT_EQ(dst, c.expected) << std::hex << c.src << " over " << c.dst;
    // Holding the reference to the same table is what entitles the random test below to use it as
    // the judge.
    EXPECT_EQ(ReferenceBlend(c.src, c.dst), c.expected);
  }
}

TEST(Blend, RowsMatchThePixelRulesOnRandomPictures) {
  // A fixed seed repeats the same generator sequence on every run, so a failing round number can
  // be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 20; ++round) {
    const int32_t sw = 1 + rng() % 80, sh = 1 + rng() % 12, dw = 1 + rng() % 80, dh = 1 + rng() % 12;
    // Alpha 0 and 255 often, in runs of up to 40 pixels or alone, as in real pictures (and in
    // a window's composite, which is opaque).
    const auto withRuns = [&rng](std::vector<uint32_t> pixels) {
      for (size_t at = 0; at < pixels.size();) {
        const size_t run = rng() % 2 ? 1 : 1 + rng() % 40;
        // Kind 0 makes the run transparent, 1 makes it opaque, and 2 leaves the random alpha as it
        // is.
        const uint32_t kind = rng() % 3;
        // The inner loop advances the outer loop's index; since a run is at least 1 long, the
        // outer loop always ends.
        for (size_t end = std::min(pixels.size(), at + run); at < end; ++at)
          if (kind != 2) pixels[at] = (pixels[at] & 0x00FFFFFF) | (kind ? 0xFF000000 : 0);
      }
      return pixels;
    };
    const auto src = withRuns(guibtest::RandomPixels(rng, size_t(sw) * sh));
    auto dst = withRuns(guibtest::RandomPixels(rng, size_t(dw) * dh));
    // The casts come before the subtraction because the remainder is unsigned and would wrap below
    // zero. Offsets run from -10 to 9 across and -4 to 3 down, so pictures can overhang on any
    // side.
    const int32_t dx = int32_t(rng() % 20) - 10, dy = int32_t(rng() % 8) - 4;
    auto expected = dst;
    for (int32_t y = 0; y < sh; ++y)
      for (int32_t x = 0; x < sw; ++x) {
        // Destination offsets off the top-left edges skip as much of the source; a clip of
        // the source never moves the destination.
        const int32_t tx = dx + x, ty = dy + y;
        if (tx < 0 || ty < 0 || tx >= dw || ty >= dh) continue;
        uint32_t& d = expected[size_t(ty) * dw + tx];
        d = ReferenceBlend(src[size_t(y) * sw + x], d);
      }
    GUIB_BlendPixels(dst.data(), dw, dh, dx, dy, src.data(), sw, sh, 0, 0, sw, sh);
    ASSERT_EQ(dst, expected) << "round " << round;
  }
}

TEST(Copy, BlitOffTheTopLeftTakesTheLowerRightPart) {
  Ref<c_GUIB_Bitmap> source(new c_GUIB_Bitmap(10, 10));
  Ref<c_GUIB_Bitmap> target(new c_GUIB_Bitmap(10, 10));
  // The alpha byte numbers the pixels 0 to 99, so a pixel taken from the wrong place is noticed.
  // The low bits 0xABCDEF also keep them all distinct from the black background.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) source->WritePixel(x, y, 0x01000000u * (y * 10 + x) | 0xABCDEF);
  target->SetColour(0xFF000000);
  target->FillRect(0, 0, 10, 10);
  source->BlitTo(target.get(), -5, -5, 0, 0, 10, 10);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // With an offset of -5, target (0, 0) receives source (5, 5), whose alpha is 55. Just the 5
      // x 5 corner is covered, and the rest must keep the background.
      const uint32_t expected = x < 5 && y < 5 ? source->ReadPixel(x + 5, y + 5) : 0xFF000000;
      ASSERT_EQ(target->ReadPixel(x, y), expected) << x << "," << y;
    }
}

TEST(Copy, ClipsAtTheFarEdgesAndKeepsAlpha) {
  const uint32_t src[6] = {0x00000001, 0x10000002, 0x20000003, 0x30000004, 0x40000005, 0x50000006};
  uint32_t dst[4] = {};
  GUIB_CopyPixels(dst, 2, 2, 1, 1, src, 3, 2, 0, 0, 3, 2);
  // Placed at (1, 1) in a 2 x 2 target, the 3 x 2 source has room for its first pixel alone. That
  // pixel has alpha 0 and still arrives, where a blend would have skipped it.
  const uint32_t expected[4] = {0, 0, 0, 0x00000001};
  EXPECT_EQ(0, std::memcmp(dst, expected, sizeof dst));
  // Areas that end up empty copy nothing.
  GUIB_CopyPixels(dst, 2, 2, 2, 0, src, 3, 2, 0, 0, 3, 2);
  GUIB_CopyPixels(dst, 2, 2, 0, 0, src, 3, 2, 3, 0, 3, 2);
  GUIB_CopyPixels(dst, 2, 2, 0, 0, src, 3, 2, 0, 0, 0, 2);
  // Adding these offsets and widths in plain 32-bit arithmetic would overflow, so the clipping has
  // to cope with the extremes of the range.
  GUIB_CopyPixels(dst, 2, 2, INT32_MIN, INT32_MIN, src, 3, 2, INT32_MAX, 0, INT32_MAX, 2);
  EXPECT_EQ(0, std::memcmp(dst, expected, sizeof dst));
}

TEST(Copy, ScrollingInsideOneBitmapMovesRowsIntact) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(3, 4));
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) bitmap->WritePixel(x, y, uint32_t(y * 3 + x));
  // Source and target rows overlap here. Copying from the top down would overwrite row 1 before it
  // was read and repeat row 0 all the way; the rows must come out as 0, 0, 1, 2.
  bitmap->BlitTo(bitmap.get(), 0, 1, 0, 0, 3, 3);  // down by one row
  for (int32_t y = 1; y < 4; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bitmap->ReadPixel(x, y), uint32_t((y - 1) * 3 + x));
  // Moving up needs the opposite row order. Row 3 is outside the target area and keeps its copy of
  // 6, 7, 8, which the last expectation below relies on.
  bitmap->BlitTo(bitmap.get(), 0, 0, 0, 1, 3, 3);  // and back up
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(bitmap->ReadPixel(x, y), uint32_t(y * 3 + x));
  // Part of the width only, row by row: down and right by one.
  bitmap->BlitTo(bitmap.get(), 1, 1, 0, 0, 2, 2);
  // The block 0, 1 / 3, 4 lands one column in on rows 1 and 2, so column 0 keeps its 3 and 6.
  const uint32_t expected[12] = {0, 1, 2, 3, 0, 1, 6, 3, 4, 6, 7, 8};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(bitmap->GetPixels()[i], expected[i]) << i;
}

TEST(Bitmap, PixelAccessOutsideIsHarmless) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(2, 2));
  bitmap->SetColour(0x11223344);
  bitmap->FillRect(0, 0, 2, 2);
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
    bitmap->WritePixel(x, y, 0xDEADBEEF);
    // Reading outside yields opaque black, neither the fill colour nor the value just written.
    EXPECT_EQ(bitmap->ReadPixel(x, y), 0xFF000000u);
  }
  // Checking all four pixels catches a write that wrapped into a neighbouring row, as (2, 0) would
  // become (0, 1) in a plain index calculation.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(bitmap->GetPixels()[i], 0x11223344u);
}

TEST(Bitmap, FillAndTintClipToTheBitmap) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(4, 3));
  bitmap->SetColour(0x80000000);
  bitmap->FillRect(-10, -10, 100, 100);
  bitmap->SetColour(0xFF00FF00);
  bitmap->FillRect(3, 2, 1, 1);  // empty: nothing
  bitmap->FillRect(2, 1, 9, 9);
  // Tinting replaces the colour and keeps each pixel's own alpha, so the 0x12 is dropped:
  // 0x80000000 becomes 0x80345678 and 0xFF00FF00 becomes 0xFF345678. Clipped, the area is columns
  // 0 to 2 of the last row.
  bitmap->Tint(-5, 2, 3, 7, 0x12345678);
  const uint32_t expected[12] = {0x80000000, 0x80000000, 0x80000000, 0x80000000,
                                 0x80000000, 0x80000000, 0xFF00FF00, 0xFF00FF00,
                                 0x80345678, 0x80345678, 0xFF345678, 0xFF00FF00};
  EXPECT_EQ(0, std::memcmp(bitmap->GetPixels(), expected, sizeof expected));
}

TEST(Bitmap, SizesThatCannotBeHeldLeaveItEmpty) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(-3, 5));
  // Starting from 1 proves that GetSize really writes the zeros.
  int32_t w = 1, h = 1;
  bitmap->GetSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(bitmap->GetPixels(), nullptr);
  EXPECT_EQ(bitmap->Allocate(3, 2), 1);
  // 65536 * 16384 * 4 would wrap to 0 in 32 bits and pass for a tiny buffer. The refusal also
  // gives up the 3 x 2 picture allocated just before.
  EXPECT_EQ(bitmap->Allocate(65536, 16384), 0);  // 2^32 bytes
  EXPECT_EQ(bitmap->GetWidth(), 0);
  EXPECT_EQ(bitmap->GetPixels(), nullptr);
  // Operations on the empty bitmap do nothing.
  bitmap->FillRect(0, 0, 5, 5);
  bitmap->DrawLine(0, 0, 5, 5);
  bitmap->Resize(4, 4);
  EXPECT_EQ(bitmap->GetPixels(), nullptr);
}

TEST(Bitmap, CopyConstructionDuplicatesThePixels) {
  Ref<c_GUIB_Bitmap> original(new c_GUIB_Bitmap(2, 1));
  original->WritePixel(0, 0, 0x01020304);
  original->WritePixel(1, 0, 0x05060708);
  Ref<c_GUIB_Bitmap> copy(new c_GUIB_Bitmap(original.get()));
  // Changing the original after the copy shows that the two do not share a pixel buffer.
  original->WritePixel(0, 0, 0);
  EXPECT_EQ(copy->GetWidth(), 2);
  EXPECT_EQ(copy->ReadPixel(0, 0), 0x01020304u);
  EXPECT_EQ(copy->ReadPixel(1, 0), 0x05060708u);
}

TEST(Bitmap, ConvertsDecodedPictures) {
  uint8_t rgb[6] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
  uint8_t rgba[8] = {0x10, 0x20, 0x30, 0x7F, 0x40, 0x50, 0x60, 0x00};
  struct Case {
    GUIB_ImageData image;
    uint32_t first, second;
  };
  // Source bytes come in the order red, green, blue, so 10 20 30 becomes 0x102030. The fourth byte
  // counts as alpha only when the flag says so; otherwise the pixel is made opaque.
  const Case cases[] = {
      {{2, 1, 0, 6, 3, rgb}, 0xFF102030, 0xFF405060},              // 24-bit: opaque
      {{1, 2, GUIB_IMAGE_ALPHA, 8, 4, rgba}, 0x7F102030, 0x00405060},  // real alpha
      {{2, 1, 0, 8, 4, rgba}, 0xFF102030, 0xFF405060},             // fourth byte not alpha
  };
  for (const auto& c : cases) {
    Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap());
    ASSERT_EQ(bitmap->LoadFromImageData(c.image), 1);
    EXPECT_EQ(bitmap->GetWidth(), c.image.width);
    EXPECT_EQ(bitmap->GetPixels()[0], c.first);
    EXPECT_EQ(bitmap->GetPixels()[1], c.second);
  }
  // The last entry gives its size as 0, which is what its true byte count wraps to in 32 bits, so
  // a narrow size check would accept it.
  const GUIB_ImageData refused[] = {
      {2, 1, 0, 6, 2, rgb},         // two bytes per pixel
      {2, 1, 0, 5, 3, rgb},         // size does not add up
      {-2, 1, 0, 6, 3, rgb},        // negative width
      {2, 1, 0, 6, 3, nullptr},     // no pixels
      {65536, 16384, 0, 0, 4, rgb}, // byte count beyond 32 bits
  };
  for (const auto& image : refused) {
    Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(1, 1));
    // A refused picture must leave the previous one intact, unlike a failed Allocate, which
    // empties the bitmap.
    bitmap->WritePixel(0, 0, 0x12345678);
    EXPECT_EQ(bitmap->LoadFromImageData(image), 0);
    EXPECT_EQ(bitmap->GetWidth(), 1);
    EXPECT_EQ(bitmap->ReadPixel(0, 0), 0x12345678u);
  }
}

TEST(Rect, PointAndIntersection) {
  // The right and bottom edges are exclusive: x runs from 0 to 9 and y from 0 to 4.
  const GUIB_Rect r{0, 0, 10, 5};
  EXPECT_EQ(GUIB_PointInRect(&r, 0, 0), 1);
  EXPECT_EQ(GUIB_PointInRect(&r, 9, 4), 1);
  EXPECT_EQ(GUIB_PointInRect(&r, 10, 4), 0);
  EXPECT_EQ(GUIB_PointInRect(&r, 9, 5), 0);
  GUIB_Rect a{0, 0, 10, 10};
  const GUIB_Rect touching{10, 0, 20, 10};
  // Sharing only the edge at x = 10 is no overlap, and the first rectangle keeps its right edge.
  EXPECT_EQ(GUIB_IntersectRect(&a, &touching), 0);
  EXPECT_EQ(a.right, 10);
  const GUIB_Rect overlapping{5, -5, 20, 3};
  // On success the result replaces the first rectangle: the larger left and top (5, 0) with the
  // smaller right and bottom (10, 3).
  EXPECT_EQ(GUIB_IntersectRect(&a, &overlapping), 1);
  EXPECT_EQ(a.left, 5);
  EXPECT_EQ(a.top, 0);
  EXPECT_EQ(a.right, 10);
  EXPECT_EQ(a.bottom, 3);
}

}  // namespace
