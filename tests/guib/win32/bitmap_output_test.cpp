// Window output through GDI, into a memory device context backed by a top-down 32-bit section.
#include <windows.h>

#include <gtest/gtest.h>

#include "guib/graphics/guib_bitmap.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

TEST(BitmapOutput, ClippedPartLandsAtTheGivenPosition) {
  constexpr int kW = 8, kH = 6;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = -kH;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  auto* screen = static_cast<uint32_t*>(bits);
  // No bitmap pixel has this colour, so the check can tell an untouched pixel from a drawn one.
  for (int i = 0; i < kW * kH; ++i) screen[i] = 0x00111111;
  // GDI may batch its calls, so they are flushed before the section's memory is used directly.
  GdiFlush();

  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(4, 3));
  // Each pixel gets its own value in the green byte: (2, 1) holds 16 + 2 + 1 = 19, so 0x80001300.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) bitmap->WritePixel(x, y, 0x80000000u | uint32_t(y * 16 + x + 1) << 8);
  // The rectangle reaches past the bitmap's left and bottom edges: rows 1-2, columns 0-2.
  bitmap->DrawToDC(dc, 2, 1, GUIB_Rect{-3, 1, 3, 9});
  GdiFlush();

  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The corner of the clipped part lands at (2, 1), not that of the whole rectangle, which
      // would put bitmap column 0 at x = 5.
      const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
      // Window pixel (3, 2) shows bitmap pixel (1, 2), 0x2200: the colour arrives unblended
      // despite the 0x80 top byte.
      const uint32_t expected = inside ? uint32_t((y - 1 + 1) * 16 + (x - 2) + 1) << 8 : 0x111111;
      EXPECT_EQ(screen[y * kW + x] & 0x00FFFFFF, expected) << x << "," << y;
    }
  SelectObject(dc, old);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace
