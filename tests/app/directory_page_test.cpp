// The directory page: the installation directory from the default and from picks in the browser
// (drive roots without a doubled backslash, an empty product folder, a path too long to take).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/inst_pages.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_filebrowser.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "installer/inst_temp.h"
#include "tests/app/shell_fixture.h"
#include "textdb/ml_text.h"

namespace {

class DirectoryPage : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeMainWindow(12);
    ML_SetString(50, "Folder");
    ML_SetString(404, "Korvanta");
  }
  c_INST_DirectoryPage* NewPage() {
    GUIB_WindowParams params = GUIB_MakeParams(g_App.mainWindow, g_App.environment, 250, 97, 292, 160);
    auto* page = new c_INST_DirectoryPage(&params);
    g_App.mainWindow->Update();
    return page;
  }
  static std::string Target(const c_INST_DirectoryPage* page) {
    char out[W_MAX_PATH];
    page->GetTargetDirectory(out);
    return out;
  }
  static std::u16string Shown(const c_INST_DirectoryPage* page) {
    const W_WChar* text = page->GetPathLabel()->GetText();
    return text ? text : u"";
  }
  static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
};

TEST_F(DirectoryPage, StartsWithTheProgramFilesFolderAndTheProductsOwn) {
  char programFiles[W_MAX_PATH];
  ASSERT_TRUE(INST_DefaultProgramFiles(programFiles, sizeof programFiles));
  c_INST_DirectoryPage* page = NewPage();
  std::string expected = programFiles;
  if (expected.back() != '\\') expected += '\\';
  expected += "Korvanta";
  EXPECT_EQ(Target(page), expected);
  EXPECT_EQ(Shown(page), Wide(expected));
}

TEST_F(DirectoryPage, APickIsFollowedByTheProductsFolder) {
  const struct {
    const char* picked;
    const char* product;  // slot 404
    std::string target;
  } cases[] = {
      {"D:\\", "Korvanta", "D:\\Korvanta"},
      {"C:\\Games", "Korvanta", "C:\\Games\\Korvanta"},
      {"C:\\Games\\", "Korvanta", "C:\\Games\\Korvanta"},
      {"C:\\Games", "", "C:\\Games\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked + std::string(" + ") + c.product);
    ML_SetString(404, c.product);
    c_INST_DirectoryPage* page = NewPage();
    EXPECT_TRUE(page->SelectDirectory(c.picked));
    char out[W_MAX_PATH];
    EXPECT_TRUE(page->GetTargetDirectory(out));
    EXPECT_EQ(std::string(out), c.target);
    EXPECT_EQ(Shown(page), Wide(c.target));
    page->ReleaseFromParent();
  }
}

TEST_F(DirectoryPage, APathThatDoesNotFitIsRefusedUntilAShorterPick) {
  c_INST_DirectoryPage* page = NewPage();
  ASSERT_TRUE(page->SelectDirectory("C:\\Games"));
  // With the backslash and "Korvanta" one byte too many for 259 characters and the end.
  const std::string fits = "C:\\" + std::string(W_MAX_PATH - 1 - 3 - 9, 'a');
  const std::string tooLong = fits + "a";
  EXPECT_FALSE(page->SelectDirectory(tooLong.c_str()));
  char out[W_MAX_PATH];
  EXPECT_FALSE(page->GetTargetDirectory(out));
  EXPECT_EQ(std::string(out), "C:\\Games\\Korvanta") << "the refused pick is not cut into a directory";
  EXPECT_EQ(Shown(page), u"The path of this folder is too long. Please choose another folder.");
  ML_SetString(54, "Zu lang.");
  page->SelectDirectory(tooLong.c_str());
  EXPECT_EQ(Shown(page), u"Zu lang.");

  EXPECT_TRUE(page->SelectDirectory(fits.c_str()));
  EXPECT_TRUE(page->GetTargetDirectory(out));
  EXPECT_EQ(std::string(out), fits + "\\Korvanta");
}

// A path wider than its line shows its end after "...", so that the product's folder is seen; the
// installation directory stays whole.
TEST_F(DirectoryPage, APathWiderThanItsLineShowsItsEnd) {
  c_INST_DirectoryPage* page = NewPage();
  c_GUIB_BasicObject* object = nullptr;
  ASSERT_EQ(page->GetPathLabel()->GetFont(0, &object), W_OK);
  auto* font = dynamic_cast<c_GUIB_Font*>(object);
  ASSERT_NE(font, nullptr);
  const auto width = [font](const std::u16string& text) {
    GUIB_Rect r{0, 0, 0, 0};
    font->GetTextRectW(text.c_str(), &r, 0);
    return r.right;
  };
  int32_t w = 0, h = 0;
  page->GetPathLabel()->GetSize(&w, &h);
  std::string picked = "C:\\Games";
  for (int i = 0; i < 12; ++i) picked += "\\Folder" + std::to_string(i);
  ASSERT_TRUE(page->SelectDirectory(picked.c_str()));
  EXPECT_EQ(Target(page), picked + "\\Korvanta");
  const std::u16string shown = Shown(page);
  ASSERT_GT(width(Wide(picked + "\\Korvanta")), w) << "the path must be wider than the label";
  EXPECT_EQ(shown.substr(0, 3), u"...");
  EXPECT_EQ(shown.substr(shown.size() - 9), u"\\Korvanta");
  EXPECT_LE(width(shown), w - 7) << "inside the label's frame";
  EXPECT_GT(width(shown), w - 7 - 2 * width(u"W")) << "as much of the end as fits";
  object->Release();
}

// The path font draws every script the language may use: a Cyrillic letter of the drives' "free"
// is a glyph of its own, not the question mark of a code page without it.
TEST_F(DirectoryPage, ThePathFontDrawsTheLanguagesOwnLetters) {
  c_INST_DirectoryPage* page = NewPage();
  c_GUIB_BasicObject* object = nullptr;
  ASSERT_EQ(page->GetPathLabel()->GetFont(0, &object), W_OK);
  auto* font = dynamic_cast<c_GUIB_Font*>(object);
  ASSERT_NE(font, nullptr);
  // The glyph's ink, cut to the box around it: a "?" drawn in a wider cell is still a "?".
  const auto pixels = [font](uint32_t code) {
    std::vector<uint32_t> p;
    GUIB_Glyph* glyph = nullptr;
    if (!font->GetGlyph(code, &glyph)) return p;
    const c_GUIB_Bitmap* b = glyph->bitmap;
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (int32_t y = 0; b && y < b->GetHeight(); ++y)
      for (int32_t x = 0; x < b->GetWidth(); ++x)
        if (b->ReadPixel(x, y) >> 24) {
          left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        }
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) p.push_back(b->ReadPixel(x, y) >> 24);
    p.push_back(uint32_t(right - left));
    font->ReleaseGlyph(code);
    return p;
  };
  const auto question = pixels('?');
  ASSERT_FALSE(question.empty());
  for (const uint32_t code : {0x441u, 0x432u, 0x436u}) {  // с, в, ж of "свободно"
    const auto letter = pixels(code);
    EXPECT_FALSE(letter.empty()) << std::hex << code;
    EXPECT_NE(letter, question) << std::hex << code;
  }
  object->Release();
}

TEST_F(DirectoryPage, SelectingADriveInTheBrowserTakesItsRoot) {
  c_INST_DirectoryPage* page = NewPage();
  c_GUIB_TreeView* tree = page->GetBrowser()->GetTree();
  GUIB_TreeList* drives = tree->GetTree();
  ASSERT_NE(drives, nullptr);
  ASSERT_GT(drives->GetCount(), 0u);
  // Only fixed drives are offered; each says how much room it has.
  for (uint32_t i = 0; i < drives->GetCount(); ++i) {
    const GUIB_TreeNode* node = drives->GetNode(i);
    EXPECT_NE(node->displayText.find(u" MB "), std::u16string::npos) << i;
  }
  const std::u16string root = drives->GetNode(0)->keyText;
  ASSERT_EQ(root.size(), 3u);
  tree->Select(drives, 0);
  EXPECT_EQ(Shown(page), root + u"Korvanta");
  EXPECT_EQ(Wide(Target(page)), root + u"Korvanta");
}

}  // namespace
