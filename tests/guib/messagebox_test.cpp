// The message box: its button sets and the answers by click and key, its size for long texts,
// modality, dragging by the title bar, and an owner that goes away while the box is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_captions.h"
#include "guib/widgets/guib_messagebox.h"
#include "guib/widgets/guib_titlebar.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/guib_test_util.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using guibtest::Ref;
using widgettest::HostTest;

namespace {

constexpr int kEnter = 13, kEscape = 27, kSpace = 32;

int32_t LineOf(const c_GUIB_Font* font) {
  int32_t line = 0, ascent = 0;
  font->GetMetrics(&line, &ascent);
  return line;
}

// The answers every box reports, whichever box it was.
std::vector<int32_t>& Answers() {
  static std::vector<int32_t> answers;
  return answers;
}
int Record(c_GUIB_Window*, void*, int code, uintptr_t param1, uintptr_t) {
  if (code == GUIB_MB_RESULT) Answers().push_back(int32_t(param1));
  return 0;
}

class MessageBox : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Answers().clear();
  }
  c_GUIB_MessageBox* Open(uint32_t buttons, c_GUIB_Window* owner = nullptr) {
    return GUIB_MessageBox(owner ? owner : host, u"Disk", u"Insert the next disk", buttons, Record);
  }
  bool Alive(uint32_t id) const {
    c_GUIB_Window* found = env->FindById(id);
    if (found) found->Release();
    return found != nullptr;
  }
  // The host point in the middle of a widget.
  static void Centre(c_GUIB_Window* widget, int32_t* x, int32_t* y) {
    int32_t p[2] = {0, 0}, w = 0, h = 0;
    widget->GetSize(&w, &h);
    widget->SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(p), 0);
    *x = p[0] + w / 2;
    *y = p[1] + h / 2;
  }
  void ClickOn(c_GUIB_Window* widget) {
    int32_t x = 0, y = 0;
    Centre(widget, &x, &y);
    host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
    host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
    host->MouseEvent(GUIB_ME_LUP, x, y, 0);
  }
};

TEST_F(MessageBox, ButtonSetsAndTheirAnswers) {
  const struct {
    const char* name;
    uint32_t buttons;
    std::vector<uint32_t> shown;  // flags left to right
    int key;
    int32_t answer;  // -1: the key does nothing
  } cases[] = {
      {"none given means Ok", 0, {GUIB_MB_OK}, kEnter, GUIB_MB_OK},
      {"Ok alone answers Space", GUIB_MB_OK, {GUIB_MB_OK}, kSpace, GUIB_MB_OK},
      {"Ok alone ignores Escape", GUIB_MB_OK, {GUIB_MB_OK}, kEscape, -1},
      {"Ok and Cancel: Escape is Cancel", GUIB_MB_OK | GUIB_MB_CANCEL, {GUIB_MB_OK, GUIB_MB_CANCEL}, kEscape,
       GUIB_MB_CANCEL},
      {"Ok and Cancel: Enter does nothing", GUIB_MB_OK | GUIB_MB_CANCEL, {GUIB_MB_OK, GUIB_MB_CANCEL}, kEnter, -1},
      {"Yes and No: Escape is No", GUIB_MB_YES | GUIB_MB_NO, {GUIB_MB_YES, GUIB_MB_NO}, kEscape, GUIB_MB_NO},
      {"all four in flag order", 0xF, {GUIB_MB_OK, GUIB_MB_YES, GUIB_MB_NO, GUIB_MB_CANCEL}, kEscape,
       GUIB_MB_CANCEL},
  };
  const uint32_t captions[] = {GUIB_CAPTION_OK, GUIB_CAPTION_YES, GUIB_CAPTION_NO, GUIB_CAPTION_CANCEL};
  for (const auto& c : cases) {
    Answers().clear();
    c_GUIB_MessageBox* box = Open(c.buttons);
    const uint32_t id = box->GetId();
    EXPECT_EQ(host->GetFocused(), box) << c.name;
    ASSERT_EQ(box->GetButtonCount(), int32_t(c.shown.size())) << c.name;
    int32_t lastX = -1;
    size_t next = 0;
    for (int slot = 0; slot < GUIB_MB_BUTTONS; ++slot) {
      c_GUIB_Button* button = box->GetButton(slot);
      if (!button) continue;
      ASSERT_LT(next, c.shown.size()) << c.name;
      EXPECT_EQ(1u << slot, c.shown[next++]) << c.name;
      EXPECT_EQ(std::u16string(button->GetText()), std::u16string(GUI_MultiLanguage::GetW(captions[slot]))) << c.name;
      int32_t x = 0, y = 0;
      button->GetPosition(&x, &y);
      EXPECT_GT(x, lastX) << c.name;
      lastX = x;
    }
    // Space arrives as a character; a second key before the close took effect answers nothing.
    for (int i = 0; i < 2; ++i) c.key == kSpace ? host->Char(' ') : host->KeyDown(c.key);
    host->Update();
    if (c.answer < 0) {
      EXPECT_TRUE(Answers().empty()) << c.name;
      EXPECT_TRUE(Alive(id)) << c.name;
      box->ReleaseFromParent();
      // Destroyed unanswered: the one "no answer" report.
      EXPECT_EQ(Answers(), std::vector<int32_t>{int32_t(GUIB_MB_NONE)}) << c.name;
    } else {
      EXPECT_EQ(Answers(), std::vector<int32_t>{c.answer}) << c.name;
      EXPECT_FALSE(Alive(id)) << c.name;
    }
  }
}

TEST_F(MessageBox, AClickedButtonAnswersAndTheBoxIsModal) {
  widgettest::Probe* behind = Add("behind", host, 0, 0, 640, 284);
  c_GUIB_MessageBox* box = Open(GUIB_MB_YES | GUIB_MB_NO);
  const uint32_t id = box->GetId();
  log.clear();
  host->MouseEvent(GUIB_ME_MOVE, 5, 5, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 5, 5, 0);
  host->MouseEvent(GUIB_ME_LUP, 5, 5, 0);
  for (const std::string& line : log) EXPECT_EQ(line.find("behind:l"), std::string::npos) << line;
  ClickOn(box->GetButton(1));
  host->Update();
  EXPECT_EQ(Answers(), std::vector<int32_t>{int32_t(GUIB_MB_YES)});
  EXPECT_FALSE(Alive(id));
  // Gone: the widgets behind take clicks again.
  host->MouseEvent(GUIB_ME_MOVE, 6, 5, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 6, 5, 0);
  EXPECT_EQ(log.back(), "behind:ldown 6,5");
  (void)behind;
}

TEST_F(MessageBox, NothingOutsideTheOpenBoxIsHovered) {
  // A button hovered when the box opens (the button that opened it, still under the pointer).
  GUIB_WindowParams params = GUIB_MakeParams(host, env, 540, 250, 75, 18);
  auto* behind = new c_GUIB_Button(&params);
  host->MouseEvent(GUIB_ME_MOVE, 560, 258, 0);
  ASSERT_EQ(host->GetHovered(), behind);
  c_GUIB_MessageBox* box = Open(GUIB_MB_YES | GUIB_MB_NO);
  // At once, before the pointer moves: the box's first frame shows the button plain.
  EXPECT_EQ(host->GetHovered(), nullptr);
  EXPECT_FALSE(behind->GetFlags() & GUIB_WF_HOVER);
  host->MouseEvent(GUIB_ME_MOVE, 561, 258, 0);
  EXPECT_FALSE(behind->GetFlags() & GUIB_WF_HOVER);
  // The box's own button takes the hover, and gives it up when the pointer leaves the box.
  c_GUIB_Button* yes = box->GetButton(1);
  int32_t x = 0, y = 0;
  Centre(yes, &x, &y);
  host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
  EXPECT_EQ(host->GetHovered(), yes);
  host->MouseEvent(GUIB_ME_MOVE, 5, 5, 0);
  EXPECT_EQ(host->GetHovered(), nullptr);
  EXPECT_FALSE(yes->GetFlags() & GUIB_WF_HOVER);
}

TEST_F(MessageBox, DraggingTheTitleBarMovesTheWholeBox) {
  c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
  int32_t x0 = 0, y0 = 0, bx0 = 0, by0 = 0;
  box->GetPosition(&x0, &y0);
  box->GetButton(0)->GetPosition(&bx0, &by0);
  int32_t x = 0, y = 0;
  Centre(box->GetTitleBar(), &x, &y);
  host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
  host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
  EXPECT_TRUE(box->GetTitleBar()->IsDragging());
  host->MouseEvent(GUIB_ME_MOVE, x - 30, y + 10, 0);
  host->MouseEvent(GUIB_ME_MOVE, x - 40, y + 25, 0);
  host->MouseEvent(GUIB_ME_LUP, x - 40, y + 25, 0);
  EXPECT_FALSE(box->GetTitleBar()->IsDragging());
  int32_t x1 = 0, y1 = 0, bx1 = 0, by1 = 0;
  box->GetPosition(&x1, &y1);
  box->GetButton(0)->GetPosition(&bx1, &by1);
  EXPECT_EQ(x1, x0 - 40);
  EXPECT_EQ(y1, y0 + 25);
  // The parts move with it: unchanged within the box.
  EXPECT_EQ(bx1, bx0);
  EXPECT_EQ(by1, by0);
  EXPECT_EQ(host->GetCaptured(), nullptr);
}

TEST_F(MessageBox, ALongMessageIsWrappedToTheParentAndTheBoxGrows) {
  Ref<c_GUIB_Font> font = guibtest::LayoutFont();
  ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  const GUIB_WindowParams params = Params(host, 0, 0, 200, 200);
  auto* owner = new c_GUIB_Window(&params);
  const std::u16string shortText = u"short";
  std::u16string longText;
  for (int i = 0; i < 30; ++i) longText += u"word ";
  c_GUIB_MessageBox* small = GUIB_MessageBox(owner, u"t", shortText.c_str(), GUIB_MB_OK, nullptr);
  c_GUIB_MessageBox* large = GUIB_MessageBox(owner, u"t", longText.c_str(), GUIB_MB_OK, nullptr);
  int32_t sw = 0, sh = 0, lw = 0, lh = 0;
  small->GetSize(&sw, &sh);
  large->GetSize(&lw, &lh);
  const int32_t m = 16;
  // Ok alone: the row is 70 wide, so the short box is 2m + 70.
  EXPECT_EQ(sw, 2 * m + 70);
  EXPECT_EQ(lw, 200);
  const int32_t wrapped = font->GetTextHeight(longText.c_str(), 200 - 2 * m);
  EXPECT_GT(wrapped, 2 * LineOf(font.get()));
  EXPECT_EQ(lh - sh, wrapped - LineOf(font.get()));
  int32_t x = 0, y = 0;
  large->GetPosition(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, (200 - lh) / 2);
}

// The box hides what lies behind it: over a red page and over a blue one its pixels are the same.
TEST_F(MessageBox, NothingOfThePageShowsThroughTheBox) {
  int32_t w = 0, h = 0;
  host->GetSize(&w, &h);
  widgettest::Probe* page = Add("page", nullptr, 0, 0, w, h);
  c_GUIB_MessageBox* box = Open(GUIB_MB_OK | GUIB_MB_CANCEL);
  int32_t x = 0, y = 0, bw = 0, bh = 0;
  box->GetPosition(&x, &y);
  box->GetSize(&bw, &bh);
  ASSERT_GT(bw, 0);
  std::vector<uint32_t> seen[2];
  const GUIB_Colour pages[2] = {0xFFFF0000, 0xFF0000FF};
  for (int i = 0; i < 2; ++i) {
    page->SetColour(pages[i]);
    host->Update();
    const c_GUIB_Bitmap* surface = host->GetComposedSurface();
    ASSERT_EQ(surface->ReadPixel(0, 0), pages[i]);
    for (int32_t v = y; v < y + bh; ++v)
      for (int32_t u = x; u < x + bw; ++u) seen[i].push_back(surface->ReadPixel(u, v));
  }
  size_t differing = 0;
  for (size_t i = 0; i < seen[0].size(); ++i) differing += seen[0][i] != seen[1][i];
  EXPECT_EQ(differing, 0u) << "of " << seen[0].size() << " pixels";
}

TEST_F(MessageBox, AnOwnerClosedWhileTheBoxIsOpenLeavesNothingBehind) {
  const GUIB_WindowParams params = Params(host, 20, 20, 300, 200);
  auto* owner = new c_GUIB_Window(&params);
  c_GUIB_MessageBox* box = Open(GUIB_MB_OK | GUIB_MB_CANCEL, owner);
  const uint32_t id = box->GetId();
  ASSERT_EQ(host->GetFocused(), box);
  // Press on the title bar: the box's parts hold the capture while the owner goes.
  int32_t x = 0, y = 0;
  Centre(box->GetTitleBar(), &x, &y);
  host->MouseEvent(GUIB_ME_MOVE, x, y, 0);
  host->MouseEvent(GUIB_ME_LDOWN, x, y, 0);
  owner->Close();
  host->Update();
  EXPECT_FALSE(Alive(id));
  EXPECT_EQ(host->GetFocused(), nullptr);
  EXPECT_EQ(host->GetCaptured(), nullptr);
  // Told once that no answer will come, and never again.
  EXPECT_EQ(Answers(), std::vector<int32_t>{int32_t(GUIB_MB_NONE)});
  host->MouseEvent(GUIB_ME_MOVE, x + 5, y, 0);
  host->MouseEvent(GUIB_ME_LUP, x + 5, y, 0);
  host->KeyDown(kEscape);
  host->Update();
  EXPECT_EQ(Answers().size(), 1u);
}

}  // namespace
