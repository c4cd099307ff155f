// The scroll bar: layout of arrows, track and thumb; the settings; thumb dragging and track
// paging up to both ends; arrows and wheel steps; arrow icons from the environment.
#include <gtest/gtest.h>

#include "guib/widgets/guib_button.h"
#include "guib/widgets/guib_scrollbar.h"
#include "tests/guib/guib_test_util.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using guibtest::Ref;
using widgettest::HostTest;
using widgettest::Notes;

namespace {

class ScrollBar : public HostTest {
 protected:
  c_GUIB_ScrollBar* Make(int32_t x, int32_t y, int32_t w, int32_t h) {
    GUIB_WindowParams params = Params(host, x, y, w, h);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    return new c_GUIB_ScrollBar(&params);
  }
  static void Set(c_GUIB_Slider* bar, float min, float max, float value, float page, float step,
                  int32_t orientation = 0) {
    const GUIB_ScrollInfo info{min, max, value, page, step, orientation};
    ASSERT_EQ(bar->SetScrollInfo(&info), W_OK);
  }
  static float Value(const c_GUIB_Slider* bar) {
    GUIB_ScrollInfo info{};
    bar->GetScrollInfo(&info);
    return info.value;
  }
  void Mouse(int event, int32_t x, int32_t y) { host->MouseEvent(event, x, y, 0); }
  void Wheel(int32_t x, int32_t y, int32_t steps) { host->MouseEvent(GUIB_ME_WHEEL, x, y, steps); }
  std::vector<int32_t> Take(int code) {
    std::vector<int32_t> values = notes.Values(code);
    notes.lines.clear();
    return values;
  }

  Notes notes;
};

using Values = std::vector<int32_t>;

TEST_F(ScrollBar, ConstructionAndLayout) {
  const struct {
    int32_t w, h;
    float max, page;
    uint32_t kind;
    int32_t arrow, track, thumb;
  } cases[] = {
      {16, 116, 99, 10, GUIB_SK_VERTICAL, 16, 84, 8},        // defaults: round(84 * 10 / 99)
      {100, 16, 20, 10, GUIB_SK_HORIZONTAL, 16, 68, 34},     // half the range, half the track
      {100, 16, 99, 10, GUIB_SK_HORIZONTAL, 16, 68, 8},      // round(68 * 10 / 99) = 7: raised to u / 2
      {16, 116, 100, 25, GUIB_SK_VERTICAL, 16, 84, 21},      // a quarter
      {16, 116, 1000, 10, GUIB_SK_VERTICAL, 16, 84, 8},      // a long range: at least u / 2
      {16, 38, 1000, 10, GUIB_SK_VERTICAL, 16, 6, 0},        // the minimum does not fit the track
      {16, 20, 99, 10, GUIB_SK_VERTICAL, 10, 0, 0},          // shorter than two arrows
      {10, 100, 99, 10, GUIB_SK_VERTICAL, 10, 80, 8},        // narrow: arrows as wide as the bar
      {16, 16, 99, 10, GUIB_SK_VERTICAL, 8, 0, 0},           // square counts as vertical
      {16, 116, 10, 10, GUIB_SK_VERTICAL, 16, 84, 0},        // the page covers the range
  };
  for (const auto& c : cases) {
    c_GUIB_ScrollBar* bar = Make(0, 0, c.w, c.h);
    Set(bar, 0, c.max, 0, c.page, 1);
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + " max " + std::to_string(c.max);
    EXPECT_EQ(bar->GetKind(), c.kind) << name;
    EXPECT_EQ(bar->GetTrackStart(), c.arrow) << name;
    EXPECT_EQ(bar->GetTrackLength(), c.track) << name;
    EXPECT_EQ(bar->GetThumbLength(), c.thumb) << name;
    ASSERT_NE(bar->GetFirstArrow(), nullptr);
    ASSERT_NE(bar->GetSecondArrow(), nullptr);
    const bool horizontal = c.kind == GUIB_SK_HORIZONTAL;
    int32_t x = -1, y = -1, w = -1, h = -1;
    bar->GetSecondArrow()->GetPosition(&x, &y);
    bar->GetSecondArrow()->GetSize(&w, &h);
    EXPECT_EQ(x, horizontal ? c.w - c.arrow : 0) << name;
    EXPECT_EQ(y, horizontal ? 0 : c.h - c.arrow) << name;
    EXPECT_EQ(w, horizontal ? c.arrow : c.w) << name;
    EXPECT_EQ(h, horizontal ? c.h : c.arrow) << name;
    EXPECT_EQ(bar->GetFirstArrow()->GetOptions(), GUIB_BO_PRESS);
    bar->ReleaseFromParent();
  }
}

TEST_F(ScrollBar, SettingsAreCheckedAndClamped) {
  c_GUIB_ScrollBar* bar = Make(0, 0, 16, 116);
  GUIB_ScrollInfo info{};
  bar->GetScrollInfo(&info);
  EXPECT_EQ(info.min, 0.0f);
  EXPECT_EQ(info.max, 99.0f);
  EXPECT_EQ(info.value, 0.0f);
  EXPECT_EQ(info.page, 10.0f);
  EXPECT_EQ(info.lineStep, 1.0f);
  EXPECT_EQ(info.orientation, 2);

  Set(bar, 0, 10, 20, 5, 1);
  EXPECT_EQ(Value(bar), 5.0f);
  Set(bar, 3, 10, -4, 5, 1);
  EXPECT_EQ(Value(bar), 3.0f);
  const GUIB_ScrollInfo bad{11, 10, 0, 1, 1, 0};
  EXPECT_EQ(bar->SetScrollInfo(&bad), W_ERR_PARAM);
  bar->GetScrollInfo(&info);
  EXPECT_EQ(info.min, 3.0f);
  // The thumb follows the value: (50 - 0) / 80 * (84 - 17).
  Set(bar, 0, 100, 50, 20, 1);
  EXPECT_EQ(bar->GetThumbLength(), 17);
  EXPECT_EQ(bar->GetThumbPos(), 42);
  // A new size lays it out again.
  bar->SetSize(16, 216);
  EXPECT_EQ(bar->GetTrackLength(), 184);
  EXPECT_EQ(bar->GetThumbLength(), 37);
  int32_t x = 0, y = 0;
  bar->GetSecondArrow()->GetPosition(&x, &y);
  EXPECT_EQ(y, 200);
}

// Bar at (200, 20), 16 x 116: track from y 36, 84 long; range 0 to 100, page 20: thumb 17,
// 67 pixels of travel.
class ScrollBarInput : public ScrollBar {
 protected:
  void SetUp() override {
    ScrollBar::SetUp();
    bar = Make(200, 20, 16, 116);
    Set(bar, 0, 100, 0, 20, 5);
    notes.lines.clear();
  }
  static constexpr int32_t kX = 208;
  static constexpr int32_t kTrackTop = 36;
  c_GUIB_ScrollBar* bar = nullptr;
};

TEST_F(ScrollBarInput, DraggingTheThumbStopsAtBothEnds) {
  Mouse(GUIB_ME_MOVE, kX, kTrackTop + 5);
  EXPECT_TRUE(bar->IsThumbHovered());
  Mouse(GUIB_ME_LDOWN, kX, kTrackTop + 5);
  EXPECT_TRUE(bar->IsDragging());
  EXPECT_EQ(host->GetCaptured(), bar);
  Mouse(GUIB_ME_MOVE, kX, kTrackTop + 35);  // 30 pixels: 80 * 30 / 67
  Mouse(GUIB_ME_MOVE, kX, 400);             // far below the bar
  Mouse(GUIB_ME_MOVE, kX, 410);             // no change: no note
  EXPECT_EQ(Take(GUIB_SB_TRACKING), (Values{35, 80}));
  EXPECT_EQ(Value(bar), 80.0f);
  EXPECT_EQ(bar->GetThumbPos(), 67);
  Mouse(GUIB_ME_LUP, kX, 410);
  // The release tells the end value even though it did not change.
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{80}));
  EXPECT_FALSE(bar->IsDragging());
  EXPECT_EQ(host->GetCaptured(), nullptr);

  // Grab at 7 pixels into the thumb (at 67) and pull far above.
  Mouse(GUIB_ME_MOVE, kX, kTrackTop + 74);
  Mouse(GUIB_ME_LDOWN, kX, kTrackTop + 74);
  Mouse(GUIB_ME_MOVE, kX, kTrackTop + 74 - 1);
  Mouse(GUIB_ME_MOVE, kX, -300);
  Mouse(GUIB_ME_LUP, kX, -300);
  EXPECT_EQ(notes.Values(GUIB_SB_TRACKING), (Values{78, 0}));
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{0}));
  EXPECT_EQ(Value(bar), 0.0f);
  EXPECT_EQ(bar->GetThumbPos(), 0);
}

TEST_F(ScrollBarInput, TrackClicksCentreTheThumbWithinTheEnds) {
  const struct {
    int32_t c;  // along the track
    float value;
    Values notes;
  } cases[] = {
      {83, 80, {80}},               // last pixel: the thumb cannot go further
      {0, 0, {0}},                  // first pixel
      {40, 80.0f * 32 / 67, {38}},  // the thumb's centre at 40: position 32
      {45, 80.0f * 32 / 67, {38}},  // now on the thumb: a drag without movement, still told
  };
  for (const auto& c : cases) {
    Mouse(GUIB_ME_MOVE, kX, kTrackTop + c.c);
    Mouse(GUIB_ME_LDOWN, kX, kTrackTop + c.c);
    Mouse(GUIB_ME_LUP, kX, kTrackTop + c.c);
    EXPECT_FLOAT_EQ(Value(bar), c.value) << c.c;
    EXPECT_EQ(notes.Count(GUIB_SB_TRACKING), 0);
    EXPECT_EQ(Take(GUIB_SB_CHANGED), c.notes) << c.c;
    EXPECT_FALSE(bar->IsDragging());
  }
}

TEST_F(ScrollBarInput, ArrowsStepAndRepeatWithinTheEnds) {
  const int32_t up = 28, down = 20 + 116 - 8;
  Mouse(GUIB_ME_MOVE, kX, up);
  Mouse(GUIB_ME_LDOWN, kX, up);  // already at the start
  Mouse(GUIB_ME_LUP, kX, up);
  EXPECT_EQ(notes.Count(GUIB_SB_CHANGED), 0);
  Mouse(GUIB_ME_MOVE, kX, down);
  Mouse(GUIB_ME_LDOWN, kX, down);  // clicks on the press
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{5}));
  // Held: the arrow repeats with the tick until the end of the range.
  const uint32_t now = W_GetTicks() + 1000;
  for (uint32_t i = 0; i < 20; ++i) host->Broadcast(GUIB_MSG_TICK, now + 100 * i, 0, GUIB_BM_ALL);
  Mouse(GUIB_ME_LUP, kX, down);
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80}));
  EXPECT_EQ(Value(bar), 80.0f);
  EXPECT_EQ(bar->GetThumbPos(), 67);
  Mouse(GUIB_ME_MOVE, kX, up);
  Mouse(GUIB_ME_LDOWN, kX, up);
  Mouse(GUIB_ME_LUP, kX, up);
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{75}));
}

TEST_F(ScrollBarInput, WheelStepsAreClamped) {
  const struct {
    int32_t steps;
    float value;
    Values notes;
  } cases[] = {
      {1, 0, {}},        // away from the user at the start: nothing
      {-2, 10, {10}},    // towards the user: down by two line steps
      {-100, 80, {80}},  // stops at max - page
      {3, 65, {65}},
      {100, 0, {0}},
  };
  for (const auto& c : cases) {
    Wheel(kX, 60, c.steps);
    EXPECT_EQ(Value(bar), c.value) << c.steps;
    EXPECT_EQ(Take(GUIB_SB_CHANGED), c.notes) << c.steps;
  }
}

// With the page as large as the range there is no thumb: arrows and track do nothing, while the
// wheel still clamps the value into the range.
TEST_F(ScrollBarInput, APageLargerThanTheRangeLeavesOnlyTheWheel) {
  Set(bar, 0, 10, 0, 20, 1);
  EXPECT_EQ(bar->GetThumbLength(), 0);
  EXPECT_EQ(Value(bar), -10.0f);
  notes.lines.clear();
  for (int32_t y : {28, 60, 128}) {
    Mouse(GUIB_ME_MOVE, kX, y);
    Mouse(GUIB_ME_LDOWN, kX, y);
    Mouse(GUIB_ME_LUP, kX, y);
  }
  EXPECT_EQ(notes.Count(GUIB_SB_CHANGED), 0);
  EXPECT_EQ(Value(bar), -10.0f);
  Wheel(kX, 60, 1);
  EXPECT_EQ(Value(bar), 0.0f);
  EXPECT_EQ(Take(GUIB_SB_CHANGED), (Values{0}));
}

TEST_F(ScrollBar, ArrowIconsComeFromTheEnvironmentByOrientation) {
  for (int32_t key = 1; key <= 8; ++key) {
    Ref<c_GUIB_Bitmap> image(new c_GUIB_Bitmap(1, 1));
    image->WritePixel(0, 0, 0xFF000000 | uint32_t(key));
    ASSERT_EQ(env->SetImage(key, image.get()), W_OK);
  }
  const auto keyOf = [](const c_GUIB_Button* arrow, uint32_t index) {
    const c_GUIB_Bitmap* icon = arrow->GetIcon(index);
    return icon ? int(icon->ReadPixel(0, 0) & 0xFF) : 0;
  };
  c_GUIB_ScrollBar* bar = Make(0, 0, 16, 100);
  const struct {
    uint32_t index;
    int first, second;
  } vertical[] = {{0, 1, 3}, {6, 1, 3}, {4, 2, 4}, {7, 2, 4}, {1, 0, 0}},
    horizontal[] = {{0, 5, 7}, {6, 5, 7}, {4, 6, 8}, {7, 6, 8}, {1, 0, 0}};
  for (const auto& v : vertical) {
    EXPECT_EQ(keyOf(bar->GetFirstArrow(), v.index), v.first) << v.index;
    EXPECT_EQ(keyOf(bar->GetSecondArrow(), v.index), v.second) << v.index;
  }
  Set(bar, 0, 99, 0, 10, 1, 1);
  EXPECT_EQ(bar->GetKind(), GUIB_SK_HORIZONTAL);
  // Lying along 16 pixels: arrows of 8.
  EXPECT_EQ(bar->GetTrackStart(), 8);
  for (const auto& v : horizontal) {
    EXPECT_EQ(keyOf(bar->GetFirstArrow(), v.index), v.first) << v.index;
    EXPECT_EQ(keyOf(bar->GetSecondArrow(), v.index), v.second) << v.index;
  }
}

}  // namespace
