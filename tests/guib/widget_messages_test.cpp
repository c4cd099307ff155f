// Messages up the parent chain and down subtrees, mouse dispatch with hover, capture, modality
// and activation, hints, and closing, driven through a host without output.
#include <gtest/gtest.h>

#include "tests/guib/widget_fixture.h"

using widgettest::HostTest;
using widgettest::kTestMessage;
using widgettest::Log;
using widgettest::Probe;

namespace {

using WidgetMessages = HostTest;

// ---- Down a subtree -----------------------------------------------------------------------------

TEST_F(WidgetMessages, BroadcastModesChooseWhoSeesTheMessage) {
  // p's children from the front: z (hidden), y (disabled, with yy), x.
  Probe* p = Add("p", nullptr, 0, 0, 100, 100);
  // A widget added later lies in front of its earlier siblings, so the order of these calls fixes
  // the order in which a front-to-back broadcast meets them.
  Add("x", p, 0, 0, 10, 10);
  Probe* y = Add("y", p, 0, 0, 10, 10);
  Add("yy", y, 0, 0, 5, 5);
  Probe* z = Add("z", p, 0, 0, 10, 10);
  z->Show(0);
  y->Enable(0);

  const struct {
    uint32_t mode;
    Log expected;
  } cases[] = {
      {GUIB_BM_ALL, {"z", "yy", "y", "x", "p"}},
      {GUIB_BM_ALL | GUIB_BM_SKIP_DISABLED, {"z", "x", "p"}},
      {GUIB_BM_ALL | GUIB_BM_SKIP_HIDDEN, {"yy", "y", "x", "p"}},
      {GUIB_BM_ALL | GUIB_BM_REVERSE, {"x", "yy", "y", "z", "p"}},
      {GUIB_BM_ALL | GUIB_BM_NO_CHILDREN, {"p"}},
      {0, {"z", "yy", "y", "x", "p"}},
  };
  // Log lines have the form name:event, and only the part before the colon is compared. Skipping y
  // takes its subtree with it: yy is enabled itself, yet it is missing from the
  // GUIB_BM_SKIP_DISABLED case. A child is expected before its parent in both directions.
  for (const auto& c : cases) {
    log.clear();
    p->Broadcast(kTestMessage, 0, 0, c.mode);
    Log names;
    for (const std::string& line : log) names.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(names, c.expected) << "mode " << c.mode;
  }

  // Without GUIB_BM_ALL the walk over the children ends at the first answer; the widget itself
  // still sees the message, and its answer is the result.
  y->answerCode = kTestMessage;
  y->answer = 3;
  p->answerCode = kTestMessage;
  p->answer = 9;
  log.clear();
  // z and yy answer 0, so the walk goes on. y answers 3 and ends it before x. p is then asked as
  // well, and its 9 replaces the 3.
  EXPECT_EQ(p->Broadcast(kTestMessage, 0, 0, 0), 9);
  EXPECT_EQ(log, (Log{"z:msg 1000", "yy:msg 1000", "y:msg 1000", "p:msg 1000"}));
  // With GUIB_BM_ALL a later 0 overwrites y's 3: the forward walk ends with x, the reversed one
  // with z, and both answer 0.
  EXPECT_EQ(p->BroadcastChildren(kTestMessage, 0, 0, GUIB_BM_ALL), 0) << "the last result counts";
  EXPECT_EQ(p->BroadcastChildren(kTestMessage, 0, 0, GUIB_BM_ALL | GUIB_BM_REVERSE), 0);
  // BroadcastChildren leaves out the widget it is called on, so y's own answer of 3 does not count
  // and only yy's 0 comes back.
  EXPECT_EQ(y->BroadcastChildren(kTestMessage, 0, 0, GUIB_BM_ALL), 0);
}

// ---- Up the parent chain ------------------------------------------------------------------------

TEST_F(WidgetMessages, UpwardMessagesEndAtTheRootOrTheNearestActivatable) {
  Probe* frame = Add("frame", nullptr, 100, 50, 200, 100, 0, GUIB_WF_ACTIVATABLE);
  Probe* inner = Add("inner", frame, 10, 20, 100, 50);
  Probe* leaf = Add("leaf", inner, 3, 4, 10, 10, 0, GUIB_WF_ACTIVATABLE);

  // The message carries the address of an x,y pair, and the widgets on the way up add their
  // positions to it in place. From (1,1) the leaf, inner and the frame give 1+3+10+100 = 114 and
  // 1+4+20+50 = 75.
  int32_t point[2] = {1, 1};
  leaf->SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(point), 0);
  EXPECT_EQ(point[0], 1 + 3 + 10 + 100);
  EXPECT_EQ(point[1], 1 + 4 + 20 + 50);
  int32_t direct[2] = {0, 0};
  frame->SendUp(GUIB_MSG_TO_ROOT, reinterpret_cast<uintptr_t>(direct), 0);
  EXPECT_EQ(direct[0], 100) << "a direct child of the root adds only its own position";

  widgettest::Keys().Hold(GUIB_VK_LCONTROL, true);
  uint32_t state = 0;
  // The answer comes back through the pointer in the first parameter. One held left control key
  // sets two bits, the one for its side and the one for either control key.
  leaf->SendUp(GUIB_MSG_KEYSTATE, reinterpret_cast<uintptr_t>(&state), 0);
  EXPECT_EQ(state, GUIB_KEY_LCTRL | GUIB_KEY_CTRL);

  // Codes that do not travel end at the receiver; a disabled receiver answers 0 without a call.
  leaf->answerCode = kTestMessage;
  leaf->answer = 4;
  EXPECT_EQ(leaf->SendUp(kTestMessage, 0, 0), 4);
  // SendToParent starts at inner, so the leaf's prepared answer of 4 plays no part and inner's
  // default 0 is returned.
  EXPECT_EQ(leaf->SendToParent(kTestMessage, 0, 0), 0);
  EXPECT_EQ(log.back(), "inner:msg 1000");
  leaf->Enable(0);
  log.clear();
  EXPECT_EQ(leaf->SendUp(kTestMessage, 0, 0), 0);
  EXPECT_TRUE(log.empty());
  leaf->Enable(1);

  // Activation: the leaf is remembered by the frame, the frame by the root.
  log.clear();
  // inner is not activatable, so the activation passes through it and ends at the frame, which
  // keeps the record but is not activated itself.
  leaf->Activate();
  EXPECT_EQ(frame->GetActiveChild(), leaf);
  EXPECT_EQ(host->GetActiveChild(), nullptr) << "the leaf's activation ends at the frame";
  EXPECT_EQ(log, (Log{"leaf:active 1"}));
  Probe* other = Add("other", frame, 0, 0, 10, 10, 0, GUIB_WF_ACTIVATABLE);
  log.clear();
  // The leaf sits one level deeper than other, yet both compete for the frame's single record. The
  // widget losing activation is told before the one gaining it.
  other->Activate();
  EXPECT_EQ(log, (Log{"leaf:active 0", "other:active 1"}));
  EXPECT_EQ(frame->GetActiveChild(), other);
  // Its end makes the frame forget it.
  other->ReleaseFromParent();
  // The record becomes empty; it does not fall back to the leaf that was active before.
  EXPECT_EQ(frame->GetActiveChild(), nullptr);
}

TEST_F(WidgetMessages, CuesReachTheEnabledChildrenOfTheRoot) {
  Probe* a = Add("a", nullptr, 0, 0, 10, 10);
  Probe* b = Add("b", nullptr, 0, 0, 10, 10);
  Probe* leaf = Add("leaf", a, 0, 0, 5, 5);
  b->Enable(0);
  int cue = 0;
  // The cue is sent from the leaf but handed out from the root, which is why a hears it too. The
  // order is that of a broadcast, child before parent, and the disabled b is passed over.
  leaf->SendCue(&cue);
  EXPECT_EQ(log, (Log{"leaf:cue", "a:cue"}));
  log.clear();
  leaf->SendCue(nullptr);
  EXPECT_TRUE(log.empty());
}

// ---- Mouse dispatch -----------------------------------------------------------------------------

TEST_F(WidgetMessages, RightAndBottomEdgesAreOutsideAndChildrenAreClippedToTheirParent) {
  // The parent covers 10 to 59 on both axes. The child starts at 10+30 = 40 and would reach 79,
  // but is cut off at 59. So (59,59) is the child's (19,19), while (65,45) lies in the child's own
  // rectangle and still hits nothing.
  Probe* parent = Add("parent", nullptr, 10, 10, 50, 50);
  Add("child", parent, 30, 30, 40, 40);
  const struct {
    int32_t x, y;
    const char* expected;
  } cases[] = {
      {10, 10, "parent:ldown 0,0"}, {59, 59, "child:ldown 19,19"}, {40, 40, "child:ldown 0,0"},
      {60, 60, ""},                 {65, 45, ""},                  {9, 10, ""},
  };
  for (const auto& c : cases) {
    log.clear();
    host->MouseEvent(GUIB_ME_LDOWN, c.x, c.y, 0);
    host->MouseEvent(GUIB_ME_LUP, c.x, c.y, 0);
    // Hover and release lines are in the log as well, so only the press is picked out. It stays
    // empty when no widget was hit, which matches the empty expectations.
    std::string first;
    for (const std::string& line : log)
      if (line.find("ldown") != std::string::npos) first = line;
    EXPECT_EQ(first, c.expected) << c.x << "," << c.y;
  }
}

TEST_F(WidgetMessages, TheFrontSiblingTakesTheClickAndIsDrawnOnTop) {
  Probe* older = Add("older", nullptr, 0, 0, 50, 50, 0xFF0000FF);
  Add("newer", nullptr, 25, 25, 50, 50, 0xFF00FF00);
  host->MouseEvent(GUIB_ME_LDOWN, 30, 30, 0);
  EXPECT_EQ(log.back(), "newer:ldown 5,5");
  EXPECT_EQ(Pixel(30, 30), 0xFF00FF00u);
  older->BringToFront();
  // The press has not captured the mouse, so the release goes to whichever widget is in front by
  // now, not to the one that was pressed.
  host->MouseEvent(GUIB_ME_LUP, 31, 30, 0);
  EXPECT_EQ(log.back(), "older:lup 31,30");
  EXPECT_EQ(Pixel(30, 30), 0xFF0000FFu);
}

TEST_F(WidgetMessages, PressingInsideAnActivatableFrameActivatesAndRaisesBoth) {
  Probe* frame = Add("frame", nullptr, 0, 0, 100, 100, 0xFF0000FF, GUIB_WF_ACTIVATABLE);
  Probe* button = Add("button", frame, 10, 10, 20, 20, 0xFF00FF00, GUIB_WF_ACTIVATABLE);
  Add("sibling", frame, 20, 20, 20, 20, 0xFFFF0000);
  Add("cover", nullptr, 0, 0, 5, 5, 0xFF808080);
  // The button covers 10 to 29 and the later sibling 20 to 39, so (25,25) lies in both and shows
  // which one is in front. (2,2) does the same for the frame and the cover.
  EXPECT_EQ(Pixel(25, 25), 0xFFFF0000u);
  EXPECT_EQ(Pixel(2, 2), 0xFF808080u);
  log.clear();
  host->MouseEvent(GUIB_ME_LDOWN, 12, 12, 0);
  // The press is delivered before any activation, and activation then runs from the inner widget
  // outwards.
  EXPECT_EQ(log, (Log{"button:enter", "button:ldown 2,2", "button:active 1", "frame:active 1"}));
  EXPECT_EQ(frame->GetActiveChild(), button);
  EXPECT_EQ(host->GetActiveChild(), frame);
  EXPECT_EQ(Pixel(25, 25), 0xFF00FF00u) << "the button is in front of its sibling";
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu) << "the frame is in front of the host's other child";

  // A double click does not activate; a press on another frame deactivates this one.
  Add("second", nullptr, 200, 0, 50, 50, 0, GUIB_WF_ACTIVATABLE);
  log.clear();
  host->MouseEvent(GUIB_ME_LDBLCLK, 210, 10, 0);
  EXPECT_EQ(log, (Log{"button:leave", "second:enter", "second:ldbl 10,10"}));
  log.clear();
  host->MouseEvent(GUIB_ME_LDOWN, 210, 10, 0);
  // The old chain is deactivated from the inside out, button before frame, before the new widget
  // becomes active.
  EXPECT_EQ(log, (Log{"second:ldown 10,10", "button:active 0", "frame:active 0", "second:active 1"}));
}

TEST_F(WidgetMessages, AModalWidgetSwallowsEverythingOutsideIt) {
  Probe* back = Add("back", nullptr, 0, 0, 640, 284);
  Add("modal", nullptr, 100, 100, 50, 50, 0, GUIB_WF_MODAL);
  host->MouseEvent(GUIB_ME_MOVE, 10, 10, 0);
  host->MouseEvent(GUIB_ME_LDOWN, 10, 10, 0);
  host->MouseEvent(GUIB_ME_LUP, 10, 10, 0);
  host->MouseEvent(GUIB_ME_RDOWN, 10, 10, 0);
  // Of the four events only the two presses are reported to the modal widget; the move and the
  // release vanish. The coordinates are relative to it: 10-100 = -90.
  EXPECT_EQ(log, (Log{"modal:outside -90,-90", "modal:outside -90,-90"}));
  log.clear();
  host->MouseEvent(GUIB_ME_MOVE, 110, 110, 0);
  EXPECT_EQ(log, (Log{"modal:enter", "modal:move 10,10"}));
  (void)back;
}

TEST_F(WidgetMessages, TheCapturingWidgetTakesEveryEventEvenOutsideTheWindow) {
  Probe* parent = Add("parent", nullptr, 100, 100, 100, 100);
  Probe* captor = Add("captor", parent, 10, 10, 30, 30);
  // inner covers the captor completely and would win an ordinary hit test, so it shows that
  // capture goes before the search for the widget under the mouse.
  Add("inner", captor, 0, 0, 30, 30);
  Add("other", nullptr, 300, 0, 100, 100);
  captor->CaptureMouse();
  EXPECT_EQ(host->GetCaptured(), captor);
  const struct {
    int event;
    int32_t x, y;
    const char* expected;
  } cases[] = {
      {GUIB_ME_MOVE, 115, 115, "captor:move 5,5"},
      {GUIB_ME_MOVE, 350, 50, "captor:move 240,-60"},
      {GUIB_ME_LDOWN, -20, 700, "captor:ldown -130,590"},
      {GUIB_ME_LUP, 2000, -5, "captor:lup 1890,-115"},
  };
  // The captor's corner lies at 100+10 = 110 on both axes, and that is subtracted without
  // clipping: (350,50) becomes (240,-60).
  for (const auto& c : cases) {
    log.clear();
    host->MouseEvent(c.event, c.x, c.y, 0);
    // This has to stop the test, because back() on an empty log is undefined.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.expected);
    for (const std::string& line : log) EXPECT_EQ(line.rfind("inner", 0), std::string::npos) << line;
  }
}

TEST_F(WidgetMessages, ReleasingTheCaptureHoversTheWidgetUnderTheRestingMouse) {
  Probe* a = Add("a", nullptr, 0, 0, 50, 50);
  Probe* b = Add("b", nullptr, 100, 0, 50, 50);
  host->MouseEvent(GUIB_ME_LDOWN, 10, 10, 0);
  a->CaptureMouse();
  // The mouse is over b now, but the hover stays with a for as long as a holds the capture.
  host->MouseEvent(GUIB_ME_MOVE, 120, 10, 0);
  EXPECT_EQ(host->GetHovered(), a);
  log.clear();
  // No new mouse event is needed: the release uses the last position, (120,10), and sends b a move
  // at 120-100 = 20.
  a->ReleaseMouse();
  EXPECT_EQ(log, (Log{"a:leave", "b:enter", "b:move 20,10"}));
  EXPECT_EQ(host->GetCaptured(), nullptr);
  EXPECT_EQ(host->GetHovered(), b);
}

TEST_F(WidgetMessages, HoverFollowsTheMouseAndTheEmptyHostEndsIt) {
  Add("a", nullptr, 0, 0, 50, 50);
  Add("b", nullptr, 60, 0, 50, 50);
  host->MouseEvent(GUIB_ME_MOVE, 10, 10, 0);
  host->MouseEvent(GUIB_ME_MOVE, 10, 10, 0);  // the same position: dropped
  host->MouseEvent(GUIB_ME_MOVE, 70, 10, 0);
  host->MouseEvent(GUIB_ME_MOVE, 300, 200, 0);
  EXPECT_EQ(log, (Log{"a:enter", "a:move 10,10", "a:leave", "b:enter", "b:move 10,10", "b:leave"}));
  EXPECT_EQ(host->GetHovered(), nullptr);
}

// The data pointer is the Log given to AddHandler. On a show message the first parameter points to
// the x,y pair and the second to the wide text, of which only the first character is noted.
int HintHandler(c_GUIB_Window*, void* data, int code, uintptr_t param1, uintptr_t param2) {
  auto* seen = static_cast<Log*>(data);
  if (code == GUIB_MSG_SHOW_HINT) {
    const auto* p = reinterpret_cast<const int32_t*>(param1);
    const auto* text = reinterpret_cast<const W_WChar*>(param2);
    seen->push_back("show " + std::to_string(p[0]) + "," + std::to_string(p[1]) + " " + char(text[0]));
  } else if (code == GUIB_MSG_HIDE_HINT) {
    seen->push_back("hide");
  }
  return 0;
}

TEST_F(WidgetMessages, AHintShowsAfterTheMouseRestedAndGoesWhenItLeaves) {
  Probe* drawer = Add("drawer", nullptr, 0, 0, 1, 1);
  Log shown;
  // The hint messages are noted by a handler on drawer, a sibling of the frame, and not on the tip
  // that owns the hint text.
  drawer->AddHandler(HintHandler, &shown);
  Probe* frame = Add("frame", nullptr, 100, 100, 200, 100);
  Probe* tip = Add("tip", frame, 20, 10, 50, 50);
  tip->SetHintA("Tip");
  // The time travels as the message's first parameter, so the test sets the clock itself and never
  // waits.
  const auto tick = [&](uint32_t now) { host->Broadcast(GUIB_MSG_TICK, now, 0, GUIB_BM_ALL); };

  host->MouseEvent(GUIB_ME_MOVE, 125, 115, 0);
  tick(5000);  // the rest starts
  // The rest is counted from the first tick after the move, not from the move itself. 6000-5000 =
  // 1000 is still too short; 1001 is enough.
  tick(6000);
  EXPECT_TRUE(shown.empty());
  tick(6001);
  EXPECT_EQ(shown, (Log{"show 125,115 T"})) << "at the root's coordinates of the last mouse event";
  tick(9000);
  host->MouseEvent(GUIB_ME_MOVE, 126, 115, 0);
  tick(20000);
  EXPECT_EQ(shown.size(), 1u) << "moving over it neither hides it nor shows it again";
  host->MouseEvent(GUIB_ME_MOVE, 500, 10, 0);
  EXPECT_EQ(shown.back(), "hide");

  // A key press hides a shown hint too.
  host->MouseEvent(GUIB_ME_MOVE, 125, 115, 0);
  tick(30000);
  tick(31001);
  ASSERT_EQ(shown.back(), "show 125,115 T");
  host->KeyDown(13);
  EXPECT_EQ(shown.back(), "hide");
}

// ---- Closing ------------------------------------------------------------------------------------

// Closes its own widget from the handler, then keeps using the widget: it must still be there.
int CloseOnEnter(c_GUIB_Window* widget, void*, int code, uintptr_t, uintptr_t) {
  if (code == GUIB_ME_ENTER) {
    EXPECT_EQ(widget->Close(), 0);
    // This call would touch freed memory if Close destroyed the widget at once instead of queuing
    // it.
    widget->SetText("still here");
  }
  return 0;
}

TEST_F(WidgetMessages, AWidgetClosedInsideItsHandlerGoesAtTheNextFrame) {
  Probe* back = Add("back", nullptr, 0, 0, 640, 284, 0xFF0000FF);
  Probe* w = Add("w", nullptr, 10, 10, 50, 50, 0xFF00FF00);
  w->AddHandler(CloseOnEnter, nullptr);
  // Capture and focus make the host hold pointers to w besides the hover, so the close has to
  // clear all of them.
  w->CaptureMouse();
  w->TakeFocus();
  EXPECT_EQ(Pixel(20, 20), 0xFF00FF00u);
  log.clear();
  host->MouseEvent(GUIB_ME_MOVE, 20, 20, 0);
  EXPECT_EQ(log, (Log{"w:enter", "w:move 10,10"}));
  // Reading a pixel runs the frame that carries out the queued close. The log must therefore be
  // checked before this line, and the destruction after it.
  EXPECT_EQ(Pixel(20, 20), 0xFF0000FFu) << "gone at the frame, its area recomposed";
  EXPECT_EQ(log.back(), "w:destroyed");
  // Its capture ended first, which moved the hover to the widget under the resting mouse.
  EXPECT_EQ(host->GetHovered(), back);
  EXPECT_EQ(host->GetCaptured(), nullptr);
  EXPECT_EQ(host->GetFocused(), nullptr);
  // The pointers the host kept are gone: input goes on without them.
  host->MouseEvent(GUIB_ME_LDOWN, 21, 20, 0);
  host->KeyDown(13);
  EXPECT_EQ(log.back(), "back:ldown 21,20");
  // A close queued for a widget that no longer exists is dropped.
  host->OnMessage(GUIB_MSG_CLOSE, 0x12345, 0);
  EXPECT_EQ(host->Update(), 1);
}

// Drops the owner's reference of its widget at once, in the middle of the widget's own event.
int ReleaseOnEnter(c_GUIB_Window* widget, void* data, int code, uintptr_t, uintptr_t) {
  if (code == GUIB_ME_ENTER) {
    static_cast<Log*>(data)->push_back("releasing");
    widget->ReleaseFromParent();
  }
  return 0;
}

TEST_F(WidgetMessages, AWidgetReleasedDuringItsOwnEventLivesUntilTheEventIsDone) {
  Probe* parent = Add("parent", nullptr, 0, 0, 100, 100, 0, GUIB_WF_ACTIVATABLE);
  Probe* w = Add("w", parent, 10, 10, 50, 50, 0, GUIB_WF_ACTIVATABLE);
  // The handler writes into the same log as the probes, so "releasing" shows its place among the
  // widget's own events.
  w->AddHandler(ReleaseOnEnter, &log);
  host->MouseEvent(GUIB_ME_LDOWN, 20, 20, 0);
  // The parent's walk over its children holds it too: it goes when the event is done.
  EXPECT_EQ(log, (Log{"w:enter", "releasing", "w:leave", "w:ldown 10,10", "w:active 1", "parent:active 1",
                      "w:destroyed"}));
  EXPECT_EQ(host->GetHovered(), nullptr);
  // w was activated after its release, yet no pointer to it stays behind in the parent.
  EXPECT_EQ(parent->GetActiveChild(), nullptr);
  EXPECT_EQ(parent->GetChildren()->count, 0u);
}

TEST_F(WidgetMessages, ClosingTwiceOrWhileHeldReleasesOnlyTheOwnersReference) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  w->AddRef();  // someone else keeps it
  EXPECT_EQ(w->Close(), 0);
  // The second close must not take another reference. The owner's and the extra one make 2, and
  // after the frame exactly 1 is left; a double release would have destroyed w here.
  EXPECT_EQ(w->Close(), 0);
  host->Update();
  EXPECT_EQ(w->GetParent(), nullptr);
  EXPECT_EQ(w->GetRefCount(), 1);
  EXPECT_EQ(host->GetChildren()->count, 0u);
  w->Release();
  EXPECT_EQ(log.back(), "w:destroyed");
}

// ---- Recomposition ------------------------------------------------------------------------------

TEST_F(WidgetMessages, DirtyRectanglesAreKeptAndMergedByArea) {
  Probe* back = Add("back", nullptr, 0, 0, 640, 284);
  // This frame uses up the area left dirty by adding back, so that only the rectangles of the
  // cases are logged afterwards.
  host->Update();
  back->logCompose = true;
  const struct {
    std::vector<GUIB_Rect> added;
    Log composed;
  } cases[] = {
      {{{0, 0, 10, 10}, {2, 2, 10, 10}}, {"back:compose 0,0,10,10"}},
      {{{0, 0, 10, 10}, {10, 0, 20, 10}}, {"back:compose 0,0,20,10"}},
      {{{0, 0, 10, 10}, {100, 100, 110, 110}}, {"back:compose 0,0,10,10", "back:compose 100,100,110,110"}},
      {{{0, 0, 10, 10}, {100, 0, 110, 10}, {10, 0, 100, 10}}, {"back:compose 0,0,110,10"}},
      {{{0, 0, 10, 10}, {5, 5, 15, 15}}, {"back:compose 0,0,10,10", "back:compose 5,5,15,15"}},
      {{{0, 0, 10, 20}, {0, 10, 10, 30}}, {"back:compose 0,0,10,30"}},
  };
  // The expected results fit one rule: two rectangles merge when their union is no larger than
  // their areas together. The 15x15 union of the fifth case has 225 against 200, so both stay. In
  // the fourth, the strip of 900 joins the first to make 1000, and that joins the last: 1100
  // against 1000+100.
  for (const auto& c : cases) {
    log.clear();
    for (const GUIB_Rect& r : c.added) host->SendUp(GUIB_MSG_DIRTY_RECT, 0, reinterpret_cast<uintptr_t>(&r));
    host->Update();
    EXPECT_EQ(log, c.composed);
  }
}

TEST_F(WidgetMessages, InvalidationCollectsOnlyTheVisibleParts) {
  Probe* back = Add("back", nullptr, 0, 0, 640, 284);
  Probe* panel = Add("panel", nullptr, 100, 100, 100, 100, 0, GUIB_WF_NOSURFACE);
  // It spans 150 to 250 on both axes while the panel ends at 200, so a part of it sticks out and
  // is not visible.
  Add("inside", panel, 50, 50, 100, 100);
  host->Update();
  back->logCompose = true;
  log.clear();
  // The part of the child beyond its parent is not collected: only back's and the panel's.
  const GUIB_Rect r{0, 0, 640, 284};
  host->OnMessage(GUIB_MSG_INVALIDATE, 0, reinterpret_cast<uintptr_t>(&r));
  host->Update();
  // The visible parts of the panel and its child lie inside back's rectangle, so merging leaves a
  // single one.
  EXPECT_EQ(log, (Log{"back:compose 0,0,640,284"}));
  // A rectangle outside the host collects nothing.
  log.clear();
  const GUIB_Rect outside{700, 0, 800, 10};
  host->OnMessage(GUIB_MSG_INVALIDATE, 0, reinterpret_cast<uintptr_t>(&outside));
  host->Update();
  EXPECT_TRUE(log.empty());
}

TEST_F(WidgetMessages, TranslucentSurfacesBlendOverWhatLiesUnder) {
  Add("back", nullptr, 0, 0, 100, 100, 0xFF000000);
  Add("glass", nullptr, 0, 0, 50, 50, 0x80FFFFFF);
  // The colour is white with alpha 0, so drawing it without regard to alpha would turn the black
  // beneath it white.
  Probe* hole = Add("hole", nullptr, 60, 0, 20, 20, 0x00FFFFFF);
  const uint32_t glass = Pixel(10, 10);
  EXPECT_EQ(glass & 0xFF000000, 0xFF000000u);
  // White at alpha 0x80 over black gives (255*129)>>8 = 128 in a colour channel. The factor is
  // alpha plus one, so that alpha 255 keeps the full value.
  EXPECT_EQ(glass & 0xFF, uint32_t((0xFF * (0x80 + 1)) >> 8));
  EXPECT_EQ(Pixel(65, 5), 0xFF000000u) << "alpha 0 leaves what lies under";
  (void)hole;
}

}  // namespace
