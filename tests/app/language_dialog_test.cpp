// The language dialog in a host without output: its layout, and what clicks make of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inst_language.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_master.h"
#include "platform/w_string.h"
#include "tests/app/shell_fixture.h"

namespace {

// Row indexes of "English mature", "Deutch" and "Français".
const int kRows[] = {0, 2, 4};
// Must equal the length of kRows, since both go to INST_BuildLanguageDialog and the tests index
// kRows up to it.
constexpr int kCount = 3;

// Global because the window takes its key reader as a plain function; SetUp clears it so that Ctrl
// does not stay held for the next dialog.
bool g_CtrlHeld = false;
// The top bit of the 16-bit result means "down", as with the Windows GetKeyState; keys other than
// the left Ctrl read as up.
int16_t KeyState(int key) { return key == GUIB_VK_LCONTROL && g_CtrlHeld ? int16_t(0x8000) : 0; }

// The tests feed mouse and key events straight into the window and call INST_RunLanguageDialog
// afterwards, so the run has to report a decision that was already taken.
class LanguageDialog : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The table tests run SetUp several times on one fixture, so the pointers to the dialog
    // released before are wiped first.
    dialog = INST_LanguageDialog{};
    int32_t width = 0, height = 0;
    INST_LanguageDialogSize(kCount, &width, &height);
    GUIB_WindowParams params = GUIB_MakeParams(nullptr, g_App.environment, 0, 0, width, height);
    dialog.window = new c_GUIB_MasterWindow(&params);
    dialog.window->SetKeyStateReader(KeyState);
    g_CtrlHeld = false;
    // Comes last because it fills the window created above; dialog.list is usable only from here
    // on.
    INST_BuildLanguageDialog(&dialog, kCount, kRows);
  }
  void TearDown() override {
    // The window was made with g_App.environment, so it is released before the base fixture ends.
    dialog.window->Release();
    ShellTest::TearDown();
  }
  void Click(int32_t x, int32_t y, bool twice = false) {
    dialog.window->MouseEvent(GUIB_ME_MOVE, x, y, 0);
    dialog.window->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
    dialog.window->MouseEvent(GUIB_ME_LUP, x, y, 0);
    if (!twice) return;
    // Windows reports the second press of a double click as LDBLCLK in place of a second LDOWN, so
    // this follows a complete first click.
    dialog.window->MouseEvent(GUIB_ME_LDBLCLK, x, y, 0);
    dialog.window->MouseEvent(GUIB_ME_LUP, x, y, 0);
  }
  // Window coordinates of the middle of a list item.
  static int32_t ItemY(int item) { return 2 * 16 + item * 15 + 7; }

  INST_LanguageDialog dialog;
};

TEST_F(LanguageDialog, IsLaidOutFromTheLineHeightAndElementSize) {
  // W = 2 x (75 + 2 x 18), H = (3 + 5) x 16.
  const GUIB_Rect& window = dialog.window->GetRect();
  EXPECT_EQ(window.right - window.left, 222);
  EXPECT_EQ(window.bottom - window.top, 128);
  int32_t x = 0, y = 0, w = 0, h = 0;
  dialog.list->GetPosition(&x, &y);
  dialog.list->GetSize(&w, &h);
  // The width is 222 less an element of 18 on either side, 186; the height is three items of 15
  // plus 1, 46.
  EXPECT_EQ((std::vector<int32_t>{x, y, w, h}), (std::vector<int32_t>{18, 32, 186, 46}));
  ASSERT_EQ(dialog.list->GetCount(), 3u);
  EXPECT_EQ(dialog.list->GetSelection(), 0u);
  // KeysDecide depends on this: its first key must reach the list without a click before it.
  EXPECT_EQ(dialog.window->GetFocused(), dialog.list);
  // 0xE7 is the UTF-16 code of the c with a cedilla.
  const W_WChar french[] = {'F', 'r', 'a', 'n', 0xE7, 'a', 'i', 's', 0};
  EXPECT_EQ(W_WStrCompare(dialog.list->GetItemText(2), french), W_CMP_EQUAL);
  // The item data carries the table row, which differs from the item's index: item 1 holds row 2,
  // German.
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(dialog.list->GetItemData(uint32_t(i)), kRows[i]);
}

TEST_F(LanguageDialog, ClicksDecide) {
  // Ok at (18, 94), Quit at (129, 94), both 75 x 18.
  const struct {
    const char* name;
    std::vector<int> items;  // clicked list items, in order
    bool ctrl;               // Ctrl held for the item clicks
    bool doubleClick;        // the last item clicked twice instead of a button
    int button;              // 0 none, 1 Ok, 2 Quit, 3 the window closed
    int confirmed;
    // Null where the dialog is left without a choice; the language is then not checked.
    const char* id;
  } cases[] = {
      {"Ok keeps the first candidate", {}, false, false, 1, 1, "ENG"},
      {"a click on an item and Ok", {2}, false, false, 1, 1, "FRE"},
      {"a double click confirms like Ok", {1}, false, true, 0, 1, "GER"},
      {"Ok with the selection cleared keeps the first candidate", {0}, true, false, 1, 1, "ENG"},
      {"Quit", {1}, false, false, 2, 0, nullptr},
      {"closing the window", {1}, false, false, 3, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs an undecided dialog. This pair replaces the one from the previous round, and
    // the last one is left to the framework's own TearDown.
    TearDown();
    SetUp();
    g_CtrlHeld = c.ctrl;
    for (size_t i = 0; i < c.items.size(); ++i)
      Click(30, ItemY(c.items[i]), c.doubleClick && i + 1 == c.items.size());
    g_CtrlHeld = false;
    // Item 0 starts out selected, so a Ctrl click on it (y = 32 + 7 = 39) takes the selection
    // away. ENG alone would not prove that, as Ok gives it with item 0 selected too.
    if (c.ctrl) {
      ASSERT_EQ(dialog.list->GetSelection(), GUIB_LB_NONE);
    }
    // Ok covers x from 18 to 93 and Quit from 129 to 204, both y from 94 to 112, so (20, 100) and
    // (200, 100) fall inside them.
    if (c.button == 1) Click(20, 100);
    if (c.button == 2) Click(200, 100);
    if (c.button == 3) dialog.window->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0);

    EXPECT_EQ(INST_RunLanguageDialog(&dialog), c.confirmed);
    if (c.id) {
      ASSERT_NE(g_App.languageId, nullptr);
      EXPECT_STREQ(g_App.languageId, c.id);
    }
  }
}

TEST_F(LanguageDialog, KeysDecide) {
  const struct {
    const char* name;
    std::vector<int> keys;  // virtual keys pressed, in order
    int confirmed;
    const char* id;
  } cases[] = {
      {"Enter keeps the first candidate", {GUIB_VK_RETURN}, 1, "ENG"},
      {"Down and Enter", {GUIB_VK_DOWN, GUIB_VK_RETURN}, 1, "GER"},
      {"Down twice, Up, Enter", {GUIB_VK_DOWN, GUIB_VK_DOWN, GUIB_VK_UP, GUIB_VK_RETURN}, 1, "GER"},
      {"Escape quits", {GUIB_VK_DOWN, GUIB_VK_ESCAPE}, 0, nullptr},
      {"Tab to Ok, Enter", {GUIB_VK_END, GUIB_VK_TAB, GUIB_VK_RETURN}, 1, "FRE"},
      {"Tab twice to Quit, Enter", {GUIB_VK_TAB, GUIB_VK_TAB, GUIB_VK_RETURN}, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The keys start at item 0: Down, Down, Up passes items 1, 2, 1 and ends on row 2, GER. End
    // goes to item 2, row 4, FRE, and Tab then moves from the list to Ok and on to Quit.
    for (int key : c.keys) dialog.window->KeyDown(key);
    EXPECT_EQ(INST_RunLanguageDialog(&dialog), c.confirmed);
    if (c.id) {
      ASSERT_NE(g_App.languageId, nullptr);
      EXPECT_STREQ(g_App.languageId, c.id);
    }
  }
}

}  // namespace
