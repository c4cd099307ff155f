// The tree: the node list's order, rows and flag search; the tree view's drawing (icons, guide
// lines, selection), its mouse and keys, the notifications of expanding, collapsing and
// selecting, and its scroll bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guib/widgets/guib_scrollbar.h"
#include "guib/widgets/guib_treeview.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using widgettest::HostTest;
using widgettest::Notes;

namespace {

// The key texts in sorted order ("-" for none); positions must follow the order.
std::vector<std::u16string> Keys(const GUIB_TreeList& list) {
  std::vector<std::u16string> keys;
  for (uint32_t i = 0; i < list.GetCount(); ++i) {
    const GUIB_TreeNode* node = list.GetNode(i);
    EXPECT_EQ(node->position, i);
    keys.push_back(node->keyText.empty() ? u"-" : node->keyText);
  }
  return keys;
}

TEST(TreeList, NodesTakeTheirSortedPlace) {
  struct Added {
    const char16_t* key;
    int32_t group;
  };
  const struct {
    const char* name;
    uint32_t mode;
    std::vector<Added> added;
    std::vector<std::u16string> order;
  } cases[] = {
      {"insertion order", 0, {{u"b", 0}, {u"a", 1}, {u"c", 0}}, {u"b", u"a", u"c"}},
      {"folders first, no case",
       GUIB_TS_SORTED | GUIB_TS_GROUP_FIRST | GUIB_TS_KEY_TEXT,
       {{u"b", 0}, {u"File", 1}, {u"A", 0}, {u"a", 0}, {u"c", 1}, {u"B", 0}},
       {u"A", u"a", u"b", u"B", u"c", u"File"}},
      {"with case", GUIB_TS_SORTED | GUIB_TS_KEY_TEXT | GUIB_TS_CASE, {{u"b", 0}, {u"B", 0}, {u"a", 0}}, {u"B", u"a", u"b"}},
      {"prefix before the longer text", GUIB_TS_SORTED | GUIB_TS_KEY_TEXT, {{u"abc", 0}, {u"ab", 0}, {u"abcd", 0}},
       {u"ab", u"abc", u"abcd"}},
      // Units compare low byte first: U+6100 (low byte 0) and U+0101 go before 'a'.
      {"low byte first", GUIB_TS_SORTED | GUIB_TS_KEY_TEXT, {{u"a", 0}, {u"\u0101", 0}, {u"\u6100", 0}},
       {u"\u6100", u"\u0101", u"a"}},
      // A node without a text is never smaller, and nothing is smaller than it.
      {"no text", GUIB_TS_SORTED | GUIB_TS_KEY_TEXT, {{u"", 0}, {u"b", 0}, {nullptr, 0}}, {u"-", u"b", u"-"}},
      {"by group only", GUIB_TS_SORTED | GUIB_TS_GROUP_FIRST, {{u"b", 2}, {u"a", 1}, {u"c", 2}}, {u"a", u"b", u"c"}},
  };
  for (const auto& c : cases) {
    GUIB_TreeList list(nullptr, 64, 2, c.mode);
    for (const Added& a : c.added) ASSERT_NE(list.AddNode(a.key, a.key, 0, nullptr, a.group, 0), nullptr);
    EXPECT_EQ(c.order, Keys(list)) << c.name;
    EXPECT_EQ(list.visibleRows, int32_t(c.added.size()));
  }
}

TEST(TreeList, NumbersAtDataAndTheDisplayTextAreKeysToo) {
  const int32_t ints[] = {5, -3, 9};
  const float floats[] = {2.5f, -1.0f, 0.25f};
  GUIB_TreeList byInt(nullptr, 64, 8, GUIB_TS_SORTED | GUIB_TS_INT);
  GUIB_TreeList byFloat(nullptr, 64, 8, GUIB_TS_SORTED | GUIB_TS_FLOAT);
  GUIB_TreeList byDisplay(nullptr, 64, 8, GUIB_TS_SORTED | GUIB_TS_DISPLAY_TEXT);
  const char16_t* shown[] = {u"m", u"z", u"a"};
  for (int i = 0; i < 3; ++i) {
    byInt.AddNode(nullptr, nullptr, i, const_cast<int32_t*>(&ints[i]), 0, 0);
    byFloat.AddNode(nullptr, nullptr, i, const_cast<float*>(&floats[i]), 0, 0);
    byDisplay.AddNode(shown[i], u"same", i, nullptr, 0, 0);
  }
  // A node without a number goes last.
  byInt.AddNode(nullptr, nullptr, 3, nullptr, 0, 0);
  const std::vector<int32_t> intOrder = {1, 0, 2, 3}, floatOrder = {1, 2, 0}, displayOrder = {2, 0, 1};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(byInt.GetNode(i)->value, intOrder[i]);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(byFloat.GetNode(i)->value, floatOrder[i]);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(byDisplay.GetNode(i)->value, displayOrder[i]);
}

TEST(TreeList, RowsReachTheAncestorsThatShowThemAndFlagsAreFoundDepthFirst) {
  GUIB_TreeList root(nullptr, 64, 8, 0);
  root.userData = &root;
  GUIB_TreeNode* open = root.AddNode(u"open", u"open", 0, nullptr, 0, GUIB_TN_EXPANDABLE | GUIB_TN_EXPANDED);
  GUIB_TreeNode* shut = root.AddNode(u"shut", u"shut", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  open->children = std::make_unique<GUIB_TreeList>(open, 64, 8, 0);
  shut->children = std::make_unique<GUIB_TreeList>(shut, 64, 8, 0);
  EXPECT_EQ(open->children->userData, &root);
  EXPECT_EQ(open->children->parentList, &root);

  GUIB_TreeNode* inner = open->children->AddNode(u"in", u"in", 0, nullptr, 0, GUIB_TN_EXPANDED);
  inner->children = std::make_unique<GUIB_TreeList>(inner, 64, 8, 0);
  inner->children->AddNode(u"deep", u"deep", 0, nullptr, 0, GUIB_TN_SELECTED);
  shut->children->AddNode(u"hidden", u"hidden", 0, nullptr, 0, GUIB_TN_SELECTED);
  EXPECT_EQ(root.visibleRows, 4);  // open, in, deep, shut
  EXPECT_EQ(shut->children->visibleRows, 1);

  const GUIB_TreeItem found = root.FindFlag(GUIB_TN_SELECTED);
  ASSERT_EQ(found.list, inner->children.get());
  EXPECT_EQ(found.index, 0u);
  inner->flags &= ~GUIB_TN_EXPANDED;
  EXPECT_EQ(root.FindFlag(GUIB_TN_SELECTED).list, nullptr) << "collapsed nodes are not searched";

  root.SetSortMode(128, 4, GUIB_TS_SORTED | GUIB_TS_KEY_TEXT, true);
  EXPECT_EQ(inner->children->sortMode, GUIB_TS_SORTED | GUIB_TS_KEY_TEXT);
  EXPECT_EQ(shut->children->indexStep, 4);
}

// ---- The widget ---------------------------------------------------------------------------------

constexpr GUIB_Colour kFileIcon = 0xFF0000F0, kClosedIcon = 0xFFF00000, kOpenIcon = 0xFF00F000;
constexpr GUIB_Colour kLines = 0xFF101010, kBackground = 0xFFE0E0E0, kSelected = 0xFF3050A0;
constexpr int32_t kX = 10, kY = 10, kW = 120, kH = 90;

// A tree view at (10, 10), 120 x 90, framed, with the layout font (line 10) and icons of 8 x 8:
// rows of 13 pixels from local y 5, one level indented by 16. Local coordinates below.
class TreeView : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    const GUIB_Colour colours[] = {kFileIcon, kClosedIcon, kOpenIcon};
    const int32_t keys[] = {GUIB_IMAGE_FILE, GUIB_IMAGE_FOLDER_CLOSED, GUIB_IMAGE_FOLDER_OPEN};
    for (int i = 0; i < 3; ++i) {
      guibtest::Ref<c_GUIB_Bitmap> icon(new c_GUIB_Bitmap(8, 8));
      icon->SetColour(colours[i]);
      icon->FillRect(0, 0, 8, 8);
      env->SetImage(keys[i], icon.get());
    }
    font = guibtest::LayoutFont();
    GUIB_WindowParams params = Params(host, kX, kY, kW, kH);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    tree = new c_GUIB_TreeView(&params);
    tree->SetFont(font.get(), 0);
    tree->SetTextColour(GUIB_COL_NORMAL, kLines);
    tree->SetBgColour(GUIB_COL_NORMAL, kBackground);
    tree->SetBgColour(GUIB_COL_HOVER, kSelected);
    tree->InitTree(1024, 8, GUIB_TS_SORTED | GUIB_TS_KEY_TEXT, nullptr);
  }

  // "ab" (open: "x", "y"), "cd" (closed, with "z"), "ef" (a file).
  void Fill() {
    ab = tree->AddTreeNode(nullptr, u"ab", u"ab", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
    cd = tree->AddTreeNode(nullptr, u"cd", u"cd", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
    tree->AddTreeNode(nullptr, u"ef", u"ef", 0, nullptr, 0, 0);
    tree->Toggle(tree->GetTree(), 0);
    tree->AddTreeNode(ab->children.get(), u"x", u"x", 0, nullptr, 0, 0);
    tree->AddTreeNode(ab->children.get(), u"y y", u"y", 0, nullptr, 0, 0);
    tree->Toggle(tree->GetTree(), 1);
    tree->AddTreeNode(cd->children.get(), u"z", u"z", 0, nullptr, 0, 0);
    tree->Toggle(tree->GetTree(), 1);
    notes.lines.clear();
  }
  static int32_t RowCentre(int row) { return 11 + 13 * row; }
  static int32_t IconX(int depth) { return 13 + 16 * depth; }
  static int32_t TextX(int depth) { return 23 + 16 * depth; }
  GUIB_Colour At(int32_t x, int32_t y) {
    host->Update();
    return tree->GetSurface()->ReadPixel(x, y);
  }
  void Click(int32_t x, int32_t y, int event = GUIB_ME_LDOWN) {
    host->MouseEvent(GUIB_ME_MOVE, kX + x, kY + y, 0);
    host->MouseEvent(event, kX + x, kY + y, 0);
    host->MouseEvent(GUIB_ME_LUP, kX + x, kY + y, 0);
  }
  std::string Selected() const {
    const GUIB_TreeItem s = tree->GetSelection();
    if (!s.list) return "none";
    std::string key;
    for (char16_t c : s.list->GetNode(s.index)->keyText) key.push_back(char(c));
    return key;
  }
  void Key(int vk) { host->KeyDown(vk); }
  // The tree's own notifications, in order (without the mouse's enter and leave).
  std::vector<int> TreeCodes() const {
    std::vector<int> codes;
    for (const auto& l : notes.lines)
      if (l.code >= GUIB_TV_COLLAPSED && l.code <= GUIB_TV_SELECTED) codes.push_back(l.code);
    return codes;
  }
  // The bar moved as the user moves it: its value, then its notification.
  static void Scroll(c_GUIB_ScrollBar* bar, float value) {
    GUIB_ScrollInfo info{};
    bar->GetScrollInfo(&info);
    info.value = value;
    info.orientation = 0;
    bar->SetScrollInfo(&info);
    bar->CallHandlers(GUIB_SB_CHANGED, uintptr_t(value), 0);
  }

  guibtest::Ref<c_GUIB_Font> font;
  c_GUIB_TreeView* tree = nullptr;
  GUIB_TreeNode* ab = nullptr;
  GUIB_TreeNode* cd = nullptr;
  Notes notes;
};

TEST_F(TreeView, RowsShowIconsGuideLinesAndTheSelection) {
  Fill();
  EXPECT_EQ(tree->GetRowHeight(), 13);
  // Rows: ab (open), x, y, cd (closed), ef (file).
  const struct {
    int row, depth;
    GUIB_Colour icon;
  } rows[] = {{0, 0, kOpenIcon}, {1, 1, kFileIcon}, {2, 1, kFileIcon}, {3, 0, kClosedIcon}, {4, 0, kFileIcon}};
  for (const auto& r : rows) {
    if (RowCentre(r.row) + 4 > kH - 1) continue;
    EXPECT_EQ(At(IconX(r.depth), RowCentre(r.row)), r.icon) << "row " << r.row;
    // The text's first glyph: solid in the colour that names the character.
    EXPECT_EQ(At(TextX(r.depth) - 1, RowCentre(r.row)) & 0xFFFFFF00, 0xFF000000u) << "row " << r.row;
  }
  // The guide line of x and y runs in ab's icon column, from ab's open icon down to y's centre,
  // with a branch to each; nothing below y.
  EXPECT_EQ(At(IconX(0), RowCentre(1) - 3), kLines);
  EXPECT_EQ(At(IconX(0), RowCentre(2)), kLines);
  EXPECT_EQ(At(IconX(0) + 6, RowCentre(2)), kLines);
  EXPECT_EQ(At(IconX(0), RowCentre(2) + 3), kBackground);
  EXPECT_EQ(At(4, 4), kBackground);

  Click(TextX(1), RowCentre(2));
  EXPECT_EQ(Selected(), "y");
  EXPECT_EQ(At(TextX(1) + 3, RowCentre(2)), kSelected) << "the space between the glyphs";
  EXPECT_EQ(At(TextX(1) + 20, RowCentre(2)), kBackground) << "only the text is filled";
}

TEST_F(TreeView, ClicksOpenCloseAndSelectWithTheirNotifications) {
  Fill();
  Click(IconX(0), RowCentre(3));  // cd's expander
  EXPECT_TRUE(cd->flags & GUIB_TN_EXPANDED);
  EXPECT_EQ(notes.Values(GUIB_TV_EXPANDING).size(), 1u);
  EXPECT_EQ(At(IconX(1), RowCentre(4)), kFileIcon) << "z shows under cd";

  Click(TextX(0), RowCentre(0));
  Click(TextX(1), RowCentre(4));
  EXPECT_EQ(Selected(), "z");
  EXPECT_EQ(TreeCodes(), (std::vector<int>{GUIB_TV_EXPANDING, GUIB_TV_SELECTED, GUIB_TV_DESELECTED, GUIB_TV_SELECTED}));
  EXPECT_FALSE(ab->flags & GUIB_TN_SELECTED);

  // Closing cd while z is selected moves the selection to cd.
  notes.lines.clear();
  Click(IconX(0), RowCentre(3));
  EXPECT_FALSE(cd->flags & GUIB_TN_EXPANDED);
  EXPECT_EQ(Selected(), "cd");
  EXPECT_EQ(TreeCodes(), (std::vector<int>{GUIB_TV_DESELECTED, GUIB_TV_SELECTED, GUIB_TV_COLLAPSED}));
  EXPECT_EQ(tree->GetTree()->visibleRows, 5);

  // A double click on the selected text opens it again; a click beside every text changes nothing.
  Click(TextX(0), RowCentre(3));
  Click(TextX(0), RowCentre(3), GUIB_ME_LDBLCLK);
  EXPECT_TRUE(cd->flags & GUIB_TN_EXPANDED);
  Click(100, RowCentre(0));
  EXPECT_EQ(Selected(), "cd");
}

// A handler that finds nothing inside: the node closes again and loses its expander.
TEST_F(TreeView, ANodeFoundEmptyLosesItsExpander) {
  tree->AddTreeNode(nullptr, u"empty", u"empty", 0, nullptr, 0, GUIB_TN_EXPANDABLE);
  EXPECT_EQ(At(IconX(0), RowCentre(0)), kClosedIcon);
  notes.answer = 1;
  tree->AddHandler(
      [](c_GUIB_Window*, void*, int code, uintptr_t param1, uintptr_t) {
        if (code == GUIB_TV_EXPANDING) reinterpret_cast<GUIB_TreeItem*>(param1)->result = 1;
        return 0;
      },
      nullptr);
  Click(IconX(0), RowCentre(0));
  const GUIB_TreeNode* node = tree->GetTree()->GetNode(0);
  EXPECT_EQ(node->flags, GUIB_TN_EXPANDABLE | GUIB_TN_NO_CHILDREN);
  EXPECT_EQ(tree->GetTree()->visibleRows, 1);
  EXPECT_EQ(At(IconX(0), RowCentre(0)), kBackground);
  // Without an expander the place of the icon opens nothing.
  Click(IconX(0), RowCentre(0));
  EXPECT_EQ(notes.Count(GUIB_TV_EXPANDING), 1);
}

TEST_F(TreeView, ATallTreeScrollsByWholeRows) {
  for (char c = 'a'; c <= 'l'; ++c) {
    const char16_t key[] = {char16_t(c), 0};
    tree->AddTreeNode(nullptr, key, key, 0, nullptr, 0, 0);
  }
  host->Update();
  c_GUIB_ScrollBar* bar = tree->GetVerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(tree->GetHorizontalBar(), nullptr);
  GUIB_ScrollInfo info{};
  bar->GetScrollInfo(&info);
  EXPECT_EQ(info.max, float(12 * 13 + 4 + 4));
  EXPECT_EQ(info.page, float(kH - 2));
  EXPECT_EQ(info.lineStep, 13.0f);
  int32_t bx = 0, by = 0;
  bar->GetPosition(&bx, &by);
  EXPECT_EQ(bx, kW - 16);

  // Two notches towards the user: two rows down; the first row shown is now "c".
  host->MouseEvent(GUIB_ME_MOVE, kX + 30, kY + 20, 0);
  host->MouseEvent(GUIB_ME_WHEEL, kX + 30, kY + 20, -2);
  EXPECT_EQ(tree->GetYOffset(), -26);
  Click(TextX(0), RowCentre(0));
  EXPECT_EQ(Selected(), "c");
  // Far down: the bar stops at the end of the range and the rows follow it.
  host->MouseEvent(GUIB_ME_WHEEL, kX + 30, kY + 20, -50);
  bar->GetScrollInfo(&info);
  EXPECT_EQ(info.value, info.max - info.page);
  EXPECT_EQ(tree->GetYOffset(), -int32_t(info.value));
  // The bar's own value moves the rows too.
  Scroll(bar, 13);
  EXPECT_EQ(tree->GetYOffset(), -13);

  // Fewer rows than room: the bar goes and the offset returns to 0.
  tree->InitTree(1024, 8, 0, nullptr);
  tree->AddTreeNode(nullptr, u"a", u"a", 0, nullptr, 0, 0);
  host->Update();
  EXPECT_EQ(tree->GetVerticalBar(), nullptr);
  EXPECT_EQ(tree->GetYOffset(), 0);
}

TEST_F(TreeView, AWideTextGetsAHorizontalBar) {
  tree->AddTreeNode(nullptr, u"abcdefghijklmnopqrstuwxyzabcd", u"w", 0, nullptr, 0, 0);
  host->Update();
  c_GUIB_ScrollBar* bar = tree->GetHorizontalBar();
  ASSERT_NE(bar, nullptr);
  GUIB_ScrollInfo info{};
  bar->GetScrollInfo(&info);
  // The text (no glyph with an overhang) ends at 20 + 29 * 4; the content is that plus the margin and one.
  EXPECT_EQ(info.max, float(20 + 29 * 4 + 4 + 1));
  EXPECT_EQ(info.page, float(kW - 2));
  Scroll(bar, 16);
  EXPECT_EQ(tree->GetXOffset(), -16);
  // The content moved left by 16: the first glyph's column now shows the fifth character.
  EXPECT_EQ(At(TextX(0) - 1, RowCentre(0)) & 0xFF, uint32_t('e'));
}

TEST_F(TreeView, KeysWalkTheShownRowsAndOpenAndClose) {
  Fill();
  tree->TakeFocus();
  const struct {
    int vk;
    const char* selected;
  } steps[] = {
      {40, "ab"},   // Down without a selection: the first row
      {40, "x"},    {40, "y"},  {40, "cd"},
      {39, "cd"},   // Right opens cd
      {39, "z"},    // Right in an open folder: its first entry
      {37, "cd"},   // Left: the parent
      {37, "cd"},   // Left on an open folder closes it
      {35, "ef"},   {36, "ab"},  {38, "ab"},  // End, Home, Up on the first row
      {34, "ef"},   {33, "ab"},  // Page Down, Page Up
  };
  for (const auto& s : steps) {
    Key(s.vk);
    EXPECT_EQ(Selected(), s.selected) << "key " << s.vk;
  }
  EXPECT_FALSE(cd->flags & GUIB_TN_EXPANDED);
  EXPECT_EQ(notes.Count(GUIB_TV_SELECTED), notes.Count(GUIB_TV_DESELECTED) + 1);
}

TEST_F(TreeView, AnEmptyTreeIsPlainAndIgnoresInput) {
  EXPECT_EQ(At(30, 20), kBackground);
  Click(30, 20);
  Key(40);
  EXPECT_EQ(Selected(), "none");
  EXPECT_TRUE(TreeCodes().empty());
  tree->ClearTree();
  EXPECT_EQ(tree->AddTreeNode(nullptr, u"a", u"a", 0, nullptr, 0, 0), nullptr) << "no root list";
}

}  // namespace
