// The wizard by keyboard alone in a host without output: a table of the keys per page (where the
// focus stands when the page is shown, what Enter, Space, Tab, the arrows and Escape do there),
// for the installer and the uninstaller, with the key events injected into the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/inst_copy_page.h"
#include "app/inst_gui.h"
#include "app/inst_pages.h"
#include "app/inst_wizard.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_filebrowser.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_scrollbar.h"
#include "installer/inst_temp.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "platform/w_string.h"
#include "tests/app/shell_fixture.h"
#include "textdb/ml_text.h"

namespace {

// A key as the test presses it: a virtual key, with Shift held or not, or the space bar.
struct Key {
  // A space here stands for the space bar, which Press sends as a character and not as a key down.
  int vk;
  bool shift = false;
};
const Key kEnter{int(GUIB_VK_RETURN)}, kEscape{int(GUIB_VK_ESCAPE)}, kTab{int(GUIB_VK_TAB)},
    kShiftTab{int(GUIB_VK_TAB), true}, kSpace{' '}, kDown{int(GUIB_VK_DOWN)}, kPageDown{int(GUIB_VK_NEXT)},
    kEnd{int(GUIB_VK_END)};

// Read by the host through KeyState. Press sets it around a single KeyDown, so Shift does not leak
// into the next key.
bool g_ShiftHeld = false;
// Answers as GetKeyState does, with the high bit set while the key is down. Left Shift is the one
// key it reports; the others read as up.
int16_t KeyState(int vk) { return vk == GUIB_VK_LSHIFT && g_ShiftHeld ? int16_t(0x8000) : 0; }

// One row: on `page`, the keys, then the page the wizard shows and what else must hold.
struct Row {
  const char* what;
  // Must be showing before the keys are pressed. Rows therefore chain: the `after` of one row is
  // the `page` of the next.
  int page;
  std::vector<Key> keys;
  int after;
  // Runs once the keys are done and the page has been compared; a row without a check of its own
  // gets this empty one.
  std::function<void()> check = [] {};
};

// Builds a small installation medium in the scratch folder and starts the wizard over it in either
// mode. Run then walks a table of rows, and Press turns each key into a host event. The wizard,
// the application state and the Shift flag are globals, so SetUp and TearDown put them in order
// around each test.
class WizardKeys : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    medium_ = kvtest::WindowsPath(scratch_ + "/medium") + "\\";
    W_DirCreate(medium_.c_str(), nullptr);
    games_ = kvtest::WindowsPath(scratch_ + "/games");
    W_DirCreate(games_.c_str(), nullptr);
    const std::pair<unsigned, std::string> texts[] = {
        {1, "Play"},     {2, "Install"},    {3, "Remove"},        {4, "Readme"},     {5, "Exit"},   {13, "Next"},
        {14, "Back"},    {15, "Cancel"},    {11, "Agree"},        {61, "Desktop"},   {62, "Menu"},  {141, "Yes"},
        {181, "Keep settings"},             {182, "Keep saves"},  {301, "NONE"},     {302, "NONE"}, {308, "0"},
        {309, "1"},      {400, "Korvanta.exe"}, {402, "Korvanta"}, {404, "Korvanta"}, {407, "Uninstall.exe"},
        {421, "3"}};
    for (const auto& [slot, text] : texts) ML_SetString(slot, text.c_str());
    g_App.languageId = "ENG";
    g_App.languageNumber = 1;
    // Eighty lines give the license page something to scroll; the installer test needs its scroll
    // bar to exist and to move away from 0.
    std::string license;
    for (int i = 0; i < 80; ++i) license += "Line " + std::to_string(i) + " of the agreement.\r\n";
    // Mounted before INST_LoadGuiResources and before Start, so that the fonts and the license are
    // there when the wizard is built.
    Mount({{"Languages\\ENG.fnt", shelltest::Font(12)},
           {"tahoma15.fnt", shelltest::Font(20)},
           {"Languages\\ENG.la", license}});
    INST_LoadGuiResources();
    ASSERT_TRUE(INST_CreateTempFileList());
    W_StrCopyN(g_App.startDir, sizeof g_App.startDir, medium_.c_str());
    g_App.startDirLength = W_StrLen(g_App.startDir);
    WriteMedium("setup.exe", "the setup program");
    WriteMedium("setup-data.cbf", "its data");
    W_StrCopyN(g_App.programPath, sizeof g_App.programPath, (medium_ + "setup.exe").c_str());
    W_StrCopyN(g_App.dataArchivePath, sizeof g_App.dataArchivePath, (medium_ + "setup-data.cbf").c_str());
    WriteMedium("disk01.cbf", shelltest::ArchiveBytes({{"disk01\\Korvanta.exe", std::string(300000, 'k')}}));
    g_ShiftHeld = false;
  }
  void TearDown() override {
    // The wizard ends first, while its window and the temporary file list still exist. A test may
    // have ended it already, so this can be the second call.
    INST_EndWizard();
    INST_FreeTempFileList();
    g_Wizard = INST_WizardState{};
    ShellTest::TearDown();
  }
  void WriteMedium(const std::string& name, const std::string& bytes) {
    kvtest::WriteFile(scratch_ + "/medium/" + name, bytes);
  }
  // Replaces the main window with a new one and starts the wizard in it. The frame is cleared
  // because its button pointers belong to the window just released, and the mode is set before
  // INST_StartWizard runs.
  void Start(int mode) {
    if (g_App.mainWindow) g_App.mainWindow->Release();
    g_App.frame = INST_Frame{};
    GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, 640, 284);
    g_App.mainWindow = new c_GUIB_MasterWindow(&params);
    g_App.mainWindow->SetKeyStateReader(KeyState);
    g_App.installerMode = mode;
    g_App.running = true;
    INST_StartWizard();
  }
  static void Press(const Key& key) {
    c_GUIB_MasterWindow* host = g_App.mainWindow;
    if (key.vk == ' ') {
      host->Char(' ');
    } else {
      g_ShiftHeld = key.shift;
      host->KeyDown(key.vk);
      g_ShiftHeld = false;
    }
    // One frame follows each key, before the next key or the row's check.
    host->Update();
  }
  void Run(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      // An assertion, as keys pressed on the wrong page would say nothing about this row.
      ASSERT_EQ(g_Wizard.currentPage, row.page) << row.what;
      for (const Key& key : row.keys) Press(key);
      EXPECT_EQ(g_Wizard.currentPage, row.after) << row.what;
      row.check();
      // An ASSERT inside a check leaves only that lambda, so the failure is looked up here;
      // without this the later rows would run on from a wrong state.
      if (HasFailure()) FAIL() << "stopped at: " << row.what;
    }
  }

  static c_GUIB_Window* Focused() { return g_App.mainWindow->GetFocused(); }
  // Null when page k is not made or is of another type. Check uses the result at once, so its page
  // must exist as an item page.
  template <typename T>
  static T* Page(int k) { return dynamic_cast<T*>(g_Wizard.pages[k]); }
  static c_GUIB_CheckBox* Check(int page, int i) { return Page<c_INST_ItemPage>(page)->GetCheck(i).box; }
  static c_GUIB_Button* StepButton(int i) { return g_App.frame.stepButtons[i]; }

  std::string medium_, games_;
};

TEST_F(WizardKeys, TheInstallerPageByPage) {
  Start(APP_MODE_INSTALLER);
  // The network page, 7, comes between the options and page 8 only when natMissing is set; the
  // table holds in both cases.
  const int afterOptions = g_Wizard.natMissing ? 7 : 8;
  // Carries the scroll position from the row that reaches the end to the row that comes back to
  // the page.
  float licenseEnd = 0;
  Run({
      {"the start page: the focus on Install, the default", 0, {}, 0,
       [&] { EXPECT_EQ(Focused(), StepButton(INST_STEP_INSTALL)); }},
      {"Enter presses Install", 0, {kEnter}, 1, [&] { EXPECT_EQ(Focused(), g_App.frame.next); }},
      {"a page without controls: Enter is Next", 1, {kEnter}, 2,
       [&] {
         c_GUIB_ScrollBar* bar = Page<c_INST_LicensePage>(2)->GetScrollBar();
         ASSERT_NE(bar, nullptr);
         EXPECT_EQ(Focused(), bar) << "the license's scroll bar is its first control";
       }},
      {"Page Down and End scroll the license", 2, {kPageDown, kEnd}, 2,
       [&] {
         GUIB_ScrollInfo info{};
         Page<c_INST_LicensePage>(2)->GetScrollBar()->GetScrollInfo(&info);
         EXPECT_GT(info.value, 0);
         // The value is the top of the visible part, so it stops one page short of the maximum:
         // with a maximum of 100 and a page of 20, the end is 80.
         EXPECT_EQ(info.value, info.max - info.page) << "at the end";
         licenseEnd = info.value;
       }},
      {"Tab to Previous, Enter presses the focused button", 2, {kTab, kEnter}, 1},
      {"back again: the license kept its place", 1, {kEnter}, 2,
       [&] {
         GUIB_ScrollInfo info{};
         Page<c_INST_LicensePage>(2)->GetScrollBar()->GetScrollInfo(&info);
         EXPECT_EQ(info.value, licenseEnd);
       }},
      {"Enter agrees", 2, {kEnter}, INST_PAGE_DIRECTORY,
       [&] { EXPECT_EQ(Focused(), Page<c_INST_DirectoryPage>(3)->GetBrowser()->GetTree()); }},
      {"Shift+Tab out of the tree and Tab back in; Down picks the first drive", 3, {kShiftTab, kTab, kDown},
       INST_PAGE_DIRECTORY,
       [&] {
         EXPECT_EQ(Focused(), Page<c_INST_DirectoryPage>(3)->GetBrowser()->GetTree());
         char dir[W_MAX_PATH] = "";
         ASSERT_TRUE(Page<c_INST_DirectoryPage>(3)->GetTargetDirectory(dir));
         // The first drive's letter depends on the machine, so the comparison starts at the colon.
         EXPECT_EQ(std::string(dir).substr(1), ":\\Korvanta") << dir;
         // The copy below goes into the test's own folder.
         ASSERT_TRUE(Page<c_INST_DirectoryPage>(3)->SelectDirectory(games_.c_str()));
       }},
      {"Enter on the tree is Next", 3, {kEnter}, 4, [&] { EXPECT_EQ(Focused(), Check(4, 0)); }},
      {"Space ticks the focused check box off, Tab and Space the next", 4, {kSpace, kTab, kSpace}, 4,
       [&] {
         // Both boxes start ticked, so one Space each brings them to 0. The focus stays on the
         // second, which the next row ticks again.
         EXPECT_EQ(g_Wizard.desktopLink, 0);
         EXPECT_EQ(g_Wizard.programLinks, 0);
         EXPECT_EQ(Focused(), Check(4, 1));
       }},
      {"Space again ticks it on", 4, {kSpace}, 4, [&] { EXPECT_EQ(g_Wizard.programLinks, 1); }},
      {"Enter on a check box is Next", 4, {kEnter}, afterOptions},
  });
  if (g_Wizard.natMissing)
    Run({{"the network page: its link is a tab stop, but Enter is Next", 7, {}, 7,
          [&] {
            ASSERT_EQ(Page<c_INST_ItemPage>(7)->GetLinkCount(), 1);
            EXPECT_EQ(Focused(), g_App.frame.next);
            // The tab order is link, Previous, Next. Two steps back from Next reach the link, and
            // the two Tabs at the end return to Next, where the following row's Enter is pressed.
            Press(kShiftTab);
            EXPECT_EQ(Focused(), g_App.frame.previous);
            Press(kShiftTab);
            EXPECT_EQ(Focused(), Page<c_INST_ItemPage>(7)->GetLink(0).button) << "the page's controls come first";
            Press(kTab);
            Press(kTab);
          }},
         {"Enter", 7, {kEnter}, 8}});
  // Both ways through the options have arrived at page 8 by now, so one table serves them.
  Run({
      {"Enter starts the copy", 8, {kEnter}, INST_PAGE_COPY,
       [&] { EXPECT_EQ(Focused(), g_App.frame.next) << "the copy page has no controls: its Cancel"; }},
      {"Escape acts as Exit", INST_PAGE_COPY, {kEscape}, INST_PAGE_COPY,
       [&] {
         // Escape only clears running and leaves the copy page up. Ending the wizard is the main
         // loop's part, done here by hand; that call stops the copy and removes the product's
         // folder.
         EXPECT_FALSE(g_App.running);
         INST_EndWizard();
         EXPECT_EQ(W_GetFileAttributes((games_ + "\\Korvanta").c_str()), W_INVALID_ATTRIBUTES)
             << "stopped and removed, as the Exit button does it";
       }},
  });
}

TEST_F(WizardKeys, TheEndPagesAndTheDiskPrompt) {
  Start(APP_MODE_INSTALLER);
  // Goes straight to the end page without a copy. The focus is placed by a call of its own, as no
  // key press led here.
  INST_ShowPage(INST_PAGE_INSTALLED);
  INST_FocusShownPage();
  EXPECT_EQ(Focused(), StepButton(INST_STEP_EXIT)) << "no Next on the end page: Exit is the default";
  Press(kEnter);
  EXPECT_FALSE(g_App.running);

  // The disk prompt by keys: its first button is focused, Tab moves to Cancel, Enter answers.
  g_App.running = true;
  // With the only disk's archive gone before the copy starts, the copy page opens its disk prompt
  // by the frame that follows Enter. The exit above had cleared running, so it was set again
  // first.
  W_FileDelete((medium_ + "disk01.cbf").c_str());
  INST_ShowPage(8);
  INST_FocusShownPage();
  Press(kEnter);
  ASSERT_EQ(g_Wizard.currentPage, INST_PAGE_COPY);
  c_INST_CopyPage* copy = Page<c_INST_CopyPage>(INST_PAGE_COPY);
  ASSERT_NE(copy, nullptr);
  c_GUIB_MessageBox* prompt = copy->GetDiskPrompt();
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(Focused(), prompt->GetButton(0));
  Press(kEscape);
  EXPECT_TRUE(g_App.running) << "Escape in the box is its Cancel, not the window's Exit";
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_CANCELLED);
  EXPECT_EQ(Focused(), g_App.frame.next) << "the cancelled page's Next";
  Press(kEnter);
  EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
  EXPECT_EQ(Focused(), StepButton(INST_STEP_INSTALL)) << "placed after the step buttons were set again";
}

TEST_F(WizardKeys, TheUninstallerPageByPage) {
  // Set before Start, so that the wizard is built with the product already installed.
  g_App.installed = true;  // as the uninstaller finds its installation
  Start(APP_MODE_UNINSTALLER);
  // Page 15 is visited twice: Enter without the tick returns to the start page, so Uninstall has
  // to be pressed again before the confirmed way on to page 16. The table stops there, and Escape
  // ends the run before anything is removed.
  Run({
      {"the uninstaller's start page: Uninstall is the default", INST_PAGE_UNINSTALL_START, {},
       INST_PAGE_UNINSTALL_START, [&] { EXPECT_EQ(Focused(), StepButton(INST_STEP_UNINSTALL)); }},
      {"Enter presses Uninstall", INST_PAGE_UNINSTALL_START, {kEnter}, 15,
       [&] { EXPECT_EQ(Focused(), Check(15, 0)); }},
      {"Enter without the tick goes back", 15, {kEnter}, INST_PAGE_UNINSTALL_START},
      {"and Uninstall again", INST_PAGE_UNINSTALL_START, {kEnter}, 15},
      {"Space ticks the confirmation, Enter goes on", 15, {kSpace, kEnter}, 16,
       [&] { EXPECT_EQ(Focused(), Check(16, 0)); }},
      {"Space unticks keep settings", 16, {kSpace}, 16,
       [&] {
         // Each box has its own flag: Space on the first clears keepConfig and leaves keepSaves at
         // 1.
         EXPECT_EQ(g_Wizard.keepConfig, 0);
         EXPECT_EQ(g_Wizard.keepSaves, 1);
       }},
      {"Escape acts as Exit", 16, {kEscape}, 16, [&] { EXPECT_FALSE(g_App.running); }},
  });
}

}  // namespace
