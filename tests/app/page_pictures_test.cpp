// Pictures of every wizard page, installer and uninstaller, as the demo distribution shows them:
// the program's start-up without a window (data archive, fonts, texts of one language), the
// wizard walked by its buttons, and the main window's composed surface written as PNG for people
// to look at. The copy page is pictured while its first file is held half copied.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/app.h"
#include "app/inst_gui.h"
#include "app/inst_language.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "bigfile/bigfile.h"
#include "guib/graphics/guib_font.h"
#include "guib/graphics/guib_png.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_environment.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_messagebox.h"
#include "installer/inst_copy.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_shell.h"
#include "tests/app/widget_place.h"
#include "platform/w_string.h"
#include "tests/app/text_contrast.h"
#include "textdb/ml_text.h"

namespace {

const ML_FileAccess kTextFiles{[](const char* name) -> W_Handle { return BF_Open(name, 0); }, BF_GetSize, BF_Read,
                               BF_Close};

// Holds the copy inside its first large file until the copy is cancelled.
std::atomic<int> g_chunks{0};
W_Result HoldHook(W_Handle, uint32_t bytes) {
  if (bytes != INST_COPY_CHUNK || ++g_chunks < 3) return W_OK;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!INST_CopyCancel.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return W_OK;
}

W_Result FullDiskHook(W_Handle, uint32_t bytes) { return bytes == INST_COPY_CHUNK ? W_ERR_GENERAL : W_OK; }

class PagePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = kvtest::MakeScratchDir("pages");
    ASSERT_FALSE(scratch_.empty());
    kvtest::SetEnv("KV_MACHINE", scratch_ + "/machine");
    kvtest::SetEnv("KV_MESSAGE_LOG", scratch_ + "/messages.txt");
    g_App = APP_State{};
    const W_StartupRecord record{12, "inst.log", nullptr};
    ASSERT_EQ(W_Init(&record), W_OK);
    const BF_Config config{"*.cbf", nullptr, nullptr, 1, 1, 0, 0, 0, nullptr};
    ASSERT_TRUE(BF_Init(&config));
    ML_SetFileAccess(&kTextFiles);
    ASSERT_TRUE(INST_CreateTempFileList());
    ASSERT_EQ(W_ComInit(), W_OK);

    // The demo medium, as the program finds it beside itself.
    const std::string medium = kvtest::WindowsPath(KV_DEMO_DIR) + "\\";
    W_StrCopyN(g_App.startDir, sizeof g_App.startDir, medium.c_str());
    g_App.startDirLength = W_StrLen(g_App.startDir);
    W_StrCopyN(g_App.programPath, sizeof g_App.programPath, (medium + "Readme.txt").c_str());
    W_StrCopyN(g_App.dataArchivePath, sizeof g_App.dataArchivePath, (medium + "setup.cbf").c_str());
    ASSERT_EQ(BF_LoadArchive(g_App.dataArchivePath, BF_MOUNT_NORMAL), 0) << "build the demo: scripts/make-demo.sh";

    ASSERT_TRUE(APP_StartGui());

    SetLanguage("ENG");
    testKey_ = "SOFTWARE\\KV_PagePictures\\" + std::to_string(W_GetTicks());
  }
  // The base texts with the language's on top, its captions, fonts and pictures.
  static void SetLanguage(const std::string& id) {
    const ML_Definition base{"ENG", "Data.txt"};
    ASSERT_TRUE(ML_Load(&base));
    for (int row = 0; row < INST_LANGUAGE_COUNT; ++row)
      if (INST_Languages[row].id == id) INST_SetLanguage(row);
    ASSERT_EQ(std::string(g_App.languageId), id);
    const std::string file = "Languages\\" + id + ".txt";
    const ML_Definition language{g_App.languageId, file.c_str()};
    ASSERT_TRUE(ML_LoadLanguage(&language));
    GUI_MultiLanguage::SetW(GUIB_CAPTION_OK, ML_GetStringW(12));
    GUI_MultiLanguage::SetW(GUIB_CAPTION_CANCEL, ML_GetStringW(15));
    GUI_MultiLanguage::SetW(GUIB_CAPTION_FREE, ML_GetStringW(57));
    if (g_App.menuFont) g_App.menuFont->Release();
    g_App.menuFont = nullptr;
    INST_LoadGuiResources();
  }
  void TearDown() override {
    INST_EndWizard();
    W_SetWriteHook(nullptr);
    INST_CopyCancel.store(0);
    g_Wizard = INST_WizardState{};
    if (g_App.mainWindow) g_App.mainWindow->Release();
    if (g_App.menuFont) g_App.menuFont->Release();
    GUIB_Exit();
    ML_Free();
    BF_Exit();
    INST_FreeTempFileList();
    W_ComExit();
    W_Exit();
    g_App = APP_State{};
    kvtest::UnsetEnv("KV_MESSAGE_LOG");
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch_);
  }

  void Start(int mode) {
    if (g_App.mainWindow) g_App.mainWindow->Release();
    g_App.frame = INST_Frame{};
    GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, INST_WINDOW_WIDTH, INST_WINDOW_HEIGHT);
    g_App.mainWindow = new c_GUIB_MasterWindow(&params);
    g_App.installerMode = mode;
    g_App.running = true;
    INST_StartWizard();
    g_App.editionKey = testKey_.c_str();
  }
  static void ClickCentre(c_GUIB_Window* widget) {
    ASSERT_NE(widget, nullptr);
    int32_t x = 0, y = 0, w = 0, h = 0;
    widget->GetSize(&w, &h);
    apptest::RootPosition(widget, &x, &y);
    g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, x + w / 2, y + h / 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LUP, x + w / 2, y + h / 2, 0);
    // Away again, so that no button is pictured under the mouse.
    g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
    g_App.mainWindow->Update();
  }
  static void Next() { ClickCentre(g_App.frame.next); }
  // The message box open on the main window, or null.
  static c_GUIB_MessageBox* OpenBox() {
    for (const W_ListNode* n = g_App.mainWindow->GetChildren()->head; n; n = n->next)
      if (auto* box = dynamic_cast<c_GUIB_MessageBox*>(reinterpret_cast<c_GUIB_Window*>(n->key))) return box;
    return nullptr;
  }

  // The main window as it is now, as "<name>.png"; checks that it shows the page it should.
  void Picture(const std::string& name, int page) {
    EXPECT_EQ(g_Wizard.currentPage, page) << name;
    for (int i = 0; i < 3; ++i) g_App.mainWindow->Update();
    const c_GUIB_Bitmap* surface = g_App.mainWindow->GetComposedSurface();
    ASSERT_NE(surface, nullptr);
    // A page is more than a blank surface, and no two pictures are alike.
    std::set<uint32_t> colours;
    uint64_t hash = 1469598103934665603u;
    for (int32_t y = 0; y < surface->GetHeight(); ++y)
      for (int32_t x = 0; x < surface->GetWidth(); ++x) {
        const uint32_t pixel = surface->ReadPixel(x, y) & 0xFFFFFF;
        if (colours.size() < 64) colours.insert(pixel);
        hash = (hash ^ pixel) * 1099511628211u;
      }
    EXPECT_GE(colours.size(), 16u) << name;
    EXPECT_TRUE(hashes_.insert(hash).second) << name << " looks like an earlier page";
    const std::string path = std::string(KV_PAGE_PICTURES) + "/" + name + ".png";
    EXPECT_TRUE(GUIB_WriteBitmapPng(path.c_str(), surface, 0)) << path;
    ExpectReadable(name, *surface);
  }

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

  // Every page of the installer, walked by its buttons, pictured as "<prefix><name>.png".
  void WalkInstaller(const std::string& prefix) {
    Start(APP_MODE_INSTALLER);
    Picture(prefix + "installer-00-start", 0);
    ClickCentre(g_App.frame.stepButtons[INST_STEP_INSTALL]);
    Picture(prefix + "installer-01-introduction", 1);
    Next();
    Picture(prefix + "installer-02-license", 2);
    Next();
    auto* directory = dynamic_cast<c_INST_DirectoryPage*>(g_Wizard.pages[INST_PAGE_DIRECTORY]);
    ASSERT_NE(directory, nullptr);
    Picture(prefix + "installer-03-directory", 3);
    // A pick too long to install into says so in the path's line, whole.
    EXPECT_FALSE(directory->SelectDirectory(("C:\\" + std::string(W_MAX_PATH, 'a')).c_str()));
    Picture(prefix + "installer-03-directory-too-long", 3);
    ExpectWholeLine(directory->GetPathLabel());
    // A long one shows its end.
    std::string deep = "C:\\Games";
    for (int i = 0; i < 8; ++i) deep += "\\Studio folder " + std::to_string(i);
    EXPECT_TRUE(directory->SelectDirectory(deep.c_str()));
    Picture(prefix + "installer-03-directory-long-path", 3);
    ExpectWholeLine(directory->GetPathLabel());
    const std::string games = "C:\\Games";
    W_DirCreate(games.c_str(), nullptr);  // made now, or by an earlier walk
    ASSERT_TRUE(directory->SelectDirectory(games.c_str()));
    g_Wizard.requiredSpace = 0;  // whatever room the machine of the test has
    // An installation there that stopped before its end: the question whether to go on, then No.
    const std::string stopped = games + "\\" + ML_GetString(404);
    W_DirCreate(stopped.c_str(), nullptr);
    const W_Handle record = W_FileCreate((stopped + "\\install.lst").c_str());
    W_FileWrite(record, "KVINST 1\r\nV 2\r\n", 16);
    W_FileClose(record);
    Next();
    c_GUIB_MessageBox* resume = OpenBox();
    ASSERT_NE(resume, nullptr);
    Picture(prefix + "installer-04-resume-question", 4);
    ClickCentre(resume->GetButton(2));  // No
    W_FileDelete((stopped + "\\install.lst").c_str());
    W_DirRemove(stopped.c_str());
    Picture(prefix + "installer-04-links", 4);
    g_Wizard.natMissing = true;  // the network page too
    Next();
    Picture(prefix + "installer-06-extras", 6);
    Next();
    Picture(prefix + "installer-07-network", 7);
    Next();
    Picture(prefix + "installer-08-ready", 8);

    g_chunks = 0;
    W_SetWriteHook(HoldHook);
    Next();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_chunks < 3 && std::chrono::steady_clock::now() < deadline) g_App.mainWindow->Update();
    ASSERT_GE(g_chunks.load(), 3);
    Picture(prefix + "installer-09-copy", INST_PAGE_COPY);
    // Cancel asks first, as in the program.
    g_App.askBeforeStopping = true;
    Next();
    c_GUIB_MessageBox* question = OpenBox();
    ASSERT_NE(question, nullptr);
    Picture(prefix + "installer-09-stop-question", INST_PAGE_COPY);
    ClickCentre(question->GetButton(1));  // Yes
    g_App.askBeforeStopping = false;
    W_SetWriteHook(nullptr);
    Picture(prefix + "installer-12-cancelled", INST_PAGE_CANCELLED);

    // A second attempt that fails on a full drive: the failure page with its reason.
    Next();
    ClickCentre(g_App.frame.stepButtons[INST_STEP_INSTALL]);
    for (int i = 0; i < 10 && g_Wizard.currentPage != 8; ++i) Next();
    ASSERT_EQ(g_Wizard.currentPage, 8);
    W_SetWriteHook(FullDiskHook);
    Next();
    const auto failedBy = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (g_Wizard.currentPage != INST_PAGE_FAILED && std::chrono::steady_clock::now() < failedBy)
      g_App.mainWindow->Update();
    W_SetWriteHook(nullptr);
    Picture(prefix + "installer-11-failed", INST_PAGE_FAILED);

    // The ends of a copy, shown as the wizard shows them after one.
    for (const auto& [first, second, name] : {std::tuple{0, 0, "installer-10-copied"},
                                              std::tuple{1, 0, "installer-10-copied-welcome"}}) {
      g_Wizard.firstExtraWanted = first;
      g_Wizard.secondExtraWanted = second;
      INST_ShowPage(INST_PAGE_COPIED);
      Picture(prefix + name, INST_PAGE_COPIED);
  }
  g_App.installed = true;
  INST_UpdateStepButtons(INST_PHASE_START);
  INST_ShowPage(INST_PAGE_INSTALLED);
  Picture(prefix + "installer-13-installed", INST_PAGE_INSTALLED);
  }

  // Every page of the uninstaller.
  void WalkUninstaller(const std::string& prefix) {
    g_App.installed = true;
    Start(APP_MODE_UNINSTALLER);
    Picture(prefix + "uninstaller-14-start", INST_PAGE_UNINSTALL_START);
    ClickCentre(g_App.frame.stepButtons[INST_STEP_UNINSTALL]);
    Picture(prefix + "uninstaller-15-confirm", 15);
    auto* confirm = dynamic_cast<c_INST_ItemPage*>(g_Wizard.pages[15]);
    ASSERT_NE(confirm, nullptr);
    ASSERT_EQ(confirm->GetCheckCount(), 1);
    const GUIB_Rect& box = confirm->GetCheck(0).box->GetBoxRect();
  int32_t x = 0, y = 0;
  apptest::RootPosition(confirm->GetCheck(0).box, &x, &y);
  x += (box.left + box.right) / 2;
  y += (box.top + box.bottom) / 2;
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_LUP, x, y, 0);
  g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, 0, 0, 0);
  ASSERT_EQ(g_Wizard.uninstallConfirmed, 1);
  Next();
  Picture(prefix + "uninstaller-16-keep", 16);
  // The end, without removing anything of this machine.
  INST_ShowPage(INST_PAGE_REMOVED);
  Picture(prefix + "uninstaller-18-removed", INST_PAGE_REMOVED);
  }

  std::string scratch_, testKey_;
  std::set<uint64_t> hashes_;
};

TEST_F(PagePictures, EveryInstallerPage) { WalkInstaller(""); }

TEST_F(PagePictures, EveryUninstallerPage) { WalkUninstaller(""); }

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
    apptest::RootPosition(button, &x, &y);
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
    g_App.installed = false;
    WalkInstaller(id + "-");
    INST_EndWizard();
    g_Wizard = INST_WizardState{};
    g_App.installed = true;
    WalkUninstaller(id + "-");
    INST_EndWizard();
    g_Wizard = INST_WizardState{};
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
