#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/guib_test_util.h"

using guibtest::FontBytes;
using guibtest::kLine;
using guibtest::LayoutFont;
using guibtest::ReadLines;
using guibtest::Ref;

namespace {

Ref<c_GUIB_Bitmap> Blank(int32_t w, int32_t h) {
  Ref<c_GUIB_Bitmap> b(new c_GUIB_Bitmap(w, h));
  b->SetColour(0);
  b->FillRect(0, 0, w, h);
  return b;
}

bool IsBlank(const c_GUIB_Bitmap& b) {
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x)
      if (b.ReadPixel(x, y) != 0) return false;
  return true;
}

GUIB_Rect Measure(c_GUIB_Font* font, const char* text, GUIB_Rect rect = {0, 0, 0, 0}, uint32_t flags = 0) {
  font->GetTextRectA(text, &rect, flags);
  return rect;
}

std::string Str(const GUIB_Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Lays the text out in a rectangle at (10, 20) of the given size and reads the lines back.
std::vector<std::string> Layout(const char16_t* text, int32_t w, int32_t h) {
  auto font = LayoutFont();
  auto target = Blank(200, 200);
  font->OutTextRect(target.get(), 0xFF000000, text, GUIB_Rect{10, 20, 10 + w, 20 + h});
  return ReadLines(*target, 10, 20);
}

using Lines = std::vector<std::string>;

}  // namespace

// ---- The file format ------------------------------------------------------------------------

TEST(FontFile, LoadsAFileLaidOutByHand) {
  auto font = LayoutFont();
  EXPECT_EQ(font->GetGlyphCount(), guibtest::LayoutGlyphs().size());
  int32_t line = 0, ascent = 0;
  font->GetMetrics(&line, &ascent);
  EXPECT_EQ(line, kLine);
  EXPECT_EQ(ascent, 8);
  GUIB_Glyph* glyph = nullptr;
  ASSERT_EQ(font->GetGlyph('v', &glyph), 1);
  EXPECT_EQ(glyph->width, 4);
  EXPECT_EQ(glyph->height, kLine);
  EXPECT_EQ(glyph->overhang, 1);
  ASSERT_NE(glyph->bitmap, nullptr);
  EXPECT_EQ(glyph->bitmap->GetWidth(), 4);
  EXPECT_EQ(glyph->bitmap->ReadPixel(3, 9), 0xFF000000u | 'v');
  font->ReleaseGlyph('v');
  EXPECT_EQ(font->GetGlyph('Z', &glyph), 0);
  // Fonts from files keep their glyphs' colours.
  EXPECT_EQ(font->GetFlags() & GUIB_FF_RECOLOUR, 0u);
}

TEST(FontFile, LineHeightIsTheTallestGlyph) {
  // The header says 3; the glyphs are 10 high.
  guibtest::FontBytes bytes = guibtest::FontRecord(0, 80, kLine, {{'a', {4, 0, 0xFF000001}}});
  bytes.v[25 + 24 + 12] = 3;  // the header's line height
  auto font = guibtest::LoadFont(bytes.v);
  int32_t line = 0;
  font->GetMetrics(&line, nullptr);
  EXPECT_EQ(line, kLine);
}

TEST(FontFile, Version79LoadsNothingAndDrawsNothing) {
  auto bytes = guibtest::FontRecord(0, 79, kLine, guibtest::LayoutGlyphs());
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(bytes.v.data(), bytes.v.size()));
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  EXPECT_EQ(font->LoadFromStore(store.get(), 0), W_OK);
  EXPECT_EQ(font->GetGlyphCount(), 0u);
  auto target = Blank(50, 20);
  font->OutTextA(target.get(), 0xFF000000, 0, 0, "abc");
  EXPECT_TRUE(IsBlank(*target));
}

TEST(FontFile, FailuresOfTheStoreAreReturned) {
  auto bytes = guibtest::FontRecord(0, 80, kLine, guibtest::LayoutGlyphs()).v;
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  EXPECT_EQ(font->LoadFromStore(store.get(), 1), GUIB_ERR_STORE_NOT_FOUND);  // no font id 1
  EXPECT_EQ(font->GetGlyphCount(), 0u);
  // Without a character list.
  FontBytes noList;
  noList.container(GUIB_RECORD_FONT, 0,
                   FontBytes().data(1, FontBytes().u32(80).u32(0).u32(0).u32(10).u32(8)));
  Ref<c_GUIB_RecordStore> store2(new c_GUIB_RecordStore(noList.v.data(), noList.v.size()));
  EXPECT_EQ(font->LoadFromStore(store2.get(), 0), GUIB_ERR_STORE_NOT_FOUND);
  // The store is back at the top level either way.
  EXPECT_EQ(store2->CloseRecord(), GUIB_ERR_STORE_NOT_OPEN);
}

TEST(FontFile, BadGlyphsAreLeftOutAndDuplicatesLoadOnce) {
  FontBytes content;
  content.data(1, FontBytes().u32(80).u32(0).u32(0xFF000000).u32(10).u32(8));
  content.data(2, FontBytes().u32('a').u32('b').u32('a').u32('c'));  // 'c' has no container
  // 'a': a good glyph; 'b': a glyph record of 16 bytes.
  FontBytes pixel;
  pixel.data(1, FontBytes().u32(0).u32(0).u32(1).u32(1)).data(2, FontBytes().u32(0xFF112233));
  FontBytes a;
  a.data(1, FontBytes().u32(1).u32(1).u32(0).u32(0xFF000000).u32(0)).container(GUIB_RECORD_BITMAP, 0, pixel);
  FontBytes b;
  b.data(1, FontBytes().u32(1).u32(1).u32(0).u32(0)).container(GUIB_RECORD_BITMAP, 0, pixel);
  content.container(GUIB_RECORD_GLYPH, 'a', a).container(GUIB_RECORD_GLYPH, 'b', b);
  auto font = guibtest::LoadFont(FontBytes().container(GUIB_RECORD_FONT, 0, content).v);
  EXPECT_EQ(font->GetGlyphCount(), 1u);
  EXPECT_EQ(font->GetGlyph('a', nullptr), 1);
  EXPECT_EQ(font->GetGlyph('b', nullptr), 0);
}

TEST(FontFile, SaveAndLoadKeepGlyphsAndMetrics) {
  auto font = LayoutFont();
  Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
  ASSERT_EQ(font->SaveToStore(store.get(), 5), W_OK);
  Ref<c_GUIB_Font> back(new c_GUIB_Font());
  ASSERT_EQ(back->LoadFromStore(store.get(), 5), W_OK);
  EXPECT_EQ(back->GetGlyphCount(), font->GetGlyphCount());
  GUIB_Glyph* glyph = nullptr;
  ASSERT_EQ(back->GetGlyph('v', &glyph), 1);
  EXPECT_EQ(glyph->width, 4);
  EXPECT_EQ(glyph->overhang, 1);
  EXPECT_EQ(glyph->bitmap->ReadPixel(0, 0), 0xFF000000u | 'v');
  back->ReleaseGlyph('v');
  // The written header, read as the format says.
  const uint8_t* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(store->GetBlock(&block, &size), W_OK);
  ASSERT_EQ(store->OpenRecord(GUIB_RECORD_FONT, 5), W_OK);
  const uint8_t* header = nullptr;
  uint32_t headerSize = 0;
  ASSERT_EQ(store->FindData(1, &header, &headerSize), W_OK);
  ASSERT_EQ(headerSize, 20u);
  EXPECT_EQ(header[0], 80);
  EXPECT_EQ(header[12], kLine);
  EXPECT_EQ(header[16], 8);
}

TEST(FontFile, CopyFromCopiesGlyphsAndMetrics) {
  auto font = LayoutFont();
  Ref<c_GUIB_Font> copy(new c_GUIB_Font());
  ASSERT_EQ(copy->CopyFrom(font.get()), W_OK);
  EXPECT_EQ(copy->GetGlyphCount(), font->GetGlyphCount());
  int32_t line = 0, ascent = 0;
  copy->GetMetrics(&line, &ascent);
  EXPECT_EQ(line, kLine);
  EXPECT_EQ(ascent, 8);
  auto a = Blank(100, 30), b = Blank(100, 30);
  font->OutTextA(a.get(), 0xFF000000, 3, 4, "hello\nworld");
  copy->OutTextA(b.get(), 0xFF000000, 3, 4, "hello\nworld");
  EXPECT_EQ(ReadLines(*b, 3, 4), (Lines{"hello", "world"}));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 100; ++x) ASSERT_EQ(a->ReadPixel(x, y), b->ReadPixel(x, y));
  // The copy owns its glyphs: the original can go.
  font.reset();
  EXPECT_EQ(copy->GetGlyph('h', nullptr), 1);
}

// ---- Recolourable font files ----------------------------------------------------------------

// The header's second word says whether a file's glyphs take the colour asked for; a file with
// 0 there (every file of the first readers) keeps its glyphs' stored colours.
TEST(FontFile, TheHeaderFlagMakesGlyphsTakeTheColourAskedFor) {
  struct Case {
    uint32_t word;
    bool tinted;
  };
  const Case cases[] = {{0, false}, {GUIB_FONT_FILE_RECOLOUR, true}, {0xFFFFFFFE, false}, {0xFFFFFFFF, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    auto font = guibtest::LoadFont(guibtest::FontRecord(0, 80, kLine, guibtest::LayoutGlyphs(), c.word).v);
    EXPECT_EQ((font->GetFlags() & GUIB_FF_RECOLOUR) != 0, c.tinted);
    EXPECT_EQ(font->GetFileFlags(), c.word & GUIB_FONT_FILE_KNOWN);
    // The glyphs' tags say black, their pixels hold another colour: black must draw black. Then
    // red and blue: a recolourable font's shared glyphs are blue the second time.
    for (const GUIB_Colour colour : {0xFF000000u, 0xFFFF0000u, 0xFF0000FFu}) {
      auto target = Blank(20, 10);
      font->OutTextA(target.get(), colour, 0, 0, "a");
      EXPECT_EQ(target->ReadPixel(1, 1), c.tinted ? colour : 0xFF000000u | 'a');
    }
  }
}

TEST(FontFile, TheFlagIsWrittenOnlyForAFontThatCarriesIt) {
  const auto headerWord = [](c_GUIB_Font* font) {
    Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore());
    EXPECT_EQ(font->SaveToStore(store.get(), 0), W_OK);
    const uint8_t* header = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(store->OpenRecord(GUIB_RECORD_FONT, 0), W_OK);
    EXPECT_EQ(store->FindData(1, &header, &size), W_OK);
    return size == 20 ? uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                            uint32_t(header[7]) << 24
                      : 0xDEADu;
  };
  auto plain = LayoutFont();
  EXPECT_EQ(headerWord(plain.get()), 0u);
  auto flagged = guibtest::LoadFont(guibtest::FontRecord(0, 80, kLine, guibtest::LayoutGlyphs(), 0xFF).v);
  EXPECT_EQ(headerWord(flagged.get()), GUIB_FONT_FILE_RECOLOUR) << "unknown bits are not passed on";
  // A copy keeps what its source was: recolourable from a flagged file, plain from a plain one.
  for (c_GUIB_Font* source : {plain.get(), flagged.get()}) {
    Ref<c_GUIB_Font> copy(new c_GUIB_Font());
    ASSERT_EQ(copy->CopyFrom(source), W_OK);
    EXPECT_EQ(copy->GetFlags() & GUIB_FF_RECOLOUR, source->GetFlags() & GUIB_FF_RECOLOUR);
  }
  // A font the tools make asks for the flag itself.
  Ref<c_GUIB_Font> made(new c_GUIB_Font());
  made->SetFileFlags(GUIB_FONT_FILE_RECOLOUR | 0x80);
  EXPECT_EQ(headerWord(made.get()), GUIB_FONT_FILE_RECOLOUR);
}

// ---- Drawing and measuring ------------------------------------------------------------------

TEST(FontText, OutTextBreaksLinesAndSkipsMissingGlyphs) {
  auto font = LayoutFont();
  auto target = Blank(100, 40);
  font->OutTextA(target.get(), 0, 5, 7, "ab\nc\x01" "d");
  EXPECT_EQ(ReadLines(*target, 5, 7), (Lines{"ab", "cd"}));
  font->OutTextW(target.get(), 0, 0, 0, nullptr);  // draws nothing, no crash
  auto wide = Blank(100, 40);
  font->OutTextW(wide.get(), 0, 5, 7, u"ab\ncd");
  EXPECT_EQ(ReadLines(*wide, 5, 7), (Lines{"ab", "cd"}));
}

TEST(FontText, Measuring) {
  auto font = LayoutFont();
  EXPECT_EQ(Str(Measure(font.get(), "")), "0,0,0,0");
  EXPECT_EQ(Str(Measure(font.get(), nullptr, {3, 4, 9, 9})), "3,4,3,4");
  EXPECT_EQ(Str(Measure(font.get(), "A")), "0,0,4,10");
  EXPECT_EQ(Str(Measure(font.get(), "A\n")), "0,0,4,20");
  EXPECT_EQ(Str(Measure(font.get(), "aa\nbbb")), "0,0,12,20");
  // The overhang moves the pen back, except after the last character.
  EXPECT_EQ(Str(Measure(font.get(), "v")), "0,0,4,10");
  EXPECT_EQ(Str(Measure(font.get(), "vv")), "0,0,7,10");
  EXPECT_EQ(Str(Measure(font.get(), "\x01\x02")), "0,0,0,0");  // no glyphs
}

TEST(FontText, AlignmentFlags) {
  auto font = LayoutFont();
  struct Case {
    uint32_t flags;
    GUIB_Rect given;
    const char* expected;
  };
  // "aaa" measures 12 x 10; the given rectangle is 40 x 40 unless stated.
  const Case cases[] = {
      {0x00, {10, 20, 50, 60}, "10,20,22,30"},
      {0x01, {10, 20, 50, 60}, "10,20,22,60"},
      {0x02, {10, 20, 50, 60}, "38,20,50,60"},
      {0x03, {10, 20, 50, 60}, "10,20,22,60"},
      {0x04, {10, 20, 50, 60}, "10,20,50,30"},
      {0x08, {10, 20, 50, 60}, "10,50,50,60"},
      {0x0C, {10, 20, 50, 60}, "10,50,50,60"},
      {0x10, {10, 20, 50, 60}, "24,20,36,60"},
      {0x10, {10, 20, 51, 60}, "24,20,36,60"},  // (41 - 12) / 2 rounds down
      {0x10, {10, 20, 15, 60}, "7,20,19,60"},   // (5 - 12) / 2 = -3, toward zero
      {0x20, {10, 20, 50, 60}, "10,35,50,45"},
      {0x20, {10, 20, 50, 25}, "10,17,50,27"},  // text taller: bottom = 25 - (5 - 10) / 2
      {0x30, {10, 20, 50, 60}, "24,35,36,45"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Str(Measure(font.get(), "aaa", c.given, c.flags)), c.expected) << "flags " << c.flags;
}

TEST(FontText, WrappedLayout) {
  struct Case {
    const char16_t* text;
    int32_t w, h;
    Lines expected;
  };
  const Case cases[] = {
      // A word that does not fit moves to the next line whole.
      {u"aaa bbb ccc", 30, 100, {"aaa bbb", "ccc"}},
      // A word wider than the rectangle is broken between characters.
      {u"aaaaaaaaaa", 22, 100, {"aaaaa", "aaaaa"}},
      {u"bb aaaaaaaaaa", 22, 100, {"bb aaa", "aaaaa", "aa"}},
      // A space that would begin a line is not drawn.
      {u"aaaaa bbb", 20, 100, {"aaaaa", "bbb"}},
      {u"aa\nbb", 30, 100, {"aa", "bb"}},
      // The last line ends in "..." where the next character would have gone.
      {u"aaa bbb ccc ddd eee", 30, 20, {"aaa bbb", "ccc dd..."}},
      // What still fits entirely is drawn without the ellipsis.
      {u"aaa bbb ccc ddd", 30, 20, {"aaa bbb", "ccc ddd"}},
      // Less than two lines high: one line, the ellipsis rule from the start.
      {u"aaa bbb ccc", 30, 15, {"aaa bb..."}},
      {u"aa\nbb", 30, 15, {"aa"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Layout(c.text, c.w, c.h), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
}

TEST(FontText, TextHeight) {
  auto font = LayoutFont();
  EXPECT_EQ(font->GetTextHeight(u"", 30), 0);
  EXPECT_EQ(font->GetTextHeight(nullptr, 30), 0);
  EXPECT_EQ(font->GetTextHeight(u"aaa", 30), kLine);
  EXPECT_EQ(font->GetTextHeight(u"aaa bbb ccc", 30), 2 * kLine);
  EXPECT_EQ(font->GetTextHeight(u"aaa bbb ccc ddd eee", 30), 3 * kLine);  // no last-line rule
  EXPECT_EQ(font->GetTextHeight(u"a\n", 30), 2 * kLine);
}

TEST(FontText, HostileGlyphSizesDoNotOverflow) {
  // Widths near the ends of the 32-bit range only make a strange layout.
  std::map<uint32_t, guibtest::TestGlyph> glyphs;
  glyphs['a'] = {4, 0, 0xFF000061};
  auto bytes = guibtest::FontRecord(0, 80, kLine, glyphs);
  // Patch the glyph record's width and overhang: the glyph container is the last record.
  const size_t glyphRecord = bytes.v.size() - (25 + 24 + 20 + 25 + 24 + 16 + 24 + 4 * 4 * kLine) + 25 + 24;
  for (int i = 0; i < 4; ++i) {
    bytes.v[glyphRecord + i] = uint8_t(0x7FFFFFF0u >> (8 * i));
    bytes.v[glyphRecord + 8 + i] = uint8_t(0x80000001u >> (8 * i));
  }
  auto font = guibtest::LoadFont(bytes.v);
  GUIB_Glyph* glyph = nullptr;
  ASSERT_EQ(font->GetGlyph('a', &glyph), 1);
  EXPECT_EQ(glyph->width, 0x7FFFFFF0);
  font->ReleaseGlyph('a');
  auto target = Blank(40, 40);
  GUIB_Rect r{0, 0, 0, 0};
  font->GetTextRectW(u"aaaa\naa", &r, 0x30);
  font->OutTextW(target.get(), 0, 0, 0, u"aaaa");
  font->OutTextRect(target.get(), 0, u"aa aa aaaa", GUIB_Rect{0, 0, 30, 30});
  EXPECT_GT(font->GetTextHeight(u"aa aa aaaa", 30), 0);
}
