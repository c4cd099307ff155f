// The license page: the text of the language's file (UTF-16 with a byte-order mark or bytes),
// the built-in sentence without a file, the scroll bar only for a text longer than the page, and
// a long text scrolled to its end by the wheel, the arrows and the thumb.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tools/pages/widget_place.h"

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
  static int32_t Shown() { return kPageH - Element() + 1; }
  // The text as one bitmap of the whole text would hold it: laid out at the text panel's width
  // in the page's font, as tall as the text (as the bar's range says) or the panel.
  static c_GUIB_Bitmap* WholeText(c_INST_LicensePage* page, const std::u16string& text) {
    int32_t w = 0, h = 0;
    page->GetTextPanel()->GetSize(&w, &h);
    GUIB_ScrollInfo info{};
    if (page->GetScrollBar()) page->GetScrollBar()->GetScrollInfo(&info);
    const int32_t height = std::max(h, int32_t(info.max));
    auto* whole = new c_GUIB_Bitmap(w, height);
    GUIB_Colour field = 0;
    page->GetBgColour(GUIB_COL_FIELD, &field);
    whole->SetColour(field);
    whole->Fill(GUIB_Rect{0, 0, w, height});
    c_GUIB_BasicObject* object = nullptr;
    EXPECT_EQ(page->GetFont(0, &object), W_OK);
    static_cast<c_GUIB_Font*>(object)->OutTextRect(whole, 0xFF000000, text.c_str(), GUIB_Rect{3, 2, w - 2, height});
    object->Release();
    return whole;
  }
  // The panel's picture: the part of the text shown now.
  const c_GUIB_Bitmap* Picture() const {
    GUIB_PanelPicture record{};
    page_->GetTextPanel()->GetPicture(&record);
    return record.picture;
  }
  // The rows of the whole text that the text panel shows now, -1 when it shows something else.
  int32_t ShownRow() const {
    const c_GUIB_Bitmap* picture = Picture();
    const int32_t w = picture->GetWidth(), h = picture->GetHeight();
    for (int32_t row = 0; row + h <= whole_->GetHeight(); ++row) {
      bool same = true;
      for (int32_t y = 0; y < h && same; ++y)
        for (int32_t x = 0; x < w && same; ++x) same = picture->ReadPixel(x, y) == whole_->ReadPixel(x, row + y);
      if (same) return row;
    }
    return -1;
  }
  // Pixels of the picture that differ from the whole text's rows from `row` on.
  int DifferingFrom(int32_t row) const {
    const c_GUIB_Bitmap* picture = Picture();
    int differing = 0;
    for (int32_t y = 0; y < picture->GetHeight(); ++y)
      for (int32_t x = 0; x < picture->GetWidth(); ++x)
        differing += picture->ReadPixel(x, y) != whole_->ReadPixel(x, row + y);
    return differing;
  }
  int32_t LastRow() const { return whole_->GetHeight() - Shown(); }
  int32_t BarValue() const {
    GUIB_ScrollInfo info{};
    page_->GetScrollBar()->GetScrollInfo(&info);
    return int32_t(info.value);
  }
  static void Mouse(int event, int32_t x, int32_t y, int32_t wheel = 0) {
    g_App.mainWindow->MouseEvent(event, x, y, wheel);
    g_App.mainWindow->Update();
  }

  void TearDown() override {
    if (whole_) whole_->Release();
    ShellTest::TearDown();
  }

  c_INST_LicensePage* page_ = nullptr;
  c_GUIB_Bitmap* whole_ = nullptr;
};

// Lines of different lengths (the test font's glyphs are all alike), as many as asked.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(size_t(1 + i % 30), 'a') + "\n";
  return text;
}

// Lines of different lengths with a paragraph now and then that wraps into several lines.
std::string LinesAndParagraphs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i % 9 == 4)
      for (int word = 0; word < 12 + i % 5; ++word) text += std::string(size_t(2 + (word * 3 + i) % 7), 'w') + " ";
    else
      text += std::string(size_t(1 + i % 30), 'a');
    text += "\n";
  }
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
    c_GUIB_Bitmap* expected = WholeText(page, c.text);
    const c_GUIB_Bitmap* shown = Picture();
    ASSERT_EQ(shown->GetHeight(), Shown());
    ASSERT_EQ(shown->GetWidth(), kPageW);
    int differing = 0;
    for (int32_t y = 0; y < Shown(); ++y)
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
  const std::string lines = Lines(60);
  Page(lines);
  ASSERT_NE(page_->GetScrollBar(), nullptr);
  whole_ = WholeText(page_, std::u16string(lines.begin(), lines.end()));
  c_GUIB_ScrollBar* bar = page_->GetScrollBar();
  ASSERT_EQ(ShownRow(), 0);

  // The wheel over the text.
  int32_t textX = 0, textY = 0;
  kvpages::RootPosition(page_->GetTextPanel(), &textX, &textY);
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
  kvpages::RootPosition(down, &x, &y);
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
  kvpages::RootPosition(bar, &x, &y);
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

// However the text is scrolled (by small steps within what the page has drawn, by jumps past it,
// down and back up), the panel's picture is the panel's size and holds exactly the rows of the
// whole text the bar points at.
TEST_F(LicensePage, ThePictureIsThePanelsSizeAndHoldsTheRowsTheBarPointsAt) {
  const std::string text = LinesAndParagraphs(80);
  Page(text);
  c_GUIB_ScrollBar* bar = page_->GetScrollBar();
  ASSERT_NE(bar, nullptr);
  whole_ = WholeText(page_, std::u16string(text.begin(), text.end()));
  ASSERT_GT(whole_->GetHeight(), 4 * Shown());
  int32_t panelW = 0, panelH = 0;
  page_->GetTextPanel()->GetSize(&panelW, &panelH);
  std::vector<int32_t> seen;
  const auto expectShown = [&](const char* after) {
    SCOPED_TRACE(std::string(after) + ", at row " + std::to_string(BarValue()));
    ASSERT_EQ(Picture()->GetWidth(), panelW);
    ASSERT_EQ(Picture()->GetHeight(), panelH);
    EXPECT_EQ(DifferingFrom(BarValue()), 0);
    seen.push_back(BarValue());
  };
  expectShown("the start");

  int32_t textX = 0, textY = 0;
  kvpages::RootPosition(page_->GetTextPanel(), &textX, &textY);
  Mouse(GUIB_ME_WHEEL, textX + 20, textY + 20, -3);
  expectShown("three wheel notches");

  int32_t x = 0, y = 0;
  kvpages::RootPosition(bar, &x, &y);
  const int32_t thumb = y + bar->GetTrackStart() + bar->GetThumbPos() + 2;
  Mouse(GUIB_ME_MOVE, x + 2, thumb);
  Mouse(GUIB_ME_LDOWN, x + 2, thumb);
  for (int32_t moved : {1, 7, bar->GetTrackLength() / 2, 1000}) {
    Mouse(GUIB_ME_MOVE, x + 2, thumb + moved);
    expectShown("dragging the thumb");
  }
  Mouse(GUIB_ME_LUP, x + 2, thumb + 1000);
  expectShown("the thumb let go at the end");
  EXPECT_EQ(BarValue(), LastRow());

  kvpages::RootPosition(bar->GetFirstArrow(), &x, &y);
  Mouse(GUIB_ME_MOVE, x + 2, y + 2);
  Mouse(GUIB_ME_LDOWN, x + 2, y + 2);
  Mouse(GUIB_ME_LUP, x + 2, y + 2);
  expectShown("the up arrow");
  kvpages::RootPosition(page_->GetTextPanel(), &textX, &textY);
  Mouse(GUIB_ME_WHEEL, textX + 20, textY + 20, 1000);
  expectShown("the wheel back to the top");
  // The positions differ, so a picture that stayed would have been seen.
  std::sort(seen.begin(), seen.end());
  EXPECT_GE(std::unique(seen.begin(), seen.end()) - seen.begin(), 7);
}

}  // namespace
