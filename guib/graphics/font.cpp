// c_GUIB_Font: the glyph table and how it is filled (system fonts, on demand, record stores).
// Text drawing and measuring are in font_text.cpp.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "guib/graphics/glyph_raster.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"

namespace {

constexpr uint32_t kHeaderRecord = 1;
constexpr uint32_t kCharListRecord = 2;
constexpr uint32_t kGlyphRecord = 1;
constexpr uint32_t kHeaderBytes = 20;
constexpr uint32_t kGlyphBytes = 20;

uint32_t iGet32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void iPut32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The glyph table owns its records and one reference to each glyph's bitmap.
int iFreeGlyph(uintptr_t, uintptr_t data) {
  auto* glyph = reinterpret_cast<GUIB_Glyph*>(data);
  if (glyph->bitmap) glyph->bitmap->Release();
  W_Free(glyph);
  return 0;
}

GUIB_Glyph* iNewGlyph(const char* tag) {
  auto* glyph = static_cast<GUIB_Glyph*>(W_AllocNamed(sizeof(GUIB_Glyph), tag, W_TAG_GUIB_OBJECTS));
  if (glyph) *glyph = GUIB_Glyph{0, 0, 0, GUIB_COLOUR_DEFAULT, nullptr};
  return glyph;
}

struct RasterClose {
  void operator()(GUIB_GlyphRaster* raster) const { GUIB_iRasterClose(raster); }
};

struct StoreRelease {
  void operator()(c_GUIB_RecordStore* store) const { store->Release(); }
};

}  // namespace

// ---- Construction ---------------------------------------------------------------------------

c_GUIB_Font::c_GUIB_Font() { iCreateGlyphTable(); }

c_GUIB_Font::c_GUIB_Font(const GUIB_FontDefinition* definition) {
  iCreateGlyphTable();
  if (!definition || !definition->logFont || definition->logFontSize < sizeof(GUIB_LogFont)) return;
  m_LogFont = static_cast<GUIB_LogFont*>(
      W_AllocNamed(sizeof(GUIB_LogFont), "Font - Dynamic definition", W_TAG_GUIB_OBJECTS));
  if (!m_LogFont) return;
  *m_LogFont = *definition->logFont;
  m_LogFont->faceName[GUIB_FACE_SIZE - 1] = 0;
  m_Options = definition->options;
  m_Raster = GUIB_iRasterOpen(*m_LogFont, &m_LineHeight, &m_Ascent);
  if (m_Raster) m_Flags = GUIB_FF_RECOLOUR | GUIB_FF_DYNAMIC;
}

c_GUIB_Font::~c_GUIB_Font() {
  if (m_Glyphs) W_ListDestroy(m_Glyphs, 1, 0);
  if (m_Raster) GUIB_iRasterClose(m_Raster);
  W_Free(m_LogFont);
}

void c_GUIB_Font::iCreateGlyphTable() { m_Glyphs = W_ListCreate(iFreeGlyph, 0); }

void c_GUIB_Font::iClearGlyphs() {
  if (m_Glyphs) W_ListDestroy(m_Glyphs, 1, 0);
  iCreateGlyphTable();
}

uint32_t c_GUIB_Font::GetGlyphCount() const {
  uint32_t count = 0;
  if (m_Glyphs) W_ListCount(m_Glyphs, &count);
  return count;
}

W_Result c_GUIB_Font::GetMetrics(int32_t* lineHeight, int32_t* ascent) const {
  if (lineHeight) *lineHeight = m_LineHeight;
  if (ascent) *ascent = m_Ascent;
  return W_OK;
}

void c_GUIB_Font::iTallestGlyph() {
  if (!m_Glyphs || !m_Glyphs->head) return;
  // One pass over the nodes: the table is unlocked and only this thread touches it.
  int32_t tallest = INT32_MIN;
  for (const W_ListNode* node = m_Glyphs->head; node; node = node->next)
    tallest = std::max(tallest, reinterpret_cast<const GUIB_Glyph*>(node->data)->height);
  m_LineHeight = tallest;
}

// ---- Rasterising ----------------------------------------------------------------------------

int c_GUIB_Font::iRasterise(GUIB_GlyphRaster* raster, uint32_t code,
                            const GUIB_FontOptions& options) {
  auto cell = std::make_unique<GUIB_RasterGlyph>();
  if (!m_Glyphs || !GUIB_iRasterGlyph(raster, code, options, cell.get())) return 0;
  if (cell->width <= 0 || cell->height <= 0) return 0;
  GUIB_Glyph* glyph = iNewGlyph("character");
  if (!glyph) return 0;
  glyph->width = cell->width;
  glyph->height = cell->height;
  glyph->overhang = cell->overhang;
  // Only the rasterising area can hold ink: a cell that is wider or taller (a huge advance)
  // keeps its advance and height, but its bitmap stops at the area.
  const int32_t w = std::min(cell->width, GUIB_RASTER_AREA);
  const int32_t h = std::min(cell->height, GUIB_RASTER_AREA);
  glyph->bitmap = new c_GUIB_Bitmap(w, h);
  c_GUIB_Bitmap* bitmap = glyph->bitmap;
  if (bitmap->GetWidth() != w) {  // the pixels could not be allocated
    iFreeGlyph(0, reinterpret_cast<uintptr_t>(glyph));
    return 0;
  }
  // Pixels that stayed white stay transparent; the others get the glyph colour with the
  // coverage as alpha.
  const GUIB_Colour rgb = m_GlyphColour & 0x00FFFFFF;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t alpha = cell->coverage[y * GUIB_RASTER_SIZE + x];
      bitmap->WritePixel(x, y, alpha ? (alpha << 24) | rgb : 0);
    }
  if (W_ListInsert(m_Glyphs, code, reinterpret_cast<uintptr_t>(glyph), W_LIST_TAIL) != W_OK) {
    iFreeGlyph(0, reinterpret_cast<uintptr_t>(glyph));
    return 0;
  }
  return 1;
}

W_Result c_GUIB_Font::CreateFontFromRaster(GUIB_GlyphRaster* raster, const uint32_t* codes,
                                           uint32_t count, const GUIB_FontOptions* options) {
  if (count == 0 || !codes) return GUIB_ERR_FONT_NO_CHARS;
  if (!raster) return GUIB_ERR_FONT_SYSTEM;
  // Line height and ascent from the font's metrics; once the glyphs are made, the line height
  // becomes the tallest glyph's height.
  GUIB_iRasterMetrics(raster, &m_LineHeight, &m_Ascent);
  const GUIB_FontOptions use = options ? *options : GUIB_FontOptions{0, 0, 0};
  for (uint32_t i = 0; i < count; ++i) iRasterise(raster, codes[i], use);
  // Looked up by binary search from now on, like a font read from a file.
  W_ListBuildIndex(m_Glyphs);
  iTallestGlyph();
  m_Flags |= GUIB_FF_RECOLOUR;
  return W_OK;
}

W_Result c_GUIB_Font::CreateFontFromWindows(const GUIB_LogFont* logFont, uint16_t first,
                                            uint32_t count, const GUIB_FontOptions* options) {
  if (count == 0) return GUIB_ERR_FONT_NO_CHARS;
  if (!logFont) return GUIB_ERR_FONT_SYSTEM;
  // The codes first, first + 1, ... as 16-bit character codes.
  auto codes = std::make_unique_for_overwrite<uint32_t[]>(count);
  for (uint32_t i = 0; i < count; ++i) codes[i] = uint16_t(first + i);
  std::unique_ptr<GUIB_GlyphRaster, RasterClose> raster(GUIB_iRasterOpen(*logFont, nullptr, nullptr));
  if (!raster) return GUIB_ERR_FONT_SYSTEM;
  return CreateFontFromRaster(raster.get(), codes.get(), count, options);
}

int c_GUIB_Font::GetGlyph(uint32_t code, GUIB_Glyph** glyph) {
  uintptr_t data = 0;
  if (!m_Glyphs) return 0;
  if (W_ListFind(m_Glyphs, code, &data) != W_OK) {
    if (!(m_Flags & GUIB_FF_DYNAMIC) || !m_Raster || !iRasterise(m_Raster, code, m_Options))
      return 0;
    W_ListBuildIndex(m_Glyphs);  // the insertion dropped it; without one, look-ups walk
    if (W_ListFind(m_Glyphs, code, &data) != W_OK) return 0;
    m_LineHeight = std::max(m_LineHeight, reinterpret_cast<GUIB_Glyph*>(data)->height);
  }
  if (glyph) *glyph = reinterpret_cast<GUIB_Glyph*>(data);
  else W_ListRelease(m_Glyphs, code);
  return 1;
}

void c_GUIB_Font::ReleaseGlyph(uint32_t code) {
  if (m_Glyphs) W_ListRelease(m_Glyphs, code);
}

// ---- Record stores --------------------------------------------------------------------------

W_Result c_GUIB_Font::SaveToStore(c_GUIB_RecordStore* store, uint32_t id) {
  if (!store || !m_Glyphs) return W_ERR_PARAM;
  W_Result r = store->BeginRecord(GUIB_RECORD_FONT, id, nullptr);
  if (r != W_OK) return r;
  uint8_t header[kHeaderBytes];
  iPut32(header, GUIB_FONT_VERSION);
  iPut32(header + 4, m_FileFlags);
  iPut32(header + 8, m_GlyphColour);
  iPut32(header + 12, uint32_t(m_LineHeight));
  iPut32(header + 16, uint32_t(m_Ascent));
  r = store->WriteDataRecord(kHeaderRecord, header, kHeaderBytes);

  uintptr_t* keys = nullptr;
  uint32_t count = 0;
  if (r == W_OK) r = W_ListKeys(m_Glyphs, &keys, &count);
  if (r == W_OK && count > 0) {
    r = store->BeginData(kCharListRecord);
    for (uint32_t i = 0; i < count && r == W_OK; ++i) {
      uint8_t code[4];
      iPut32(code, uint32_t(keys[i]));
      r = store->WriteData(code, 4);
    }
    const W_Result end = store->EndData();
    if (r == W_OK) r = end;
  }
  for (uint32_t i = 0; i < count && r == W_OK; ++i) {
    uintptr_t data = 0;
    if (W_ListFind(m_Glyphs, keys[i], &data) != W_OK) continue;
    const GUIB_Glyph* glyph = reinterpret_cast<const GUIB_Glyph*>(data);
    r = store->BeginRecord(GUIB_RECORD_GLYPH, uint32_t(keys[i]), nullptr);
    if (r == W_OK) {
      uint8_t record[kGlyphBytes];
      iPut32(record, uint32_t(glyph->width));
      iPut32(record + 4, uint32_t(glyph->height));
      iPut32(record + 8, uint32_t(glyph->overhang));
      iPut32(record + 12, glyph->colour);
      iPut32(record + 16, 0);  // the bitmap pointer means nothing in a file
      r = store->WriteDataRecord(kGlyphRecord, record, kGlyphBytes);
      if (r == W_OK) {
        if (glyph->bitmap) {
          r = glyph->bitmap->SaveToStore(store, 0);
        } else {
          c_GUIB_Bitmap* empty = new c_GUIB_Bitmap();
          r = empty->SaveToStore(store, 0);
          empty->Release();
        }
      }
      const W_Result close = store->CloseRecord();
      if (r == W_OK) r = close;
    }
    W_ListRelease(m_Glyphs, keys[i]);
  }
  if (keys) W_ListFreeKeys(keys);
  const W_Result close = store->CloseRecord();
  return r == W_OK ? close : r;
}

W_Result c_GUIB_Font::LoadFromStore(c_GUIB_RecordStore* store, uint32_t id) {
  if (!store) return W_ERR_PARAM;
  W_Result r = store->OpenRecord(GUIB_RECORD_FONT, id);
  if (r != W_OK) return r;
  const uint8_t* header = nullptr;
  uint32_t size = 0;
  r = store->FindData(kHeaderRecord, &header, &size);
  if (r != W_OK) {
    store->CloseRecord();
    return r;
  }
  if (size != kHeaderBytes || iGet32(header) < GUIB_FONT_VERSION) {
    W_Report(W_TAG_GUIB_OBJECTS, 0, "c_GUIB_Font::LoadFromStore - corrupted file or wrong version");
    store->CloseRecord();
    return W_OK;
  }
  const uint32_t fileFlags = iGet32(header + 4) & GUIB_FONT_FILE_KNOWN;
  const GUIB_Colour glyphColour = iGet32(header + 8);
  const int32_t lineHeight = int32_t(iGet32(header + 12));
  const int32_t ascent = int32_t(iGet32(header + 16));
  const uint8_t* list = nullptr;
  uint32_t listBytes = 0;
  r = store->FindData(kCharListRecord, &list, &listBytes);
  if (r != W_OK) {
    store->CloseRecord();
    return r;
  }
  // The character list points into the block, which stays put while we only read.
  m_GlyphColour = glyphColour;
  m_FileFlags = fileFlags;
  if (fileFlags & GUIB_FONT_FILE_RECOLOUR) m_Flags |= GUIB_FF_RECOLOUR;
  m_LineHeight = lineHeight;
  m_Ascent = ascent;
  iClearGlyphs();

  // One walk over the font's records finds every glyph container (the first of each id, as a
  // search by id would), so that a font of n characters loads in n log n, not n squared.
  std::map<uint32_t, GUIB_RecordInfo> containers;
  uint32_t cursor = 0;
  GUIB_RecordInfo info;
  while (store->NextRecord(&cursor, &info) == W_OK)
    if ((info.flags & GUIB_RF_CONTAINER) && info.type == GUIB_RECORD_GLYPH)
      containers.emplace(info.id, info);

  for (uint32_t at = 0; m_Glyphs && at + 4 <= listBytes; at += 4) {
    const uint32_t code = iGet32(list + at);
    const auto found = containers.find(code);
    if (found == containers.end()) continue;
    const GUIB_RecordInfo container = found->second;
    containers.erase(found);  // a code listed twice is loaded once
    if (store->OpenRecordAt(container) != W_OK) continue;
    const uint8_t* record = nullptr;
    uint32_t recordBytes = 0;
    // A glyph record of another size is not trusted: the character is left out.
    if (store->FindData(kGlyphRecord, &record, &recordBytes) == W_OK && recordBytes == kGlyphBytes) {
      if (GUIB_Glyph* glyph = iNewGlyph("character header")) {
        glyph->width = int32_t(iGet32(record));
        glyph->height = int32_t(iGet32(record + 4));
        glyph->overhang = int32_t(iGet32(record + 8));
        glyph->colour = iGet32(record + 12);
        glyph->bitmap = new c_GUIB_Bitmap(store, 0);
        // Tinting is skipped while the tag matches the colour asked for, so the pixels must
        // carry the tag's colour, whatever the file stored in them.
        if (c_GUIB_Bitmap* b = glyph->bitmap; fileFlags & GUIB_FONT_FILE_RECOLOUR)
          b->Tint(0, 0, b->GetWidth(), b->GetHeight(), glyph->colour);
        if (W_ListInsert(m_Glyphs, code, reinterpret_cast<uintptr_t>(glyph), W_LIST_HEAD) != W_OK)
          iFreeGlyph(0, reinterpret_cast<uintptr_t>(glyph));
      }
    }
    store->CloseRecord();
  }
  store->CloseRecord();
  if (m_Glyphs) W_ListBuildIndex(m_Glyphs);
  iTallestGlyph();
  return W_OK;
}

W_Result c_GUIB_Font::CopyFrom(c_GUIB_Font* other) {
  if (!other) return W_ERR_PARAM;
  std::unique_ptr<c_GUIB_RecordStore, StoreRelease> store(new c_GUIB_RecordStore());
  W_Result r = other->SaveToStore(store.get(), 1);
  if (r == W_OK) r = LoadFromStore(store.get(), 1);
  return r;
}
