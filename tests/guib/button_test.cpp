// The button's input: when a press becomes a click, auto-repeat timed by the tick, the hit mask,
// and its table setters.
#include <gtest/gtest.h>

#include <cstdio>

#include "guib/graphics/guib_font.h"
#include "guib/widgets/guib_button.h"
#include "tests/guib/guib_test_util.h"
#include "tests/guib/widget_fixture.h"
#include "tests/guib/widget_notes.h"

using guibtest::Ref;
using widgettest::HostTest;
using widgettest::Notes;

namespace {

// Puts a button on the host from HostTest and drives it with mouse events and ticks, so the host's
// own hit testing, hover and capture take part. The handler records the notifications in notes,
// and the tests count them by code.
class Button : public HostTest {
 protected:
  // A 40 x 20 button at (100, 50) whose notifications are noted.
  c_GUIB_Button* Make(uint32_t options = GUIB_BO_DEFAULT) {
    // In host coordinates the button covers x 100 to 139 and y 50 to 69, because the right and
    // bottom edges are exclusive.
    GUIB_WindowParams params = Params(host, 100, 50, 40, 20);
    params.handler = Notes::Handler;
    params.handlerData = &notes;
    auto* button = new c_GUIB_Button(&params);
    button->SetOptions(options);
    return button;
  }
  // The position is in host coordinates. HitTest and OnMouse, called directly on a button further
  // down, take the button's own.
  void Mouse(int event, int32_t x, int32_t y) { host->MouseEvent(event, x, y, 0); }
  // The time is whatever the test passes in, so repeats can be checked without waiting. It must be
  // on the same scale as W_GetTicks, which the press reads.
  void Tick(uint32_t now) { host->Broadcast(GUIB_MSG_TICK, now, 0, GUIB_BM_ALL); }

  // Shared by every button a test makes, so tests that loop over cases clear the lines before each
  // one.
  Notes notes;
};

// Points: inside the button, outside it.
constexpr int32_t kIn[2] = {110, 60};
constexpr int32_t kOut[2] = {300, 200};

// Each case plays its steps on a fresh button. The steps start with a move because the host has to
// know what the mouse is over before the press.
TEST_F(Button, AClickNeedsPressAndReleaseOverTheButton) {
  struct Step {
    int event;
    bool inside;
  };
  // The second press of a double click arrives as GUIB_ME_LDBLCLK in place of GUIB_ME_LDOWN. By
  // default it counts as a full press, giving 2 clicks; GUIB_BO_SINGLE_CLICKS drops it, giving 1,
  // yet still accepts a second GUIB_ME_LDOWN.
  const struct {
    const char* name;
    uint32_t options;
    std::vector<Step> steps;
    int clicks;
  } cases[] = {
      {"press and release", GUIB_BO_DEFAULT, {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}}, 1},
      {"dragged out and released outside", GUIB_BO_DEFAULT,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_MOVE, false}, {GUIB_ME_LUP, false}}, 0},
      {"dragged out and back in", GUIB_BO_DEFAULT,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_MOVE, false}, {GUIB_ME_MOVE, true}, {GUIB_ME_LUP, true}},
       1},
      {"pressed elsewhere, released here", GUIB_BO_DEFAULT,
       {{GUIB_ME_MOVE, false}, {GUIB_ME_LDOWN, false}, {GUIB_ME_MOVE, true}, {GUIB_ME_LUP, true}}, 0},
      {"double click", GUIB_BO_DEFAULT,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}, {GUIB_ME_LDBLCLK, true}, {GUIB_ME_LUP, true}},
       2},
      {"single clicks: a double click clicks once", GUIB_BO_SINGLE_CLICKS,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}, {GUIB_ME_LDBLCLK, true}, {GUIB_ME_LUP, true}},
       1},
      {"single clicks: a second plain press clicks again", GUIB_BO_SINGLE_CLICKS,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}},
       2},
      {"single clicks with the press option", GUIB_BO_PRESS | GUIB_BO_SINGLE_CLICKS,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_LUP, true}, {GUIB_ME_LDBLCLK, true}, {GUIB_ME_LUP, true}},
       1},
      {"press option: the press clicks", GUIB_BO_PRESS, {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}}, 1},
      {"press option: the release adds nothing", GUIB_BO_PRESS,
       {{GUIB_ME_MOVE, true}, {GUIB_ME_LDOWN, true}, {GUIB_ME_MOVE, false}, {GUIB_ME_MOVE, true}, {GUIB_ME_LUP, true}},
       1},
  };
  for (const auto& c : cases) {
    c_GUIB_Button* button = Make(c.options);
    notes.lines.clear();
    for (const Step& s : c.steps) Mouse(s.event, s.inside ? kIn[0] : kOut[0], s.inside ? kIn[1] : kOut[1]);
    EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), c.clicks) << c.name;
    // Tracking always ends with the release, and the capture with it.
    if (c.steps.back().event == GUIB_ME_LUP) {
      // The state is 0 even when the release happens over the button, so hovering alone sets no
      // state bit.
      EXPECT_EQ(button->GetState(), 0u) << c.name;
      EXPECT_EQ(host->GetCaptured(), nullptr) << c.name;
    }
    // One case ends with the button still held. This release and the move away leave the host with
    // no capture or hover on a button that is about to go. The clicks are already counted, and the
    // next case clears the notes.
    Mouse(GUIB_ME_LUP, kOut[0], kOut[1]);
    Mouse(GUIB_ME_MOVE, kOut[0] + 1, kOut[1]);
    button->ReleaseFromParent();
  }
}

TEST_F(Button, DraggingOutDisarmsAndKeepsTheCapture) {
  c_GUIB_Button* button = Make();
  Mouse(GUIB_ME_MOVE, kIn[0], kIn[1]);
  Mouse(GUIB_ME_LDOWN, kIn[0], kIn[1]);
  // Tracking lasts from the press to the release; armed is set only while the mouse is also over
  // the button.
  EXPECT_EQ(button->GetState(), GUIB_BS_ARMED | GUIB_BS_TRACKING);
  EXPECT_EQ(host->GetCaptured(), button);
  Mouse(GUIB_ME_MOVE, kOut[0], kOut[1]);
  EXPECT_EQ(button->GetState(), GUIB_BS_TRACKING);
  // The capture keeps the hover until the release.
  EXPECT_EQ(host->GetHovered(), button);
  // No move follows this release: ending the capture is enough for the host to drop the hover.
  Mouse(GUIB_ME_LUP, kOut[0], kOut[1]);
  EXPECT_EQ(button->GetState(), 0u);
  EXPECT_NE(host->GetHovered(), button);
}

// The first repeat comes once the delay has passed after the press, then one per interval, and
// only while the button is armed and under the mouse. The press reads the clock itself, so the
// test brackets it.
TEST_F(Button, AutoRepeatFollowsTheTick) {
  // With GUIB_BO_PRESS the click comes at the press, otherwise at the release. The repeats must be
  // the same for both.
  for (uint32_t options : {GUIB_BO_PRESS, GUIB_BO_DEFAULT}) {
    c_GUIB_Button* button = Make(options);
    notes.lines.clear();
    Mouse(GUIB_ME_MOVE, kIn[0], kIn[1]);
    const uint32_t before = W_GetTicks();
    Mouse(GUIB_ME_LDOWN, kIn[0], kIn[1]);
    const uint32_t after = W_GetTicks();
    const int pressClicks = options == GUIB_BO_PRESS ? 1 : 0;
    EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), pressClicks);

    // The press time lies between before and after. With before 1000, the press at 1002 and after
    // 1003, this tick is 1250, only 248 after the press, while first is 1254, which is 252 after
    // it. Both checks hold wherever the press falls.
    Tick(before + 250);  // not later than the delay
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 0);
    const uint32_t first = after + 251;
    Tick(first);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 1);
    // The interval of 50 must be exceeded, not just reached: 50 gives nothing, 51 gives the second
    // repeat.
    Tick(first + 50);  // the interval has not passed yet
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 1);
    Tick(first + 51);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 2);
    // Intervals count from the last repeat, at first + 51. This tick is 9 later and does nothing;
    // first + 102 is 51 later and repeats.
    Tick(first + 60);
    Tick(first + 102);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 3);

    // Disarmed while outside: no repeats; back inside they go on.
    Mouse(GUIB_ME_MOVE, kOut[0], kOut[1]);
    Tick(first + 500);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 3);
    Mouse(GUIB_ME_MOVE, kIn[0], kIn[1]);
    // The last repeat was 399 earlier, so one tick is enough. Only one repeat comes, as the missed
    // intervals are not made up.
    Tick(first + 501);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 4);

    Mouse(GUIB_ME_LUP, kIn[0], kIn[1]);
    Tick(first + 1000);
    EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 4);
    // One click in total for both options: from the press with GUIB_BO_PRESS, from the release
    // just above without it.
    EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), 1);
    button->ReleaseFromParent();
  }
}

TEST_F(Button, TheRepeatTimesComeFromTheEnvironment) {
  ASSERT_EQ(env->SetProperty(GUIB_EP_REPEAT_DELAY, 1000), W_OK);
  ASSERT_EQ(env->SetProperty(GUIB_EP_REPEAT_INTERVAL, 7), W_OK);
  Make(GUIB_BO_PRESS);
  Mouse(GUIB_ME_MOVE, kIn[0], kIn[1]);
  const uint32_t before = W_GetTicks();
  Mouse(GUIB_ME_LDOWN, kIn[0], kIn[1]);
  const uint32_t after = W_GetTicks();
  Tick(before + 1000);
  EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 0);
  // The first repeat. The tick at 1008 is exactly 7 later and too early; the one at 1009 is 8
  // later and repeats.
  Tick(after + 1001);
  Tick(after + 1008);
  EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 1);
  Tick(after + 1009);
  EXPECT_EQ(notes.Count(GUIB_BN_REPEAT), 2);
}

// Dark mask pixels are holes: the press reaches the widget behind.
TEST_F(Button, TheMaskLetsClicksThroughWhereItIsDark) {
  // Covers x 90 to 189 and y 40 to 99, so it lies under the whole button and receives whatever the
  // mask lets through.
  widgettest::Probe* behind = Add("behind", nullptr, 90, 40, 100, 60);
  c_GUIB_Button* button = Make();
  Ref<c_GUIB_Bitmap> mask(new c_GUIB_Bitmap(40, 20));
  mask->SetColour(0xFF0A0A0B);  // sum 31: a hole
  mask->FillRect(0, 0, 20, 20);
  mask->SetColour(0xFF0A0A0C);  // sum 32: part of the button
  // FillRect leaves out its right and bottom edges, so columns 0 to 19 are holes and 20 to 39 are
  // solid.
  mask->FillRect(20, 0, 40, 20);
  button->SetMask(mask.get());
  // Columns 19 and 20 are the two sides of the mask's border; 40 is just past the button's right
  // edge.
  EXPECT_EQ(button->HitTest(19, 5), 0);
  EXPECT_EQ(button->HitTest(20, 5), 1);
  EXPECT_EQ(button->HitTest(40, 5), 0);

  // In the button's coordinates these are columns 5, a hole, and 25, solid. Only the second may
  // click.
  for (int32_t x : {105, 125}) {
    Mouse(GUIB_ME_MOVE, x, 60);
    Mouse(GUIB_ME_LDOWN, x, 60);
    Mouse(GUIB_ME_LUP, x, 60);
  }
  EXPECT_EQ(notes.Count(GUIB_BN_CLICKED), 1);
  // The probe logs its own coordinates: 105 - 90 = 15 and 60 - 40 = 20. The press at 125 would
  // read 35,20 and must be absent.
  EXPECT_NE(std::find(log.begin(), log.end(), "behind:ldown 15,20"), log.end());
  EXPECT_EQ(std::find(log.begin(), log.end(), "behind:ldown 35,20"), log.end());
  (void)behind;
}

TEST_F(Button, TablesHoldReferencesAndRejectBadIndices) {
  Ref<c_GUIB_Bitmap> icon(new c_GUIB_Bitmap(4, 4));
  c_GUIB_Button* button = Make();
  EXPECT_FALSE(button->GetFlags() & GUIB_WF_FOCUSABLE);
  EXPECT_EQ(button->GetOptions(), GUIB_BO_DEFAULT);
  EXPECT_EQ(button->SetIcon(icon.get(), 9), W_ERR_BADCODE);
  EXPECT_EQ(button->SetImage(icon.get(), 9), W_ERR_BADCODE);
  // A refused index must not leave a reference behind; the one counted is the test's own.
  EXPECT_EQ(icon->GetRefCount(), 1);
  for (uint32_t i = 0; i < 9; ++i) {
    ASSERT_EQ(button->SetIcon(icon.get(), i), W_OK);
    ASSERT_EQ(button->SetImage(icon.get(), i), W_OK);
  }
  button->SetMask(icon.get());
  // The test's own reference, 9 icons, 9 images and the mask: 1 + 9 + 9 + 1 = 20.
  EXPECT_EQ(icon->GetRefCount(), 20);
  ASSERT_EQ(button->SetIcon(nullptr, 3), W_OK);
  EXPECT_EQ(icon->GetRefCount(), 19);
  // The button still holds 8 icons, 9 images and the mask. Its end drops all 18, leaving the
  // test's own.
  button->ReleaseFromParent();
  EXPECT_EQ(icon->GetRefCount(), 1);
}

}  // namespace

namespace {

// A bold system font: its glyphs take the colour asked for, and a thick stem leaves pixels that
// show that colour unmixed.
Ref<c_GUIB_Font> TintedFont() {
  GUIB_LogFont logFont{};
  logFont.height = -24;
  logFont.weight = 700;
  std::snprintf(logFont.faceName, sizeof logFont.faceName, "%s", "Tahoma");
  Ref<c_GUIB_Font> font(new c_GUIB_Font());
  const GUIB_FontOptions options{0, 1, 0};
  // Null stands for a failed call as well as for a font without glyphs, and the caller skips its
  // test in both cases.
  if (font->CreateFontFromWindows(&logFont, 'I', 1, &options) != W_OK || font->GetGlyphCount() == 0) return nullptr;
  return font;
}

// Only exact matches count, alpha included, so pixels blended at a glyph's edge are left out.
int CountPixels(const c_GUIB_Bitmap* surface, GUIB_Colour colour) {
  int n = 0;
  for (int32_t y = 0; y < surface->GetHeight(); ++y)
    for (int32_t x = 0; x < surface->GetWidth(); ++x) n += surface->ReadPixel(x, y) == colour;
  return n;
}

TEST_F(Button, TheCaptionTakesTheColourOfTheState) {
  Ref<c_GUIB_Font> font = TintedFont();
  if (!font) GTEST_SKIP() << "no system font to draw with";
  // Indexed by colour number. Only 0, 4, 6 and 7 are given to the button; the zeros just fill the
  // gaps.
  const GUIB_Colour text[] = {0xFF102030, 0, 0, 0, 0xFF405060, 0, 0xFF708090, 0xFFA0B0C0};
  const struct {
    const char* state;
    uint32_t index;
  } cases[] = {{"normal", 0}, {"hovered", 4}, {"pressed", 7}, {"armed away", 4}, {"disabled", 6}};
  for (const auto& c : cases) {
    c_GUIB_Button* button = Make();
    button->SetFont(font.get(), 0);
    button->SetText("I");
    // The backgrounds are greys, such as 0xFF444444 for index 4, and none equals a text colour. A
    // pixel counted later can therefore only come from the caption.
    for (uint32_t i : {0u, 4u, 6u, 7u}) {
      button->SetTextColour(i, text[i]);
      button->SetBgColour(i, 0xFF000000 | (0x111111 * i));
    }
    const std::string state = c.state;
    if (state == "hovered" || state == "pressed") Mouse(GUIB_ME_MOVE, kIn[0], kIn[1]);
    if (state == "pressed") Mouse(GUIB_ME_LDOWN, kIn[0], kIn[1]);
    // Calls the button directly, bypassing the host, so it is armed while the host does not have
    // it hovered. It must then show colour 4, not the pressed colour 7.
    if (state == "armed away") {
      const int32_t point[2] = {5, 5};
      button->OnMouse(GUIB_ME_LDOWN, point, GUIB_BUTTON_LEFT, nullptr);
    }
    if (state == "disabled") button->Enable(0);
    host->Update();
    // Checks the other three colours too, so a caption drawn twice in different colours would
    // fail.
    for (uint32_t i : {0u, 4u, 6u, 7u}) {
      if (i == c.index) EXPECT_GT(CountPixels(button->GetSurface(), text[i]), 0) << c.state;
      else EXPECT_EQ(CountPixels(button->GetSurface(), text[i]), 0) << c.state << " shows colour " << i;
    }
    // Ends the press that some cases leave open and moves the mouse off before the button goes.
    Mouse(GUIB_ME_LUP, kOut[0], kOut[1]);
    Mouse(GUIB_ME_MOVE, kOut[0], kOut[1] + 1);
    button->ReleaseFromParent();
  }
}

}  // namespace
