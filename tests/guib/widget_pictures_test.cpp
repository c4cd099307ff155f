// Every look and state of the widget classes, drawn with the layout font
// of the font fixture and known pictures, compared pixel for pixel with the pictures checked in
// under tests/guib/expected. scripts/update_widget_pictures.sh writes them anew; a failing scene
// leaves expected | actual | difference side by side in widget_pictures/ of the working folder.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "guib/graphics/guib_png.h"
#include "guib/widgets/guib_environment.h"
#include "tests/guib/font_fixture.h"
#include "tools/gallery/widget_scenes.h"

using guibtest::Ref;

namespace {

const std::string kExpected = KV_WIDGET_PICTURES;

// A PNG file as 0xAARRGGBB pixels, rows top-down; false for a file that is missing or no PNG.
bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // In memory a pixel word 0xAARRGGBB is blue, green, red, alpha.
  image.format = PNG_FORMAT_BGRA;
  pixels->assign(size_t(image.width) * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  *width = int32_t(image.width);
  *height = int32_t(image.height);
  return true;
}

bool WritePng(const std::string& path, const c_GUIB_Bitmap& bitmap) {
  return GUIB_WriteBitmapPng(path.c_str(), &bitmap, 1) != 0;
}

bool Updating() {
  const char* update = std::getenv("KV_UPDATE_PICTURES");
  return update && *update && std::string(update) != "0";
}

// Expected, actual and the difference (red where they differ, the actual dimmed elsewhere) in
// one row, on an opaque background so that translucent pixels show as they would on black.
void WriteComparison(const std::string& path, const std::vector<uint32_t>& expected, int32_t ew, int32_t eh,
                     const c_GUIB_Bitmap& actual) {
  const int32_t aw = actual.GetWidth(), ah = actual.GetHeight();
  const int32_t cell = std::max(ew, aw) + 4;
  const int32_t h = std::max(eh, ah);
  Ref<c_GUIB_Bitmap> sheet(new c_GUIB_Bitmap(3 * cell, h));
  sheet->SetColour(0xFF000000);
  sheet->FillRect(0, 0, 3 * cell, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < cell; ++x) {
      const bool inE = x < ew && y < eh, inA = x < aw && y < ah;
      const uint32_t e = inE ? expected[size_t(y) * size_t(ew) + size_t(x)] : 0;
      const uint32_t a = inA ? actual.ReadPixel(x, y) : 0;
      if (inE) sheet->WritePixel(x, y, e | 0xFF000000);
      if (inA) sheet->WritePixel(cell + x, y, a | 0xFF000000);
      if (inE || inA) sheet->WritePixel(2 * cell + x, y, inE && inA && e == a ? 0xFF000000 | ((a >> 2) & 0x3F3F3F) : 0xFFFF0000);
    }
  WritePng(path, *sheet);
}

class WidgetPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    const int noFont = 0;
    ASSERT_EQ(GUIB_Init(&noFont, &env), 0);
    font = guibtest::LayoutFont();
    ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
    kvscenes::PrepareEnvironment(env);
  }
  void TearDown() override { GUIB_Exit(); }

  c_GUIB_Environment* env = nullptr;
  Ref<c_GUIB_Font> font;
};

TEST_F(WidgetPictures, EveryStateMatchesItsPicture) {
  int count = 0;
  const kvscenes::Scene* scenes = kvscenes::Scenes(&count);
  ASSERT_GT(count, 0);
  const std::string outDir = "widget_pictures";
  for (int i = 0; i < count; ++i) {
    const kvscenes::Scene& scene = scenes[i];
    Ref<c_GUIB_Bitmap> actual(kvscenes::Render(scene, env));
    ASSERT_TRUE(actual) << scene.name;
    const std::string file = kExpected + "/" + scene.name + ".png";
    if (Updating()) {
      std::filesystem::create_directories(kExpected);
      EXPECT_TRUE(WritePng(file, *actual)) << file;
      continue;
    }
    std::vector<uint32_t> expected;
    int32_t ew = 0, eh = 0;
    if (!ReadPng(file, &expected, &ew, &eh)) {
      ADD_FAILURE() << scene.name << ": no picture " << file << " (run scripts/update_widget_pictures.sh)";
      continue;
    }
    int differing = 0;
    int32_t firstX = -1, firstY = -1;
    if (ew == actual->GetWidth() && eh == actual->GetHeight()) {
      for (int32_t y = 0; y < eh; ++y)
        for (int32_t x = 0; x < ew; ++x)
          if (expected[size_t(y) * size_t(ew) + size_t(x)] != actual->ReadPixel(x, y) && differing++ == 0) {
            firstX = x;
            firstY = y;
          }
    }
    const bool sameSize = ew == actual->GetWidth() && eh == actual->GetHeight();
    if (sameSize && differing == 0) continue;
    std::filesystem::create_directories(outDir);
    const std::string out = outDir + "/" + scene.name + ".png";
    WriteComparison(out, expected, ew, eh, *actual);
    ADD_FAILURE() << scene.name << ": "
                  << (sameSize ? std::to_string(differing) + " pixels differ, the first at " + std::to_string(firstX) +
                                     "," + std::to_string(firstY)
                               : "size " + std::to_string(actual->GetWidth()) + "x" +
                                     std::to_string(actual->GetHeight()) + " instead of " + std::to_string(ew) + "x" +
                                     std::to_string(eh))
                  << "; expected | actual | difference in " << std::filesystem::absolute(out).string();
  }
}

// The comparison itself: what the writer stores, the reader gives back exactly, alpha included.
TEST(WidgetPictureFiles, PixelsSurviveTheRoundTrip) {
  Ref<c_GUIB_Bitmap> bitmap(new c_GUIB_Bitmap(3, 2));
  const uint32_t pixels[] = {0x00000000, 0xD8A3BA69, 0xFF000000, 0x01FFFFFF, 0x80123456, 0xFFFFFFFF};
  for (int i = 0; i < 6; ++i) bitmap->WritePixel(i % 3, i / 3, pixels[i]);
  const std::string path = ::testing::TempDir() + "round_trip.png";
  ASSERT_TRUE(WritePng(path, *bitmap));
  std::vector<uint32_t> read;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(ReadPng(path, &read, &w, &h));
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(read, std::vector<uint32_t>(pixels, pixels + 6));
  std::remove(path.c_str());
}

}  // namespace
