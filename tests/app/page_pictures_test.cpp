// Pictures of every wizard page, installer and uninstaller, as the demo distribution shows them
// (the page tour: the program's start-up without a window, the wizard walked by its buttons),
// written as PNG for people to look at, each read as a player reads it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/inst_gui.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_png.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "tests/app/text_contrast.h"
#include "tools/pages/page_tour.h"
#include "tools/pages/widget_place.h"

namespace {

class PagePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("pages");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    kvtest::SetEnv("KV_MESSAGE_LOG", scratch_ + "/messages.txt");
    const std::string noDisks = scratch_ + "/no-disks";
    ASSERT_EQ(W_DirCreate(kvtest::WindowsPath(noDisks).c_str(), nullptr), W_OK);
    std::string error;
    ASSERT_TRUE(tour_.Open(KV_DEMO_DIR, noDisks, &error)) << error << "; build the demo: scripts/make-demo.sh";
    ASSERT_TRUE(tour_.SetLanguage("ENG", &error)) << error;
  }
  void TearDown() override {
    tour_.Close();
    kvtest::UnsetEnv("KV_MESSAGE_LOG");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }

  // The tour's picture as "<prefix><name>.png"; checks that it shows a page and is readable.
  PAGES_ShotSink Pictures(const std::string& prefix) {
    return [this, prefix](const PAGES_Shot& shot) { Picture(prefix + shot.name, *shot.surface); };
  }
  void Picture(const std::string& name, const c_GUIB_Bitmap& surface) {
    names_.push_back(name);
    // A page is more than a blank surface, and no two pictures are alike.
    std::set<uint32_t> colours;
    uint64_t hash = 1469598103934665603u;
    for (int32_t y = 0; y < surface.GetHeight(); ++y)
      for (int32_t x = 0; x < surface.GetWidth(); ++x) {
        const uint32_t pixel = surface.ReadPixel(x, y) & 0xFFFFFF;
        if (colours.size() < 64) colours.insert(pixel);
        hash = (hash ^ pixel) * 1099511628211u;
      }
    EXPECT_GE(colours.size(), 16u) << name;
    EXPECT_TRUE(hashes_.insert(hash).second) << name << " looks like an earlier page";
    const std::string path = std::string(KV_PAGE_PICTURES) + "/" + name + ".png";
    EXPECT_TRUE(GUIB_WriteBitmapPng(path.c_str(), &surface, 0)) << path;
    if (g_App.mainWindow && surface.GetWidth() == INST_WINDOW_WIDTH) ExpectReadable(name, surface);
    if (name.find("p03-directory-") != std::string::npos) {
      auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
      ASSERT_NE(directory, nullptr);
      ExpectWholeLine(directory->GetPathLabel());
    }
  }
  static void ClickCentre(c_GUIB_Window* widget) {
    ASSERT_NE(widget, nullptr);
    int32_t x = 0, y = 0, w = 0, h = 0;
    widget->GetSize(&w, &h);
    kvpages::RootPosition(widget, &x, &y);
    g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LUP, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
    g_App.mainWindow->Update();
  }
  // The main window as it is now, as "<name>.png", on the page it should show.
  void Picture(const std::string& name, int page) {
    EXPECT_EQ(g_Wizard.currentPage, page) << name;
    for (int i = 0; i < 3; ++i) g_App.mainWindow->Update();
    ASSERT_NE(g_App.mainWindow->GetComposedSurface(), nullptr);
    Picture(name, *g_App.mainWindow->GetComposedSurface());
  }
  void Start(int mode) { tour_.StartWizard(mode); }
  void SetLanguage(const std::string& id) {
    std::string error;
    ASSERT_TRUE(tour_.SetLanguage(id, &error)) << error;
  }
  static void Next() { ClickCentre(g_App.frame.next); }

  // The label's text fits its one line inside the frame.
  static void ExpectWholeLine(const c_GUIB_Window* label) {
    c_GUIB_BasicObject* object = nullptr;
    ASSERT_EQ(label->GetFont(0, &object), W_OK);
    auto* font = dynamic_cast<c_GUIB_Font*>(object);
    ASSERT_NE(font, nullptr);
    GUIB_Rect r{0, 0, 0, 0};
    font->GetTextRectW(label->GetText(), &r, 0);
    int32_t w = 0, h = 0;
    label->GetSize(&w, &h);
    EXPECT_LE(r.right, w - 7) << std::u16string(label->GetText()).size() << " characters";
    object->Release();
  }

  // Body text stands out from what lies behind it by WCAG's 4.5:1 (three glyphs in four: a
  // thin comma or bracket has no pixel of full ink); a disabled step is clearly dimmer (below
  // 3:1 for every glyph). Every caption shows in the colour its widget asks for.
  static void ExpectReadable(const std::string& name, const c_GUIB_Bitmap& surface) {
    for (const apptest::TextContrast& t : apptest::MeasureTexts(g_App.mainWindow, surface)) {
      SCOPED_TRACE(name + ": " + t.what);
      if (t.shown) {
        EXPECT_GE(t.glyphs, t.wanted) << "glyphs in its colour " << std::hex << t.ink;
      }
      if (t.glyphs == 0) continue;
      if (t.dim) {
        EXPECT_LT(t.quartile, 3.0);
        EXPECT_LT(t.lowest, 3.0);
      } else {
        EXPECT_GE(t.quartile, 4.5) << "colour " << std::hex << t.ink;
      }
    }
  }

  // Every page of the installer and of the uninstaller, as the tour walks them.
  void WalkInstaller(const std::string& prefix) {
    std::string error;
    EXPECT_TRUE(tour_.WalkInstaller(Pictures(prefix), &error)) << error;
  }
  void WalkUninstaller(const std::string& prefix) {
    std::string error;
    EXPECT_TRUE(tour_.WalkUninstaller(Pictures(prefix), &error)) << error;
  }

  PAGES_Tour tour_;
  std::string scratch_;
  std::vector<std::string> names_;
  std::set<uint64_t> hashes_;
};

// Every page, message box and dialog shows; the demo offers one extra program (the welcome
// message), so the copied page shows with it and without.
TEST_F(PagePictures, EveryInstallerPage) {
  std::string error;
  EXPECT_TRUE(tour_.ShowLanguageDialog(Pictures(""), &error)) << error;
  WalkInstaller("");
  const std::vector<std::string> expected{
      "language",          "p00-start",           "p01-install",    "p02-license",
      "p03-directory",     "p03-directory-too-long", "p03-directory-long-path", "p03-no-room",
      "p04-resume-question", "p04-links",     "p06-extras",          "p07-network",    "p08-ready",
      "p09-copy",          "p09-stop-question",   "p12-cancelled",  "p11-failed",
      "p09-disk-prompt",   "p10-copied",          "p10-copied-nothing-to-run", "p13-installed"};
  EXPECT_EQ(names_, expected);
}

TEST_F(PagePictures, EveryUninstallerPage) {
  WalkUninstaller("");
  EXPECT_EQ(names_, (std::vector<std::string>{"p14-uninstaller", "p15-confirm", "p16-keep", "p18-removed"}));
}

// The focus frame as the keyboard shows it: the license's bar after Page Down, the tree after
// Down, the options' second check box after Tab.
TEST_F(PagePictures, ThePagesByKeyboard) {
  Start(APP_MODE_INSTALLER);
  c_GUIB_MasterWindow* host = g_App.mainWindow;
  const auto press = [host](int vk) {
    host->KeyDown(vk);
    host->Update();
  };
  press(GUIB_VK_RETURN);
  press(GUIB_VK_RETURN);
  press(GUIB_VK_NEXT);
  Picture("keyboard-02-license", 2);
  press(GUIB_VK_RETURN);
  press(GUIB_VK_DOWN);
  Picture("keyboard-03-directory", 3);
  auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
  ASSERT_NE(directory, nullptr);
  ASSERT_EQ(W_DirCreate("C:\\Games", nullptr), W_OK);
  ASSERT_TRUE(directory->SelectDirectory("C:\\Games"));
  g_Wizard.requiredSpace = 0;
  press(GUIB_VK_RETURN);
  press(GUIB_VK_TAB);
  Picture("keyboard-04-links", 4);
  GUIB_Rect frame{};
  EXPECT_TRUE(host->GetFocusFrame(&frame));
}

// The step buttons show each of their states: disabled and enabled, under the pointer, and the
// highlighted step (disabled, drawn bright) against its plain look.
TEST_F(PagePictures, StepButtonsShowTheirStates) {
  Start(APP_MODE_INSTALLER);
  c_GUIB_Button* play = g_App.frame.stepButtons[INST_STEP_RUN];
  c_GUIB_Button* install = g_App.frame.stepButtons[INST_STEP_INSTALL];
  ASSERT_TRUE(play && install);
  const auto shot = [] {
    for (int i = 0; i < 3; ++i) g_App.mainWindow->Update();
    const c_GUIB_Bitmap* surface = g_App.mainWindow->GetComposedSurface();
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < surface->GetHeight(); ++y)
      for (int32_t x = 0; x < surface->GetWidth(); ++x) pixels.push_back(surface->ReadPixel(x, y));
    return pixels;
  };
  // Pixels of the button's place that differ between two pictures.
  const auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, c_GUIB_Window* button) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    button->GetSize(&w, &h);
    kvpages::RootPosition(button, &x, &y);
    int count = 0;
    for (int32_t v = y; v < y + h; ++v)
      for (int32_t u = x; u < x + w; ++u) count += a[size_t(v) * INST_WINDOW_WIDTH + size_t(u)] != b[size_t(v) * INST_WINDOW_WIDTH + size_t(u)];
    return count;
  };
  const auto start = shot();

  int32_t x = 0, y = 0, w = 0, h = 0;
  install->GetPosition(&x, &y);
  install->GetSize(&w, &h);
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x + w / 2, y + h / 2, 0);
  EXPECT_GT(differing(start, shot(), install), 20) << "under the pointer";
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
  EXPECT_EQ(differing(start, shot(), install), 0) << "the pointer gone again";

  ClickCentre(install);
  ASSERT_EQ(g_Wizard.currentPage, 1);
  EXPECT_GT(differing(start, shot(), install), 20) << "highlighted";

  g_App.installed = true;
  INST_UpdateStepButtons(INST_PHASE_START);
  INST_ShowPage(INST_PAGE_INSTALLED);
  EXPECT_GT(differing(start, shot(), play), 20) << "Play enabled";
}

// Every page in the other languages, each held to the same contrast.
TEST_F(PagePictures, EveryPageInTheOtherLanguages) {
  for (const std::string id : {"GER", "RUS"}) {
    SCOPED_TRACE(id);
    SetLanguage(id);
    WalkInstaller(id + "-");
    WalkUninstaller(id + "-");
  }
}

// The license and directory pages of the other languages: German in ISO-8859-1, Russian in
// UTF-16 with its byte-order mark.
TEST_F(PagePictures, LicenseAndDirectoryInTheOtherLanguages) {
  for (const std::string id : {"GER", "RUS"}) {
    SCOPED_TRACE(id);
    SetLanguage(id);
    Start(APP_MODE_INSTALLER);
    ClickCentre(g_App.frame.stepButtons[INST_STEP_INSTALL]);
    Next();
    auto* license = dynamic_cast<c_INST_LicensePage*>(g_Wizard.pages[INST_PAGE_LICENSE]);
    ASSERT_NE(license, nullptr);
    Picture("language-" + id + "-license", INST_PAGE_LICENSE);
    Next();
    Picture("language-" + id + "-directory", INST_PAGE_DIRECTORY);
  }
}

}  // namespace
