// GUI library: bitmap fonts and text output. Every character is a small alpha bitmap (a glyph)
// blended into the target; a font holds its glyphs keyed by character code. Fonts come from font
// files (record stores), from a system font rasterised once for a range of characters, or from
// a system font kept open so that glyphs are rasterised when first needed (a dynamic font).
//
// Character codes are the byte values of narrow texts and the UTF-16 code units of wide texts;
// a text ends at its first 0. Code 10 breaks the line everywhere; 9 and 32 separate words.
#pragma once

#include <cstdint>

#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_object.h"
#include "platform/w_base.h"
#include "platform/w_list.h"

class c_GUIB_RecordStore;
struct GUIB_GlyphRaster;

// Record types of a font in a record store: the font container and one glyph container per
// character (id = the character code).
inline constexpr uint32_t GUIB_RECORD_FONT = 0x1002;
inline constexpr uint32_t GUIB_RECORD_GLYPH = 0x1003;
// The header's version; files with a lower one are refused.
inline constexpr uint32_t GUIB_FONT_VERSION = 80;
// Flags of a font file, in the header's second word (0 in the files the first readers know, and
// those draw as they always did). Bits the reader does not know are ignored.
inline constexpr uint32_t GUIB_FONT_FILE_RECOLOUR = 0x1;  // glyphs are tinted to the colour asked for
inline constexpr uint32_t GUIB_FONT_FILE_KNOWN = GUIB_FONT_FILE_RECOLOUR;

// Font flags.
inline constexpr uint32_t GUIB_FF_RECOLOUR = 0x1;  // glyphs are tinted to the colour asked for
inline constexpr uint32_t GUIB_FF_DYNAMIC = 0x2;   // missing glyphs are rasterised on demand

// Alignment flags of GetTextRectA/W, applied in this order; 0 means GUIB_TA_LEFT | GUIB_TA_TOP.
inline constexpr uint32_t GUIB_TA_LEFT = 0x01;
inline constexpr uint32_t GUIB_TA_RIGHT = 0x02;
inline constexpr uint32_t GUIB_TA_TOP = 0x04;
inline constexpr uint32_t GUIB_TA_BOTTOM = 0x08;
inline constexpr uint32_t GUIB_TA_HCENTRE = 0x10;
inline constexpr uint32_t GUIB_TA_VCENTRE = 0x20;

// Results of CreateFontFromWindows besides 0.
inline constexpr W_Result GUIB_ERR_FONT_NO_CHARS = 12;  // a count of 0
inline constexpr W_Result GUIB_ERR_FONT_SYSTEM = 4;     // the system cannot create the font

// One glyph, as the glyph table holds it and the font file stores it (five 32-bit words).
struct GUIB_Glyph {
  int32_t width;     // advance of the pen
  int32_t height;
  int32_t overhang;  // how far the next character is moved back over this one
  GUIB_Colour colour;     // the colour whose red, green and blue the pixels carry now
  c_GUIB_Bitmap* bitmap;  // one reference held
};

struct GUIB_FontOptions {
  int32_t verticalOffset;  // of the character when it is rasterised
  int32_t narrow;          // 1: the code is drawn as one ANSI byte
  int32_t oem;             // (narrow 0) the code goes through the OEM code page
};

// The system font description: the fields and values of a Win32 LOGFONTA. The Win32 backend
// hands it over field by field; the POSIX backend maps face, height, weight and italic to an
// installed font.
inline constexpr int GUIB_FACE_SIZE = 32;
struct GUIB_LogFont {
  int32_t height;  // < 0: character height in pixels; > 0: cell height; 0: default
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;  // 400 normal, 700 bold
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[GUIB_FACE_SIZE];  // NUL-terminated
};

// The creation record of a dynamic font.
struct GUIB_FontDefinition {
  uint32_t logFontSize;  // sizeof(GUIB_LogFont)
  const GUIB_LogFont* logFont;
  GUIB_FontOptions options;
};

class c_GUIB_Font : public c_GUIB_BasicObject {
 public:
  // Empty: no glyphs.
  c_GUIB_Font();
  // Dynamic, from a system font (null, a short record or a font the system cannot create give
  // an empty font).
  explicit c_GUIB_Font(const GUIB_FontDefinition* definition);
  // From a font file read through BigFile (id 0); empty when it cannot be read. Part of the
  // BigFile-backed file entry (font_file.cpp), linked only with the archive library.
  explicit c_GUIB_Font(const char* fileName);

  // Rasterises the characters first .. first + count - 1 from the system font. 0, or
  // GUIB_ERR_FONT_NO_CHARS, GUIB_ERR_FONT_SYSTEM. The font becomes recolourable.
  W_Result CreateFontFromWindows(const GUIB_LogFont* logFont, uint16_t first, uint32_t count,
                                 const GUIB_FontOptions* options);
  // The same from an open rasteriser and a list of codes (the tools make fonts from font files
  // this way). The rasteriser stays open.
  W_Result CreateFontFromRaster(GUIB_GlyphRaster* raster, const uint32_t* codes, uint32_t count,
                                const GUIB_FontOptions* options);

  // 1 with the glyph acquired (give it back with ReleaseGlyph(code)), or 0.
  int GetGlyph(uint32_t code, GUIB_Glyph** glyph);
  void ReleaseGlyph(uint32_t code);
  W_Result GetMetrics(int32_t* lineHeight, int32_t* ascent) const;
  uint32_t GetFlags() const { return m_Flags; }
  // The file flags SaveToStore writes (GUIB_FONT_FILE_*): 0 unless set here or read with the
  // font, so that a copy of a system font stays what CopyFrom always made of it.
  void SetFileFlags(uint32_t flags) { m_FileFlags = flags & GUIB_FONT_FILE_KNOWN; }
  uint32_t GetFileFlags() const { return m_FileFlags; }
  // The colour glyph pixels get when rasterised.
  void SetGlyphColour(GUIB_Colour colour) { m_GlyphColour = colour; }
  GUIB_Colour GetGlyphColour() const { return m_GlyphColour; }
  uint32_t GetGlyphCount() const;

  // Draws at (x, y), the top of the first line. A null text draws nothing.
  void OutTextA(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y, const char* text);
  void OutTextW(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y,
                const W_WChar* text);
  // Measures the text and moves the rectangle's edges by the alignment flags.
  void GetTextRectA(const char* text, GUIB_Rect* rect, uint32_t flags);
  void GetTextRectW(const W_WChar* text, GUIB_Rect* rect, uint32_t flags);
  // Draws inside the rectangle with word wrapping and "..." where the last line runs out.
  void OutTextRect(c_GUIB_Bitmap* target, GUIB_Colour colour, const W_WChar* text,
                   const GUIB_Rect& rect);
  // Height of the text wrapped at the width, 0 for an empty text.
  int32_t GetTextHeight(const W_WChar* text, int32_t width);

  // 0 or the store's result code.
  W_Result SaveToStore(c_GUIB_RecordStore* store, uint32_t id);
  W_Result LoadFromStore(c_GUIB_RecordStore* store, uint32_t id);
  // Copies the other font's glyphs and metrics through a temporary store.
  W_Result CopyFrom(c_GUIB_Font* other);

 protected:
  ~c_GUIB_Font() override;

 private:
  void iCreateGlyphTable();
  void iClearGlyphs();
  // Rasterises one code into the glyph table; 1 when a glyph was made.
  int iRasterise(GUIB_GlyphRaster* raster, uint32_t code, const GUIB_FontOptions& options);
  void iTallestGlyph();
  void iDrawGlyph(c_GUIB_Bitmap* target, GUIB_Glyph* glyph, GUIB_Colour colour, int32_t x,
                  int32_t y);
  void iOutText(c_GUIB_Bitmap* target, GUIB_Colour colour, int32_t x, int32_t y,
                const void* text, int charSize);
  void iGetTextRect(const void* text, int charSize, GUIB_Rect* rect, uint32_t flags);
  // Word-wrapped layout: draws when target is given (with the last-line and ellipsis rules),
  // and returns the y of the last line.
  uint32_t iLayout(c_GUIB_Bitmap* target, GUIB_Colour colour, const void* text, int charSize,
                   const GUIB_Rect& rect, bool limitLines);
  void iOutTextRect(c_GUIB_Bitmap* target, GUIB_Colour colour, const void* text, int charSize,
                    const GUIB_Rect& rect);

  uint32_t m_Flags = 0;
  uint32_t m_FileFlags = 0;
  GUIB_Colour m_GlyphColour = GUIB_COLOUR_DEFAULT;
  int32_t m_LineHeight = 0;
  int32_t m_Ascent = 0;
  W_List* m_Glyphs = nullptr;
  // A dynamic font's definition and open system font.
  GUIB_LogFont* m_LogFont = nullptr;
  GUIB_FontOptions m_Options{};
  GUIB_GlyphRaster* m_Raster = nullptr;
};
