// The label's layout (ellipsis, a line taller than the label) and the panel's pictures: mode
// checks, stretching and shrinking, scroll bar set-up, and scrolling with the bars and the wheel.
#include <gtest/gtest.h>

#include "guib/widgets/guib_label.h"
#include "guib/widgets/guib_panel.h"
#include "guib/widgets/guib_scrollbar.h"
#include "tests/guib/font_fixture.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using guibtest::Ref;
using widgettest::HostTest;
using widgettest::Notes;

namespace {

// The widgets get the layout font (line height 10) as their caption font.
class Classes : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    font = guibtest::LayoutFont();
    ASSERT_EQ(env->SetProperty(GUIB_EP_FONT_DEFAULT, reinterpret_cast<uintptr_t>(font.get())), W_OK);
  }
  c_GUIB_Label* NewLabel(int32_t w, int32_t h, uint32_t format, const char* text) {
    const GUIB_WindowParams params = Params(host, 0, 0, w, h);
    auto* label = new c_GUIB_Label(&params);
    label->SetTextFormat(format);
    label->SetText(text);
    // Transparent and without a frame, the surface holds the glyphs alone.
    label->SetLook(0);
    label->SetBgColour(GUIB_COL_SURFACE, 0);
    return label;
  }
  Ref<c_GUIB_Font> font;
};

TEST_F(Classes, AWrappedLabelEndsWithAnEllipsis) {
  c_GUIB_Label* label = NewLabel(64, 20, GUIB_TF_WRAP, "some words that do not fit in the two lines");
  host->Update();
  const auto lines = guibtest::ReadLines(*label->GetSurface(), 0, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "some words that");
  // The last line is cut within a word to make room for the ellipsis.
  EXPECT_EQ(lines[1], "do not fit in th...");
  // Aligned instead, the same text runs on in one line, cut by the label's edge.
  label->SetTextFormat(GUIB_TA_LEFT | GUIB_TA_TOP);
  host->Update();
  EXPECT_EQ(guibtest::ReadLines(*label->GetSurface(), 0, 0), std::vector<std::string>{"some words that do"});
}

// Rows of the glyph 'a' painted apart: a drawing tells which row of the line lies where.
TEST_F(Classes, ALabelLowerThanALineCentresItVertically) {
  GUIB_Glyph* glyph = nullptr;
  ASSERT_TRUE(font->GetGlyph('a', &glyph));
  for (int32_t y = 0; y < guibtest::kLine; ++y)
    for (int32_t x = 0; x < 4; ++x) glyph->bitmap->WritePixel(x, y, 0xFF000000 | uint32_t(0x10 * (y + 1)));
  font->ReleaseGlyph('a');
  const struct {
    int32_t height;
    uint32_t format;
    uint32_t topRow;  // the glyph row at the label's top
  } cases[] = {
      {6, GUIB_TA_LEFT | GUIB_TA_TOP, 2},     // centred: (6 - 10) / 2
      {6, GUIB_TA_LEFT | GUIB_TA_BOTTOM, 2},  // centred as well
      {8, GUIB_TA_LEFT | GUIB_TA_TOP, 1},
      {14, GUIB_TA_LEFT | GUIB_TA_TOP, 0},    // a whole line: the format holds
      {14, GUIB_TA_LEFT | GUIB_TA_BOTTOM, 0},
  };
  for (const auto& c : cases) {
    c_GUIB_Label* label = NewLabel(20, c.height, c.format, "a");
    host->Update();
    const uint32_t top = label->GetSurface()->ReadPixel(0, 0);
    if (c.height == 14 && (c.format & GUIB_TA_BOTTOM))
      EXPECT_EQ(top, 0u) << "bottom-aligned text leaves the top free";
    else
      EXPECT_EQ(top, 0xFF000000 | (0x10 * (c.topRow + 1))) << c.height << " " << c.format;
    label->ReleaseFromParent();
  }
}

// ---- Panels -----------------------------------------------------------------------------------

// A picture whose pixel tells its place: green = x, blue = y.
c_GUIB_Bitmap* NewPicture(int32_t w, int32_t h) {
  auto* picture = new c_GUIB_Bitmap(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) picture->WritePixel(x, y, 0xFF000000 | uint32_t(x) << 8 | uint32_t(y));
  return picture;
}

class Panel : public Classes {
 protected:
  c_GUIB_Panel* NewPanel(int32_t x, int32_t y, int32_t w, int32_t h) {
    const GUIB_WindowParams params = Params(host, x, y, w, h);
    return new c_GUIB_Panel(&params);
  }
  static W_Result SetPicture(c_GUIB_Panel* panel, c_GUIB_Bitmap* picture, uint32_t mode, int32_t stepX = 0,
                             int32_t stepY = 0) {
    const GUIB_PanelPicture record{0xFF102030, picture, mode, stepX, stepY};
    return panel->SetPicture(&record);
  }
  static GUIB_Rect RectOf(const c_GUIB_Window* w) {
    int32_t x = 0, y = 0, width = 0, height = 0;
    w->GetPosition(&x, &y);
    w->GetSize(&width, &height);
    return GUIB_Rect{x, y, x + width, y + height};
  }
  static float PageOf(const c_GUIB_ScrollBar* bar) {
    GUIB_ScrollInfo info{};
    bar->GetScrollInfo(&info);
    return info.page;
  }
};

TEST_F(Panel, MixedModesAreRefusedButKept) {
  c_GUIB_Panel* panel = NewPanel(0, 0, 40, 30);
  Ref<c_GUIB_Bitmap> picture(NewPicture(10, 10));
  host->Update();
  for (uint32_t mode : {3u, 5u, 0x14u, 0x11u}) {
    EXPECT_EQ(SetPicture(panel, picture.get(), mode), W_ERR_PARAM) << mode;
    EXPECT_FALSE(panel->GetFlags() & GUIB_WF_DIRTY) << mode;
    GUIB_PanelPicture out{};
    ASSERT_EQ(panel->GetPicture(&out), W_OK);
    EXPECT_EQ(out.picture, picture.get());
    EXPECT_EQ(out.mode, mode);
    EXPECT_EQ(out.colour, 0xFF102030u);
  }
  EXPECT_EQ(picture->GetRefCount(), 2);
  // No picture after none: nothing to draw again. After a picture: drawn again.
  c_GUIB_Panel* empty = NewPanel(50, 0, 40, 30);
  host->Update();
  EXPECT_EQ(SetPicture(empty, nullptr, 0), W_OK);
  EXPECT_FALSE(empty->GetFlags() & GUIB_WF_DIRTY);
  EXPECT_EQ(SetPicture(panel, nullptr, 0), W_OK);
  EXPECT_TRUE(panel->GetFlags() & GUIB_WF_DIRTY);
  EXPECT_EQ(picture->GetRefCount(), 1);
}

TEST_F(Panel, StretchAndShrinkChangeTheCallersPicture) {
  const struct {
    uint32_t mode;
    int32_t pw, ph;
    int32_t w, h;  // afterwards
  } cases[] = {
      {GUIB_PM_STRETCH, 12, 8, 48, 32},
      {GUIB_PM_STRETCH, 100, 100, 48, 32},
      {GUIB_PM_SHRINK, 96, 40, 48, 20},  // f = 2
      {GUIB_PM_SHRINK, 30, 64, 15, 32},  // f = 2 by the height
      {GUIB_PM_SHRINK, 49, 10, 48, 10},  // 10 / (49 / 48) = 9.8 rounds to 10
      {GUIB_PM_SHRINK, 20, 10, 20, 10},  // fits: unchanged
      {GUIB_PM_TOP_LEFT, 96, 40, 96, 40},
  };
  c_GUIB_Panel* panel = NewPanel(0, 0, 48, 32);
  for (const auto& c : cases) {
    Ref<c_GUIB_Bitmap> picture(NewPicture(c.pw, c.ph));
    ASSERT_EQ(SetPicture(panel, picture.get(), c.mode), W_OK);
    EXPECT_EQ(picture->GetWidth(), c.w) << c.mode << " " << c.pw << "x" << c.ph;
    EXPECT_EQ(picture->GetHeight(), c.h) << c.mode << " " << c.pw << "x" << c.ph;
  }
}

// Panel 72 x 56 with its frame, bars 16 thick.
TEST_F(Panel, ScrollBarsAppearWhereThePictureIsLarger) {
  const struct {
    int32_t pw, ph;
    GUIB_Rect v, h;  // empty: no bar
    float vPage, hPage;
  } cases[] = {
      {100, 30, {}, {0, 40, 72, 56}, 0, 70},
      {100, 45, {56, 0, 72, 40}, {0, 40, 56, 56}, 39, 55},  // the bar's height calls for the other
      {60, 70, {56, 0, 72, 40}, {0, 40, 56, 56}, 39, 55},   // the vertical bar's width calls for the other
      {50, 70, {56, 0, 72, 56}, {}, 54, 0},
      {72, 56, {}, {}, 0, 0},
  };
  c_GUIB_Panel* panel = NewPanel(0, 0, 72, 56);
  for (const auto& c : cases) {
    Ref<c_GUIB_Bitmap> picture(NewPicture(c.pw, c.ph));
    ASSERT_EQ(SetPicture(panel, picture.get(), GUIB_PM_SCROLL), W_OK);
    const std::string name = std::to_string(c.pw) + "x" + std::to_string(c.ph);
    c_GUIB_ScrollBar* v = panel->GetVerticalBar();
    c_GUIB_ScrollBar* h = panel->GetHorizontalBar();
    ASSERT_EQ(v != nullptr, c.v.right != 0) << name;
    ASSERT_EQ(h != nullptr, c.h.right != 0) << name;
    if (v) {
      const GUIB_Rect r = RectOf(v);
      EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                std::vector<int32_t>({c.v.left, c.v.top, c.v.right, c.v.bottom})) << name;
      EXPECT_EQ(v->GetKind(), GUIB_SK_VERTICAL);
      EXPECT_EQ(PageOf(v), c.vPage) << name;
    }
    if (h) {
      const GUIB_Rect r = RectOf(h);
      EXPECT_EQ(std::vector<int32_t>({r.left, r.top, r.right, r.bottom}),
                std::vector<int32_t>({c.h.left, c.h.top, c.h.right, c.h.bottom})) << name;
      EXPECT_EQ(h->GetKind(), GUIB_SK_HORIZONTAL);
      EXPECT_EQ(PageOf(h), c.hPage) << name;
    }
  }
}

// Panel at (100, 20), 72 x 56, framed; picture 100 x 90: both bars, the view 55 x 39 inside the
// frame. Steps: 3 across, 7 down.
class PanelScrolling : public Panel {
 protected:
  void SetUp() override {
    Panel::SetUp();
    panel = NewPanel(100, 20, 72, 56);
    picture.reset(NewPicture(100, 90));
    ASSERT_EQ(SetPicture(panel, picture.get(), GUIB_PM_SCROLL, 3, 7), W_OK);
    ASSERT_NE(panel->GetVerticalBar(), nullptr);
    ASSERT_NE(panel->GetHorizontalBar(), nullptr);
    panel->GetVerticalBar()->AddHandler(Notes::Handler, &barNotes);
  }
  // The composed pixel at the view's top-left corner, inside the frame.
  uint32_t Corner() { return Pixel(101, 21); }
  static uint32_t At(int32_t x, int32_t y) { return 0xFF000000 | uint32_t(x) << 8 | uint32_t(y); }

  c_GUIB_Panel* panel = nullptr;
  Ref<c_GUIB_Bitmap> picture;
  Notes barNotes;
};

TEST_F(PanelScrolling, TheWheelMovesByTheStepWithinTheEnds) {
  EXPECT_EQ(Corner(), At(0, 0));
  host->MouseEvent(GUIB_ME_WHEEL, 120, 40, -1);
  EXPECT_EQ(panel->GetScrollY(), 7);
  EXPECT_EQ(Corner(), At(0, 7));
  host->MouseEvent(GUIB_ME_WHEEL, 120, 40, -100);
  // The end: range 90, page 39.
  EXPECT_EQ(panel->GetScrollY(), 51);
  EXPECT_EQ(Corner(), At(0, 51));
  EXPECT_EQ(Pixel(101 + 54, 21 + 38), At(54, 51 + 38));
  host->MouseEvent(GUIB_ME_WHEEL, 120, 40, 2);
  EXPECT_EQ(panel->GetScrollY(), 37);
  host->MouseEvent(GUIB_ME_WHEEL, 120, 40, 100);
  EXPECT_EQ(panel->GetScrollY(), 0);
  // The panel moves its bar without telling the bar's handlers.
  EXPECT_EQ(barNotes.Count(GUIB_SB_CHANGED), 0);
  int32_t thumbAfter = panel->GetVerticalBar()->GetThumbPos();
  EXPECT_EQ(thumbAfter, 0);
}

TEST_F(PanelScrolling, TheBarsScrollThePicture) {
  // The vertical bar (x 156..171) dragged from its thumb far down: to the end.
  c_GUIB_ScrollBar* v = panel->GetVerticalBar();
  const int32_t thumbY = 20 + v->GetTrackStart() + v->GetThumbPos() + 2;
  host->MouseEvent(GUIB_ME_MOVE, 163, thumbY, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 163, thumbY, 0);
  host->MouseEvent(GUIB_ME_MOVE, 163, thumbY + 3, 0);
  EXPECT_GT(panel->GetScrollY(), 0);  // follows while dragging
  host->MouseEvent(GUIB_ME_MOVE, 163, 400, 0);
  host->MouseEvent(GUIB_ME_LUP, 163, 400, 0);
  EXPECT_EQ(panel->GetScrollY(), 51);
  // The right arrow of the horizontal bar (y 60..75, arrow at x 140..155): one step per press.
  host->MouseEvent(GUIB_ME_MOVE, 148, 68, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 148, 68, 0);
  host->MouseEvent(GUIB_ME_LUP, 148, 68, 0);
  EXPECT_EQ(panel->GetScrollX(), 3);
  EXPECT_EQ(Corner(), At(3, 51));
  // The wheel over a bar moves that bar, which tells the panel.
  host->MouseEvent(GUIB_ME_WHEEL, 120, 68, -100);
  EXPECT_EQ(panel->GetScrollX(), 45);  // range 100, page 55
  EXPECT_EQ(Corner(), At(45, 51));
}

// A new picture keeps the offsets only as far as the new bars allow.
TEST_F(PanelScrolling, ANewPictureBringsTheOffsetsIntoItsRange) {
  host->MouseEvent(GUIB_ME_WHEEL, 120, 40, -100);
  EXPECT_EQ(panel->GetScrollY(), 51);
  Ref<c_GUIB_Bitmap> shorter(NewPicture(100, 60));
  ASSERT_EQ(SetPicture(panel, shorter.get(), GUIB_PM_SCROLL, 3, 7), W_OK);
  EXPECT_EQ(panel->GetScrollY(), 21);  // range 60, page 39
  EXPECT_EQ(Corner(), At(0, 21));
  Ref<c_GUIB_Bitmap> small(NewPicture(20, 20));
  ASSERT_EQ(SetPicture(panel, small.get(), GUIB_PM_TOP_LEFT), W_OK);
  EXPECT_EQ(panel->GetVerticalBar(), nullptr);
  EXPECT_EQ(panel->GetHorizontalBar(), nullptr);
  EXPECT_EQ(Corner(), At(0, 0));
}

}  // namespace
