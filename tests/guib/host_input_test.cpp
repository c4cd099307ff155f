// The host's input and frame: the window message table, the button state, the typing keys and
// the key code words, key delivery to the focused widget, closing and the tick.
#include <gtest/gtest.h>

#include "tests/guib/widget_fixture.h"

using widgettest::HostTest;
using widgettest::Keys;
using widgettest::Log;
using widgettest::Probe;

namespace {

using HostInput = HostTest;

// The key state reports a held side key as two bits, its own and the one shared by both sides, so
// expected values need the pair.
constexpr uint32_t kLShift = GUIB_KEY_LSHIFT | GUIB_KEY_SHIFT;
constexpr uint32_t kRShift = GUIB_KEY_RSHIFT | GUIB_KEY_SHIFT;
constexpr uint32_t kLCtrl = GUIB_KEY_LCTRL | GUIB_KEY_CTRL;
constexpr uint32_t kRAlt = GUIB_KEY_RALT | GUIB_KEY_ALT;
constexpr uint32_t kCaps = GUIB_KEY_CAPS_LOCK;
constexpr uint32_t kNum = GUIB_KEY_NUM_LOCK;

// The cast to uint8_t keeps a char with its top bit set from sign-extending into the modifier bits
// above it.
uint32_t Char(char c) { return GUIB_KEY_CHAR | uint8_t(c); }

// Packs a position as mouse messages carry it in lParam: x in the low 16 bits, y in the next 16.
// Going through uint16_t keeps a negative x out of y's half: Point(-3, 10) is 0x000AFFFD.
intptr_t Point(int32_t x, int32_t y) { return intptr_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

// Modifiers are carried into the code unchanged, while the low part depends on them. Caps Lock and
// Shift cancel out for letters, so Z with both gives 'z'. The numpad digit 96 becomes the
// character '0' only with Num Lock; without it the bare 96 passes through, and 110 turns into 46
// without the character bit. Keys that print nothing, such as 13, 37 and 112, keep their number.
TEST(KeyCodes, TranslationTable) {
  const struct {
    int vk;
    uint32_t modifiers;
    uint32_t expected;
  } cases[] = {
      {'A', 0, Char('a')},
      {'A', kCaps, kCaps | Char('A')},
      {'A', kLShift, kLShift | Char('A')},
      {'Z', kRShift | kCaps, kRShift | kCaps | Char('z')},
      {'1', kLCtrl, kLCtrl | Char('1')},
      {'0', kLShift, kLShift | Char(')')},
      {'2', kRShift, kRShift | Char('@')},
      {'9', kLShift, kLShift | Char('(')},
      {96, kNum, kNum | Char('0')},
      {105, kNum, kNum | Char('9')},
      {96, 0, 96},
      {110, kNum, kNum | Char('.')},
      {110, 0, 46},
      {32, kRAlt, kRAlt | Char(' ')},
      {106, 0, Char('*')},
      {107, 0, Char('+')},
      {109, 0, Char('-')},
      {111, 0, Char('/')},
      {186, 0, Char(';')},
      {186, kLShift, kLShift | Char(':')},
      {187, kLShift, kLShift | Char('+')},
      {188, 0, Char(',')},
      {189, kLShift, kLShift | Char('_')},
      {190, kLShift, kLShift | Char('>')},
      {191, kLShift, kLShift | Char('?')},
      {192, kLShift, kLShift | Char('~')},
      {219, 0, Char('[')},
      {220, kLShift, kLShift | Char('|')},
      {220, 0, Char('\\')},
      {221, kLShift, kLShift | Char('}')},
      {222, 0, Char('\'')},
      {222, kLShift, kLShift | Char('"')},
      {13, kLCtrl, kLCtrl | 13},
      {37, kLShift, kLShift | 37},
      {112, 0, 112},
      {GUIB_VK_LSHIFT, kLShift, kLShift | GUIB_VK_LSHIFT},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GUIB_MakeKeyCode(c.vk, c.modifiers), c.expected) << "vk " << c.vk << " modifiers " << std::hex << c.modifiers;
}

// A typing key is one whose press is left to the character message that follows, so a wrong answer
// here loses a key or delivers it twice. Ctrl or Alt turns a letter into a non-typing key. Many
// rows sit on the edges of ranges, such as 41, 42 and 43, or 123 and 124. Numpad digits need Num
// Lock to type, but 110 types without it.
TEST(KeyCodes, TypingKeys) {
  const struct {
    int vk;
    uint32_t modifiers;
    int typing;
  } cases[] = {
      {'A', 0, 1},  {'A', kLShift, 1}, {'A', kLCtrl, 0}, {'A', kRAlt, 0},   {'1', 0, 1},   {32, 0, 1},
      {8, 0, 0},    {9, 0, 0},         {13, 0, 0},       {16, 0, 0},        {17, 0, 0},    {18, 0, 0},
      {19, 0, 1},   {20, 0, 0},        {27, 0, 0},       {33, 0, 0},        {41, 0, 0},    {42, 0, 1},
      {43, 0, 0},   {44, 0, 1},        {45, 0, 0},       {47, 0, 0},        {91, 0, 0},    {93, 0, 0},
      {94, 0, 1},   {96, 0, 0},        {96, kNum, 1},    {105, kNum, 1},    {106, 0, 1},   {108, 0, 0},
      {110, 0, 1},  {111, 0, 1},       {112, 0, 0},      {123, 0, 0},       {124, 0, 1},   {144, 0, 0},
      {145, 0, 0},  {160, 0, 0},       {165, 0, 0},      {186, 0, 1},       {222, 0, 1},   {246, 0, 0},
      {253, 0, 0},  {254, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GUIB_IsTypingKey(c.vk, c.modifiers), c.typing) << "vk " << c.vk << " modifiers " << std::hex << c.modifiers;
}

// Shift, Ctrl and Alt count while held, the lock keys while toggled on. Each row also sets the
// opposite state alone and expects no modifier from it.
TEST(KeyCodes, ModifierStateFromTheKeyState) {
  const struct {
    int vk;
    bool toggle;
    uint32_t expected;
  } cases[] = {
      {GUIB_VK_LSHIFT, false, kLShift},
      {GUIB_VK_RSHIFT, false, kRShift},
      {GUIB_VK_LCONTROL, false, kLCtrl},
      {GUIB_VK_RCONTROL, false, GUIB_KEY_RCTRL | GUIB_KEY_CTRL},
      {GUIB_VK_LMENU, false, GUIB_KEY_LALT | GUIB_KEY_ALT},
      {GUIB_VK_RMENU, false, kRAlt},
      {GUIB_VK_CAPITAL, true, kCaps},
      {GUIB_VK_NUMLOCK, true, kNum},
      {GUIB_VK_SCROLL, true, GUIB_KEY_SCROLL_LOCK},
      {GUIB_VK_SHIFT, false, 0},  // only the side keys count
  };
  for (const auto& c : cases) {
    // Starts each row from an untouched keyboard: a row for a held key ends with that key still
    // toggled, which would otherwise carry over.
    Keys() = widgettest::KeyBoard{};
    if (c.toggle) {
      Keys().Toggle(c.vk, true);
      EXPECT_EQ(GUIB_ModifierState(widgettest::ReadKey), c.expected) << c.vk;
      Keys().Hold(c.vk, true);  // held but toggled off: nothing
      Keys().Toggle(c.vk, false);
    } else {
      Keys().Hold(c.vk, true);
      EXPECT_EQ(GUIB_ModifierState(widgettest::ReadKey), c.expected) << c.vk;
      Keys().Hold(c.vk, false);
      Keys().Toggle(c.vk, true);  // toggled but not held: nothing
    }
    EXPECT_EQ(GUIB_ModifierState(widgettest::ReadKey), 0u) << c.vk;
  }
  // The keyboard state outlives the loop, so the last row's toggle is cleared for whoever reads it
  // next.
  Keys() = widgettest::KeyBoard{};
}

// Focused widget f with a child that never sees a key.
class HostKeys : public HostTest {
 protected:
  // The parent has to exist before its child is added. Taking the focus writes to the log, so the
  // log is emptied last and each test sees just the events it causes.
  void SetUp() override {
    HostTest::SetUp();
    f = Add("f", nullptr, 0, 0, 100, 100);
    Add("child", f, 0, 0, 10, 10);
    f->TakeFocus();
    log.clear();
  }
  // Sends no lParam: the modifiers in the delivered codes come from the state set through Keys(),
  // not from the message.
  void Send(uint32_t message, uintptr_t wParam) { host->HandleWindowMessage(message, wParam, 0); }
  Probe* f = nullptr;
};

// The press of 'A' is held back and the character message delivers it as 0x10041, the character
// bit 0x10000 plus 0x41, with no modifiers. The release is built from the key itself and the key
// state, so it also carries the Caps Lock bit 0x800000.
TEST_F(HostKeys, TypingKeysArriveOnceAsCharacters) {
  Keys().Toggle(GUIB_VK_CAPITAL, true);
  Send(GUIB_WM_KEYDOWN, 'A');
  Send(GUIB_WM_CHAR, 'A');
  Send(GUIB_WM_KEYUP, 'A');
  EXPECT_EQ(log, (Log{"f:keydown 0x10041", "f:keyup 0x810041"}));
}

// With Ctrl held, '1' is no typing key, so the press is delivered at once. 0x20050031 is 0x31, the
// character bit 0x10000 and the two Ctrl bits 0x20000000 and 0x40000.
TEST_F(HostKeys, KeysWithCtrlArriveFromTheKeyPressWithTheirModifiers) {
  Keys().Hold(GUIB_VK_LCONTROL, true);
  Send(GUIB_WM_KEYDOWN, '1');
  EXPECT_EQ(log, (Log{"f:keydown 0x20050031"}));
}

// Enter is delivered by its key press, so its character message must be dropped or it would arrive
// twice. 31 and 127 lie just outside the accepted characters; '~' (126) is the last one inside and
// arrives as 0x1007e.
TEST_F(HostKeys, EnterArrivesOnceAndCharactersOutsideAsciiAreDropped) {
  Send(GUIB_WM_KEYDOWN, 13);
  Send(GUIB_WM_CHAR, 13);
  Send(GUIB_WM_CHAR, 0xE9);
  Send(GUIB_WM_CHAR, 31);
  Send(GUIB_WM_CHAR, 127);
  Send(GUIB_WM_CHAR, '~');
  EXPECT_EQ(log, (Log{"f:keydown 0xd", "f:keydown 0x1007e"}));
}

// A release still reaches a disabled widget, so one disabled while a key is down learns that the
// key went up. Without a focused widget the release is dropped too.
TEST_F(HostKeys, ADisabledFocusedWidgetGetsReleasesOnlyAndNoFocusDropsKeys) {
  f->Enable(0);
  Send(GUIB_WM_KEYDOWN, 27);
  Send(GUIB_WM_CHAR, 'x');
  Send(GUIB_WM_KEYUP, 27);
  EXPECT_EQ(log, (Log{"f:keyup 0x1b"}));
  f->DropFocus();
  log.clear();
  Send(GUIB_WM_KEYDOWN, 27);
  Send(GUIB_WM_KEYUP, 27);
  EXPECT_TRUE(log.empty());
}

// The old widget is told of its loss before the new one hears of its gain.
TEST_F(HostKeys, FocusMovesAndTheOldWidgetLosesIt) {
  Probe* g = Add("g", nullptr, 0, 0, 10, 10);
  g->TakeFocus();
  EXPECT_EQ(log, (Log{"f:focus 0", "g:focus 1"}));
  EXPECT_EQ(host->GetFocused(), g);
  log.clear();
  // Dropping the focus works even after the widget stopped being focusable; only taking it depends
  // on the flag.
  g->ClearFlags(GUIB_WF_FOCUSABLE);
  g->DropFocus();
  f->ClearFlags(GUIB_WF_FOCUSABLE);
  f->TakeFocus();
  EXPECT_EQ(log, (Log{"g:focus 0"})) << "a widget that is not focusable does not take the focus";
  EXPECT_EQ(host->GetFocused(), nullptr);
}

// ---- Mouse messages -----------------------------------------------------------------------------

TEST_F(HostInput, MouseMessagesBecomeEventsWithTheButtonState) {
  // One widget takes every event inside the window, so the rows differ only by message. They run
  // in order and share the button state: each expected word builds on the row before. A second
  // move to the same point gives no event. A right double click arrives as another press, a middle
  // one gives no event, and the left has its own. The wheel counts whole steps of 120: -240 is two
  // steps back, 0x82 in the top byte, and 60 is an event of zero steps that clears the earlier
  // count.
  Add("w", nullptr, 0, 0, 640, 284);
  const struct {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    const char* expected;  // the event logged, or "" for none
    uint32_t buttons;      // the state word afterwards
  } cases[] = {
      {GUIB_WM_MOUSEMOVE, 0, Point(5, 6), "w:move 5,6", 0},
      {GUIB_WM_MOUSEMOVE, 0, Point(5, 6), "", 0},
      {GUIB_WM_LBUTTONDOWN, 0, Point(5, 6), "w:ldown 5,6", GUIB_BUTTON_LEFT},
      {GUIB_WM_RBUTTONDOWN, 0, Point(5, 6), "w:rdown 5,6", GUIB_BUTTON_LEFT | GUIB_BUTTON_RIGHT},
      {GUIB_WM_LBUTTONUP, 0, Point(5, 6), "w:lup 5,6", GUIB_BUTTON_RIGHT},
      {GUIB_WM_RBUTTONDBLCLK, 0, Point(5, 6), "w:rdown 5,6", GUIB_BUTTON_RIGHT},
      {GUIB_WM_RBUTTONUP, 0, Point(5, 6), "w:rup 5,6", 0},
      {GUIB_WM_MBUTTONDOWN, 0, Point(7, 6), "w:mdown 7,6", GUIB_BUTTON_MIDDLE},
      {GUIB_WM_MBUTTONDBLCLK, 0, Point(7, 6), "", GUIB_BUTTON_MIDDLE},
      {GUIB_WM_MBUTTONUP, 0, Point(7, 6), "w:mup 7,6", 0},
      {GUIB_WM_LBUTTONDBLCLK, 0, Point(8, 9), "w:ldbl 8,9", GUIB_BUTTON_LEFT},
      {GUIB_WM_LBUTTONUP, 0, Point(8, 9), "w:lup 8,9", 0},
      {GUIB_WM_MOUSEWHEEL, uintptr_t(uint16_t(-240)) << 16, Point(8, 9), "w:wheel 8,9", 0x82000000},
      {GUIB_WM_MOUSEWHEEL, uintptr_t(60) << 16, Point(8, 9), "w:wheel 8,9", 0},
      {GUIB_WM_MOUSEWHEEL, uintptr_t(360) << 16, Point(8, 9), "w:wheel 8,9", 0x03000000},
      {GUIB_WM_MOUSEMOVE, 0, Point(-3, 10), "", 0x03000000},  // off the window: nobody takes it
      {0x0400, 0, Point(1, 1), "", 0x03000000},
  };
  host->Update();
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(host->HandleWindowMessage(c.message, c.wParam, c.lParam), 0);
    Log expected;
    if (*c.expected) expected.push_back(c.expected);
    // The first event also brings the hover.
    if (!log.empty() && log.front() == "w:enter") log.erase(log.begin());
    // Moving off the window ends the hover, which logs a leave that the table does not list.
    if (!log.empty() && log.back() == "w:leave") log.pop_back();
    EXPECT_EQ(log, expected) << std::hex << c.message;
    EXPECT_EQ(host->GetButtons(), c.buttons) << std::hex << c.message;
    // Decodes the top byte by hand to check the reader: 0x82 has magnitude 2 and the sign bit set,
    // so -2.
    EXPECT_EQ(GUIB_GetWheelSteps(host->GetButtons()), int32_t(int8_t(c.buttons >> 24) & 0x7F) *
                                                          ((c.buttons & 0x80000000) ? -1 : 1));
  }
}

TEST(ButtonState, WheelStepsAreSignAndMagnitudeClampedTo127) {
  const struct {
    int32_t steps;
    uint32_t top;
    int32_t read;
  } cases[] = {{0, 0x00, 0}, {1, 0x01, 1}, {-1, 0x81, -1}, {127, 0x7F, 127}, {300, 0x7F, 127}, {-300, 0xFF, -127}};
  for (const auto& c : cases) {
    // The word starts with 0x55 in its top byte to show that old steps are replaced, not merged,
    // and that the lower 24 bits survive. For -300 the magnitude is cut to 127 and the sign bit
    // added, giving 0xFF.
    const uint32_t word = GUIB_SetWheelSteps(0x00ABCDEF | 0x55000000, c.steps);
    EXPECT_EQ(word, (c.top << 24) | 0x00ABCDEF) << c.steps;
    EXPECT_EQ(GUIB_GetWheelSteps(word), c.read) << c.steps;
  }
}

// ---- The frame ----------------------------------------------------------------------------------

// The pointer left the window: nothing stays drawn under it, and its next move comes in anew; a
// widget holding the capture (a pressed button) keeps its state until the release.
TEST_F(HostInput, ThePointerLeavingTheWindowEndsTheHover) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  host->HandleWindowMessage(GUIB_WM_MOUSEMOVE, 0, Point(5, 6));
  ASSERT_EQ(host->GetHovered(), w);
  log.clear();
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_MOUSELEAVE, 0, 0), 0);
  EXPECT_EQ(host->GetHovered(), nullptr);
  EXPECT_EQ(log, (widgettest::Log{"w:leave"}));
  // A repeated move to one point is normally ignored, so leaving must also forget the last
  // position, or the hover would not come back here.
  host->HandleWindowMessage(GUIB_WM_MOUSEMOVE, 0, Point(5, 6));  // back where it left
  EXPECT_EQ(host->GetHovered(), w);

  w->CaptureMouse();
  log.clear();
  host->HandleWindowMessage(GUIB_WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(host->GetHovered(), w);
  EXPECT_TRUE(log.empty()) << ::testing::PrintToString(log);
  w->ReleaseMouse();
}

TEST_F(HostInput, AClosedWindowEndsTheFramesAndTheMessageTable) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(host->Update(), 1);
  // Counted after a finished frame, so with the widget marked dirty again a further frame would
  // show up as another render.
  const int renders = w->renders;
  w->MarkDirty();
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(host->IsClosed());
  EXPECT_EQ(host->Update(), 0);
  EXPECT_EQ(w->renders, renders) << "no update after the close";
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_ERASEBKGND, 0, 0), 0);
  log.clear();
  host->HandleWindowMessage(GUIB_WM_LBUTTONDOWN, 0, Point(1, 1));
  EXPECT_TRUE(log.empty());
}

// The close query decides: a refused close keeps every frame and message running; one agreed
// to closes the window as without a query.
TEST_F(HostInput, TheCloseQueryCanKeepTheWindowOpen) {
  // The host holds a pointer to this local until the close messages below, so it must outlive
  // them.
  struct Query {
    int answer = 0;
    int asked = 0;
  } query;
  // The callback captures nothing; its state comes back through the data pointer. Zero refuses the
  // close, nonzero agrees to it.
  host->SetCloseQuery([](c_GUIB_MasterWindow*, void* data) {
    auto* q = static_cast<Query*>(data);
    ++q->asked;
    return q->answer;
  }, &query);
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0), 1) << "the system must not destroy the window";
  EXPECT_EQ(query.asked, 1);
  EXPECT_FALSE(host->IsClosed());
  EXPECT_EQ(host->Update(), 1);
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_ERASEBKGND, 0, 0), 1);
  query.answer = 1;
  EXPECT_EQ(host->HandleWindowMessage(GUIB_WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(host->IsClosed());
  EXPECT_EQ(host->Update(), 0);
}

TEST_F(HostInput, TicksStartOnceTheIntervalHasPassedSinceTheHostWasMade) {
  Probe* w = Add("w", nullptr, 0, 0, 10, 10);
  // An interval too long to have passed since the host was made, so this frame must not tick.
  ASSERT_EQ(env->SetProperty(GUIB_EP_TICK, 0x7FFFFFFF), W_OK);
  host->Update();
  EXPECT_EQ(w->ticks, 0);
  ASSERT_EQ(env->SetProperty(GUIB_EP_TICK, 0), W_OK);
  // Waits for the clock to move on by at least one count, so that time has surely passed since the
  // host was made. Without the wait, a fast run could reach the updates within the same count.
  const uint32_t start = W_GetTicks();
  while (W_GetTicks() == start) {
  }
  host->Update();
  host->Update();
  EXPECT_EQ(w->ticks, 2) << "every frame ticks once the interval has passed";
}

// A refused mode leaves the current one in place, and without a window there is no handle to
// return.
TEST_F(HostInput, OutputModesOtherThanNoneAndWindowAreRefused) {
  EXPECT_EQ(host->SetOutput(2, nullptr), W_ERR_BADCODE);
  EXPECT_EQ(host->GetOutputMode(), GUIB_OUTPUT_NONE);
  EXPECT_EQ(host->SetOutput(GUIB_OUTPUT_NONE, nullptr), W_OK);
  EXPECT_EQ(host->GetWindowHandle(), nullptr);
}

}  // namespace
