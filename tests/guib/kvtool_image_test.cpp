// kvtool image info and convert, run as the release engineers run them; the PNG is read back
// with libpng and compared with the picture the fixture was made from.
#include <gtest/gtest.h>


#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "kv_test_support.h"
#include "tests/guib/image_test_util.h"

namespace {

// Works like the font tests' fixture, but runs the image commands. ReadPng decodes the result with
// libpng and not with the tool's own code, so a fault shared by the tool's reader and writer
// cannot hide.
class KvToolImage : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvtest::MakeScratchDir("kvtool-image"); }
  void TearDown() override { kvtest::RemoveTree(dir_); }

  int Run(const std::string& args) {
    kvtest::CommandResult result = kvtest::RunCaptured(std::string(KV_KVTOOL) + " image " + args, dir_);
    out_ = std::move(result.out);
    err_ = std::move(result.err);
    return result.code;
  }
  static std::string Fixture(const std::string& name) { return std::string(KV_GUIB_FIXTURES) + "/" + name; }

  // The PNG as 8-bit RGBA rows; *hasAlpha tells whether the file carries an alpha channel.
  static std::vector<uint8_t> ReadPng(const std::string& path, uint32_t* width, uint32_t* height, bool* hasAlpha) {
    // libpng's simplified interface requires the structure to be zeroed and the version set before
    // the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    *hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // From here format names the layout wanted and no longer describes the file, so the alpha flag
    // has to be read before this. libpng fills in 255 where the file has no alpha.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. On failure width and height are left untouched,
    // so a caller should start them at 0.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return rgba;
  }

  std::string dir_, out_, err_;
};

// The four numbers are width, height, bytes per pixel, and alpha as 0 or 1.
TEST_F(KvToolImage, InfoPrintsSizeBytesPerPixelAndAlpha) {
  EXPECT_EQ(0, Run("info " + Fixture("true32.tga")));
  EXPECT_EQ("17 16 4 1\n", out_);
  EXPECT_EQ(0, Run("info " + Fixture("pic8.bmp")));
  EXPECT_EQ("17 16 3 0\n", out_);
  EXPECT_EQ(0, Run("info " + Fixture("progressive.jpg")));
  EXPECT_EQ("17 16 3 0\n", out_);
  // Only the last run is checked, since each one replaces err_.
  EXPECT_EQ("", err_);
}

TEST_F(KvToolImage, ReadsPicturesInsideAnArchive) {
  const std::string tree = dir_ + "/tree";
  std::filesystem::create_directories(tree + "/icons");
  std::filesystem::copy_file(Fixture("true32.tga"), tree + "/icons/true32.tga");
  const std::string archive = dir_ + "/data.cbf";
  // Run would put "image" in front of the arguments, so the archive command is started directly.
  ASSERT_EQ(0, std::system((std::string(KV_KVTOOL) + " archive pack " + archive + " " + tree + " >/dev/null").c_str()));
  // The name after the colon is relative to the packed tree, with backslashes. The single quotes
  // keep the shell from eating them.
  EXPECT_EQ(0, Run("info '" + archive + ":icons\\true32.tga'"));
  EXPECT_EQ("17 16 4 1\n", out_);
  // Here the archive exists but the entry does not; the next run has no archive at all.
  EXPECT_EQ(1, Run("info '" + archive + ":ICONS\\NONE.TGA'"));
  EXPECT_NE("", err_);
  EXPECT_EQ(1, Run("info '" + dir_ + "/missing.cbf:ICONS\\TRUE32.TGA'"));
  EXPECT_NE(std::string::npos, err_.find("cannot be opened"));
}

TEST_F(KvToolImage, ConvertWritesThePictureAsPng) {
  struct Case {
    const char* file;
    const char* source;
    bool alpha;
  };
  const Case cases[] = {{"true32_rle.tga", "alpha.pam", true}, {"pic24.bmp", "pic.ppm", false}, {"map.tga", "pic.ppm", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The cases share one output name, so convert has to replace an existing file without being
    // told to, unlike font build.
    const std::string png = dir_ + "/out.png";
    ASSERT_EQ(0, Run("convert " + Fixture(c.file) + " " + png));
    uint32_t w = 0, h = 0;
    bool alpha = false;
    const std::vector<uint8_t> rgba = ReadPng(png, &w, &h, &alpha);
    const imagetest::Picture expected = imagetest::ReadNetpbm(c.source);
    // The sizes are asserted first because the loop below indexes both buffers by them; a failed
    // ReadPng stops here with a width of 0.
    ASSERT_EQ(w, expected.width);
    ASSERT_EQ(h, expected.height);
    EXPECT_EQ(alpha, c.alpha);
    // The expected picture may have fewer channels than the RGBA rows. With three, channel 2 of
    // pixel 5 compares rgba[22] with bytes[17], and channel 3 must be 255.
    for (size_t i = 0; i < size_t(w) * h; ++i)
      for (uint32_t ch = 0; ch < 4; ++ch)
        ASSERT_EQ(rgba[i * 4 + ch], ch < expected.channels ? expected.bytes[i * expected.channels + ch] : 255)
            << "pixel " << i << " channel " << ch;
  }
}

TEST_F(KvToolImage, FailuresAndUsage) {
  // The name and the first two bytes are those of a BMP, so the file is reported as damaged and
  // not as an unknown kind.
  kvtest::WriteFile(dir_ + "/broken.bmp", "BM not really");
  EXPECT_EQ(1, Run("info " + dir_ + "/broken.bmp"));
  EXPECT_NE(std::string::npos, err_.find("broken.bmp' is damaged"));
  EXPECT_EQ(1, Run("info " + dir_ + "/missing.tga"));
  EXPECT_NE(std::string::npos, err_.find("cannot open"));
  EXPECT_EQ(1, Run("info " + Fixture("pic.ppm")));
  EXPECT_NE(std::string::npos, err_.find("named .bmp, .tga, .jpg or .jepg")) << err_;
  // A JPEG named .jpeg is passed over by the program: the refusal says so and what to do.
  kvtest::WriteFile(dir_ + "/photo.JPEG", "\xFF\xD8\xFF");
  EXPECT_EQ(1, Run("info " + dir_ + "/photo.JPEG"));
  EXPECT_NE(std::string::npos, err_.find("never .jpeg; rename the file to .jpg")) << err_;
  // The source is good and only the target directory is missing; convert fails and does not create
  // it.
  EXPECT_EQ(1, Run("convert " + Fixture("pic24.bmp") + " " + dir_ + "/no/such/dir/out.png"));
  EXPECT_FALSE(kvtest::FileExists(dir_ + "/no/such/dir/out.png"));
  EXPECT_EQ(2, Run("convert " + Fixture("pic24.bmp")));
  EXPECT_EQ(2, Run(""));
  // This looks at the run without a subcommand only: it must print nothing to standard output.
  EXPECT_EQ("", out_);
}

}  // namespace
