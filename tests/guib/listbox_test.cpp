// The list box's input: selection by click, Ctrl- and Shift-click, drag, wheel and keys, the
// scroll bar of a list longer than its box, activation by double click, and handlers that
// refuse a change.
#include <gtest/gtest.h>

#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_scrollbar.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using widgettest::HostTest;
using widgettest::Keys;
using widgettest::Notes;

namespace {

constexpr int kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kUp = 38, kDown = 40;

// At (10, 10), 100 x 60: four rows of 15 pixels (no font: every item keeps the default height).
class ListBox : public HostTest {
 protected:
  c_GUIB_ListBox* Make(int items) {
    GUIB_WindowParams params = Params(host, 10, 10, 100, 60);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    auto* list = new c_GUIB_ListBox(&params);
    for (int i = 0; i < items; ++i) {
      const std::string text = "item " + std::to_string(i);
      EXPECT_EQ(list->AddItem(text.c_str()), i);
      list->SetItemData(uint32_t(i), 100 + i);
    }
    return list;
  }
  // The host point on visible row k.
  static int32_t RowY(int k) { return 10 + 1 + 15 * k + 7; }
  void Click(int row, int event = GUIB_ME_LDOWN) {
    host->MouseEvent(GUIB_ME_MOVE, 30, RowY(row), 0);
    host->MouseEvent(event, 30, RowY(row), 0);
    host->MouseEvent(GUIB_ME_LUP, 30, RowY(row), 0);
  }
  void Hold(int vk, bool held) {
    Keys().Hold(vk, held);
    Keys().Hold(vk == GUIB_VK_CONTROL ? GUIB_VK_LCONTROL : GUIB_VK_LSHIFT, held);
  }
  static std::vector<int> Marked(const c_GUIB_ListBox* list) {
    std::vector<int> marked;
    for (uint32_t i = 0; i < list->GetCount(); ++i)
      if (list->IsMarked(i) == 1) marked.push_back(int(i));
    return marked;
  }

  Notes notes;
};

TEST_F(ListBox, TheBarShowsOnlyWhenTheItemsDoNotFit) {
  c_GUIB_ListBox* list = Make(4);
  EXPECT_FALSE(list->IsBarShown());
  EXPECT_EQ(list->AddItem("one too many"), 4);
  ASSERT_TRUE(list->IsBarShown());
  GUIB_ScrollInfo info{};
  list->GetBar()->GetScrollInfo(&info);
  EXPECT_EQ(info.max, 5.0f);
  EXPECT_EQ(info.page, 4.0f);
  int32_t x = 0, y = 0;
  list->GetBar()->GetPosition(&x, &y);
  EXPECT_EQ(x, 100 - 16);

  // Taller: everything fits again, the bar goes and the list starts at its first item.
  list->Select(4, 1);
  EXPECT_EQ(list->GetTop(), 1u);
  list->SetSize(120, 90);
  EXPECT_FALSE(list->IsBarShown());
  EXPECT_EQ(list->GetTop(), 0u);
  list->GetBar()->GetPosition(&x, &y);
  EXPECT_EQ(x, 120 - 16);
}

TEST_F(ListBox, KeysMoveTheSelectionAndStopAtBothEnds) {
  const struct {
    const char* name;
    int items;      // four fit; more need the bar (page 4)
    uint32_t from;  // GUIB_LB_NONE: nothing selected
    int key;
    bool shift;
    uint32_t to;
    uint32_t top;
    std::vector<int> marked;
  } cases[] = {
      {"down", 10, 2, kDown, false, 3, 0, {3}},
      {"up on the first item stays", 10, 0, kUp, false, 0, 0, {0}},
      {"shift+up on the first item stays", 10, 0, kUp, true, 0, 0, {0}},
      {"down on the last item stays", 10, 9, kDown, false, 9, 6, {9}},
      {"down past the page scrolls", 10, 3, kDown, false, 4, 1, {4}},
      {"end", 10, 2, kEnd, false, 9, 6, {9}},
      {"home", 10, 9, kHome, false, 0, 0, {0}},
      {"page down", 10, 1, kPageDown, false, 4, 1, {4}},
      {"page down at the end stays on the last", 10, 8, kPageDown, false, 9, 6, {9}},
      {"page up", 10, 9, kPageUp, false, 6, 6, {6}},
      {"page up near the start goes to the first", 10, 2, kPageUp, false, 0, 0, {0}},
      {"page down without a page goes to the last", 3, 0, kPageDown, false, 2, 0, {2}},
      {"down with nothing selected takes the first", 10, GUIB_LB_NONE, kDown, false, 0, 0, {0}},
      {"shift+down marks from the anchor", 10, 2, kDown, true, 3, 0, {2, 3}},
      {"shift+end marks to the end", 10, 2, kEnd, true, 9, 6, {2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    c_GUIB_ListBox* list = Make(c.items);
    // Plain keys move the anchor with the selection: reach the start item the way a user would.
    if (c.from != GUIB_LB_NONE) {
      Click(0);
      for (uint32_t i = 0; i < c.from; ++i) host->KeyDown(kDown);
    }
    list->TakeFocus();
    ASSERT_EQ(list->GetSelection(), c.from) << c.name;
    notes.lines.clear();
    Hold(GUIB_VK_SHIFT, c.shift);
    host->KeyDown(c.key);
    Hold(GUIB_VK_SHIFT, false);
    EXPECT_EQ(list->GetSelection(), c.to) << c.name;
    EXPECT_EQ(list->GetTop(), c.top) << c.name;
    EXPECT_EQ(Marked(list), c.marked) << c.name;
    EXPECT_EQ(notes.Values(GUIB_LB_SELECTED), std::vector<int32_t>{int32_t(c.to)}) << c.name;
    EXPECT_EQ(notes.Values(GUIB_LB_SELECTING), std::vector<int32_t>{int32_t(c.from)}) << c.name;
    list->ReleaseFromParent();
  }
}

TEST_F(ListBox, ALongListScrollsWithTheBarAndClicksFollowTheTop) {
  c_GUIB_ListBox* list = Make(20);
  list->TakeFocus();
  host->KeyDown(kEnd);
  EXPECT_EQ(list->GetTop(), 16u);
  GUIB_ScrollInfo info{};
  list->GetBar()->GetScrollInfo(&info);
  EXPECT_EQ(info.value, 16.0f);
  // The second visible row is item 17 now.
  Click(1);
  EXPECT_EQ(list->GetSelection(), 17u);
  EXPECT_EQ(list->GetItemData(list->GetSelection()), 117);
  // The wheel over the bar scrolls without selecting.
  host->MouseEvent(GUIB_ME_MOVE, 10 + 100 - 8, 40, 0);
  host->MouseEvent(GUIB_ME_WHEEL, 10 + 100 - 8, 40, 5);
  EXPECT_EQ(list->GetTop(), 11u);
  EXPECT_EQ(list->GetSelection(), 17u);
  // The wheel over the items moves the selection by the notches, within the list.
  host->MouseEvent(GUIB_ME_MOVE, 30, 30, 0);
  host->MouseEvent(GUIB_ME_WHEEL, 30, 30, 30);
  EXPECT_EQ(list->GetSelection(), 0u);
  EXPECT_EQ(list->GetTop(), 0u);
  host->MouseEvent(GUIB_ME_WHEEL, 30, 30, -2);
  EXPECT_EQ(list->GetSelection(), 2u);
  EXPECT_EQ(list->Select(20, 1), -1);
  EXPECT_EQ(list->GetSelection(), 2u);
}

TEST_F(ListBox, ClicksSelectCtrlTogglesShiftMarksARange) {
  c_GUIB_ListBox* list = Make(4);
  Click(1);
  EXPECT_EQ(list->GetSelection(), 1u);
  EXPECT_EQ(Marked(list), (std::vector<int>{1}));

  Hold(GUIB_VK_CONTROL, true);
  Click(3);
  EXPECT_EQ(list->GetSelection(), 3u);
  EXPECT_EQ(Marked(list), (std::vector<int>{1, 3}));
  // Ctrl-click on the selected item clears its mark and leaves nothing selected: a defined
  // value that every index getter refuses.
  Click(3);
  Hold(GUIB_VK_CONTROL, false);
  EXPECT_EQ(list->GetSelection(), GUIB_LB_NONE);
  EXPECT_EQ(Marked(list), (std::vector<int>{1}));
  EXPECT_EQ(notes.Values(GUIB_LB_SELECTED).back(), int32_t(GUIB_LB_NONE));
  EXPECT_EQ(list->GetItemData(list->GetSelection()), -1);
  EXPECT_EQ(list->IsMarked(list->GetSelection()), -1);
  EXPECT_EQ(list->GetItemText(list->GetSelection()), nullptr);
  // A double click where nothing is selected activates nothing.
  Click(0, GUIB_ME_LDBLCLK);
  EXPECT_EQ(notes.Count(GUIB_LB_ACTIVATED), 0);

  // Shift-click: the range from the last plain click to here.
  Click(0);
  Hold(GUIB_VK_SHIFT, true);
  Click(2);
  Hold(GUIB_VK_SHIFT, false);
  EXPECT_EQ(list->GetSelection(), 2u);
  EXPECT_EQ(Marked(list), (std::vector<int>{0, 1, 2}));

  // Dragging with the button held marks from the anchor to the item under the mouse.
  host->MouseEvent(GUIB_ME_MOVE, 30, RowY(3), 0);
  host->MouseEvent(GUIB_ME_LDOWN, 30, RowY(3), 0);
  host->MouseEvent(GUIB_ME_MOVE, 30, RowY(1), 0);
  host->MouseEvent(GUIB_ME_LUP, 30, RowY(1), 0);
  EXPECT_EQ(list->GetSelection(), 1u);
  EXPECT_EQ(Marked(list), (std::vector<int>{1, 2, 3}));
}

TEST_F(ListBox, ADoubleClickActivatesOnlyTheSelection) {
  c_GUIB_ListBox* list = Make(4);
  Click(2);
  host->MouseEvent(GUIB_ME_LDBLCLK, 30, RowY(2), 0);
  host->MouseEvent(GUIB_ME_LUP, 30, RowY(2), 0);
  EXPECT_EQ(notes.Values(GUIB_LB_ACTIVATED), std::vector<int32_t>{2});

  // A handler refuses the change of the first click: the double click finds item 1 is not
  // the selection and activates nothing.
  notes.lines.clear();
  notes.answer = 1;
  Click(1);
  host->MouseEvent(GUIB_ME_LDBLCLK, 30, RowY(1), 0);
  EXPECT_EQ(list->GetSelection(), 2u);
  EXPECT_EQ(notes.Count(GUIB_LB_ACTIVATED), 0);
}

TEST_F(ListBox, ARefusingHandlerFreezesClicksDragsAndKeysButNotTheWheel) {
  c_GUIB_ListBox* list = Make(10);
  Click(1);
  notes.answer = 1;
  Click(3);
  host->MouseEvent(GUIB_ME_LDOWN, 30, RowY(1), 0);
  host->MouseEvent(GUIB_ME_MOVE, 30, RowY(2), 0);
  host->MouseEvent(GUIB_ME_LUP, 30, RowY(2), 0);
  host->KeyDown(kDown);
  host->KeyDown(kEnd);
  EXPECT_EQ(list->GetSelection(), 1u);
  EXPECT_EQ(Marked(list), (std::vector<int>{1}));
  host->MouseEvent(GUIB_ME_WHEEL, 30, RowY(2), -3);
  EXPECT_EQ(list->GetSelection(), 4u);
}

TEST_F(ListBox, MarksFollowTheSelectionMode) {
  c_GUIB_ListBox* list = Make(5);
  EXPECT_EQ(list->MarkRange(4, 1, 1), 3);
  EXPECT_EQ(Marked(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(list->MarkRange(0, 5, 1), -1);
  EXPECT_EQ(list->SetMark(GUIB_LB_ALL, 0), int64_t(GUIB_LB_NONE));
  list->SetStyle(GUIB_LS_NO_RANGE);
  EXPECT_EQ(list->MarkRange(0, 2, 1), -1);
  EXPECT_EQ(list->SetMark(2, 1), 0);
  list->SetStyle(GUIB_LS_SINGLE);
  EXPECT_EQ(list->SetMark(1, 1), -1);
  list->Select(3, 1);
  EXPECT_EQ(list->GetSelection(), 3u);
  EXPECT_EQ(Marked(list), (std::vector<int>{2}));
}

}  // namespace
