// Window output of a bitmap (Win32 GUI backend): the clipped part goes to the device context as
// a bottom-up 32-bit device-independent bitmap. Windows ignores the alpha byte.
#include <windows.h>

#include <memory>

#include "guib/graphics/guib_bitmap.h"

namespace {

struct TempFree {
  void operator()(uint32_t* p) const { W_Free(p); }
};

}  // namespace

void c_GUIB_Bitmap::DrawToDC(GUIB_DeviceContext dc, int32_t x, int32_t y,
                             const GUIB_Rect& rect) const {
  GUIB_Rect r = rect;
  const GUIB_Rect all{0, 0, m_Width, m_Height};
  if (!dc || !m_Pixels || !GUIB_IntersectRect(&r, &all)) return;
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  std::unique_ptr<uint32_t, TempFree> rows(GUIB_iAllocPixels(w, h, "Temporary bitmap"));
  if (!rows) return;
  // Bottom row first, as a positive height in the header asks.
  for (int32_t k = 0; k < h; ++k)
    CopyMemory(rows.get() + size_t(k) * w, m_Pixels + size_t(r.bottom - 1 - k) * m_Width + r.left,
               size_t(w) * 4);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(m_Width) * DWORD(m_Height) * 4;
  SetDIBitsToDevice(static_cast<HDC>(dc), x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), rows.get(),
                    &info, DIB_RGB_COLORS);
}
