// Pictures, record stores and fonts named by file: read through BigFile out of a mounted archive,
// and decoded the same as the bytes read straight from the fixtures.
#include <cstring>

#include "bf_fixture.h"
#include "font_fixture.h"
#include "guib/graphics/guib_bitmap.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_store.h"
#include "image_test_util.h"

namespace {

// Packs a bitmap, a JPEG and a built font record into one archive, mounts it, and keeps the packed
// bytes in bmp_, jpeg_ and font_. The tests open the files by name and hold the result against
// those bytes, so a difference points at the path through the archive and not at the decoders.
// SetUp must run the base SetUp and Start before it mounts.
class ArchiveLoading : public BigFileTest {
 protected:
  void SetUp() override {
    BigFileTest::SetUp();
    ASSERT_TRUE(Start());
    bmp_ = imagetest::ReadFixture("pic24.bmp");
    jpeg_ = imagetest::ReadFixture("baseline.jpg");
    font_ = guibtest::FontRecord(0, 80, guibtest::kLine, guibtest::LayoutGlyphs()).v;
    BFW_Options blocks;
    blocks.method = BF_STORE_BLOCKS;
    blocks.blockLimit = 700;  // several blocks per file, so reads cross block boundaries
    const std::string path = WriteArchive("data.cbf",
                                          {{"ICONS\\PIC.BMP", Text(bmp_)},
                                           {"PICS\\PHOTO.JPG", Text(jpeg_)},
                                           {"FONTS\\TEST.FNT", Text(font_)}},
                                          blocks);
    ASSERT_EQ(0, BF_LoadArchive(path.c_str(), BF_MOUNT_NORMAL));
  }
  static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  std::vector<uint8_t> bmp_, jpeg_, font_;
};

// The first name is lower case while the archive stores ICONS\PIC.BMP, so the lookup has to ignore
// case.
TEST_F(ArchiveLoading, PicturesDecodeAsFromTheirBytes) {
  const struct {
    const char* name;
    const std::vector<uint8_t>* bytes;
    int type;
  } cases[] = {{"icons\\pic.bmp", &bmp_, GUIB_IMAGE_BMP}, {"PICS\\PHOTO.JPG", &jpeg_, GUIB_IMAGE_JPEG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    imagetest::Decoded expected, loaded;
    imagetest::Decode(&expected, *c.bytes, c.type);
    ASSERT_TRUE(expected.ok);
    loaded.ok = GUIB_LoadImage(c.name, &loaded.data);
    ASSERT_TRUE(loaded.ok);
    ASSERT_EQ(expected.data.width, loaded.data.width);
    ASSERT_EQ(expected.data.height, loaded.data.height);
    // The sizes were asserted equal just above, so one byte count serves both buffers. Widening
    // the first factor makes the product size_t.
    const size_t bytes = size_t(loaded.data.width) * loaded.data.height * loaded.data.bytesPerPixel;
    EXPECT_EQ(0, std::memcmp(expected.data.pixels, loaded.data.pixels, bytes));
  }
  imagetest::Decoded missing;
  EXPECT_EQ(0, GUIB_LoadImage("ICONS\\NONE.BMP", &missing.data));

  guibtest::Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap("ICONS\\PIC.BMP"));
  imagetest::Decoded expected;
  imagetest::Decode(&expected, bmp_, GUIB_IMAGE_BMP);
  EXPECT_EQ(expected.data.width, bitmap->GetWidth());
  EXPECT_EQ(int32_t(expected.data.height), bitmap->GetHeight());
}

TEST_F(ArchiveLoading, StoresAndFontsReadWhole) {
  guibtest::Ref<c_GUIB_RecordStore> store(new c_GUIB_RecordStore("FONTS\\TEST.FNT"));
  EXPECT_EQ(W_OK, store->OpenRecord(GUIB_RECORD_FONT, 0));

  // The second argument is an upper limit on the file size, and it is inclusive: a limit of
  // exactly font_.size() loads, one byte less is refused.
  guibtest::Ref<c_GUIB_RecordStore> fits(c_GUIB_RecordStore::FromFile("FONTS\\TEST.FNT", font_.size()));
  EXPECT_EQ(W_OK, fits->OpenRecord(GUIB_RECORD_FONT, 0));
  guibtest::Ref<c_GUIB_RecordStore> tooLarge(c_GUIB_RecordStore::FromFile("FONTS\\TEST.FNT", font_.size() - 1));
  EXPECT_NE(W_OK, tooLarge->OpenRecord(GUIB_RECORD_FONT, 0));
  // Constructing a store on a missing file still yields an object; the failure shows when a record
  // is opened.
  guibtest::Ref<c_GUIB_RecordStore> missing(new c_GUIB_RecordStore("FONTS\\NONE.FNT"));
  EXPECT_NE(W_OK, missing->OpenRecord(GUIB_RECORD_FONT, 0));

  guibtest::Ref<c_GUIB_Font> font(new c_GUIB_Font("FONTS\\TEST.FNT"));
  EXPECT_EQ(guibtest::LayoutGlyphs().size(), font->GetGlyphCount());
  // A font whose file is missing is likewise a usable object, with zero glyphs.
  guibtest::Ref<c_GUIB_Font> none(new c_GUIB_Font("FONTS\\NONE.FNT"));
  EXPECT_EQ(0u, none->GetGlyphCount());
}

}  // namespace
