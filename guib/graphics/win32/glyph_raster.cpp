// Glyph rasteriser (Win32 GUI backend): a GDI font selected into a memory device context with a
// 100 x 100 bitmap, black text on white; each character is drawn with DrawText, measured with
// DrawText and its ABC widths, and read back pixel by pixel (alpha = 255 - red).
#include <windows.h>

#include <cstring>

#include "guib/graphics/glyph_raster.h"

// Opens a GDI font on a private memory context and turns single characters into 8-bit coverage
// maps. GUIB_iRasterOpen builds the handles and caches the font's metrics, GUIB_iRasterGlyph then
// redraws the same bitmap for each character, and GUIB_iRasterClose undoes it all. Open also calls
// Close on a half-built object when a handle is missing, so a null member here means "not
// acquired". The bitmap is shared scratch space: a glyph lives in it just until the next one is
// drawn.
struct GUIB_GlyphRaster {
  int32_t lineHeight = 0;
  int32_t ascent = 0;
  HFONT font = nullptr;
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HGDIOBJ oldFont = nullptr;
};

namespace {

LOGFONTA iToLogFont(const GUIB_LogFont& f) {
  LOGFONTA lf{};
  lf.lfHeight = f.height;
  lf.lfWidth = f.width;
  lf.lfEscapement = f.escapement;
  lf.lfOrientation = f.orientation;
  lf.lfWeight = f.weight;
  lf.lfItalic = f.italic;
  lf.lfUnderline = f.underline;
  lf.lfStrikeOut = f.strikeOut;
  lf.lfCharSet = f.charSet;
  lf.lfOutPrecision = f.outPrecision;
  lf.lfClipPrecision = f.clipPrecision;
  lf.lfQuality = f.quality;
  lf.lfPitchAndFamily = f.pitchAndFamily;
  // The copy below takes a fixed number of bytes, so both face name arrays must have the same
  // size.
  static_assert(sizeof lf.lfFaceName == GUIB_FACE_SIZE);
  std::memcpy(lf.lfFaceName, f.faceName, GUIB_FACE_SIZE);
  // A name that fills the whole array arrives without a terminator; the last byte is given up for
  // one.
  lf.lfFaceName[GUIB_FACE_SIZE - 1] = 0;
  return lf;
}

constexpr int32_t kArea = GUIB_RASTER_AREA;

}  // namespace

GUIB_GlyphRaster* GUIB_iRasterOpen(const GUIB_LogFont& logFont, int32_t* lineHeight,
                                   int32_t* ascent) {
  const LOGFONTA lf = iToLogFont(logFont);
  HFONT font = CreateFontIndirectA(&lf);
  if (!font) return nullptr;
  auto* raster = new GUIB_GlyphRaster();
  raster->font = font;
  HDC screen = GetDC(nullptr);
  // The bitmap is made against the screen, not the new memory context: a fresh memory context
  // holds a 1 x 1 monochrome bitmap, and a bitmap compatible with it would lose the grey levels of
  // smoothed text.
  raster->dc = CreateCompatibleDC(screen);
  raster->bitmap = CreateCompatibleBitmap(screen, GUIB_RASTER_SIZE, GUIB_RASTER_SIZE);
  if (screen) ReleaseDC(nullptr, screen);
  if (!raster->dc || !raster->bitmap) {
    GUIB_iRasterClose(raster);
    return nullptr;
  }
  // The objects selected before are kept because Close has to put them back.
  raster->oldBitmap = SelectObject(raster->dc, raster->bitmap);
  raster->oldFont = SelectObject(raster->dc, raster->font);
  SetTextColor(raster->dc, RGB(0, 0, 0));
  SetBkColor(raster->dc, RGB(255, 255, 255));
  TEXTMETRICA metrics{};
  GetTextMetricsA(raster->dc, &metrics);
  raster->lineHeight = metrics.tmHeight;
  raster->ascent = metrics.tmAscent;
  GUIB_iRasterMetrics(raster, lineHeight, ascent);
  return raster;
}

void GUIB_iRasterMetrics(const GUIB_GlyphRaster* raster, int32_t* lineHeight, int32_t* ascent) {
  if (lineHeight) *lineHeight = raster ? raster->lineHeight : 0;
  if (ascent) *ascent = raster ? raster->ascent : 0;
}

void GUIB_iRasterClose(GUIB_GlyphRaster* raster) {
  if (!raster) return;
  if (raster->dc) {
    // GDI does not delete a bitmap or font properly while it is selected into a context, so the
    // old objects go back in before anything is deleted.
    if (raster->oldFont) SelectObject(raster->dc, raster->oldFont);
    if (raster->oldBitmap) SelectObject(raster->dc, raster->oldBitmap);
    DeleteDC(raster->dc);
  }
  if (raster->bitmap) DeleteObject(raster->bitmap);
  if (raster->font) DeleteObject(raster->font);
  delete raster;
}

int GUIB_iRasterGlyph(GUIB_GlyphRaster* raster, uint32_t code, const GUIB_FontOptions& options,
                      GUIB_RasterGlyph* out) {
  if (!raster || !out) return 0;
  HDC dc = raster->dc;
  // Stock brush and pen need no restoring or deleting.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(BLACK_PEN));
  // Wipes the previous glyph. The left and top edges fall outside the bitmap, but the black pen
  // still marks column and row GUIB_RASTER_SIZE - 1.
  Rectangle(dc, -1, -1, GUIB_RASTER_SIZE, GUIB_RASTER_SIZE);

  RECT draw{0, options.verticalOffset, kArea, kArea};
  RECT measure{0, 0, kArea, kArea};
  // Without DT_NOPREFIX an ampersand would be taken as an underline mark and not drawn.
  const UINT flags = DT_NOPREFIX;
  if (options.narrow) {
    char byte = char(code & 0xFF);
    DrawTextA(dc, &byte, 1, &draw, flags);
    DrawTextA(dc, &byte, 1, &measure, flags | DT_CALCRECT);
  } else if (options.oem) {
    const WCHAR wide = WCHAR(code & 0xFFFF);
    char bytes[8];
    const int n = WideCharToMultiByte(CP_OEMCP, 0, &wide, 1, bytes, sizeof bytes, nullptr, nullptr);
    // Nothing has been written to out at this point; the later failure return leaves width and
    // height set but the coverage untouched.
    if (n <= 0) return 0;
    DrawTextA(dc, bytes, n, &draw, flags);
    DrawTextA(dc, bytes, n, &measure, flags | DT_CALCRECT);
  } else {
    WCHAR wide = WCHAR(code & 0xFFFF);
    DrawTextW(dc, &wide, 1, &draw, flags);
    DrawTextW(dc, &wide, 1, &measure, flags | DT_CALCRECT);
  }

  ABC abc{};
  const BOOL haveAbc = options.narrow ? GetCharABCWidthsA(dc, code & 0xFF, code & 0xFF, &abc)
                                      : GetCharABCWidthsW(dc, code & 0xFFFF, code & 0xFFFF, &abc);
  if (haveAbc) {
    // Negative side bearings do not shrink the width, they are summed in overhang. With A = -2, B
    // = 10, C = 1 the width is 11 and the overhang 2.
    out->width = int32_t(abc.abcB) + (abc.abcA >= 0 ? abc.abcA : 0) + (abc.abcC >= 0 ? abc.abcC : 0);
    out->overhang = (abc.abcA < 0 ? -abc.abcA : 0) + (abc.abcC < 0 ? -abc.abcC : 0);
  } else {
    // ABC widths exist for TrueType fonts; for others the measured text width stands in.
    out->width = measure.right;
    out->overhang = 0;
  }
  out->height = measure.bottom;
  if (out->width <= 0 || out->height <= 0 || measure.right == 0) return 0;

  std::memset(out->coverage, 0, sizeof out->coverage);
  const int32_t w = out->width < kArea ? out->width : kArea;
  const int32_t h = out->height < kArea ? out->height : kArea;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      // Black text on white gives 255 for full ink and 0 for paper; a red value of 64 becomes 191.
      // Rows are GUIB_RASTER_SIZE apart whatever the glyph's width.
      if (pixel != CLR_INVALID) out->coverage[y * GUIB_RASTER_SIZE + x] = uint8_t(255 - GetRValue(pixel));
    }
  return 1;
}
