// c_GUIB_Font: text at a point, measuring and aligning, and the word-wrapped layout inside a
// rectangle with its ellipsis. Pen positions are computed in wrapping 32-bit arithmetic and
// compared with the rectangle as unsigned values, so a hostile font's glyph sizes cannot
// overflow anything: they only give a strange layout.
#include <algorithm>
#include <memory>

#include "guib/graphics/guib_font.h"

namespace {

uint32_t iCharAt(const void* text, int charSize, size_t i) {
  return charSize == 1 ? static_cast<const uint8_t*>(text)[i] : static_cast<const W_WChar*>(text)[i];
}

size_t iLength(const void* text, int charSize) {
  size_t n = 0;
  while (iCharAt(text, charSize, n) != 0) ++n;
  return n;
}

constexpr uint32_t kLineBreak = 10;
constexpr uint32_t kTab = 9;
constexpr uint32_t kSpace = 32;

// One character of a text being laid out.
struct Cell {
  uint32_t code;
  GUIB_Glyph* glyph;  // acquired, or null (line breaks, characters without a glyph)
  uint32_t step;      // width minus overhang, the overhang kept for the text's final character
  uint32_t rest;      // the steps of this and every following character
};

struct CellFree {
  void operator()(Cell* cells) const { W_Free(cells); }
};

}  // namespace

void c_GUIB_Font::iDrawGlyph(c_GUIB_Bitmap* target, GUIB_Glyph* glyph, GUIB_Colour colour,
                             int32_t x, int32_t y) {
  c_GUIB_Bitmap* bitmap = glyph->bitmap;
  if (!target || !bitmap) return;
  // The glyph bitmaps are shared by every call: they are tinted in place only when the colour
  // asked for changes.
  if ((m_Flags & GUIB_FF_RECOLOUR) && glyph->colour != colour) {
    bitmap->Tint(0, 0, bitmap->GetWidth(), bitmap->GetHeight(), colour);
    glyph->colour = colour;
  }
  bitmap->BlendTo(target, x, y, 0, 0, bitmap->GetWidth(), bitmap->GetHeight());
}

// ---- At a point -----------------------------------------------------------------------------

void c_GUIB_Font::iOutText(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y,
                           const void* text, int charSize) {
  if (!text) return;
  uint32_t penX = uint32_t(x), penY = uint32_t(y);
  for (size_t i = 0;; ++i) {
    const uint32_t code = iCharAt(text, charSize, i);
    if (code == 0) break;
    if (code == kLineBreak) {
      penX = uint32_t(x);
      penY += uint32_t(m_LineHeight);
      continue;
    }
    GUIB_Glyph* glyph = nullptr;
    if (!GetGlyph(code, &glyph)) continue;
    iDrawGlyph(target, glyph, colour, int32_t(penX), int32_t(penY));
    penX += uint32_t(glyph->width);
    if (iCharAt(text, charSize, i + 1) != 0) penX -= uint32_t(glyph->overhang);
    ReleaseGlyph(code);
  }
}

void c_GUIB_Font::OutTextA(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y,
                           const char* text) {
  iOutText(target, colour, x, y, text, 1);
}

void c_GUIB_Font::OutTextW(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y,
                           const W_WChar* text) {
  iOutText(target, colour, x, y, text, 2);
}

// ---- Measuring ------------------------------------------------------------------------------

void c_GUIB_Font::iGetTextRect(const void* text, int charSize, GUIB_Rect* rect, uint32_t flags) {
  if (!rect) return;
  // Width: the widest line's pen advance. Height: a line for every break, plus the first line
  // as soon as a character with a glyph appears.
  uint32_t penX = 0, height = 0;
  int32_t widest = 0;
  bool seenGlyph = false;
  for (size_t i = 0; text; ++i) {
    const uint32_t code = iCharAt(text, charSize, i);
    if (code == 0) break;
    if (code == kLineBreak) {
      widest = std::max(widest, int32_t(penX));
      penX = 0;
      height += uint32_t(m_LineHeight);
      continue;
    }
    GUIB_Glyph* glyph = nullptr;
    if (!GetGlyph(code, &glyph)) continue;
    if (!seenGlyph) height += uint32_t(m_LineHeight);
    seenGlyph = true;
    penX += uint32_t(glyph->width);
    if (iCharAt(text, charSize, i + 1) != 0) penX -= uint32_t(glyph->overhang);
    ReleaseGlyph(code);
  }
  widest = std::max(widest, int32_t(penX));

  const uint32_t w = uint32_t(widest), h = height;
  const GUIB_Rect given = *rect;
  // Edges in wrapping arithmetic; halves round toward zero as signed values.
  auto edge = [](int32_t a, uint32_t b, bool add) {
    return int32_t(add ? uint32_t(a) + b : uint32_t(a) - b);
  };
  auto half = [](int32_t a, int32_t b) { return int32_t(int64_t(a) - int64_t(b)) / 2; };
  if (flags == 0) flags = GUIB_TA_LEFT | GUIB_TA_TOP;
  if (flags & GUIB_TA_LEFT) rect->right = edge(rect->left, w, true);
  if (flags & GUIB_TA_RIGHT) rect->left = edge(rect->right, w, false);
  if (flags & GUIB_TA_TOP) rect->bottom = edge(rect->top, h, true);
  if (flags & GUIB_TA_BOTTOM) {
    rect->top = edge(given.bottom, h, false);
    rect->bottom = given.bottom;
  }
  if (flags & GUIB_TA_HCENTRE) {
    const int32_t givenWidth = edge(given.right, uint32_t(given.left), false);
    rect->left = edge(given.left, uint32_t(half(givenWidth, int32_t(w))), true);
    rect->right = edge(rect->left, w, true);
  }
  if (flags & GUIB_TA_VCENTRE) {
    const int32_t givenHeight = edge(given.bottom, uint32_t(given.top), false);
    if (int64_t(givenHeight) >= int64_t(int32_t(h))) {
      rect->top = edge(given.top, uint32_t(half(givenHeight, int32_t(h))), true);
      rect->bottom = edge(rect->top, h, true);
    } else {
      rect->bottom = edge(given.bottom, uint32_t(half(givenHeight, int32_t(h))), false);
      rect->top = edge(rect->bottom, h, false);
    }
  }
}

void c_GUIB_Font::GetTextRectA(const char* text, GUIB_Rect* rect, uint32_t flags) {
  iGetTextRect(text, 1, rect, flags);
}

void c_GUIB_Font::GetTextRectW(const W_WChar* text, GUIB_Rect* rect, uint32_t flags) {
  iGetTextRect(text, 2, rect, flags);
}

// ---- Inside a rectangle ---------------------------------------------------------------------

uint32_t c_GUIB_Font::iLayout(c_GUIB_Bitmap* target, GUIB_Colour colour, const void* text,
                              int charSize, const GUIB_Rect& rect, bool limitLines) {
  const size_t n = text ? iLength(text, charSize) : 0;
  if (n == 0 || n > SIZE_MAX / sizeof(Cell)) return 0;
  std::unique_ptr<Cell, CellFree> owned(
      static_cast<Cell*>(W_AllocNamed(n * sizeof(Cell), "iOutTextRect tmp", W_TAG_GUIB_OBJECTS)));
  Cell* cells = owned.get();
  if (!cells) return 0;

  // Every glyph is looked up once; the steps summed from the end give each word's width and
  // the width of the whole rest of the text in one subtraction.
  for (size_t i = 0; i < n; ++i) {
    Cell& cell = cells[i];
    cell = Cell{iCharAt(text, charSize, i), nullptr, 0, 0};
    if (cell.code != kLineBreak && GetGlyph(cell.code, &cell.glyph)) {
      cell.step = uint32_t(cell.glyph->width);
      if (i + 1 < n) cell.step -= uint32_t(cell.glyph->overhang);
    }
  }
  for (size_t i = n; i-- > 0;) cells[i].rest = cells[i].step + (i + 1 < n ? cells[i + 1].rest : 0);
  auto restFrom = [&](size_t i) { return i < n ? cells[i].rest : 0u; };

  uint32_t ellipsis = 0;
  if (limitLines) {
    GUIB_Rect dots{0, 0, 0, 0};
    iGetTextRect("...", 1, &dots, GUIB_TA_LEFT | GUIB_TA_TOP);
    ellipsis = uint32_t(dots.right) - uint32_t(dots.left);
  }

  const uint32_t width = uint32_t(rect.right) - uint32_t(rect.left);
  const uint32_t height = uint32_t(rect.bottom) - uint32_t(rect.top);
  const uint32_t line = uint32_t(m_LineHeight);
  uint32_t x = 0, y = 0;
  bool last = limitLines && 2 * line > height;
  bool wordStart = true;
  auto newLine = [&] {
    x = 0;
    y += line;
    if (limitLines && y + 2 * line > height) last = true;
  };

  for (size_t i = 0; i < n; ++i) {
    const Cell& cell = cells[i];
    if (cell.code == kLineBreak) {
      if (last) break;
      newLine();
      wordStart = true;
      continue;
    }
    if (last) {
      // The last line takes what fits and ends in "..." when the rest of the text does not.
      if (x + cell.step + ellipsis > width && x + cell.rest > width) {
        if (target)
          OutTextA(target, colour, int32_t(uint32_t(rect.left) + x), int32_t(uint32_t(rect.top) + y),
                   "...");
        break;
      }
    } else if (cell.code == kSpace || cell.code == kTab) {
      if (x + cell.step > width) newLine();
      wordStart = true;
    } else if (wordStart) {
      // A word moves to the next line whole, unless it is wider than the rectangle: then it
      // is broken between characters.
      size_t end = i;
      while (end < n && cells[end].code != kSpace && cells[end].code != kTab &&
             cells[end].code != kLineBreak)
        ++end;
      const uint32_t word = cell.rest - restFrom(end);
      if (x + word > width && word <= width) newLine();
      wordStart = false;
    } else if (x + cell.step > width) {
      newLine();
    }
    // A space that would begin a line is not drawn.
    if (cell.glyph && !(cell.code == kSpace && x == 0)) {
      if (target)
        iDrawGlyph(target, cell.glyph, colour, int32_t(uint32_t(rect.left) + x),
                   int32_t(uint32_t(rect.top) + y));
      x += cell.step;
    }
  }

  for (size_t i = 0; i < n; ++i)
    if (cells[i].glyph) ReleaseGlyph(cells[i].code);
  return y;
}

void c_GUIB_Font::iOutTextRect(c_GUIB_Bitmap* target, GUIB_Colour colour, const void* text,
                               int charSize, const GUIB_Rect& rect) {
  iLayout(target, colour, text, charSize, rect, true);
}

void c_GUIB_Font::OutTextRect(c_GUIB_Bitmap* target, GUIB_Colour colour, const W_WChar* text,
                              const GUIB_Rect& rect) {
  if (target) iOutTextRect(target, colour, text, 2, rect);
}

int32_t c_GUIB_Font::GetTextHeight(const W_WChar* text, int32_t width) {
  if (!text || text[0] == 0) return 0;
  const uint32_t y = iLayout(nullptr, 0, text, 2, GUIB_Rect{0, 0, width, 0}, false);
  return int32_t(y + uint32_t(m_LineHeight));
}
