// The X11 host's input rules: keysyms as virtual keys, the GetKeyState record with its side and
// generic keys, the keys Win32 keeps for the system, and double clicks by time and distance.
#include <X11/keysym.h>  // only constants

#include <gtest/gtest.h>

#include "guib/widgets/guib_master.h"
#include "guib/widgets/posix/x11_input.h"

namespace {

// Letters give the same key in either case. The keypad's decimal key has two keysyms, depending on
// Num Lock, and so two virtual keys: 110 and 46. Keysyms that have no key on a US keyboard give 0.
TEST(X11Keys, KeysymsBecomeTheVirtualKeysOfAUsKeyboard) {
  struct Case {
    unsigned long keysym;
    int vk;
  };
  const Case cases[] = {
      {XK_a, 'A'},          {XK_Z, 'Z'},          {XK_0, '0'},          {XK_9, '9'},
      {XK_F1, 0x70},        {XK_F12, 0x7B},       {XK_Return, 13},      {XK_KP_Enter, 13},
      {XK_BackSpace, 8},    {XK_Tab, 9},          {XK_Escape, 27},      {XK_space, 32},
      {XK_Left, 37},        {XK_Down, 40},        {XK_Delete, 46},      {XK_Insert, 45},
      {XK_KP_0, 96},        {XK_KP_9, 105},       {XK_KP_Decimal, 110}, {XK_KP_Delete, 46},
      {XK_KP_End, 35},      {XK_KP_Begin, 12},    {XK_KP_Add, 107},     {XK_KP_Divide, 111},
      {XK_semicolon, 186},  {XK_equal, 187},      {XK_comma, 188},      {XK_minus, 189},
      {XK_period, 190},     {XK_slash, 191},      {XK_grave, 192},      {XK_bracketleft, 219},
      {XK_backslash, 220},  {XK_bracketright, 221}, {XK_apostrophe, 222}, {XK_Shift_R, 0x10},
      {XK_Control_L, 0x11}, {XK_Alt_L, 0x12},     {XK_Caps_Lock, 0x14}, {XK_Num_Lock, 0x90},
      {XK_Scroll_Lock, 0x91}, {XK_Super_L, 0x5B}, {XK_eacute, 0},       {XK_Cyrillic_a, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GUIB_iX11VirtualKey(c.keysym), c.vk) << std::hex << c.keysym;
  // The main table gives the generic key for both sides (XK_Shift_R is 0x10); the side comes from
  // this second function, which returns 0 for keys without sides.
  EXPECT_EQ(GUIB_iX11SideKey(XK_Shift_L), GUIB_VK_LSHIFT);
  EXPECT_EQ(GUIB_iX11SideKey(XK_Control_R), GUIB_VK_RCONTROL);
  // The AltGr key of many layouts counts as the right Alt key.
  EXPECT_EQ(GUIB_iX11SideKey(XK_ISO_Level3_Shift), GUIB_VK_RMENU);
  EXPECT_EQ(GUIB_iX11SideKey(XK_a), 0);
}

// The key record is reached through free functions and outlasts a test, so it is emptied before
// and after each one; a key left held or a lock left on would change the next test's modifiers.
class X11KeyState : public ::testing::Test {
 protected:
  void SetUp() override {
    const bool none[256] = {};
    GUIB_iX11KeyReset(none, false, false, false);
  }
  void TearDown() override { SetUp(); }
  // As with GetKeyState, bit 0x8000 says that the key is down, and bit 1 is the toggle that
  // changes with each press.
  static bool Held(int vk) { return (GUIB_iX11KeyState(vk) & 0x8000) != 0; }
  static uint32_t Modifiers() { return GUIB_ModifierState(GUIB_iX11KeyState); }
};

TEST_F(X11KeyState, BothSidesMakeTheGenericKeyWhichStaysWhileOneIsHeld) {
  GUIB_iX11KeyTransition(GUIB_VK_SHIFT, GUIB_VK_LSHIFT, true);
  GUIB_iX11KeyTransition(GUIB_VK_SHIFT, GUIB_VK_RSHIFT, true);
  EXPECT_EQ(Modifiers(), GUIB_KEY_SHIFT | GUIB_KEY_LSHIFT | GUIB_KEY_RSHIFT);
  GUIB_iX11KeyTransition(GUIB_VK_SHIFT, GUIB_VK_LSHIFT, false);
  // Releasing one side must not release the generic key while the other side is still down.
  EXPECT_TRUE(Held(GUIB_VK_SHIFT));
  EXPECT_EQ(Modifiers(), GUIB_KEY_SHIFT | GUIB_KEY_RSHIFT);
  GUIB_iX11KeyTransition(GUIB_VK_SHIFT, GUIB_VK_RSHIFT, false);
  EXPECT_FALSE(Held(GUIB_VK_SHIFT));
  EXPECT_EQ(Modifiers(), 0u);
}

TEST_F(X11KeyState, EveryPressTogglesSoTheLocksFollowTheirKeys) {
  GUIB_iX11KeyTransition(GUIB_VK_CAPITAL, 0, true);
  EXPECT_EQ(Modifiers(), GUIB_KEY_CAPS_LOCK);
  EXPECT_TRUE(Held(GUIB_VK_CAPITAL));
  GUIB_iX11KeyTransition(GUIB_VK_CAPITAL, 0, false);
  // The release clears the held bit but not the toggle, so the lock stays on until the second
  // press below.
  EXPECT_EQ(Modifiers(), GUIB_KEY_CAPS_LOCK);
  GUIB_iX11KeyTransition(GUIB_VK_CAPITAL, 0, true);
  GUIB_iX11KeyTransition(GUIB_VK_CAPITAL, 0, false);
  EXPECT_EQ(Modifiers(), 0u);
  EXPECT_EQ(GUIB_iX11KeyState('A'), 0);
  GUIB_iX11KeyTransition('A', 0, true);
  // One press from the empty record sets both bits: 0x8000 for held and 1 for the toggle.
  EXPECT_EQ(uint16_t(GUIB_iX11KeyState('A')), 0x8001);
  // A key without a virtual key changes nothing.
  GUIB_iX11KeyTransition(0, 0, true);
  EXPECT_EQ(GUIB_iX11KeyState(0), 0);
}

TEST_F(X11KeyState, TheServersStateReplacesTheRecord) {
  bool held[256] = {};
  // Just the side key is marked, yet the generic Ctrl flag is expected too: the reset has to
  // derive it from the sides.
  held[GUIB_VK_RCONTROL] = true;
  GUIB_iX11KeyReset(held, true, true, true);
  EXPECT_EQ(Modifiers(), GUIB_KEY_CTRL | GUIB_KEY_RCTRL | GUIB_KEY_CAPS_LOCK | GUIB_KEY_NUM_LOCK |
                             GUIB_KEY_SCROLL_LOCK);
}

TEST_F(X11KeyState, AltWithoutCtrlAndF10AreTheSystemsKeys) {
  struct Case {
    int sideHeld;  // 0: none
    int sideHeld2;
    int vk;
    bool system;
  };
  const Case cases[] = {
      {0, 0, 'A', false},
      {0, 0, GUIB_VK_F10, true},
      {GUIB_VK_LMENU, 0, 'A', true},
      {GUIB_VK_RMENU, 0, GUIB_VK_MENU, true},
      {GUIB_VK_LMENU, GUIB_VK_LCONTROL, 'A', false},
      {GUIB_VK_LCONTROL, 0, 'A', false},
  };
  for (const Case& c : cases) {
    // Each row needs an empty record, or the sides held by the previous row would still count.
    SetUp();
    const auto generic = [](int side) {
      return side == GUIB_VK_LMENU || side == GUIB_VK_RMENU ? GUIB_VK_MENU : GUIB_VK_CONTROL;
    };
    if (c.sideHeld) GUIB_iX11KeyTransition(generic(c.sideHeld), c.sideHeld, true);
    if (c.sideHeld2) GUIB_iX11KeyTransition(generic(c.sideHeld2), c.sideHeld2, true);
    EXPECT_EQ(GUIB_iX11IsSystemKey(c.vk), c.system) << c.sideHeld << " " << c.sideHeld2 << " " << c.vk;
  }
}

// The second press must come less than 500 ms after the first and lie from -2 to +1 pixels away on
// both axes: the left and top edges belong to the rectangle, the right and bottom edges do not.
TEST(X11Clicks, ASecondPressIsDoubleOnlyInTimeInsideTheRectangleWithTheSameButton) {
  struct Case {
    const char* what;
    int button;
    uint32_t dt;
    int32_t dx, dy;
    bool doubled;
  };
  const Case cases[] = {
      {"same place at once", 1, 0, 0, 0, true},
      {"just in time", 1, 499, 0, 0, true},
      {"too late", 1, 500, 0, 0, false},
      {"left edge of the 4 x 4 rectangle", 1, 10, -2, -2, true},
      {"right edge is outside", 1, 10, 2, 0, false},
      {"bottom edge is outside", 1, 10, 0, 2, false},
      {"inside towards the right", 1, 10, 1, 1, true},
      {"too far left", 1, 10, -3, 0, false},
      {"another button", 3, 10, 0, 0, false},
  };
  for (const Case& c : cases) {
    c_GUIB_X11ClickTracker clicks;
    EXPECT_FALSE(clicks.Press(1, 0xFFFFFF00u, 100, 100));
    // Server times wrap around.
    EXPECT_EQ(clicks.Press(c.button, 0xFFFFFF00u + c.dt, 100 + c.dx, 100 + c.dy), c.doubled) << c.what;
  }
  // The press after a double click starts a new pair.
  c_GUIB_X11ClickTracker clicks;
  EXPECT_FALSE(clicks.Press(1, 1000, 5, 5));
  EXPECT_TRUE(clicks.Press(1, 1100, 5, 5));
  // This press is just 100 ms after the one before, but that one completed a double click, so this
  // is a first press again and the next one pairs with it.
  EXPECT_FALSE(clicks.Press(1, 1200, 5, 5));
  EXPECT_TRUE(clicks.Press(1, 1300, 5, 5));
}

}  // namespace
