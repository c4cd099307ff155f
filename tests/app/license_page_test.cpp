// The license page: the text of the language's file (UTF-16 with a byte-order mark or bytes),
// the built-in sentence without a file, the scroll bar only for a text longer than the page, and
// a long text scrolled to its end by the wheel, the arrows and the thumb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/inst_pages.h"
#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_master.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_scrollbar.h"
#include "tests/app/shell_fixture.h"
#include "textdb/ml_text.h"

namespace {

constexpr int32_t kLine = 12;
constexpr int32_t kPageX = 250, kPageY = 97, kPageW = 292, kPageH = 160;

class LicensePage : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    MakeMainWindow(kLine);
    ML_SetString(40, "License");
    g_App.languageId = "ENG";
  }
  c_INST_LicensePage* Page(const std::string& license) {
    Remount({{"Languages\\ENG.la", license}});
    return NewPage();
  }
  c_INST_LicensePage* NewPage() {
    GUIB_WindowParams params = GUIB_MakeParams(g_App.mainWindow, g_App.environment, kPageX, kPageY, kPageW, kPageH);
    page_ = new c_INST_LicensePage(&params);
    g_App.mainWindow->Update();
    return page_;
  }
  static int32_t Element() { return INST_ElementSize(g_App.environment); }
  // The rows of the text bitmap that the text panel shows now.
  int32_t ShownRow() const {
    GUIB_PanelPicture record{};
    page_->GetTextPanel()->GetPicture(&record);
    const c_GUIB_Bitmap* text = page_->GetTextBitmap();
    const int32_t w = record.picture->GetWidth(), h = record.picture->GetHeight();
    for (int32_t row = 0; row + h <= text->GetHeight(); ++row) {
      bool same = true;
      for (int32_t y = 0; y < h && same; ++y)
        for (int32_t x = 0; x < w && same; ++x) same = record.picture->ReadPixel(x, y) == text->ReadPixel(x, row + y);
      if (same) return row;
    }
    return -1;
  }
  int32_t LastRow() const { return page_->GetTextBitmap()->GetHeight() - (kPageH - Element() + 1); }
  // A point of the widget in the main window's coordinates.
  static void Origin(const c_GUIB_Window* widget, int32_t* x, int32_t* y) {
    *x = *y = 0;
    for (const c_GUIB_Window* w = widget; w && w->GetParent(); w = w->GetParent()) {
      int32_t px = 0, py = 0;
      w->GetPosition(&px, &py);
      *x += px;
      *y += py;
    }
  }
  static void Mouse(int event, int32_t x, int32_t y, int32_t wheel = 0) {
    g_App.mainWindow->MouseEvent(event, x, y, wheel);
    g_App.mainWindow->Update();
  }

  c_INST_LicensePage* page_ = nullptr;
};

// Lines of different lengths (the test font's glyphs are all alike), as many as asked.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(size_t(1 + i % 30), 'a') + "\n";
  return text;
}

TEST_F(LicensePage, DecodesUtf16WithAByteOrderMarkAndBytesOtherwise) {
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"bytes up to the first zero", "Abc\xE9\0tail"s, u"Abc\u00E9"},
      {"UTF-16LE after its mark", "\xFF\xFE\x1F\x04\x40\x04\x0A\x00!\x00"s, u"\u041F\u0440\n!"},
      {"UTF-16LE without a mark: one character", "K\0o\0r\0"s, u"K"},
      {"a mark and an odd byte", "\xFF\xFE" "A\0B"s, u"A"},
      {"empty", ""s, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(INST_LicenseText(c.bytes.data(), c.bytes.size()), c.text) << c.name;
}

TEST_F(LicensePage, ShowsTheFileOrTheBuiltInSentence) {
  const struct {
    const char* name;
    bool file;
    std::u16string text;
  } cases[] = {
      {"no file", false, u"Cannot show license agreement. la.txt file missing!"},
      {"the language's file", true, u"We agree."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file) Mount({{"Languages\\ENG.la", "We agree."}});
    c_INST_LicensePage* page = NewPage();
    // The same text drawn the way the page draws it.
    const int32_t D = kPageH - Element() + 1;
    c_GUIB_Bitmap* expected = new c_GUIB_Bitmap(kPageW, D);
    GUIB_Colour field = 0;
    page->GetBgColour(GUIB_COL_FIELD, &field);
    expected->SetColour(field);
    expected->Fill(GUIB_Rect{0, 0, kPageW, D});
    c_GUIB_BasicObject* object = nullptr;
    ASSERT_EQ(page->GetFont(0, &object), W_OK);
    static_cast<c_GUIB_Font*>(object)->OutTextRect(expected, 0xFF000000, c.text.c_str(), GUIB_Rect{3, 2, kPageW - 2, D});
    object->Release();
    const c_GUIB_Bitmap* shown = page->GetTextBitmap();
    ASSERT_EQ(shown->GetHeight(), D);
    int differing = 0;
    for (int32_t y = 0; y < D; ++y)
      for (int32_t x = 0; x < kPageW; ++x) differing += shown->ReadPixel(x, y) != expected->ReadPixel(x, y);
    EXPECT_EQ(differing, 0);
    expected->Release();
    page->ReleaseFromParent();
  }
}

TEST_F(LicensePage, AScrollBarComesOnlyWithATextLongerThanThePage) {
  const int32_t D = kPageH - Element() + 1;
  // Each line of the test font is kLine high; the text's height adds 4.
  const int fitting = (D - 4) / kLine;
  const struct {
    int lines;
    bool bar;
  } cases[] = {{fitting, false}, {fitting + 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    // Short lines: no wrapping at either width.
    std::string text;
    for (int i = 0; i < c.lines; ++i) text += "ab\n";
    text.pop_back();
    c_INST_LicensePage* page = Page(text);
    int32_t w = 0, h = 0;
    page->GetTextPanel()->GetSize(&w, &h);
    EXPECT_EQ(h, D);
    if (!c.bar) {
      EXPECT_EQ(page->GetScrollBar(), nullptr);
      EXPECT_EQ(w, kPageW);
    } else {
      ASSERT_NE(page->GetScrollBar(), nullptr);
      int32_t x = 0, y = 0;
      page->GetScrollBar()->GetPosition(&x, &y);
      page->GetScrollBar()->GetSize(&w, &h);
      EXPECT_EQ(x, kPageW - Element());
      EXPECT_EQ(w, Element());
      EXPECT_EQ(h, D);
      page->GetTextPanel()->GetSize(&w, &h);
      EXPECT_EQ(w, kPageW - Element() + 1);
      GUIB_ScrollInfo info{};
      page->GetScrollBar()->GetScrollInfo(&info);
      EXPECT_EQ(info.max, float(c.lines * kLine));
      EXPECT_EQ(info.page, float(D));
      EXPECT_EQ(info.lineStep, float(kLine));
    }
    page->ReleaseFromParent();
  }
}

TEST_F(LicensePage, ALongTextScrollsToItsEndByWheelArrowsAndThumb) {
  Page(Lines(60));
  ASSERT_NE(page_->GetScrollBar(), nullptr);
  c_GUIB_ScrollBar* bar = page_->GetScrollBar();
  ASSERT_EQ(ShownRow(), 0);

  // The wheel over the text.
  int32_t textX = 0, textY = 0;
  Origin(page_->GetTextPanel(), &textX, &textY);
  const auto wheel = [&](int32_t notches) { Mouse(GUIB_ME_WHEEL, textX + 20, textY + 20, notches); };
  wheel(-1);
  EXPECT_EQ(ShownRow(), kLine);
  wheel(-1000);
  EXPECT_EQ(ShownRow(), LastRow());
  wheel(1000);
  EXPECT_EQ(ShownRow(), 0);

  int32_t x = 0, y = 0;

  // The down arrow, one line per click, until the end.
  c_GUIB_Button* down = bar->GetSecondArrow();
  Origin(down, &x, &y);
  int32_t last = -2;
  for (int i = 0; i < 200 && ShownRow() != last; ++i) {
    last = ShownRow();
    Mouse(GUIB_ME_MOVE, x + 2, y + 2);
    Mouse(GUIB_ME_LDOWN, x + 2, y + 2);
    Mouse(GUIB_ME_LUP, x + 2, y + 2);
  }
  EXPECT_EQ(ShownRow(), LastRow());
  wheel(1000);
  ASSERT_EQ(ShownRow(), 0);

  // The thumb dragged down: the text follows while it moves and stays where it is let go.
  Origin(bar, &x, &y);
  const int32_t thumb = y + bar->GetTrackStart() + bar->GetThumbPos() + 2;
  Mouse(GUIB_ME_MOVE, x + 2, thumb);
  Mouse(GUIB_ME_LDOWN, x + 2, thumb);
  Mouse(GUIB_ME_MOVE, x + 2, thumb + 10);
  const int32_t during = ShownRow();
  EXPECT_GT(during, 0);
  Mouse(GUIB_ME_MOVE, x + 2, thumb + 1000);
  EXPECT_EQ(ShownRow(), LastRow());
  Mouse(GUIB_ME_LUP, x + 2, thumb + 1000);
  EXPECT_EQ(ShownRow(), LastRow());
  EXPECT_FALSE(bar->IsDragging());
}

}  // namespace
