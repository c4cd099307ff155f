#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "guib/graphics/guib_bitmap.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

constexpr uint32_t kBack = 0xFF000000, kInk = 0xFFFFFFFF, kFill = 0xFF00FF00;

Ref<c_GUIB_Bitmap> Blank(int32_t w, int32_t h) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(w, h));
  bitmap->SetColour(kBack);
  bitmap->FillRect(0, 0, w, h);
  bitmap->SetColour(kInk);
  return bitmap;
}

std::set<std::pair<int, int>> Inked(const c_GUIB_Bitmap& bitmap, uint32_t colour = kInk) {
  std::set<std::pair<int, int>> points;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
      if (bitmap.ReadPixel(x, y) == colour) points.insert({x, y});
  return points;
}

TEST(Line, HorizontalLineThroughTheBitmapColoursTheWholeRow) {
  auto bitmap = Blank(10, 10);
  bitmap->DrawLine(-10, 5, 20, 5);
  std::set<std::pair<int, int>> row;
  for (int x = 0; x < 10; ++x) row.insert({x, 5});
  EXPECT_EQ(Inked(*bitmap), row);
}

TEST(Line, ClippedDiagonalFollowsTheEdgeCrossings) {
  auto bitmap = Blank(10, 10);
  // Enters on the left edge at y = 2 and leaves through the right edge, where the crossing is
  // taken at x = 10 (y = 7) and drawn at x = 9.
  bitmap->DrawLine(-4, 0, 12, 8);
  const std::set<std::pair<int, int>> expected{{0, 2}, {1, 2}, {2, 3}, {3, 3}, {4, 4},
                                               {5, 4}, {6, 5}, {7, 5}, {8, 6}, {9, 7}};
  EXPECT_EQ(Inked(*bitmap), expected);
}

TEST(Line, EdgeCrossingIsRoundedToSinglePrecision) {
  // At x = 0 the line lies at 30 / 22 * 11 = 14.999999999999998 in double precision, which
  // single precision rounds to 15: the clipped line starts at (0, 15), not (0, 14).
  auto bitmap = Blank(20, 40);
  bitmap->DrawLine(-11, 0, 11, 30);
  EXPECT_EQ(bitmap->ReadPixel(0, 15), kInk);
  EXPECT_EQ(bitmap->ReadPixel(0, 14), kBack);
  EXPECT_EQ(bitmap->ReadPixel(11, 30), kInk);
  EXPECT_EQ(Inked(*bitmap).size(), 16u);  // dy + 1 pixels from y = 15 to 30
}

TEST(Line, StepsAndEndPoints) {
  struct Case {
    int x0, y0, x1, y1;
    std::set<std::pair<int, int>> pixels;
  };
  const Case cases[] = {
      {2, 2, 2, 2, {{2, 2}}},
      {4, 1, 0, 3, {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 1}}},  // from the smaller x
      {1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},  // steep: along y
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {-3, -3, -1, 5, {}},  // wholly left: rejected
      {8, 9, 40, 9, {}},    // wholly right
  };
  for (const auto& c : cases) {
    auto bitmap = Blank(6, 6);
    bitmap->DrawLine(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(Inked(*bitmap), c.pixels) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  }
}

TEST(Line, ExtremeCoordinatesStayInside) {
  auto bitmap = Blank(8, 8);
  bitmap->DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  bitmap->DrawLine(INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX);
  EXPECT_FALSE(Inked(*bitmap).empty());
}

TEST(Rects, FilledRectFillsOnlyWhatIsInsideTheOutline) {
  auto three = Blank(5, 5);
  three->DrawFilledRect(GUIB_Rect{1, 1, 4, 4}, kFill);
  EXPECT_EQ(Inked(*three, kFill), (std::set<std::pair<int, int>>{{2, 2}}));
  EXPECT_EQ(Inked(*three).size(), 8u);

  auto two = Blank(5, 5);
  two->DrawFilledRect(GUIB_Rect{1, 1, 3, 3}, kFill);
  EXPECT_TRUE(Inked(*two, kFill).empty());
  EXPECT_EQ(Inked(*two), (std::set<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  EXPECT_EQ(two->GetColour(), kInk);  // the fill colour is not left behind
}

TEST(Rects, OutlineIsClippedLikeItsLines) {
  auto bitmap = Blank(4, 4);
  bitmap->DrawRect(GUIB_Rect{-2, 1, 3, 10});
  // Top edge from x = -2 to 2 at y = 1, right edge at x = 2; the others lie outside.
  const std::set<std::pair<int, int>> expected{{0, 1}, {1, 1}, {2, 1}, {2, 2}, {2, 3}};
  EXPECT_EQ(Inked(*bitmap), expected);
}

}  // namespace
