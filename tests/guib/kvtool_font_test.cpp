// kvtool font build and render, run as the release engineers run them, and the built font read
// back by the system's own loader.
#include <gtest/gtest.h>


#include <cstdlib>
#include <string>
#include <vector>

#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"
#include "kv_test_support.h"
#include "tests/guib/guib_test_util.h"

using guibtest::Ref;

namespace {

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Each test gets its own scratch directory, so the fixed file names below cannot clash between
// tests. A run leaves its exit code as the return value and its output in out_ and err_, which the
// next run overwrites, so check them before calling Run again.
class KvToolFont : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::MakeScratchDir("kvtool-font"); }
  void TearDown() override { kvtest::RemoveTree(dir_); }

  // The arguments are joined into one command string, so a caller must quote whatever contains
  // spaces, as the render test does with its text.
  int Run(const std::string& args) {
    kvtest::CommandResult result = kvtest::RunCaptured(std::string(KV_KVTOOL) + " font " + args, dir_);
    out_ = std::move(result.out);
    err_ = std::move(result.err);
    return result.code;
  }

  Ref<c_GUIB_Font> Load(const std::string& path) {
    const std::string bytes = kvtest::ReadFile(path);
    Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore(bytes.data(), bytes.size()));
    Ref<c_GUIB_Font> font(new c_GUIB_Font());
    // This cannot be an ASSERT, which needs a function returning void. After a failed load the
    // test carries on with the font as it is, so look at this failure first.
    EXPECT_EQ(font->LoadFromStore(store.get(), 0), W_OK);
    return font;
  }

  std::string dir_, out_, err_;
};

}  // namespace

TEST_F(KvToolFont, BuildsAFontTheSystemLoads) {
  const std::string fnt = dir_ + "/dejavu11.fnt";
  ASSERT_EQ(0, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt)) << err_;
  auto font = Load(fnt);
  // 32-126 and 160-255 by default; DejaVu Sans has all of them.
  EXPECT_EQ(font->GetGlyphCount(), 95u + 96u);
  int32_t line = 0, ascent = 0;
  font->GetMetrics(&line, &ascent);
  // The metrics are only bounded, so the wrap check further down multiplies the measured line
  // height instead of a fixed one.
  EXPECT_GE(line, 12);
  EXPECT_LE(line, 15);
  EXPECT_GE(ascent, 9);
  GUIB_Glyph* glyph = nullptr;
  // The glyph pointer is used only between GetGlyph and the matching ReleaseGlyph.
  ASSERT_EQ(font->GetGlyph(0xE9, &glyph), 1);  // é
  EXPECT_GT(glyph->width, 3);
  font->ReleaseGlyph(0xE9);
  // 0x416 is a Cyrillic letter outside both default ranges, so the lookup answers 0 and there is
  // nothing to release.
  EXPECT_EQ(font->GetGlyph(0x416, nullptr), 0);
  // A text wraps the same as in the program.
  EXPECT_EQ(font->GetTextHeight(u"The quick brown fox jumps over the lazy dog", 100), 3 * line);

  // Chosen ranges and the glyph colour.
  const std::string cyr = dir_ + "/cyr.fnt";
  ASSERT_EQ(0, Run(std::string("build ") + kDejaVu + " --size 9 " + cyr + " --chars 0x41-0x43,0x410-0x44F --colour 0xFF102030"))
      << err_;
  auto cyrillic = Load(cyr);
  // Both ends of a range count: 0x41-0x43 gives 3 characters and 0x410-0x44F gives 0x3F + 1 = 64.
  EXPECT_EQ(cyrillic->GetGlyphCount(), 3u + 64u);
  ASSERT_EQ(cyrillic->GetGlyph(0x416, &glyph), 1);
  bool coloured = false;
  for (int32_t y = 0; y < glyph->bitmap->GetHeight(); ++y)
    for (int32_t x = 0; x < glyph->bitmap->GetWidth(); ++x) {
      const uint32_t p = glyph->bitmap->ReadPixel(x, y);
      // Fully transparent pixels are skipped. At the edges the coverage lies in the alpha alone: a
      // pixel with alpha 0x40 must read 0x40102030, its colour not scaled down.
      if (p >> 24) {
        EXPECT_EQ(p & 0xFFFFFF, 0x102030u);
        coloured = true;
      }
    }
  // Without this a glyph with no ink at all would pass the loop above.
  EXPECT_TRUE(coloured);
  cyrillic->ReleaseGlyph(0x416);
}

// The glyphs of a built font take each text's colour, unless it is built to keep its own.
TEST_F(KvToolFont, BuildsRecolourableFontsUnlessAskedToKeepColours) {
  struct Case {
    const char* option;
    bool recolourable;
  };
  for (const Case c : {Case{"", true}, Case{" --keep-colours", false}}) {
    SCOPED_TRACE(c.option);
    const std::string fnt = dir_ + "/c.fnt";
    // Both cases write the same c.fnt, so the second build needs --force to replace the first
    // one's output.
    ASSERT_EQ(0, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --colour 0xFF102030 --force" + c.option))
        << err_;
    EXPECT_NE(out_.find(c.recolourable ? "recolourable" : "stored colours"), std::string::npos) << out_;
    auto font = Load(fnt);
    EXPECT_EQ(font->GetFileFlags(), c.recolourable ? GUIB_FONT_FILE_RECOLOUR : 0u);
    Ref<c_GUIB_Bitmap> target(new c_GUIB_Bitmap(30, 20));
    // The target starts as all zero, so an opaque pixel found later can only come from the text.
    target->SetColour(0);
    target->FillRect(0, 0, 30, 20);
    // The text is drawn in red, unlike the 0x102030 the font was built with, so the ink shows
    // which of the two colours won.
    font->OutTextA(target.get(), 0xFFFF0000, 2, 2, "I");
    uint32_t ink = 0;
    // The search stops at the first fully opaque pixel, as a partly covered one may carry a
    // blended colour. If there is none, ink stays 0 and matches neither expected colour.
    for (int32_t y = 0; y < 20 && !ink; ++y)
      for (int32_t x = 0; x < 30 && !ink; ++x)
        if (target->ReadPixel(x, y) >> 24 == 0xFF) ink = target->ReadPixel(x, y);
    EXPECT_EQ(ink & 0xFFFFFF, c.recolourable ? 0xFF0000u : 0x102030u);
  }
}

TEST_F(KvToolFont, RenderWritesAPicture) {
  const std::string fnt = dir_ + "/f.fnt", png = dir_ + "/f.png";
  ASSERT_EQ(0, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt));
  // The escapes are the UTF-8 bytes of é and ï. A hex escape swallows every hex digit after it, so
  // the character that follows must not be one; here they are a space and a v.
  ASSERT_EQ(0, Run("render " + fnt + " 'Hello, world. Caf\xC3\xA9 na\xC3\xAFve.' " + png + " --width 60")) << err_;
  const std::string bytes = kvtest::ReadFile(png);
  ASSERT_GT(bytes.size(), 8u);
  // These eight bytes are the signature that opens every PNG file.
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1A\n");
  EXPECT_NE(out_.find("68 x "), std::string::npos) << out_;  // 60 plus the margins
}

// In these cases exit code 2 means a command line the tool cannot accept, and 1 a well-formed
// command that fails on its files or characters.
TEST_F(KvToolFont, RefusesBadInputAndExistingOutput) {
  const std::string fnt = dir_ + "/f.fnt";
  EXPECT_EQ(2, Run(std::string("build ") + kDejaVu + " " + fnt));  // no size
  EXPECT_EQ(2, Run(std::string("build ") + kDejaVu + " --size 0 " + fnt));
  EXPECT_EQ(2, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --chars 90-80"));
  EXPECT_NE(err_.find("90-80"), std::string::npos);
  // One above 0xFFFF, the largest value a 16-bit character can hold.
  EXPECT_EQ(2, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --chars 0x10000"));
  EXPECT_EQ(2, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --colour red"));
  EXPECT_EQ(1, Run("build " + dir_ + "/missing.ttf --size 11 " + fnt));
  EXPECT_NE(err_.find("cannot read"), std::string::npos);
  kvtest::WriteFile(dir_ + "/not.ttf", "not a font at all");
  EXPECT_EQ(1, Run("build " + dir_ + "/not.ttf --size 11 " + fnt));
  // This covers all the failed builds so far, so it must come before the test writes fnt itself.
  EXPECT_FALSE(kvtest::FileExists(fnt));
  // The range is well formed, so this is exit code 1 and not 2: the font just has no glyph for it.
  EXPECT_EQ(1, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --chars 0xE000-0xE010"));
  EXPECT_NE(err_.find("none of the characters"), std::string::npos);

  kvtest::WriteFile(fnt, "keep me");
  EXPECT_EQ(1, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt));
  EXPECT_NE(err_.find("--force"), std::string::npos);
  EXPECT_EQ(kvtest::ReadFile(fnt), "keep me");
  // The text file left by the refused build serves as the bad font here, so this must run before
  // the forced build replaces it.
  EXPECT_EQ(1, Run("render " + fnt + " x " + dir_ + "/x.png"));  // not a font file
  EXPECT_EQ(0, Run(std::string("build ") + kDejaVu + " --size 11 " + fnt + " --force"));
  EXPECT_NE(kvtest::ReadFile(fnt), "keep me");
  EXPECT_EQ(2, Run("render " + fnt + " x"));
  EXPECT_EQ(2, Run("frobnicate"));
}
