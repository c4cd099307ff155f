// The file browser on a small folder tree the test makes: the drive list, folders loaded when a
// node opens (folders first, by name, the filter, entries that cannot be offered), folders that
// vanish or cannot be read, the paths of nodes and the selection notifications.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_filebrowser.h"
#include "kv_test_support.h"
#include "platform/w_file.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using widgettest::HostTest;
using widgettest::Notes;

namespace {

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t c : text) narrow.push_back(c < 256 ? char(c) : '?');
  return narrow;
}

// files\ holds: alpha\ (empty), Beta\ (with inner\), gamma\ (one file), .dot\, A.txt, b.txt.
class FileBrowser : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    scratch = kvtest::MakeScratchDir("browser");
    ASSERT_FALSE(scratch.empty());
    kvtest::SetEnv("KV_MACHINE", scratch + "/machine");
    folder = kvtest::WindowsPath(scratch) + "\\files";
    for (const char* dir : {"", "\\alpha", "\\Beta", "\\Beta\\inner", "\\gamma", "\\.dot"})
      ASSERT_EQ(W_OK, W_DirCreate((folder + dir).c_str(), nullptr)) << dir;
    for (const char* file : {"\\A.txt", "\\b.txt", "\\gamma\\f.txt"}) {
      const W_Handle h = W_FileCreate((folder + file).c_str());
      ASSERT_NE(0u, h) << file;
      W_FileClose(h);
    }
    font = guibtest::LayoutFont();
    GUIB_WindowParams params = Params(host, 0, 0, 200, 150);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    browser = new c_GUIB_FileBrowser(&params);
    browser->SetTreeFont(font.get(), 0);
  }
  void TearDown() override {
    HostTest::TearDown();
    kvtest::UnsetEnv("KV_MACHINE");
    kvtest::RemoveTree(scratch);
  }
  // A tree whose only drive is the test's folder (key as given), listing by filter; opened.
  GUIB_TreeList* Open(uint32_t filter, const std::string& key) {
    browser->ShowDrives(0x3F, filter);
    const std::u16string wide(key.begin(), key.end());
    GUIB_TreeNode* node = browser->GetTree()->AddTreeNode(nullptr, u"files", wide.c_str(), 0, nullptr, 0, GUIB_TN_EXPANDABLE);
    EXPECT_NE(node, nullptr);
    browser->GetTree()->Toggle(browser->GetTree()->GetTree(), 0);
    host->Update();  // the rows shown: their sub-folders are looked into
    return node ? node->children.get() : nullptr;
  }
  // "name" or "name/" for an expandable folder, "name/-" for one without an expander.
  static std::vector<std::string> Listing(const GUIB_TreeList* list) {
    std::vector<std::string> names;
    for (uint32_t i = 0; list && i < list->GetCount(); ++i) {
      const GUIB_TreeNode* node = list->GetNode(i);
      EXPECT_EQ(node->displayText, node->keyText);
      std::string name = Narrow(node->displayText);
      if (node->flags & GUIB_TN_EXPANDABLE) name += (node->flags & GUIB_TN_NO_CHILDREN) ? "/-" : "/";
      names.push_back(name);
    }
    return names;
  }
  std::string PathOf(GUIB_TreeList* list, uint32_t index) const {
    char path[W_MAX_PATH];
    const GUIB_TreeItem item{list, index, 0};
    return browser->GetNodePath(&item, path, sizeof path) < 0 ? "<none>" : path;
  }

  std::string scratch, folder;
  guibtest::Ref<c_GUIB_Font> font;
  c_GUIB_FileBrowser* browser = nullptr;
  Notes notes;
};

TEST_F(FileBrowser, OpeningAFolderListsItByTheFilter) {
  const struct {
    uint32_t filter;
    int32_t api;
    std::vector<std::string> names;
  } cases[] = {
      // Folders only: a folder holding only files has nothing to open.
      {GUIB_FB_FOLDERS, GUIB_FB_API_NARROW, {"alpha/-", "Beta/", "gamma/-"}},
      {GUIB_FB_FOLDERS, GUIB_FB_API_WIDE, {"alpha/-", "Beta/", "gamma/-"}},
      {GUIB_FB_FOLDERS | GUIB_FB_FILES, GUIB_FB_API_NARROW, {"alpha/-", "Beta/", "gamma/", "A.txt", "b.txt"}},
      {GUIB_FB_FILES, GUIB_FB_API_WIDE, {"A.txt", "b.txt"}},
  };
  for (const auto& c : cases) {
    browser->SetApi(c.api);
    EXPECT_EQ(c.names, Listing(Open(c.filter, folder))) << c.filter << " api " << c.api;
  }
}

TEST_F(FileBrowser, PathsJoinTheKeysWithSingleBackslashes) {
  GUIB_TreeList* list = Open(GUIB_FB_FOLDERS, folder + "\\");
  ASSERT_EQ(Listing(list), (std::vector<std::string>{"alpha/-", "Beta/", "gamma/-"}));
  EXPECT_EQ(PathOf(browser->GetTree()->GetTree(), 0), folder + "\\");
  EXPECT_EQ(PathOf(list, 1), folder + "\\Beta");
  browser->GetTree()->Toggle(list, 1);
  const GUIB_TreeList* beta = list->GetNode(1)->children.get();
  // Until its row is shown, nobody has looked into a sub-folder.
  ASSERT_EQ(beta->GetCount(), 1u);
  EXPECT_TRUE(beta->GetNode(0)->flags & GUIB_TN_UNPROBED);
  host->Update();
  EXPECT_FALSE(beta->GetNode(0)->flags & GUIB_TN_UNPROBED);
  ASSERT_EQ(Listing(beta), (std::vector<std::string>{"inner/-"}));
  EXPECT_EQ(PathOf(const_cast<GUIB_TreeList*>(beta), 0), folder + "\\Beta\\inner");

  char small[8] = "x";
  const GUIB_TreeItem item{list, 1, 0};
  EXPECT_EQ(-1, browser->GetNodePath(&item, small, sizeof small));
  EXPECT_STREQ("", small);
  EXPECT_EQ(PathOf(list, 7), "<none>");
}

// A folder removed after its parent was listed opens as empty, and loses its expander.
TEST_F(FileBrowser, AFolderThatIsGoneOpensEmpty) {
  GUIB_TreeList* list = Open(GUIB_FB_FOLDERS, folder);
  ASSERT_EQ(Listing(list)[1], "Beta/");
  ASSERT_EQ(W_OK, W_DirRemove((folder + "\\Beta\\inner").c_str()));
  ASSERT_EQ(W_OK, W_DirRemove((folder + "\\Beta").c_str()));
  browser->GetTree()->Toggle(list, 1);
  EXPECT_EQ(Listing(list)[1], "Beta/-");
  EXPECT_EQ(list->GetNode(1)->children->GetCount(), 0u);
  EXPECT_EQ(browser->GetTree()->GetTree()->visibleRows, 4);
  host->Update();
}

// Paths of 260 characters and more are never offered; 259 is the longest.
TEST_F(FileBrowser, EntriesWhosePathIsTooLongAreLeftOut) {
  const size_t room = W_MAX_PATH - 1 - (folder.size() + 1);
  const std::string fits(room, 'f'), over(room + 1, 'o');
  std::error_code error;
  for (const std::string& name : {fits, over}) std::filesystem::create_directory(scratch + "/files/" + name, error);
  if (error) GTEST_SKIP() << "this system makes no folders of such long paths";
  const std::vector<std::string> names = Listing(Open(GUIB_FB_FOLDERS, folder));
  EXPECT_NE(std::find(names.begin(), names.end(), fits + "/-"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), over + "/-"), names.end());
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(FileBrowser, HiddenEntriesShowOnlyWhenAsked) {
  ASSERT_EQ(W_OK, W_SetFileAttributes((folder + "\\alpha").c_str(), W_ATTR_HIDDEN | W_ATTR_DIRECTORY));
  if (!(W_GetFileAttributes((folder + "\\alpha").c_str()) & W_ATTR_HIDDEN)) GTEST_SKIP() << "no hidden attribute here";
  EXPECT_EQ(Listing(Open(GUIB_FB_FOLDERS, folder)), (std::vector<std::string>{"Beta/", "gamma/-"}));
  EXPECT_EQ(Listing(Open(GUIB_FB_FOLDERS | GUIB_FB_HIDDEN, folder)), (std::vector<std::string>{"alpha/-", "Beta/", "gamma/-"}));
}

// Clicks on the rows: the browser passes the tree's selection on with the node's record.
TEST_F(FileBrowser, TheSelectionIsPassedOnWithTheNode) {
  GUIB_TreeList* list = Open(GUIB_FB_FOLDERS, folder);
  std::vector<GUIB_TreeItem> selected;
  browser->AddHandler(
      [](c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
        if (code == GUIB_FB_SELECTED) static_cast<std::vector<GUIB_TreeItem>*>(data)->push_back(*reinterpret_cast<GUIB_TreeItem*>(param1));
        return 0;
      },
      &selected);
  host->Update();
  // Rows of 13 pixels from y 5 (framed); without icon pictures the icons are empty squares of
  // 10, so a level is indented by 18. Beta is the third row, one level in.
  const int32_t x = 1 + 4 + 18 + 18 + 2, y = 5 + 2 * 13 + 6;
  host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
  host->MouseEvent(GUIB_ME_LUP, x, y, 0);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(PathOf(selected[0].list, selected[0].index), folder + "\\Beta");
  host->MouseEvent(GUIB_ME_LDOWN, x, y - 13, 0);
  EXPECT_EQ(notes.Values(GUIB_FB_DESELECTED).size(), 1u);
  EXPECT_EQ(notes.Count(GUIB_FB_SELECTED), 2);
  EXPECT_EQ(list, selected[0].list);
}

TEST_F(FileBrowser, DrivesAreListedByTypeWithTheirFreeRoom) {
  GUI_MultiLanguage::SetA(GUIB_CAPTION_FREE, "frei");
  browser->ShowDrives(GUIB_DRIVE_UNKNOWN | GUIB_DRIVE_REMOVABLE | GUIB_DRIVE_NETWORK | GUIB_DRIVE_CDROM | GUIB_DRIVE_RAM,
                      GUIB_FB_FOLDERS);
  EXPECT_TRUE(browser->GetTree()->GetLook() & GUIB_LOOK_FRAME);
  const GUIB_TreeList* drives = browser->GetTree()->GetTree();
  ASSERT_GT(drives->GetCount(), 0u);
  const std::string own = folder.substr(0, 3);
  bool ownSeen = false;
  for (uint32_t i = 0; i < drives->GetCount(); ++i) {
    const GUIB_TreeNode* node = drives->GetNode(i);
    const std::string key = Narrow(node->keyText), shown = Narrow(node->displayText);
    EXPECT_EQ(node->flags, GUIB_TN_EXPANDABLE);
    ASSERT_EQ(key.size(), 3u);
    EXPECT_EQ(W_DRIVE_FIXED, W_GetDriveType(key.c_str()));
    ASSERT_EQ(shown.rfind(key + " (", 0), 0u) << shown;
    ASSERT_EQ(shown.substr(shown.size() - 9), " MB frei)") << shown;
    W_DiskSpace space{};
    ASSERT_EQ(W_OK, W_GetDiskFreeSpace(key.c_str(), &space));
    const double megabytes = double((uint64_t(space.freeClusters) * space.sectorsPerCluster * space.bytesPerSector) >> 20);
    EXPECT_NEAR(std::stod(shown.substr(5)), megabytes, 256.0) << shown;
    ownSeen |= key == own;
  }
  EXPECT_TRUE(ownSeen) << own;

  browser->ShowDrives(0x3F, GUIB_FB_FOLDERS);
  EXPECT_EQ(browser->GetTree()->GetTree()->GetCount(), 0u);
}

}  // namespace
