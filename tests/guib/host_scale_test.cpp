// The window's pixel scale: the factor from the DPI and the screen, positions mapped back onto
// the surface, and the replicated pixels.
#include <gtest/gtest.h>

#include "guib/widgets/guib_host_scale.h"
#include "tests/guib/guib_test_util.h"

TEST(HostScale, TheFactorFollowsTheDpiAndTheScreen) {
  const struct {
    int32_t wanted, dpi, screenW, screenH, scale;
  } cases[] = {
      {0, 96, 1920, 1080, 1},   {0, 120, 1920, 1080, 1}, {0, 144, 1920, 1080, 2}, {0, 192, 3840, 2160, 2},
      {0, 288, 3840, 2160, 3},  {0, 480, 3840, 2160, 4}, {0, 960, 3840, 2160, 4}, {0, 0, 1920, 1080, 1},
      {0, -5, 1920, 1080, 1},   {0, 288, 1600, 900, 2},  // three times 640 is too wide
      {0, 192, 1024, 768, 1},   {2, 96, 1024, 768, 2},    // a wanted factor is not limited by the screen
      {9, 96, 3840, 2160, GUIB_SCALE_MAX},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GUIB_ChooseScale(c.wanted, c.dpi, 640, 284, c.screenW, c.screenH), c.scale)
        << c.wanted << " at " << c.dpi << " DPI on " << c.screenW << " x " << c.screenH;
}

TEST(HostScale, WindowPositionsMapOntoTheSurfaceRoundingDown) {
  const struct {
    int32_t window, scale, surface;
  } cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {1279, 2, 639}, {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {8, 3, 2},
               {-7, 1, -7}};
  for (const auto& c : cases) EXPECT_EQ(GUIB_ScaleDown(c.window, c.scale), c.surface) << c.window << " / " << c.scale;
  // Damage covers every surface pixel it touches.
  const GUIB_Rect r = GUIB_ScaleRectDown(GUIB_Rect{3, 4, 7, 8}, 2);
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 4);
}

TEST(HostScale, EachPixelBecomesASquare) {
  guibtest::Ref<c_GUIB_Bitmap> surface(new c_GUIB_Bitmap(4, 3));
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) surface->WritePixel(x, y, GUIB_Colour(0xFF000000u | uint32_t(y * 16 + x)));
  const GUIB_Rect part{1, 1, 4, 3};
  for (int32_t scale : {1, 2, 3}) {
    const std::vector<uint32_t> out = GUIB_ReplicatePixels(surface.get(), part, scale);
    const int32_t w = 3 * scale, h = 2 * scale;
    ASSERT_EQ(out.size(), size_t(w * h)) << scale;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        EXPECT_EQ(out[size_t(y * w + x)], 0xFF000000u | uint32_t((1 + y / scale) * 16 + 1 + x / scale))
            << "scale " << scale << " at " << x << "," << y;
  }
}
