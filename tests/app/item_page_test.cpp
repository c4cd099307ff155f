// The item page's layout: pinned first and last items, the free height shared before the items
// (none between consecutive check boxes) and after the last, stacking when there is no room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "app/inst_pages.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_master.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "tests/app/shell_fixture.h"

namespace {

class ItemPage : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeMainWindow(20);
  }
  // The y of every widget the page made, top to bottom, on a page of 292 x 160.
  std::vector<int32_t> Layout(const std::vector<INST_PageItem>& items) {
    GUIB_WindowParams params = GUIB_MakeParams(g_App.mainWindow, g_App.environment, 250, 97, 292, 160);
    auto* page = new c_INST_ItemPage(&params, items.data(), int(items.size()));
    std::vector<int32_t> ys;
    for (const W_ListNode* n = page->GetChildren()->head; n; n = n->next) {
      int32_t x = 0, y = 0;
      reinterpret_cast<c_GUIB_Window*>(n->key)->GetPosition(&x, &y);
      ys.push_back(y);
    }
    page->ReleaseFromParent();
    std::sort(ys.begin(), ys.end());
    return ys;
  }
};

// One line of the test font is 20 high, so every item here is 22.
TEST_F(ItemPage, SharesTheFreeHeightAsTheAnchorsAndKindsSay) {
  const W_WChar* line = u"Text";
  const INST_PageItem text{INST_ITEM_TEXT, line, 0, nullptr, 0}, top{INST_ITEM_TEXT, line, 4, nullptr, 0},
      bottom{INST_ITEM_TEXT, line, 8, nullptr, 0}, empty{0, nullptr, 0, nullptr, 0},
      twoLines{INST_ITEM_TEXT, u"Two\nlines", 0, nullptr, 0}, heading{INST_ITEM_HEADING, line, 0, nullptr, 0};
  Mount({{"line30.fnt", shelltest::Font(30)}});
  g_App.menuFont = new c_GUIB_Font("line30.fnt");
  int a = 0, b = 1;
  const INST_PageItem checkA{INST_ITEM_CHECK, line, 0, &a, 0}, checkB{INST_ITEM_CHECK, line, 0, &b, 0};
  const struct {
    const char* name;
    std::vector<INST_PageItem> items;
    std::vector<int32_t> ys;
  } cases[] = {
      {"one text of two lines (40 high) on the 160-pixel page", {twoLines}, {59}},
      {"one text: half the free height above it", {text}, {69}},
      {"no items: only the framed background", {}, {}},
      {"a pinned text, then two check boxes one below the other", {top, checkA, checkB}, {2, 69, 91}},
      {"a text and one pinned to the bottom edge", {text, bottom}, {58, 139}},
      {"an empty item takes a share after the text", {text, empty}, {46}},
      {"no room: stacked from the top", std::vector<INST_PageItem>(8, text), {0, 22, 44, 66, 88, 110, 132, 154}},
      {"no room, and a last pinned item still ends one pixel below the page",
       {text, text, text, text, text, text, text, bottom},
       {0, 22, 44, 66, 88, 110, 132, 139}},
      {"a heading is measured with the menu font (30 high)", {heading, text}, {35, 102}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Layout(c.items), c.ys);
  }
}

TEST_F(ItemPage, CheckBoxesShowAndWriteTheirInts) {
  int off = 0, on = 1;
  const INST_PageItem items[] = {{INST_ITEM_CHECK, u"Off", 0, &off, 0}, {INST_ITEM_CHECK, u"On", 0, &on, 0}};
  GUIB_WindowParams params = GUIB_MakeParams(g_App.mainWindow, g_App.environment, 0, 0, 292, 160);
  auto* page = new c_INST_ItemPage(&params, items, 2);
  ASSERT_EQ(page->GetCheckCount(), 2);
  for (int i = 0; i < 2; ++i) {
    const c_INST_ItemPage::Check& check = page->GetCheck(i);
    int32_t x = 0, y = 0;
    check.box->GetPosition(&x, &y);
    const GUIB_Rect& box = check.box->GetBoxRect();
    const int before = *check.bound;
    g_App.mainWindow->MouseEvent(GUIB_ME_MOVE, x + box.left + 2, y + box.top + 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LDOWN, x + box.left + 2, y + box.top + 2, 0);
    g_App.mainWindow->MouseEvent(GUIB_ME_LUP, x + box.left + 2, y + box.top + 2, 0);
    EXPECT_EQ(*check.bound, 1 - before) << "check box " << i;
  }
}

// The check-box indent is 15 with the default small size of 10.
TEST_F(ItemPage, TextLabelsStandTwoPixelsOutsideTheirMarginOfAtLeastTheIndent) {
  const struct {
    int32_t margin;
    int32_t x, width;  // of the label on a page 292 wide
  } cases[] = {{15, 13, 266}, {0, 27, 238}, {40, 38, 216}, {3, 13, 266}, {1, 13, 266}};
  for (const auto& c : cases) {
    SCOPED_TRACE("margin " + std::to_string(c.margin));
    const INST_PageItem item{INST_ITEM_TEXT, u"Text", 0, nullptr, c.margin};
    GUIB_WindowParams params = GUIB_MakeParams(g_App.mainWindow, g_App.environment, 0, 0, 292, 160);
    auto* page = new c_INST_ItemPage(&params, &item, 1);
    ASSERT_NE(page->GetChildren()->head, nullptr);
    auto* label = reinterpret_cast<c_GUIB_Window*>(page->GetChildren()->head->key);
    int32_t x = 0, y = 0, w = 0, h = 0;
    label->GetPosition(&x, &y);
    label->GetSize(&w, &h);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(w, c.width);
    page->ReleaseFromParent();
  }
}

// Links, and the Read me and Forum step buttons, open a web address or an existing document of
// a kind that is only viewed: every other kind of file may run something when opened.
TEST_F(ItemPage, LinksOpenOnlyWebAddressesAndDocumentsOfViewingTypes) {
  // A folder of the test's own: the Windows build runs on a drive C: other tests and runs share.
  const std::string scratch = kvtest::MakeScratchDir("item_links");
  ASSERT_FALSE(scratch.empty());
  const std::string base = kvtest::WindowsPath(scratch);
  for (const char* dir : {"\\Docs", "\\Docs\\Folder.txt", "\\Extras"})
    ASSERT_EQ(W_DirCreate((base + dir).c_str(), nullptr), W_OK) << dir;
  const char* const documents[] = {"Read me.html", "Manual.PDF", "Notes.txt", "Story.htm", "Terms.rtf", "Letter.doc"};
  const char* const others[] = {"Welcome.exe", "Setup.Bat",  "Help.chm",    "Console.msc",  "Game.desktop",
                                "Start.sh",    "Patch.py",   "Explorer.scf", "Update.application",
                                "Panel.settingcontent-ms",   "Notes",      "Manual.pdf ", "Manual.pdf.", "Guide.txt.exe"};
  const auto make = [&](const std::string& dir, const char* name) {
    const W_Handle h = W_FileCreate((base + dir + name).c_str());
    if (h) W_FileClose(h);
    return h != 0;
  };
  for (const char* name : documents) ASSERT_TRUE(make("\\Docs\\", name)) << name;
  // Names Windows cannot hold (a trailing blank or dot) exist only natively; refused either way.
  for (const char* name : others) make("\\Extras\\", name);
  // A stream of a program's file on Windows, a plain file of that name natively.
  make("\\Extras\\", "Welcome.exe:notes.txt");
  std::string lower = base;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));

  struct Case {
    std::string target;
    bool allowed;
  };
  std::vector<Case> cases = {
      {"https://www.halvorin.example/korvanta/network", true},
      {"HTTP://www.halvorin.example/", true},
      {lower + "\\docs\\manual.pdf", true},
      {base + "\\Extras\\Welcome.exe " + base + "\\Docs\\Manual.PDF", false},
      {"cmd /c " + base + "\\Docs\\Manual.PDF", false},
      {base + "\\Docs\\Folder.txt", false},
      {base + "\\Docs\\Missing.txt", false},
      {base + "\\Docs\\Notes.txt ", false},
      {base + "\\Docs\\Notes.txt.", false},
      {base + "\\Extras\\Welcome.exe:notes.txt", false},
      {"https://a.example/ -x", false},
      {"https://a.example/ ", false},
      {"\"" + base + "\\Docs\\Manual.PDF\"", false},
      {"ftp://files.example/x.txt", false},
      {"file:///C:/Extras/Welcome.exe", false},
      {"ms-settings:privacy", false},
      {"https://", false},
      {"", false},
  };
  for (const char* name : documents) cases.push_back({base + "\\Docs\\" + name, true});
  for (const char* name : others) cases.push_back({base + "\\Extras\\" + name, false});
  for (const Case& c : cases) EXPECT_EQ(INST_LinkTargetAllowed(c.target.c_str()), c.allowed) << "[" << c.target << "]";
  EXPECT_FALSE(INST_LinkTargetAllowed(nullptr));
  kvtest::RemoveTree(scratch);
}

}  // namespace
