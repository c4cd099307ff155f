// kvtool font: makes the system's bitmap fonts and shows them.
//   font build FONT.ttf --size PX OUT.fnt [--chars RANGES] [--colour 0xAARRGGBB] [--keep-colours] [--force]
//       rasterises the characters (default 32-126 and 160-255) with the system's own FreeType
//       rasteriser into a font file the setup program loads; its glyphs take the colour each
//       text asks for, or with --keep-colours keep the colour they were made in
//   font render FONT.fnt TEXT OUT.png [--width W] [--force]
//       draws the text with the system's own layout (wrapped at W with the ellipsis routine)
//       black on white into a PNG
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_png.h"
#include "guib/graphics/guib_store.h"
#include "guib/graphics/posix/glyph_raster_file.h"
#include "tools/kvtool/commands.h"
#include "tools/kvtool/tool_io.h"

namespace {

using kvtool::Join;
using kvtool::ParseNumber;

// Blank pixels left on each side of the text in the picture that Render makes.
constexpr int kMargin = 4;

// "32-126,0x410-0x44F,0xA9": UTF-16 code units, each at most once, ascending.
bool ParseRanges(const std::string& text, std::vector<uint32_t>* codes, std::string* error) {
  // The set drops duplicates and sorts, so overlapping ranges do no harm. Build counts on each
  // code being there once when it works out how many are missing.
  std::set<uint32_t> set;
  size_t at = 0;
  // With <= an empty text, or the empty piece after a final comma, is still looked at as an item.
  // After the last item at becomes size + 1, which ends the loop.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const size_t dash = item.find('-');
    uint64_t first = 0, last = 0;
    // A single code is handled as a range of one: the comma expression copies first to last and
    // yields true.
    const bool ok = dash == std::string::npos
                        ? ParseNumber(item, 0xFFFF, &first) && (last = first, true)
                        : ParseNumber(item.substr(0, dash), 0xFFFF, &first) &&
                              ParseNumber(item.substr(dash + 1), 0xFFFF, &last);
    if (!ok || first > last || first == 0) {
      *error = Join("bad character range '", item, "' (codes 1 to 0xFFFF, FIRST-LAST with FIRST <= LAST)");
      return false;
    }
    for (uint64_t c = first; c <= last; ++c) set.insert(uint32_t(c));
    at = comma + 1;
  }
  codes->assign(set.begin(), set.end());
  return true;
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // A short write is remembered, not returned at once, so that the file is closed in either case.
  // fclose counts too, because buffered bytes may reach the disk only then and fail there.
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Refuses to replace an existing output unless asked to.
bool MayWrite(const kvtool::Args& args, const std::string& path) {
  std::error_code ec;
  // With the error code given, exists does not throw; if it cannot tell, it answers false and the
  // write goes ahead.
  if (args.Has("--force") || !std::filesystem::exists(path, ec)) return true;
  args.Fail(Join("'", path, "' exists; add --force to replace it"));
  return false;
}

// Lets a unique_ptr give its object back through Release where it would otherwise delete it. Ref
// adds no reference of its own, so it takes over the one it is given.
struct Released {
  void operator()(c_GUIB_BasicObject* object) const { object->Release(); }
};
template <typename T>
using Ref = std::unique_ptr<T, Released>;

// ---- build ----------------------------------------------------------------------------------

int Build(const kvtool::Args& args) {
  const auto Fail = [&](const std::string& message) { return args.Fail(message); };
  const std::string& input = args.Operand(0);
  const std::string& output = args.Operand(1);
  const std::string chars = args.Value("--chars", "32-126,160-255");
  const bool keepColours = args.Has("--keep-colours");
  uint64_t size = 0, colour = 0xFF000000;
  // Usage is checked in full before any file is touched: first the size, then the colour and the
  // ranges, then the input and the output.
  if (!args.Has("--size")) return args.UsageError("--size PX is needed: the glyphs' pixel size");
  if (!args.Number("--size", GUIB_RASTER_AREA, &size)) return kvtool::kExitUsage;
  // Number is given an upper limit alone, so zero needs its own test.
  if (size == 0) return args.UsageError("--size is a pixel size from 1 to 99, not 0");
  if (args.Has("--colour") && !args.Number("--colour", 0xFFFFFFFF, &colour)) return kvtool::kExitUsage;
  std::vector<uint32_t> codes;
  std::string error;
  if (!ParseRanges(chars, &codes, &error)) return args.UsageError(error);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(input, ec)) return Fail(Join("cannot read '", input, "'"));
  if (!MayWrite(args, output)) return 1;

  int32_t line = 0, ascent = 0;
  GUIB_GlyphRaster* raster = GUIB_iRasterOpenFile(input.c_str(), int32_t(size), &line, &ascent);
  if (!raster) return Fail(Join("'", input, "' is not a scalable font (TrueType or OpenType) FreeType can open"));
  // A line can be taller than the size asked for, so the limit on --size does not settle this. The
  // raster is a plain pointer, and each way out from here has to close it.
  if (line > GUIB_RASTER_AREA) {
    GUIB_iRasterClose(raster);
    return Fail(Join("a line of ", std::to_string(line), " pixels does not fit the 99-pixel glyph area; use a smaller --size"));
  }
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  font->SetGlyphColour(uint32_t(colour));
  // Readers that do not know the flag still read the glyphs, in the colour they were made in.
  font->SetFileFlags(keepColours ? 0 : GUIB_FONT_FILE_RECOLOUR);
  const GUIB_FontOptions wide{0, 0, 0};
  const W_Result r = font->CreateFontFromRaster(raster, codes.data(), uint32_t(codes.size()), &wide);
  // Closed before the result is looked at, so that the failure path does not leave it open.
  GUIB_iRasterClose(raster);
  if (r != W_OK) return Fail(Join("the glyphs cannot be drawn (code ", std::to_string(r), ")"));
  // Each glyph's tag names the colour its pixels carry, as a recolourable file's reader trusts.
  for (const uint32_t code : codes) {
    GUIB_Glyph* glyph = nullptr;
    // A code the font has no glyph for is skipped; its absence shows in the count below. Each
    // glyph that was fetched is released again after its tag is set, and the tags have to be set
    // before SaveToStore writes the glyphs out.
    if (!font->GetGlyph(code, &glyph)) continue;
    glyph->colour = uint32_t(colour);
    font->ReleaseGlyph(code);
  }
  const uint32_t made = font->GetGlyphCount();
  // Drawing can succeed without a single glyph, when the font has none of the codes. This stops
  // before an empty font file would replace the output.
  if (made == 0) return Fail(Join("'", input, "' has none of the characters asked for; see --chars"));

  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  const uint8_t* block = nullptr;
  uint32_t blockSize = 0;
  if (const W_Result s = font->SaveToStore(store.get(), 0); s != W_OK)
    return Fail(Join("cannot build the font's records (code ", std::to_string(s), ")"));
  // block is not freed here, and it is written out while the store is still alive.
  if (store->GetBlock(&block, &blockSize) != W_OK) return Fail("cannot build the font's records");
  if (!WriteBytes(output, block, blockSize)) return Fail(Join("cannot write '", output, "'"));
  int32_t lineHeight = 0;
  // Replaces the ascent the raster gave with the finished font's own, so the line printed below
  // describes the font as saved.
  font->GetMetrics(&lineHeight, &ascent);
  std::printf("%s: %u glyphs (%zu asked for, %zu not in the font), line height %d, ascent %d, %s, %u bytes\n",
              output.c_str(), made, codes.size(), codes.size() - made, lineHeight, ascent,
              keepColours ? "stored colours" : "recolourable", blockSize);
  return 0;
}

// ---- render ---------------------------------------------------------------------------------

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = uint8_t(s[i]);
    // The number of continuation bytes, from the leading bits: 110 gives 1, 1110 gives 2, 11110
    // gives 3. A stray continuation byte or 0xF8 and above gives -1 and fails the test below.
    const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // Makes sure the last continuation byte lies inside the string before the loop reads any of
    // them.
    bool ok = extra >= 0 && i + size_t(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const uint8_t c = uint8_t(s[i + size_t(k)]);
      ok = (c & 0xC0) == 0x80;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
      out += char16_t(0xFFFD);
      // Moves on by one byte, not by the length the lead promised, so a good character right after
      // a broken one is kept. E2 82 at the end of the text gives two U+FFFD.
      ++i;
      continue;
    }
    i += size_t(extra) + 1;
    if (cp >= 0x10000) {
      // Splits a character above U+FFFF into a surrogate pair, ten bits in each half.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

int Render(const kvtool::Args& args) {
  const auto Fail = [&](const std::string& message) { return args.Fail(message); };
  uint64_t width = 0;
  const bool haveWidth = args.Has("--width");
  if (haveWidth && !args.Number("--width", 4096, &width)) return kvtool::kExitUsage;
  if (haveWidth && width == 0) return args.UsageError("--width is a width from 1 to 4096 pixels, not 0");
  const std::string& input = args.Operand(0);
  const std::u16string text = FromUtf8(args.Operand(1));
  const std::string& output = args.Operand(2);
  // Asked before the font is loaded, so a refusal costs no work.
  if (!MayWrite(args, output)) return 1;

  // Declared before the store that is made from it, so it is destroyed after the store and the
  // font.
  std::vector<uint8_t> bytes;
  std::string error;
  if (!kvtool::ReadWholeFile(input, &bytes, &error)) return Fail(error);
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  if (const W_Result r = font->LoadFromStore(store.get(), 0); r != W_OK)
    return Fail(Join("'", input, "' is not a font file (code ", std::to_string(r), "); kvtool store dump shows its records"));
  // Loading can succeed and still give no glyphs, and the picture would then be blank.
  if (font->GetGlyphCount() == 0) return Fail(Join("'", input, "' holds no glyphs (or is of a font version below 80)"));

  // The text's own size, or its height wrapped at the width.
  GUIB_Rect area{kMargin, kMargin, kMargin, kMargin};
  if (haveWidth) {
    // The width given is that of the text, without the margins. With --width 200 the right edge is
    // 4 + 200 = 204 and the picture 208 pixels wide.
    area.right = kMargin + int32_t(width);
    area.bottom = kMargin + font->GetTextHeight(text.c_str(), int32_t(width));
  } else {
    // The rectangle goes in empty at the margin's corner and comes back with the extent of the
    // text on one line.
    font->GetTextRectW(text.c_str(), &area, 0);
  }
  // The area already holds the left and top margins, so one more is added on the right and at the
  // bottom. At least 1 is kept because a bitmap needs a size above zero.
  const int32_t w = std::max(area.right + kMargin, 1), h = std::max(area.bottom + kMargin, 1);
  // Multiplied in 64 bits, since two large 32-bit sides could overflow. The shift binds tighter
  // than the comparison, so the limit is 64 * 1048576 = 67108864 pixels.
  if (int64_t(w) * h > 64 << 20) return Fail("the picture would be larger than 64 megapixels; give a --width");
  Ref<c_GUIB_Bitmap> picture(new c_GUIB_Bitmap(w, h));
  // The whole picture is made white first; the text is then drawn over it in black, wrapped in the
  // same area that was measured above.
  picture->SetColour(0xFFFFFFFF);
  picture->FillRect(0, 0, w, h);
  if (haveWidth)
    font->OutTextRect(picture.get(), 0xFF000000, text.c_str(), area);
  else
    font->OutTextW(picture.get(), 0xFF000000, area.left, area.top, text.c_str());

  if (!GUIB_WriteBitmapPng(output.c_str(), picture.get(), 1)) return Fail(Join("cannot write '", output, "'"));
  std::printf("%s: %d x %d pixels\n", output.c_str(), w, h);
  return 0;
}

// An entry with nullptr in second place is a switch without a value. That --size is needed is
// enforced by Build, not by this table.
const kvtool::Option kBuildOptions[] = {
    {"--size", "PX", "The glyphs' pixel size, 1 to 99 (needed); a line must fit the 99-pixel glyph area."},
    {"--chars", "RANGES", "The characters to take: comma-separated codes or ranges, decimal or 0x hexadecimal, as "
                          "32-126,0x410-0x44F (32-126,160-255 by default)."},
    {"--colour", "0xAARRGGBB", "The colour the glyphs are drawn in (0xFF000000, black, by default); readers that do "
                               "not recolour fonts show them in it."},
    {"--keep-colours", nullptr, "Marks the font as not recolourable: every text shows in the colour it was made in, "
                                "not in the colour its widget asks for."},
    {"--force", nullptr, "Replaces OUT.fnt when it exists."},
};
const kvtool::Option kRenderOptions[] = {
    {"--width", "W", "Wraps the text at W pixels (1 to 4096), as a page's text box does; without it the text stands "
                     "on one line."},
    {"--force", nullptr, "Replaces OUT.png when it exists."},
};

// The 2, 2 and 3, 3 match the operands that Build and Render read by index, 0 to 1 and 0 to 2; the
// row and the function have to change together.
const kvtool::Command kCommands[] = {
    {"font", "build", "FONT.ttf OUT.fnt",
     "Draws the characters of a scalable font with FreeType into a font file of the setup program (.fnt, or .mfnt "
     "for the heading font).",
     kBuildOptions, 2, 2, Build},
    {"font", "render", "FONT.fnt TEXT OUT.png",
     "Draws TEXT (UTF-8) with a font file as the setup program draws it, black on white, into a PNG.", kRenderOptions,
     3, 3, Render},
};

}  // namespace

// The span points at the table itself, which lives as long as the program.
std::span<const kvtool::Command> KvTool_FontCommands() { return kCommands; }
