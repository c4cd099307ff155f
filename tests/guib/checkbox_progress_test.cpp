// The check box's clicks and the value it reports, its layout and hit area; the progress bar's
// position, percentage text, filled length and redraw marking.
#include <gtest/gtest.h>

#include <string>

#include "guib/widgets/guib_checkbox.h"
#include "guib/widgets/guib_progressbar.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using widgettest::HostTest;
using widgettest::Notes;

namespace {

// ---- Check box ----------------------------------------------------------------------------------

class CheckBox : public HostTest {
 protected:
  // 120 x 20 at (100, 50); box on the left, centred: {0, 5, 10, 15}. Without a font the caption
  // is empty, from 15 to 15.
  c_GUIB_CheckBox* Make() {
    GUIB_WindowParams params = Params(host, 100, 50, 120, 20);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    return new c_GUIB_CheckBox(&params);
  }
  void Mouse(int event, int32_t x, int32_t y) { host->MouseEvent(event, x, y, 0); }

  Notes notes;
};

constexpr int32_t kOnBox[2] = {105, 60};

TEST_F(CheckBox, AClickTogglesAndReportsTheNewValue) {
  const struct {
    const char* name;
    int32_t start;
    bool releasedOutside;
    std::vector<int32_t> reported;
  } cases[] = {
      {"clear becomes checked", GUIB_CV_CLEAR, false, {1}},
      {"checked becomes clear", GUIB_CV_CHECKED, false, {0}},
      {"the third state becomes clear", GUIB_CV_THIRD, false, {0}},
      {"released outside: no change", GUIB_CV_CLEAR, true, {}},
  };
  for (const auto& c : cases) {
    c_GUIB_CheckBox* box = Make();
    box->SetValue(c.start);
    notes.lines.clear();
    Mouse(GUIB_ME_MOVE, kOnBox[0], kOnBox[1]);
    Mouse(GUIB_ME_LDOWN, kOnBox[0], kOnBox[1]);
    if (c.releasedOutside) Mouse(GUIB_ME_MOVE, 400, 200);
    const int32_t up[2] = {c.releasedOutside ? 400 : kOnBox[0], c.releasedOutside ? 200 : kOnBox[1]};
    Mouse(GUIB_ME_LUP, up[0], up[1]);
    EXPECT_EQ(notes.Values(GUIB_CB_CHANGED), c.reported) << c.name;
    EXPECT_EQ(host->GetCaptured(), nullptr) << c.name;
    box->ReleaseFromParent();
  }
  // A double click counts as a second press: two changes, back where it started.
  Make();
  notes.lines.clear();
  Mouse(GUIB_ME_MOVE, kOnBox[0], kOnBox[1]);
  for (int event : {GUIB_ME_LDOWN, GUIB_ME_LUP, GUIB_ME_LDBLCLK, GUIB_ME_LUP}) Mouse(event, kOnBox[0], kOnBox[1]);
  EXPECT_EQ(notes.Values(GUIB_CB_CHANGED), (std::vector<int32_t>{1, 0}));
}

TEST_F(CheckBox, OnlyTheBoxAndTheCaptionTakeClicks) {
  widgettest::Probe* behind = Add("behind", host, 0, 0, 640, 284);
  c_GUIB_CheckBox* box = Make();
  EXPECT_EQ(box->GetBoxRect().left, 0);
  EXPECT_EQ(box->GetBoxRect().top, 5);
  EXPECT_EQ(box->GetBoxRect().right, 10);
  // Values above 2 are ignored.
  box->SetValue(3);
  notes.lines.clear();
  Mouse(GUIB_ME_MOVE, 100 + 80, 60);
  Mouse(GUIB_ME_LDOWN, 100 + 80, 60);
  Mouse(GUIB_ME_LUP, 100 + 80, 60);
  EXPECT_EQ(notes.Count(GUIB_CB_CHANGED), 0);
  EXPECT_EQ(log.back(), "behind:lup 180,60");
  (void)behind;

  // Box on the right: the caption's right end sits a box and a half from the edge.
  box->SetLayout(GUIB_CL_BOX_RIGHT);
  box->SetCheckText(u"yes");
  EXPECT_EQ(box->GetBoxRect().left, 110);
  EXPECT_EQ(box->GetTextRect().right, 105);
}

// ---- Progress bar -------------------------------------------------------------------------------

class ProgressBar : public HostTest {
 protected:
  c_GUIB_ProgressBar* Make(uint32_t look) {
    const GUIB_WindowParams params = Params(host, 10, 10, 101, 12);
    auto* bar = new c_GUIB_ProgressBar(&params);
    bar->SetLook(look);
    return bar;
  }
};

TEST_F(ProgressBar, PositionPercentTextAndFilledLength) {
  const struct {
    int32_t pos;
    int32_t stored;
    const char* text;
    int32_t filledFramed;  // of 100 inner pixels
    int32_t filledPlain;   // of 101
  } cases[] = {
      {33, 33, " 33 %", 33, 33},    {0, 0, "  0 %", 0, 0},       {5, 5, "  5 %", 5, 5},
      {100, 100, "100 %", 100, 101}, {150, 100, "100 %", 100, 101}, {-5, 0, "  0 %", 0, 0},
      {42, 42, " 42 %", 42, 42},
  };
  c_GUIB_ProgressBar* framed = Make(GUIB_LOOK_FRAME);
  c_GUIB_ProgressBar* plain = Make(0);
  EXPECT_STREQ(framed->GetPercentText(), "  0 %");
  for (const auto& c : cases) {
    framed->SetProgress(c.pos, 0);
    plain->SetProgress(c.pos, 0);
    EXPECT_EQ(framed->GetPos(), c.stored) << c.pos;
    EXPECT_EQ(framed->GetPercent(), c.stored) << c.pos;
    EXPECT_STREQ(framed->GetPercentText(), c.text) << c.pos;
    EXPECT_EQ(framed->GetFilled(), c.filledFramed) << c.pos;
    EXPECT_EQ(plain->GetFilled(), c.filledPlain) << c.pos;
  }
}

TEST_F(ProgressBar, TheSamePositionOrTheQuietFlagLeavesItClean) {
  c_GUIB_ProgressBar* bar = Make(GUIB_LOOK_FRAME);
  host->Update();
  ASSERT_FALSE(bar->GetFlags() & GUIB_WF_DIRTY);
  bar->SetProgress(20, 0);
  EXPECT_TRUE(bar->GetFlags() & GUIB_WF_DIRTY);
  host->Update();
  bar->SetProgress(20, 0);
  EXPECT_FALSE(bar->GetFlags() & GUIB_WF_DIRTY);
  bar->SetProgress(60, GUIB_PB_NO_REDRAW);
  EXPECT_FALSE(bar->GetFlags() & GUIB_WF_DIRTY);
  EXPECT_EQ(bar->GetPercent(), 60);
  // The next redraw shows the new numbers: the filled part reaches column 60.
  bar->MarkDirty();
  GUIB_Colour filled = 0, rest = 0;
  bar->GetBgColour(GUIB_COL_HOVER, &filled);
  bar->GetBgColour(GUIB_COL_NORMAL, &rest);
  host->Update();
  EXPECT_EQ(bar->GetSurface()->ReadPixel(59, 5), filled);
  EXPECT_EQ(bar->GetSurface()->ReadPixel(60, 5), rest);
}

}  // namespace
