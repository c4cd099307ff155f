// The keyboard on top of the mouse: traversal of the tab stops in groups and reading order, the
// keys of the focused classes and where an untaken key goes, the focus frame on the composed
// picture, the message box by keys, and a capture that goes with a widget hidden or disabled.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_focus.h"
#include "guib/widgets/guib_listbox.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_scrollbar.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using widgettest::HostTest;
using widgettest::Keys;
using widgettest::Notes;
using widgettest::Probe;

namespace {

constexpr int kTab = int(GUIB_VK_TAB), kEnter = int(GUIB_VK_RETURN), kEscape = int(GUIB_VK_ESCAPE);

class Keyboard : public HostTest {
 protected:
  template <typename T>
  T* Make(const std::string& name, c_GUIB_Window* parent, int32_t x, int32_t y, int32_t w = 40, int32_t h = 20) {
    GUIB_WindowParams params = Params(parent ? parent : host, x, y, w, h);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    auto* widget = new T(&params);
    names[widget] = name;
    return widget;
  }
  std::string Focused() const {
    const auto found = names.find(host->GetFocused());
    return found == names.end() ? (host->GetFocused() ? "?" : "none") : found->second;
  }
  void Press(int vk, bool shift = false) {
    Keys().Hold(GUIB_VK_LSHIFT, shift);
    host->KeyDown(vk);
    Keys().Hold(GUIB_VK_LSHIFT, false);
  }
  void Space() { host->Char(' '); }
  // The key codes that reached the host's handlers.
  static int HostHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t) {
    if (code == GUIB_MSG_KEYDOWN) static_cast<std::vector<uint32_t>*>(data)->push_back(uint32_t(param1));
    return 0;
  }

  Notes notes;
  std::map<const c_GUIB_Window*, std::string> names;
};

// A window as the wizard lays one out: a page with its controls out of reading order in the
// children list, a column with Previous above Next, and step buttons at the far left that come
// last; a hidden and a disabled button on the page and the parts of the list are passed over.
class Traversal : public Keyboard {
 protected:
  void SetUp() override {
    Keyboard::SetUp();
    Probe* page = Add("page", nullptr, 250, 100, 290, 160);
    Make<c_GUIB_CheckBox>("check", page, 20, 80, 100, 20);
    Make<c_GUIB_Button>("right", page, 100, 50);
    left = Make<c_GUIB_Button>("left", page, 20, 50);
    c_GUIB_ListBox* list = Make<c_GUIB_ListBox>("list", page, 20, 10, 200, 30);
    for (int i = 0; i < 5; ++i) list->AddItem("item");  // more than fit: the list shows its bar
    Make<c_GUIB_Button>("hidden", page, 60, 20)->Show(0);
    Make<c_GUIB_Button>("disabled", page, 60, 30)->Enable(0);
    column = Add("column", nullptr, 560, 12, 70, 260);
    column->SetTabGroup(1);
    Make<c_GUIB_Button>("next", column, 5, 230);
    Make<c_GUIB_Button>("previous", column, 5, 200);
    for (int i = 0; i < 2; ++i) Make<c_GUIB_Button>("step" + std::to_string(i), nullptr, 5, 20 + 40 * i)->SetTabGroup(2);
  }
  c_GUIB_Button* left = nullptr;
  Probe* column = nullptr;
};

TEST_F(Traversal, TabGoesByGroupThenReadingOrderRoundAndShiftTabBack) {
  const std::vector<std::string> order = {"list", "left", "right", "check", "previous", "next", "step0", "step1"};
  for (size_t i = 0; i <= order.size(); ++i) {
    Press(GUIB_VK_TAB);
    EXPECT_EQ(Focused(), order[i % order.size()]) << "Tab " << i + 1;
  }
  for (size_t i = order.size() + 1; i-- > 1;) {
    Press(GUIB_VK_TAB, true);
    EXPECT_EQ(Focused(), order[(i - 1) % order.size()]) << "Shift+Tab back to " << order[(i - 1) % order.size()];
  }
  // Shift+Tab without a focus starts at the end.
  host->GetFocused()->DropFocus();
  Press(GUIB_VK_TAB, true);
  EXPECT_EQ(Focused(), "step1");
}

TEST_F(Traversal, WhatIsHiddenOrDisabledNowIsPassedOverAndTheMouseFocusesNoButton) {
  Press(GUIB_VK_TAB);
  ASSERT_EQ(Focused(), "list");
  left->Enable(0);
  column->Show(0);
  Press(GUIB_VK_TAB);
  EXPECT_EQ(Focused(), "right");
  Press(GUIB_VK_TAB);
  Press(GUIB_VK_TAB);
  EXPECT_EQ(Focused(), "step0") << "Previous and Next went with their column";
  // A click on a button leaves the focus where it was, as the mouse always did.
  host->MouseEvent(GUIB_ME_MOVE, 250 + 110, 100 + 60, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 250 + 110, 100 + 60, 0);
  host->MouseEvent(GUIB_ME_LUP, 250 + 110, 100 + 60, 0);
  EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), 1);
  EXPECT_EQ(Focused(), "step0");
}

TEST_F(Keyboard, FocusedClassesTakeTheirKeysAndTheRestGoesUpThenToTheHost) {
  std::vector<uint32_t> atHost;
  host->AddHandler(HostHandler, &atHost);
  Probe* panel = Add("panel", nullptr, 0, 0, 640, 284);
  auto* button = Make<c_GUIB_Button>("button", panel, 10, 10);
  auto* check = Make<c_GUIB_CheckBox>("check", panel, 10, 40, 100, 20);
  auto* bar = Make<c_GUIB_ScrollBar>("bar", panel, 300, 10, 16, 200);
  const GUIB_ScrollInfo info{0, 100, 0, 10, 2, 2};
  bar->SetScrollInfo(&info);

  button->FocusByKey();
  Press(GUIB_VK_RETURN);
  Space();
  EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), 2) << "Enter and Space click a focused button";
  Press(GUIB_VK_ESCAPE);
  EXPECT_EQ(atHost, std::vector<uint32_t>{GUIB_VK_ESCAPE}) << "a key the button does not take reaches the host";

  check->FocusByKey();
  Space();
  Space();
  EXPECT_EQ(notes.Values(GUIB_CB_CHANGED), (std::vector<int32_t>{1, 0}));
  Press(GUIB_VK_RETURN);
  EXPECT_EQ(atHost.back(), GUIB_VK_RETURN);

  // The scroll bar: a line, a page, the ends; each move told as a change.
  bar->FocusByKey();
  const struct {
    int key;
    int32_t value;
  } moves[] = {{GUIB_VK_DOWN, 2},  {GUIB_VK_RIGHT, 4}, {GUIB_VK_NEXT, 14}, {GUIB_VK_UP, 12}, {GUIB_VK_PRIOR, 2},
               {GUIB_VK_PRIOR, 0}, {GUIB_VK_END, 90},  {GUIB_VK_DOWN, 90}, {GUIB_VK_HOME, 0}};
  for (const auto& m : moves) {
    Press(m.key);
    GUIB_ScrollInfo now{};
    bar->GetScrollInfo(&now);
    EXPECT_EQ(int32_t(now.value), m.value) << "key " << m.key;
  }
  EXPECT_EQ(notes.Values(GUIB_SB_CHANGED), (std::vector<int32_t>{2, 4, 14, 12, 2, 0, 90, 0}));

  // An ancestor that takes a key keeps it from the host.
  panel->answerCode = GUIB_MSG_KEYDOWN;
  panel->answer = 1;
  log.clear();
  const size_t before = atHost.size();
  Press(GUIB_VK_ESCAPE);
  EXPECT_EQ(log, (widgettest::Log{"panel:keydown 0x1b"}));
  EXPECT_EQ(atHost.size(), before);
}

// ---- The focus frame ----------------------------------------------------------------------------

class FocusFrame : public Keyboard {
 protected:
  void SetUp() override {
    Keyboard::SetUp();
    Add("back", nullptr, 0, 0, 640, 284, 0xFF204060);
    a = Make<c_GUIB_Button>("a", nullptr, 100, 50, 40, 20);
    b = Make<c_GUIB_Button>("b", nullptr, 100, 100, 40, 20);
    host->SetFocusFrameOption(true);
  }
  // The outline one pixel inside the button shows dots alternating dark and light by the
  // pixel's place; every other pixel is what the window shows without the frame.
  void ExpectFrameOn(c_GUIB_Button* button, bool framed, const std::string& what) {
    host->SetFocusFrameOption(false);
    host->Update();
    auto* clean = new c_GUIB_Bitmap(host->GetComposedSurface());
    host->SetFocusFrameOption(option);
    host->Update();
    const c_GUIB_Bitmap* surface = host->GetComposedSurface();
    int32_t x = 0, y = 0, w = 0, h = 0;
    button->GetPosition(&x, &y);
    button->GetSize(&w, &h);
    int wrong = 0;
    for (int32_t py = y - 1; py <= y + h; ++py)
      for (int32_t px = x - 1; px <= x + w; ++px) {
        const bool outline = (px == x + 1 || px == x + w - 2 || py == y + 1 || py == y + h - 2) && px >= x + 1 &&
                             px <= x + w - 2 && py >= y + 1 && py <= y + h - 2;
        const GUIB_Colour dot = ((px + py) & 1) ? 0xFF000000 : 0xFFFFFFFF;
        wrong += surface->ReadPixel(px, py) != (framed && outline ? dot : clean->ReadPixel(px, py));
      }
    clean->Release();
    EXPECT_EQ(wrong, 0) << what << (framed ? ": the frame's dots and nothing else" : ": no frame");
  }
  void SetOption(bool on) {
    option = on;
    host->SetFocusFrameOption(on);
  }
  c_GUIB_Button* a = nullptr;
  c_GUIB_Button* b = nullptr;
  bool option = true;
};

TEST_F(FocusFrame, ComesWithTheFirstKeyPressFollowsTheFocusAndGoesWithIt) {
  a->FocusByKey();
  ExpectFrameOn(a, false, "focused, but no key pressed yet");
  Press(GUIB_VK_LSHIFT);
  ExpectFrameOn(a, true, "after the first key");
  Press(GUIB_VK_TAB);
  ExpectFrameOn(a, false, "the focus moved on");
  ExpectFrameOn(b, true, "the focus came");
  b->SetPosition(200, 150);
  ExpectFrameOn(b, true, "moved with its widget");
  GUIB_Rect frame{};
  ASSERT_TRUE(host->GetFocusFrame(&frame));
  EXPECT_EQ(frame.left, 201);
  EXPECT_EQ(frame.bottom, 169);
  b->Show(0);
  host->Update();
  EXPECT_FALSE(host->GetFocusFrame(nullptr)) << "a hidden widget shows none";
  b->Show(1);
  b->Enable(0);
  ExpectFrameOn(b, false, "disabled");
}

TEST_F(FocusFrame, IsAnOptionOfTheHostAndNeverOnAWidgetTheKeysCannotReach) {
  SetOption(false);
  a->FocusByKey();
  Press(GUIB_VK_TAB);
  ExpectFrameOn(b, false, "without the option");
  SetOption(true);
  ExpectFrameOn(b, true, "with it");
  Probe* focusable = Add("probe", nullptr, 300, 50, 40, 20);
  focusable->TakeFocus();
  host->Update();
  EXPECT_FALSE(host->GetFocusFrame(nullptr)) << "focused, but not a tab stop";
}

// ---- Message boxes ------------------------------------------------------------------------------

class BoxKeys : public Keyboard {
 protected:
  static int Answer(c_GUIB_Window*, void*, int code, uintptr_t param1, uintptr_t) {
    if (code == GUIB_MB_RESULT) answer = int32_t(param1);
    return 0;
  }
  static int32_t answer;
};
int32_t BoxKeys::answer = -1;

TEST_F(BoxKeys, TabMovesOverTheButtonsEnterAnswersWithTheFocusedOneAndTheFocusComesBack) {
  const struct {
    const char* name;
    uint32_t buttons;
    bool focusFirst;  // the program put the focus on the first button
    std::vector<int> keys;  // ' ' for Space, negative for Shift+key
    int32_t answer;
  } cases[] = {
      {"Enter on the first button", GUIB_MB_OK | GUIB_MB_CANCEL, true, {kEnter}, GUIB_MB_OK},
      {"Tab, Enter", GUIB_MB_OK | GUIB_MB_CANCEL, true, {kTab, kEnter}, GUIB_MB_CANCEL},
      {"Shift+Tab goes round", GUIB_MB_OK | GUIB_MB_CANCEL, true, {-kTab, kEnter}, GUIB_MB_CANCEL},
      {"Tab twice is round", GUIB_MB_YES | GUIB_MB_NO, true, {kTab, kTab, ' '}, GUIB_MB_YES},
      {"Escape from a button is No", GUIB_MB_YES | GUIB_MB_NO, true, {kEscape}, GUIB_MB_NO},
      {"the box's own focus: Tab to the first", GUIB_MB_OK | GUIB_MB_CANCEL, false, {kTab, kEnter},
       GUIB_MB_OK},
  };
  auto* behind = Make<c_GUIB_Button>("behind", nullptr, 10, 10);
  for (const auto& c : cases) {
    behind->FocusByKey();
    answer = -1;
    c_GUIB_MessageBox* box = GUIB_MessageBox(host, u"Title", u"Text", c.buttons, Answer);
    if (c.focusFirst) box->FocusButton(c.buttons & GUIB_MB_OK ? 0 : 1);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (i > 0) {
        EXPECT_NE(Focused(), "behind") << c.name << ": the keys stay in the box";
      }
      if (c.keys[i] == ' ') Space();
      else Press(c.keys[i] < 0 ? -c.keys[i] : c.keys[i], c.keys[i] < 0);
    }
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(Focused(), "behind") << c.name << ": the focus is back where it was";
    host->Update();
  }
}

// ---- A capture that goes with its widget -----------------------------------------------------------

TEST_F(Keyboard, AWidgetHiddenOrDisabledWhileHoldingTheCaptureLetsTheMouseGo) {
  const struct {
    const char* name;
    void (*apply)(c_GUIB_Window* pressed, c_GUIB_Window* parent, bool undo);
  } cases[] = {
      {"disabled", [](c_GUIB_Window* w, c_GUIB_Window*, bool undo) { w->Enable(undo); }},
      {"hidden", [](c_GUIB_Window* w, c_GUIB_Window*, bool undo) { w->Show(undo); }},
      {"parent disabled", [](c_GUIB_Window*, c_GUIB_Window* p, bool undo) { p->Enable(undo); }},
      {"parent hidden", [](c_GUIB_Window*, c_GUIB_Window* p, bool undo) { p->Show(undo); }},
  };
  for (const auto& c : cases) {
    Probe* parent = Add("parent", nullptr, 0, 0, 300, 100);
    auto* pressed = Make<c_GUIB_Button>("pressed", parent, 10, 10);
    auto* check = Make<c_GUIB_CheckBox>("check", parent, 10, 40, 100, 20);
    auto* bar = Make<c_GUIB_ScrollBar>("bar", parent, 200, 0, 16, 100);
    const GUIB_ScrollInfo thumb{0, 20, 0, 10, 1, 2};  // the thumb covers the track's rows 0 to 33
    bar->SetScrollInfo(&thumb);
    auto* other = Make<c_GUIB_Button>("other", nullptr, 400, 150);
    notes.lines.clear();
    const auto clickAt = [this](int32_t x, int32_t y) {
      host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
      host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
      host->MouseEvent(GUIB_ME_LUP, x, y, 0);
    };
    for (c_GUIB_Window* holder : {static_cast<c_GUIB_Window*>(pressed), static_cast<c_GUIB_Window*>(check),
                                  static_cast<c_GUIB_Window*>(bar)}) {
      // On the button, the check box's box, the bar's thumb.
      int32_t x = 0, y = 0;
      holder->GetPosition(&x, &y);
      x += 3;
      y += holder == bar ? 28 : holder == check ? 8 : 3;
      host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
      host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
      if (holder == bar) {
        ASSERT_TRUE(bar->IsDragging()) << c.name;
      }
      ASSERT_EQ(host->GetCaptured(), holder) << c.name << " " << names[holder];
      c.apply(holder, parent, false);
      EXPECT_EQ(host->GetCaptured(), nullptr) << c.name << " " << names[holder];
      clickAt(410, 160);
      c.apply(holder, parent, true);
      // Released over the widget it was pressed on: the press was given up with the capture.
      host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
      host->MouseEvent(GUIB_ME_LUP, x, y, 0);
      EXPECT_FALSE(bar->IsDragging()) << c.name;
    }
    EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), 3) << c.name << ": the other button answered every click";
    for (const Notes::Line& l : notes.lines) {
      if (l.code == GUIB_ME_ENTER || l.code == GUIB_ME_LEAVE) continue;  // the hover may pass anywhere
      EXPECT_EQ(l.sender, other) << c.name << ": " << names[l.sender] << " told " << std::hex << l.code;
    }
    parent->ReleaseFromParent();
    other->ReleaseFromParent();
    names.clear();
  }
}

}  // namespace
